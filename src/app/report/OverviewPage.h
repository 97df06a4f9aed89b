#pragma once

#include "chess/Piece.h"
#include "core/model/MoveClassification.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace corvane {

// The first page of a game's report: players, facts, accuracies, moves per
// class and the evaluation over the game, for the reader's side.
struct OverviewPage {
    QString whiteName;
    QString blackName;
    std::optional<QString> whiteElo;
    std::optional<QString> blackElo;
    QString result;
    QString gameDate;
    std::optional<QString> event;
    std::optional<QString> openingName;
    std::optional<QString> openingCode;
    // None for a side without an analysed move: it shows "—".
    std::optional<double> whiteAccuracy;
    std::optional<double> blackAccuracy;
    std::map<MoveClassification, int> whiteCounts;
    std::map<MoveClassification, int> blackCounts;
    std::vector<double> evalHistory;
    std::vector<int> criticalPlies;
    // False: the game was never analysed, and "non analysée" stands where its figures would.
    bool analysed = true;
    // The side that is one of the user's accounts, marked "· vous"; none marks no row.
    std::optional<chess::Color> userSide;

    struct PlayerRow {
        QString label;
        QString name;
        // "(2150)", or empty without a rating.
        QString ratingText;
        bool isUser = false;
    };
    // White's row, then Black's.
    std::array<PlayerRow, 2> playerRows() const;

    struct Fact {
        QString caption;
        QString value;
    };
    std::vector<Fact> facts() const;

    // The classes of the counts table, in their order.
    static std::vector<MoveClassification> listedClasses();
    static QColor accuracyColor(double accuracy);
    static QString accuracyText(double accuracy);
    // "—" for a side that never moved.
    static QString accuracyText(std::optional<double> accuracy);
    static inline const QString notAnalysedText = QStringLiteral("non analysée");

    void paint(QPainter& painter, const QRectF& rect) const;

  private:
    // The "Partie non analysée" line; its height with the gap after it.
    static double paintNotAnalysed(QPainter& painter, const QPointF& at);
    // The counts table from `y`; where it ends.
    double paintCounts(QPainter& painter, double left, double y, double width) const;
};

} // namespace corvane
