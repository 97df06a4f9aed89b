#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/tables/DotImageCache.h"
#include "app/tables/ShapedTextCache.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/library/DisplayableGame.h"
#include "core/library/TagColor.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace corvane {

class ECODatabase;
class Settings;

// The optional columns and row density every game table row and its header
// share; a change of any key reaches them all through `changed`.
class GameTableOptions : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* showTimeControlKey = "table.showTimeControl";
    static constexpr const char* showMoveCountKey = "table.showMoveCount";
    static constexpr const char* compactDensityKey = "table.compactDensity";

    explicit GameTableOptions(Settings& settings, QObject* parent = nullptr);

    bool showTimeControl() const;
    bool showMoveCount() const;
    bool compactDensity() const;

  signals:
    void changed();

  private:
    struct Values {
        bool showTimeControl = false;
        bool showMoveCount = true;
        bool compactDensity = false;
    };
    const Values& values() const;

    Settings& settings_;
    mutable std::optional<Values> read_;
};

// Where each cell of a row (and each title of the header) sits, so rows and
// header line up by construction.
namespace GameTableColumns {

enum class Column { badge, white, black, result, tags, timeControl, moveCount, opening, analysis, date };

struct Cell {
    Column column;
    int x = 0;
    int width = 0;
};

inline constexpr int spacing = 12;
inline constexpr int sideMargin = 12;

// The shown cells from left to right within a row `width` wide. In a narrow
// row the move count, the time control, the tags and then the opening give
// way, so that long names keep their room.
std::vector<Cell> layout(int width, bool showTimeControl, bool showMoveCount);
// The narrowest row that keeps every cell that never gives way at its minimum.
int minimumWidth(bool showTimeControl, bool showMoveCount);

} // namespace GameTableColumns

struct GameTableTag {
    QUuid id;
    QString name;
    std::optional<QString> colorID;
};

// What one row is drawn from, as its caller works it out.
struct GameTableRowInput {
    const DisplayableGame* game = nullptr;
    // Drawn in the first column, chosen by the caller (a source icon).
    QIcon statusBadge;
    bool dimmed = false;
    BatchAnalysisQueue::RowState analysisState;
    std::optional<BatchAnalysisQueue::AccuracyPair> accuracy;
    std::optional<AnalysisCache::SpecialCounts> specialCounts;
    // The user's account names on a service (none for library games without one).
    std::function<QStringList(std::optional<OnlinePlatform>)> youAreUsernames;
    // Every known tag; the row looks the game's ids up in it.
    std::function<std::vector<GameTableTag>()> allTags;
    const ECODatabase* eco = nullptr;
};

// A short text with how it is drawn.
struct RowText {
    QString text;
    AdaptiveColor color{0, 0};
    QFont font;
    double opacity = 1;
};

struct RowDot {
    QColor fill;
};

// Everything a row shows, worked out without painting: texts, colours,
// fonts, tooltips and accessible names.
struct GameTableRowPresentation {
    struct Player {
        RowDot dot;
        RowText name;
        std::optional<RowText> rating;
        bool isUser = false;
    };
    struct Pill {
        RowDot dot;
        RowText value;
    };
    struct Counter {
        QString symbol;
        QColor symbolColor;
        RowText count;
        QString tooltip;
    };

    QIcon statusBadge;
    Player white;
    Player black;
    std::optional<RowDot> resultDot;
    RowText result;
    std::vector<RowDot> tagDots;
    std::optional<RowText> tagsMore;
    QString tagsTooltip;
    RowText timeControl;
    RowText moveCount;
    RowText opening;

    BatchAnalysisQueue::RowState::Kind analysisKind = BatchAnalysisQueue::RowState::Kind::none;
    // Analysing: the share of the bar filled, clamped to 0…1.
    double progressFraction = 0;
    RowText progressText;
    // Queued, partial, or analysed without accuracy.
    RowText analysisText;
    std::vector<Pill> pills;
    QString accuracyTooltip;
    std::vector<Counter> counters;
    QString analyzedAccessibleIdentifier;

    RowText date;
    double opacity = 1;
};

// What painting rows keeps from one row to the next; one per table.
struct RowPaintCache {
    ShapedTextCache texts;
    DotImageCache dots;
    // When set, told each text a row draws, as drawn (cut or whole), with its column and its box.
    std::function<void(GameTableColumns::Column, const QString&, const QRect&)> drawn;
};

namespace GameTableRow {

inline constexpr const char* analyzedIdentifier = "corvane.browser.gameRow.analyzed";
inline constexpr int progressMinimumFill = 4;

bool isUserWhite(const GameTableRowInput& input);
bool isUserBlack(const GameTableRowInput& input);
QString openingText(const DisplayableGame& game, const ECODatabase* eco);
// "—" without a date; "d MMM HH:mm" in the current locale and time zone,
// "d MMM" without a time of day, "d MMM yyyy" in another year than this one.
QString dateText(const std::optional<QDateTime>& date);
// Halves away from zero; out-of-range values are clamped to 0…100 first.
qint64 wholeAccuracy(double accuracy);

GameTableRowPresentation present(const GameTableRowInput& input);

// The row's height, margins included.
int height(bool compactDensity);

// Paints one row into `rect` (its full width and height) with the colours of `scheme`, its
// texts and dots drawn through `cache`.
// `selectedText`, on a selected row: the colour every text and symbol takes on the selection.
void paint(QPainter& painter, RowPaintCache& cache, const QRect& rect, const GameTableRowPresentation& row,
           ColorScheme scheme, bool showTimeControl, bool showMoveCount, bool compactDensity,
           std::optional<QColor> selectedText = std::nullopt);

// The help text under a point of a painted row (tags, accuracies, special counts), or nothing.
QString tooltipAt(const GameTableRowPresentation& row, const QPoint& point, const QRect& rect,
                  bool showTimeControl, bool showMoveCount);

} // namespace GameTableRow

} // namespace corvane
