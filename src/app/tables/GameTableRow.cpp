/*
 * Turns a game and its context into the texts, colours and marks of one table row, then draws them
 * cell by cell. The column layout depends only on a width and two display flags, so painting and
 * tooltips agree on positions as long as they pass the same values. Building a row needs no
 * painter: present settles what is said, paint only where it goes and how it is cut. Fonts, the
 * current year and the display options are cached because rows ask for them again and again; these
 * caches hold shared state without any locking.
 */
#include "app/tables/GameTableRow.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TagColorValues.h"
#include "app/look/Typography.h"
#include "core/analysis/GameAccuracy.h"
#include "core/openings/ECODatabase.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace corvane {

GameTableOptions::GameTableOptions(Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(showTimeControlKey) || key == QLatin1String(showMoveCountKey) ||
            key == QLatin1String(compactDensityKey)) {
            // Dropped before the signal, so that a slot reading an option gets the new value and
            // not the cached one.
            read_.reset();
            emit changed();
        }
    });
}

// Every painted row asks; reading the settings file each time made scrolling slow.
const GameTableOptions::Values& GameTableOptions::values() const {
    // All three are read together on the first question and kept until one of their keys changes.
    if (!read_)
        read_ = Values{settings_.boolean(QString::fromLatin1(showTimeControlKey), false),
                       settings_.boolean(QString::fromLatin1(showMoveCountKey), true),
                       settings_.boolean(QString::fromLatin1(compactDensityKey), false)};
    return *read_;
}

bool GameTableOptions::showTimeControl() const {
    return values().showTimeControl;
}
bool GameTableOptions::showMoveCount() const {
    return values().showMoveCount;
}
bool GameTableOptions::compactDensity() const {
    return values().compactDensity;
}

namespace GameTableColumns {

namespace {

// One column's share of the row before the spare room is handed out. For the two players widthOf
// replaces the minimum with the width it is given.
struct Spec {
    Column column;
    int minimum;
    int maximum; // -1: no maximum
    // Columns that give way, lowest first, when the players would be cut; 0: always shown.
    int yields = 0;
};

// A player at its widest holds an ordinary "Name, First name" and its rating
// in the row's fonts; "Nepomniachtchi, Ian (2795)" needs 225.
constexpr int playerMinimum = 120;
// Decides only which columns go, not the final width: 3 units above the long name's 225. Players
// end up narrower when nothing is left to drop, and wider, up to playerMaximum, when there is
// room.
constexpr int playerWanted = 228;
constexpr int playerMaximum = 240;

// The order here is the order on screen, as layout places the cells from left to right in it.
std::vector<Spec> shownSpecs(bool showTimeControl, bool showMoveCount) {
    std::vector<Spec> specs{{Column::badge, 18, 18},
                            {Column::white, playerMinimum, playerMaximum},
                            {Column::black, playerMinimum, playerMaximum},
                            {Column::result, 80, 80},
                            {Column::tags, 48, 48, 3}};
    if (showTimeControl)
        specs.push_back({Column::timeControl, 70, 70, 2});
    if (showMoveCount)
        specs.push_back({Column::moveCount, 52, 52, 1});
    specs.push_back({Column::opening, 40, -1, 4});
    specs.push_back({Column::analysis, 140, 140});
    specs.push_back({Column::date, 110, 110});
    return specs;
}

// Margins, gaps and columns together, with both players at the same width. With the move count and
// without the time control, the other columns' minimums add up to 488, so players of 228 make 944
// before two margins and eight gaps. The list must not be empty, as size() - 1 would wrap; the
// columns that never yield see to that.
int widthOf(const std::vector<Spec>& specs, int player) {
    int total = 2 * sideMargin + spacing * int(specs.size() - 1);
    for (const Spec& s : specs)
        total += s.column == Column::white || s.column == Column::black ? player : s.minimum;
    return total;
}

// The columns kept within `width`: those that give way go, lowest first,
// until the players have the room a long name wants, or none is left to go.
std::vector<Spec> keptSpecs(int width, bool showTimeControl, bool showMoveCount) {
    std::vector<Spec> specs = shownSpecs(showTimeControl, showMoveCount);
    // The move count goes first, then the time control, the tags and last the opening. The width
    // is measured again before each rank, so no more columns go than needed; a rank whose column
    // is not shown removes nothing.
    for (int rank = 1; rank <= 4 && widthOf(specs, playerWanted) > width; ++rank)
        std::erase_if(specs, [rank](const Spec& s) { return s.yields == rank; });
    return specs;
}

} // namespace

int minimumWidth(bool showTimeControl, bool showMoveCount) {
    // At width 0 every column that can yield is gone, which leaves 18 + 2 × 120 + 80 + 140 + 110 =
    // 588 plus two margins and five gaps. The result is therefore the same for any pair of flags.
    return widthOf(keptSpecs(0, showTimeControl, showMoveCount), playerMinimum);
}

std::vector<Cell> layout(int width, bool showTimeControl, bool showMoveCount) {
    // A width below the minimum still yields full-size cells that run past the right edge: extra
    // stops at 0 and columns are not squeezed.
    const auto specs = keptSpecs(width, showTimeControl, showMoveCount);
    // Room beyond the minimums goes to the players first, so a name is cut
    // only when no room is left; the opening takes the rest.
    int extra = std::max(0, width - widthOf(specs, playerMinimum));
    // Each player takes half the spare room, up to 120 more. With 300 to spare both reach 240 and
    // 60 remain for the opening; with 230 each gains 115 and the opening none.
    const int playerGrowth = std::min(extra / 2, playerMaximum - playerMinimum);
    const bool opening =
        std::any_of(specs.begin(), specs.end(), [](const Spec& s) { return s.column == Column::opening; });
    // Once the opening has been dropped, what the players cannot take stays empty after the last
    // column.
    const int openingGrowth = opening ? extra - 2 * playerGrowth : 0;
    std::vector<Cell> cells;
    int x = sideMargin;
    for (const Spec& s : specs) {
        int w = s.minimum;
        if (s.column == Column::white || s.column == Column::black)
            w += playerGrowth;
        else if (s.column == Column::opening)
            w += openingGrowth;
        cells.push_back({s.column, x, w});
        x += w + spacing;
    }
    return cells;
}

} // namespace GameTableColumns

namespace GameTableRow {

namespace {

// A free function has no class to name its translation context, so it is given by hand.
QString tr(const char* text) {
    return QCoreApplication::translate("GameTableRow", text);
}

// The user's account names on the game's platform, trimmed and in lower case, ready to compare.
// Blank ones are left out, or an empty account name would match a game whose player has no name.
QStringList preparedNames(const GameTableRowInput& input) {
    QStringList names;
    if (!input.youAreUsernames || !input.game)
        return names;
    for (const QString& name : input.youAreUsernames(input.game->onlinePlatform())) {
        const QString prepared = name.trimmed().toLower();
        if (!prepared.isEmpty())
            names << prepared;
    }
    return names;
}

RowText text(QString value, AdaptiveColor color, QFont font, double opacity = 1) {
    return {std::move(value), color, std::move(font), opacity};
}

// Shared by the accuracy pills and their tooltip, so that a side without moves looks alike in
// both.
const QString noFigure = QStringLiteral("—");

// Sizes are given in the table's own units, one per pixel, so that the texts
// fit the cells' fixed widths whatever the screen's resolution. Every painted
// row asks for the same dozen fonts: each is made once, and again only when
// the application's or the fixed font changes (rows are painted on the UI
// thread only).
QFont font(double points, QFont::Weight weight, bool monospaced = false) {
    struct Made {
        double points;
        QFont::Weight weight;
        bool monospaced;
        QFont font;
    };
    static std::vector<Made> made;
    // Indexed by the monospaced flag: 0 is the application's font, 1 the system's fixed font.
    static QFont madeFrom[2];
    const QFont base =
        monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    // A change of one base font drops only the fonts made from it; those of the other family stay.
    if (!(base == madeFrom[monospaced])) {
        madeFrom[monospaced] = base;
        made.erase(std::remove_if(made.begin(), made.end(),
                                  [&](const Made& m) { return m.monospaced == monospaced; }),
                   made.end());
    }
    // A plain scan is enough for a dozen entries, and comparing doubles exactly works because
    // callers pass the same literal sizes.
    for (const Made& m : made)
        if (m.points == points && m.weight == weight && m.monospaced == monospaced)
            return m.font;
    QFont f = Typography::sized(points, weight, monospaced);
    // Replaces the point size set by Typography: 13 becomes 13 pixels, whatever the screen's dots
    // per inch.
    f.setPixelSize(int(std::lround(points)));
    made.push_back({points, weight, monospaced, f});
    return f;
}

// The system font's figures are already of one width.
QFont digitsFont(double points, QFont::Weight weight) {
    return font(points, weight);
}

enum class Side { none, white, black };

Side winningSide(const QString& result) {
    if (result == QLatin1String("1-0"))
        return Side::white;
    if (result == QLatin1String("0-1"))
        return Side::black;
    // Draws, unfinished games and any other text have no winner.
    return Side::none;
}

// Chooses the name's look: the user's own name takes the accent even after a loss, a beaten
// opponent is set lighter, and everyone else, in draws and unfinished games too, gets the title
// weight. The rating stays unset when the game has none, and paint then keeps no room for it.
GameTableRowPresentation::Player player(const DisplayableGame& game, bool white, bool isUser) {
    GameTableRowPresentation::Player p;
    p.dot.fill = white ? Palette::sideWhite : Palette::sideBlack;
    p.isUser = isUser;
    const bool lost = game.result() == QLatin1String(white ? "0-1" : "1-0");
    const QString name = white ? game.white() : game.black();
    if (isUser)
        p.name = text(name, Palette::accent, font(14, QFont::Bold));
    else if (lost)
        p.name = text(name, Palette::textPrimary, font(14, QFont::Normal));
    else
        p.name = text(name, Palette::textTitle, font(14, QFont::DemiBold));
    if (const auto elo = white ? game.whiteElo() : game.blackElo())
        p.rating = text(tr("(%1)").arg(*elo), Palette::textPrimary, font(12, QFont::Normal, true));
    return p;
}

double clamped(double value, double low, double high) {
    // std::clamp lets a NaN through, since every comparison with it is false, and the integer
    // conversions that follow would then be undefined.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

} // namespace

bool isUserWhite(const GameTableRowInput& input) {
    // The whole name has to match, without regard to case. Both sides can be the user's when two
    // of their accounts played each other.
    return input.game && preparedNames(input).contains(input.game->white().toLower());
}

bool isUserBlack(const GameTableRowInput& input) {
    return input.game && preparedNames(input).contains(input.game->black().toLower());
}

// Falls back step by step: code with the game's own name, code with the database's name, code
// alone, name alone, then a dash. Empty strings count as missing, and eco may be null.
QString openingText(const DisplayableGame& game, const ECODatabase* eco) {
    const auto code = game.ecoCode();
    const auto name = game.ecoName();
    const bool hasCode = code && !code->isEmpty();
    const bool hasName = name && !name->isEmpty();
    if (hasCode && hasName)
        return *code + QStringLiteral(" · ") + *name;
    if (hasCode) {
        if (eco)
            if (const auto found = eco->nameForCode(*code))
                return *code + QStringLiteral(" · ") + *found;
        return *code;
    }
    return hasName ? *name : QStringLiteral("—");
}

namespace {

int currentYear() {
    // Read once a second at most: every row asks.
    static std::chrono::steady_clock::time_point read;
    static int year = 0;
    const auto now = std::chrono::steady_clock::now();
    // The zero year forces the first read, whatever the steady clock says. That clock only times
    // the interval, so setting the system's time does not upset it.
    if (year == 0 || now - read > std::chrono::seconds(1)) {
        year = QDate::currentDate().year();
        read = now;
    }
    return year;
}

// A date read from a PGN date alone has no time of day: midnight is not shown
// as one. Another year than this one is named, in place of the time.
QString localDateText(const QDateTime& local) {
    // The system's locale is English on many desktops: months are named in French.
    const QLocale french(QLocale::French, QLocale::France);
    if (local.date().isValid() && local.date().year() != currentYear())
        return french.toString(local, QStringLiteral("d MMM yyyy"));
    // A game played exactly at midnight cannot be told from one with a date alone, and also shows
    // only its day.
    const bool timeOfDay = local.time().isValid() && local.time() != QTime(0, 0);
    return french.toString(local, timeOfDay ? QStringLiteral("d MMM HH:mm") : QStringLiteral("d MMM"));
}

} // namespace

// Gives the date in the system's zone, through one of two ways to break down the instant that end
// in the same formatting. Dates already in local time skip the C library.
QString dateText(const std::optional<QDateTime>& date) {
    if (!date)
        return QStringLiteral("—");
    // A fixed instant is broken down with the C library's local time, as
    // toLocalTime would, without the time zone file read again for each row:
    // a change of the system's zone is read at most a second late.
    if (date->isValid() && date->timeSpec() != Qt::LocalTime) {
        static std::chrono::steady_clock::time_point zoneRead;
        const auto now = std::chrono::steady_clock::now();
        if (now - zoneRead > std::chrono::seconds(1)) {
            // localtime_r is not required to read the zone settings again, so a change is picked
            // up here.
            tzset();
            zoneRead = now;
        }
        const qint64 msecs = date->toMSecsSinceEpoch();
        // Rounds down for instants before 1970, where integer division rounds towards zero: -1500
        // ms gives -1 with a remainder of -500, corrected to -2 seconds.
        const time_t seconds = time_t(msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0));
        tm local{};
        // Keeps to the years 1 to 9899; an instant outside them, or one the C library cannot
        // convert, goes through Qt below.
        if (localtime_r(&seconds, &local) && local.tm_year > -1900 && local.tm_year < 8000) {
            // These fields are local already. Labelling them UTC makes Qt print them as they
            // stand, without a second conversion.
            const QDateTime fields(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                                   QTime(local.tm_hour, local.tm_min, local.tm_sec), QTimeZone::utc());
            return localDateText(fields);
        }
    }
    return localDateText(date->toLocalTime());
}

qint64 wholeAccuracy(double accuracy) {
    // Halves round up in this range: 87.5 shows as 88. NaN becomes 0, so callers ask
    // GameAccuracy::hasMoves first to tell a missing figure from a real zero.
    return qint64(std::round(clamped(accuracy, 0, 100)));
}

int height(bool compactDensity) {
    // 22 for the content plus the two margins that paint takes off again: 24 when compact, 32
    // otherwise. Change the 1 and the 5 in both places.
    return 22 + 2 * (compactDensity ? 1 : 5);
}

// Works out everything a row says, with colours left adaptive until paint knows the scheme.
// Optional parts stay unset when the input lacks them, and without a game the row comes back with
// its defaults.
GameTableRowPresentation present(const GameTableRowInput& input) {
    GameTableRowPresentation row;
    if (!input.game)
        return row;
    const DisplayableGame& game = *input.game;
    const QString result = game.result();
    const bool userWhite = isUserWhite(input);
    const bool userBlack = isUserBlack(input);
    row.statusBadge = input.statusBadge;
    row.opacity = input.dimmed ? 0.7 : 1;
    row.white = player(game, true, userWhite);
    row.black = player(game, false, userBlack);

    const QFont resultFont = font(12, QFont::Medium);
    if (userWhite || userBlack) {
        // The result is told from the user's side: "0-1" with the user playing Black is a win.
        const bool won =
            (userWhite && result == QLatin1String("1-0")) || (userBlack && result == QLatin1String("0-1"));
        const bool lost =
            (userWhite && result == QLatin1String("0-1")) || (userBlack && result == QLatin1String("1-0"));
        // When the user held both sides of a decided game, won and lost are both true, and the win
        // is shown.
        if (won)
            row.result = text(QStringLiteral("Gagné"), Palette::outcomeWin, resultFont);
        else if (lost)
            row.result = text(QStringLiteral("Perdu"), Palette::outcomeLoss, resultFont);
        else if (result == QLatin1String("1/2-1/2"))
            row.result = text(QStringLiteral("Nulle"), Palette::textPrimary, resultFont);
        else
            row.result = text(result, Palette::textPrimary, resultFont);
    } else {
        // In other people's games the raw result stays, with a dot in the winner's colour beside
        // it.
        row.result = text(result, Palette::textPrimary, resultFont);
        const Side winner = winningSide(result);
        if (winner != Side::none)
            row.resultDot = RowDot{winner == Side::white ? Palette::sideWhite : Palette::sideBlack};
    }

    std::vector<GameTableTag> found;
    if (input.allTags) {
        // Fetched once per row and searched for each id, rather than fetched again for each.
        const std::vector<GameTableTag> tags = input.allTags();
        for (const QUuid& id : game.sortedTagIDs()) {
            const auto it =
                std::find_if(tags.begin(), tags.end(), [&](const GameTableTag& t) { return t.id == id; });
            // An id without a matching tag is skipped here, so it counts neither among the dots
            // nor in the "+N" nor in the tooltip.
            if (it != tags.end())
                found.push_back(*it);
        }
    }
    QStringList tagNames;
    for (std::size_t i = 0; i < found.size(); ++i) {
        tagNames << found[i].name;
        // Five tags give three dots and "+2", while the tooltip names all five.
        if (i < 3) {
            const auto color = found[i].colorID ? TagColors::fromRaw(*found[i].colorID) : std::nullopt;
            // A tag with no colour, or with one that fromRaw does not know, gets a grey dot.
            row.tagDots.push_back({TagColors::color(color.value_or(TagColor::gray))});
        }
    }
    if (found.size() > 3)
        row.tagsMore = text(QStringLiteral("+%1").arg(found.size() - 3), Palette::textPrimary,
                            digitsFont(9, QFont::DemiBold));
    row.tagsTooltip = tagNames.join(QStringLiteral(" · "));

    const QFont cellMono = font(13, QFont::Normal, true);
    row.timeControl = text(game.timeControl().value_or(QStringLiteral("—")), Palette::textPrimary, cellMono);
    const auto moves = game.moveCount();
    row.moveCount =
        text(moves ? QString::number(*moves) : QStringLiteral("—"), Palette::textPrimary, cellMono);
    row.opening = text(openingText(game, input.eco), Palette::textPrimary, font(13, QFont::Normal));

    using Kind = BatchAnalysisQueue::RowState::Kind;
    const auto& state = input.analysisState;
    row.analysisKind = state.kind;
    switch (state.kind) {
    case Kind::none:
        break;
    case Kind::queued:
        // Positions count from 0, so the head of the queue reads "#1".
        row.analysisText = text(tr("En attente · #%1").arg(qint64(state.position) + 1), Palette::textPrimary,
                                font(10, QFont::Medium));
        break;
    case Kind::analyzing:
        row.progressFraction = clamped(state.progress, 0, 1);
        // Cut, not rounded: 0.996 shows 99 %, and 100 % appears only when the fraction reaches 1.
        row.progressText = text(tr("%1 %").arg(qint64(row.progressFraction * 100)), Palette::accent,
                                font(11, QFont::Bold, true));
        break;
    case Kind::partial:
        row.analysisText = text(tr("Partielle · %1/%2").arg(state.analyzed).arg(state.expected),
                                Palette::textPrimary, font(10, QFont::Normal));
        break;
    case Kind::analyzed: {
        row.analyzedAccessibleIdentifier = QString::fromLatin1(analyzedIdentifier);
        if (input.accuracy) {
            const Side winner = winningSide(result);
            const QFont pillFont = digitsFont(11, QFont::Medium);
            // Builds one side's figure. Its colour follows the game's result, not the accuracy:
            // the winner's is green, the loser's red and slightly faded, and both are neutral
            // without a winner.
            const auto pill = [&](bool white, double accuracy) {
                const Side side = white ? Side::white : Side::black;
                const bool decided = winner != Side::none;
                const AdaptiveColor color = !decided         ? Palette::textPrimary
                                            : winner == side ? Palette::outcomeWin
                                                             : Palette::outcomeLoss;
                const double opacity = decided && winner != side ? 0.85 : 1;
                // A side that never moved has no figure, as the recap and the report say.
                if (!GameAccuracy::hasMoves(accuracy))
                    return GameTableRowPresentation::Pill{{white ? Palette::sideWhite : Palette::sideBlack},
                                                          text(noFigure, Palette::textTertiary, pillFont)};
                return GameTableRowPresentation::Pill{
                    {white ? Palette::sideWhite : Palette::sideBlack},
                    text(QString::number(wholeAccuracy(accuracy)), color, pillFont, opacity)};
            };
            // White before Black, the order in which paint draws them.
            row.pills = {pill(true, input.accuracy->white), pill(false, input.accuracy->black)};
            const auto figure = [](double accuracy) {
                return GameAccuracy::hasMoves(accuracy) ? QString::number(wholeAccuracy(accuracy)) + u'%'
                                                        : noFigure;
            };
            row.accuracyTooltip = tr("Précision Blancs %1 · Noirs %2")
                                      .arg(figure(input.accuracy->white), figure(input.accuracy->black));
        } else {
            // Stands in for the pills, which stay empty when no accuracy is at hand.
            row.analysisText =
                text(QStringLiteral("Analysée"), Palette::textPrimary, font(10, QFont::Medium));
        }
        // Independent of the accuracy: counters can follow the pills or the plain text.
        if (input.specialCounts) {
            const auto counter = [&](qint64 count, const char* symbol, QColor color, const char* label) {
                const QString s = count >= 2 ? QStringLiteral("s") : QString();
                // The same plural ending fills both %2 marks: 3 gives "3 coups brillants", 1 gives
                // "1 coup brillant".
                return GameTableRowPresentation::Counter{
                    QString::fromUtf8(symbol), color,
                    text(QString::number(count), Palette::textPrimary, digitsFont(10, QFont::DemiBold)),
                    QStringLiteral("%1 coup%2 %3%2").arg(count).arg(s, tr(label))};
            };
            // A count of zero leaves no counter, so paint has no empty case to handle.
            if (input.specialCounts->brilliant >= 1)
                row.counters.push_back(counter(input.specialCounts->brilliant, "‼",
                                               QColor::fromRgbF(0.2f, 0.7f, 0.4f), "brillant"));
            if (input.specialCounts->excellent >= 1)
                row.counters.push_back(counter(input.specialCounts->excellent, "!",
                                               QColor::fromRgbF(0.3f, 0.6f, 0.86f), "excellent"));
        }
        break;
    }
    }
    row.date = text(dateText(game.date()), Palette::textPrimary, font(12, QFont::Normal, true));
    return row;
}

namespace {

using GameTableColumns::Cell;
using GameTableColumns::Column;

// What the drawing helpers share during a single paint call. It holds references to the painter
// and the caches, so it must not outlive that call.
struct Painter {
    QPainter& p;
    ShapedTextCache& texts;
    DotImageCache& dots;
    ColorScheme scheme;
    int top;
    int height;
    const RowPaintCache& cache;
    // On a selected row: the one colour every text and symbol takes there.
    std::optional<QColor> onSelection;
    // Set before each cell, so that textAt can tell cache.drawn which column a text belongs to.
    Column column = Column::badge;

    int centreY() const { return top + height / 2; }

    void dot(const RowDot& d, int x, int size) {
        const QRectF box(x, centreY() - size / 2.0, size, size);
        if (scheme == ColorScheme::light) {
            // On the light scheme every dot takes the same rim, whatever its fill.
            dots.draw(p, box, d.fill, Palette::whiteMarkRim, 1);
            return;
        }
        // Black's dot fades into the dark row: there it takes a full pixel of edge, light enough to show.
        if (d.fill == Palette::sideBlack) {
            dots.draw(p, box, d.fill, Palette::textTertiary.resolve(scheme), 1);
            return;
        }
        QColor rim = Palette::strokeMuted.resolve(scheme);
        // Half transparent and half a unit thick, a fainter edge than Black's above.
        rim.setAlphaF(0.5f);
        dots.draw(p, box, d.fill, rim, 0.5);
    }

    // The colour of a text or symbol drawn `colour` at `opacity` off the selection.
    QColor ink(const QColor& colour, double opacity = 1) const {
        // The opacity is dropped as well: faded texts are drawn in the plain selection colour.
        if (onSelection)
            return *onSelection;
        QColor c = colour;
        c.setAlphaF(float(c.alphaF() * opacity));
        return c;
    }

    // Draws the text from x, cut with an ellipsis at `limit`; returns the width used.
    int textAt(const RowText& t, int x, int limit, Qt::Alignment align = Qt::AlignLeft, int width = -1) {
        if (t.text.isEmpty())
            return 0;
        // Set before measuring: texts.width is given the painter and no font of its own.
        p.setFont(t.font);
        p.setPen(ink(t.color.resolve(scheme), t.opacity));
        // A start already past the limit leaves no room rather than a negative one.
        const int room = std::max(0, limit - x);
        // A text that fits is not elided.
        const qreal full = texts.width(p, t.text);
        const bool fits = full <= room && !t.text.contains(QChar(0x9c));
        const QString shown = fits ? t.text : texts.elided(t.text, t.font, room);
        // Rounded up, as the room kept for what follows: a rounding down would
        // leave it a fraction short, and cut it.
        const int advance = int(std::ceil(fits ? full : texts.width(p, shown)));
        // With a width given, the box spans it so that the alignment has something to act on;
        // otherwise the box is as wide as the text. The returned advance is the text's own in both
        // cases.
        const int w = width >= 0 ? width : std::min(advance, room);
        const QRect box(x, top, w, height);
        texts.draw(p, box, int(align | Qt::AlignVCenter), shown);
        // Reports the text as shown, ellipsis included, with the box it was given.
        if (cache.drawn)
            cache.drawn(column, shown, box);
        return advance;
    }

    int textWidth(const RowText& t) {
        if (t.text.isEmpty())
            return 0;
        p.setFont(t.font);
        // Rounded up exactly as textAt does, so that room reserved with this figure is enough for
        // the text later.
        return int(std::ceil(texts.width(p, t.text)));
    }
};

} // namespace

// Draws the cells in layout order within rect. The height has to match height() for the same
// density, as the margins taken off here are the ones added there.
void paint(QPainter& painter, RowPaintCache& cache, const QRect& rect, const GameTableRowPresentation& row,
           ColorScheme scheme, bool showTimeControl, bool showMoveCount, bool compactDensity,
           std::optional<QColor> selectedText) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's own opacity, so a dimmed row inside a faded view stays fainter
    // still.
    painter.setOpacity(painter.opacity() * row.opacity);
    const int margin = compactDensity ? 1 : 5;
    ShapedTextCache& texts = cache.texts;
    // The row's colours (the user's accent, a win's green, a loss's red) vanish
    // on the accent's selection: there every text takes the selection's own.
    Painter pt{painter, texts,       cache.dots, scheme, rect.top() + margin, rect.height() - 2 * margin,
               cache,   selectedText};
    for (const Cell& cell : GameTableColumns::layout(rect.width(), showTimeControl, showMoveCount)) {
        pt.column = cell.column;
        const int x = rect.left() + cell.x;
        const int end = x + cell.width;
        switch (cell.column) {
        case Column::badge:
            // The icon is 14 wide in a cell of 18, so 2 on each side centre it.
            if (!row.statusBadge.isNull())
                row.statusBadge.paint(&painter, QRect(x + 2, pt.centreY() - 7, 14, 14));
            break;
        case Column::white:
        case Column::black: {
            const auto& pl = cell.column == Column::white ? row.white : row.black;
            pt.dot(pl.dot, x, 8);
            // The rating's room is set aside first, so a long name is cut and the rating stays
            // whole. In a cell of 120 with a rating of 40, the name gets 120 - 14 - 46 = 60, and
            // the rating then ends exactly at the cell's edge.
            const int ratingWidth = pl.rating ? pt.textWidth(*pl.rating) + 6 : 0;
            int cx = x + 8 + 6;
            cx += pt.textAt(pl.name, cx, end - ratingWidth);
            if (pl.rating)
                pt.textAt(*pl.rating, cx + 6, end);
            break;
        }
        case Column::result: {
            const int w = pt.textWidth(row.result) + (row.resultDot ? 8 + 4 : 0);
            // Dot and text are centred as one block: 12 + 40 in a cell of 80 starts at 14. A block
            // too wide starts at the left edge instead of before it.
            int cx = x + std::max(0, (cell.width - w) / 2);
            if (row.resultDot) {
                pt.dot(*row.resultDot, cx, 8);
                cx += 12;
            }
            pt.textAt(row.result, cx, end);
            break;
        }
        case Column::tags: {
            int cx = x;
            for (const RowDot& d : row.tagDots) {
                pt.dot(d, cx, 8);
                // Three dots take 33 of the cell's 48, which leaves 15 for the "+N".
                cx += 8 + 3;
            }
            if (row.tagsMore)
                pt.textAt(*row.tagsMore, cx, end);
            break;
        }
        case Column::timeControl:
            // Passing the cell's width makes the right alignment count from the cell's edge; the
            // text's own box would sit at the left.
            pt.textAt(row.timeControl, x, end, Qt::AlignRight, cell.width);
            break;
        case Column::moveCount:
            pt.textAt(row.moveCount, x, end, Qt::AlignHCenter, cell.width);
            break;
        case Column::opening:
            pt.textAt(row.opening, x, end);
            break;
        case Column::analysis: {
            using Kind = BatchAnalysisQueue::RowState::Kind;
            if (row.analysisKind == Kind::analyzing) {
                // The last 38 units hold the percentage and 8 separate it from the bar, so a cell
                // of 140 has a bar of 94.
                const int barWidth = cell.width - 38 - 8;
                const QRectF bar(x, pt.centreY() - 3.5, barWidth, 7);
                const QColor filled = pt.ink(Palette::accent.resolve(scheme));
                QColor track = filled;
                // The track is the fill's own colour thinned out, a little stronger on a
                // selection.
                track.setAlphaF(selectedText ? 0.35f : 0.18f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(track);
                painter.drawRoundedRect(bar, 3.5, 3.5);
                // Half done fills 47 of 94. The fill never gets narrower than progressMinimumFill,
                // however small the fraction.
                const double fill = std::max<double>(progressMinimumFill, row.progressFraction * barWidth);
                painter.setBrush(filled);
                painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, bar.height()), 3.5, 3.5);
                pt.textAt(row.progressText, end - 38, end, Qt::AlignRight, 38);
            } else if (row.analysisKind == Kind::queued || row.analysisKind == Kind::partial) {
                const QColor tint = row.analysisKind == Kind::queued
                                        ? pt.ink(Palette::accent.resolve(scheme), 0.75)
                                        : pt.ink(row.analysisText.color.resolve(scheme));
                const QRectF box(x, pt.centreY() - 5, 10, 10);
                if (row.analysisKind == Kind::queued) {
                    // An hourglass: two triangles meeting at their tips.
                    QPainterPath glass;
                    glass.moveTo(box.topLeft() + QPointF(1, 0));
                    glass.lineTo(box.topRight() - QPointF(1, 0));
                    glass.lineTo(box.center());
                    glass.closeSubpath();
                    glass.moveTo(box.bottomLeft() + QPointF(1, 0));
                    glass.lineTo(box.bottomRight() - QPointF(1, 0));
                    glass.lineTo(box.center());
                    glass.closeSubpath();
                    painter.setPen(QPen(tint, 1.2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPath(glass);
                } else {
                    // Made at the device's pixel ratio, so the symbol stays sharp on dense
                    // screens.
                    painter.drawPixmap(box.topLeft(),
                                       SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle"), 10,
                                                           tint, painter.device()->devicePixelRatioF()));
                }
                pt.textAt(row.analysisText, x + 10 + 6, end);
            } else if (row.analysisKind == Kind::analyzed) {
                int cx = x;
                // Without pills the plain text takes their place; the counters follow either one.
                if (row.pills.empty()) {
                    cx += pt.textAt(row.analysisText, cx, end) + 6;
                } else {
                    for (const auto& pill : row.pills) {
                        pt.dot(pill.dot, cx, 6);
                        cx += 6 + 3;
                        // Each piece starts where the last one ended, plus 6. Once the cell is
                        // full, textAt finds little or no room and elides.
                        cx += pt.textAt(pill.value, cx, end) + 6;
                    }
                }
                for (const auto& counter : row.counters) {
                    // Drawn here and not through textAt, which takes an adaptive colour while a
                    // counter's is a plain QColor. The symbol is therefore not cut at the cell's
                    // end; only its count is.
                    RowText symbol{counter.symbol, Palette::textPrimary, font(10, QFont::Bold)};
                    painter.setFont(symbol.font);
                    painter.setPen(pt.ink(counter.symbolColor));
                    const int sw = qRound(texts.width(painter, symbol.text));
                    const QRect box(cx, pt.top, sw, pt.height);
                    texts.draw(painter, box, Qt::AlignVCenter, symbol.text);
                    if (cache.drawn)
                        cache.drawn(Column::analysis, symbol.text, box);
                    // The gap of 2 ties the count to its symbol, while the 6 after it sets the
                    // next pair apart.
                    cx += sw + 2;
                    cx += pt.textAt(counter.count, cx, end) + 6;
                }
            }
            break;
        }
        case Column::date:
            pt.textAt(row.date, x, end, Qt::AlignRight, cell.width);
            break;
        }
    }
    painter.restore();
}

// Finds the cell under the point by laying the columns out again, so rect and both flags must be
// those the row was painted with. Only the horizontal position is looked at.
QString tooltipAt(const GameTableRowPresentation& row, const QPoint& point, const QRect& rect,
                  bool showTimeControl, bool showMoveCount) {
    for (const Cell& cell : GameTableColumns::layout(rect.width(), showTimeControl, showMoveCount)) {
        const int x = point.x() - rect.left();
        // A cell's right edge belongs to the gap after it, and a point in a gap matches no cell
        // and gets no tooltip.
        if (x < cell.x || x >= cell.x + cell.width)
            continue;
        if (cell.column == Column::tags)
            return row.tagsTooltip;
        if (cell.column == Column::analysis) {
            // One line for the accuracies, then one per counter. present fills these only for
            // analysed games, so any other state gives an empty text.
            QStringList parts;
            if (!row.accuracyTooltip.isEmpty())
                parts << row.accuracyTooltip;
            for (const auto& c : row.counters)
                parts << c.tooltip;
            return parts.join(QLatin1Char('\n'));
        }
    }
    return {};
}

} // namespace GameTableRow

} // namespace corvane
