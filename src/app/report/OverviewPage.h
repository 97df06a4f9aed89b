#pragma once

#include "core/model/MoveClassification.h"

#include <QColor>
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
    double whiteAccuracy = 0;
    double blackAccuracy = 0;
    std::map<MoveClassification, int> whiteCounts;
    std::map<MoveClassification, int> blackCounts;
    std::vector<double> evalHistory;
    std::vector<int> criticalPlies;
    bool userIsBlack = false;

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

    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace corvane
