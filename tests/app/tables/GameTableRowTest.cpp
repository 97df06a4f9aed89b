/*
 * Checks the path from a game to a painted table row: a FakeGame goes through inputFor into
 * GameTableRow::present, and the texts, colours, dots and pills that come back are compared with
 * expected ones. Column widths are checked on GameTableColumns::layout by itself, with plain
 * numbers. The painting tests then either call GameTableRow::paint on an image or build a
 * TableFixture, a real window with header and table, and read the pixels back. Locale and time
 * zone are global to the process, so the tests that change them set them again at their end.
 */
#include "app/tables/GameTableRow.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/TagColorValues.h"
#include "app/look/Typography.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "core/openings/ECODatabase.h"
#include "core/settings/Settings.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

using namespace corvane;
using Kind = BatchAnalysisQueue::RowState::Kind;
using LibraryQuery::Sort;
using LibraryQuery::SortKey;

namespace {

// A game whose every field the test sets.
struct FakeGame final : DisplayableGame {
    // The defaults make an unrated, undated, unfinished game without opening, platform or tags, so
    // a test sets just the fields it is about. The fields are public and the getters return them
    // as they stand, so a change shows at the next present.
    QString id = QStringLiteral("g");
    QString whiteName = QStringLiteral("Alice");
    QString blackName = QStringLiteral("Bob");
    std::optional<qint64> wElo, bElo;
    QString res = QStringLiteral("*");
    std::optional<QDateTime> when;
    std::optional<QString> eco, ecoNm, tc;
    std::optional<OnlinePlatform> platform;
    QList<QUuid> tags;

    QString idString() const override { return id; }
    QString white() const override { return whiteName; }
    QString black() const override { return blackName; }
    std::optional<qint64> whiteElo() const override { return wElo; }
    std::optional<qint64> blackElo() const override { return bElo; }
    QString result() const override { return res; }
    std::optional<QDateTime> date() const override { return when; }
    std::optional<QString> ecoCode() const override { return eco; }
    std::optional<QString> ecoName() const override { return ecoNm; }
    std::optional<QString> timeControl() const override { return tc; }
    std::optional<OnlinePlatform> onlinePlatform() const override { return platform; }
    // The moves are fixed and do not follow the other fields: a game whose res says "1-0" still
    // returns this text ending in "*".
    QString pgn() const override { return QStringLiteral("1. e4 e5 2. Nf3 *"); }
    QList<QUuid> sortedTagIDs() const override { return tags; }
};

// The input keeps a bare pointer, so the game must outlive it. In return a test can change the
// game and call present again with the same input. The names are copied into the function and
// returned for any platform; the default empty list makes it nobody's game.
GameTableRowInput inputFor(const FakeGame& game, QStringList names = {}) {
    GameTableRowInput input;
    input.game = &game;
    input.youAreUsernames = [names](std::optional<OnlinePlatform>) { return names; };
    return input;
}

// Three accounts for three rules: one padded with spaces and in mixed case, one empty, and a
// second real one so that both players of a game can be the user.
const QStringList alice{QStringLiteral(" Alice "), QString(), QStringLiteral("bob")};

} // namespace

// "ALICE" matches the account " Alice " because the account is trimmed and case is ignored. " bob"
// keeps its leading space and so differs from the account "bob".
TEST(GameTableRowTest, UserSideMatchesTrimmedLowerCasedNamesOnly) {
    FakeGame g;
    g.whiteName = QStringLiteral("ALICE");
    g.blackName = QStringLiteral(" bob");
    EXPECT_TRUE(GameTableRow::isUserWhite(inputFor(g, alice)));
    EXPECT_FALSE(GameTableRow::isUserBlack(inputFor(g, alice))); // the game's name is not trimmed
    // Names are compared whole: "alice2" begins with an account's name and is still somebody else.
    g.whiteName = QStringLiteral("alice2");
    EXPECT_FALSE(GameTableRow::isUserWhite(inputFor(g, alice)));
    // An empty account name never matches an empty player name.
    g.whiteName.clear();
    EXPECT_FALSE(GameTableRow::isUserWhite(inputFor(g, alice)));
}

// The user here is both alice and bob. One user side having won is enough for "Gagné", as alice
// against bob with 0-1 shows. The dot appears just for a decided game between strangers, where the
// text stays the raw score; a draw or an open game gets none.
TEST(GameTableRowTest, ResultReadsFromTheUsersSide) {
    struct Case {
        QString white, black, result, text;
        AdaptiveColor color;
        bool dot;
    } cases[] = {
        {"alice", "x", "1-0", "Gagné", Palette::outcomeWin, false},
        {"alice", "x", "0-1", "Perdu", Palette::outcomeLoss, false},
        {"alice", "x", "1/2-1/2", "Nulle", Palette::textPrimary, false},
        {"alice", "x", "*", "*", Palette::textPrimary, false},
        {"x", "Alice", "1-0", "Perdu", Palette::outcomeLoss, false},
        {"alice", "bob", "0-1", "Gagné", Palette::outcomeWin, false},
        {"x", "y", "1-0", "1-0", Palette::textPrimary, true},
        {"x", "y", "0-1", "0-1", Palette::textPrimary, true},
        {"x", "y", "1/2-1/2", "1/2-1/2", Palette::textPrimary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.white + " " + c.black + " " + c.result).toStdString());
        FakeGame g;
        g.whiteName = c.white;
        g.blackName = c.black;
        g.res = c.result;
        const auto row = GameTableRow::present(inputFor(g, alice));
        EXPECT_EQ(row.result.text, c.text);
        // An AdaptiveColor holds a colour for each scheme; the light one is enough to tell the
        // win, loss and plain colours apart here.
        EXPECT_EQ(row.result.color.light, c.color.light);
        // This must be an ASSERT, since the lines below dereference the optional dot when one is
        // expected.
        ASSERT_EQ(row.resultDot.has_value(), c.dot);
        if (c.dot) {
            EXPECT_EQ(row.resultDot->fill, c.result == "1-0" ? Palette::sideWhite : Palette::sideBlack);
        }
    }
}

// Being the user outranks the result: Alice lost this game, yet her name is bold and in the
// accent. Carl won, so he gets the title colour in semi-bold. A side without an Elo has no rating
// at all rather than empty brackets.
TEST(GameTableRowTest, PlayerNamesShowTheUserTheWinnerAndTheRating) {
    FakeGame g;
    g.whiteName = QStringLiteral("ALICE");
    g.blackName = QStringLiteral("Carl");
    g.res = QStringLiteral("0-1");
    g.wElo = 1850;
    auto row = GameTableRow::present(inputFor(g, alice));
    EXPECT_TRUE(row.white.isUser);
    EXPECT_EQ(row.white.name.color.light, Palette::accent.light);
    EXPECT_EQ(row.white.name.font.weight(), QFont::Bold);
    EXPECT_EQ(row.white.rating->text, QStringLiteral("(1850)"));
    EXPECT_FALSE(row.black.rating);
    EXPECT_EQ(row.black.name.color.light, Palette::textTitle.light);
    EXPECT_EQ(row.black.name.font.weight(), QFont::DemiBold);

    row = GameTableRow::present(inputFor(g)); // nobody's game: the loser is plain
    EXPECT_EQ(row.white.name.color.light, Palette::textPrimary.light);
    EXPECT_EQ(row.white.name.font.weight(), QFont::Normal);
}

// Six ids are on the game and five of them are known tags. T0, T1 and T2 take the three dots,
// which leaves 5 - 3 = 2 for "+2". The tooltip names all five in the game's order.
TEST(GameTableRowTest, TagsShowThreeDotsThenACountAndNameThemAll) {
    std::vector<GameTableTag> all;
    FakeGame g;
    // The second tag has no colour and the third an unknown one, "mauve". Both must fall back on
    // gray instead of losing their dot.
    const char* colours[] = {"red", nullptr, "mauve", "blue", "green"};
    for (int i = 0; i < 5; ++i) {
        GameTableTag t{QUuid::createUuid(), QStringLiteral("T%1").arg(i), std::nullopt};
        if (colours[i])
            t.colorID = QString::fromLatin1(colours[i]);
        all.push_back(t);
        g.tags << t.id;
    }
    g.tags.insert(1, QUuid::createUuid()); // a removed tag: neither drawn nor counted
    auto input = inputFor(g);
    // The list is captured by reference and read when present asks for it, so it has to stay alive
    // as long as the input is used.
    input.allTags = [&] { return all; };
    auto row = GameTableRow::present(input);
    ASSERT_EQ(row.tagDots.size(), 3u);
    EXPECT_EQ(row.tagDots[0].fill, TagColors::color(TagColor::red));
    EXPECT_EQ(row.tagDots[1].fill, TagColors::color(TagColor::gray));
    EXPECT_EQ(row.tagDots[2].fill, TagColors::color(TagColor::gray));
    ASSERT_TRUE(row.tagsMore);
    EXPECT_EQ(row.tagsMore->text, QStringLiteral("+2"));
    EXPECT_EQ(row.tagsTooltip, QStringLiteral("T0 · T1 · T2 · T3 · T4"));

    // The input still points at g, so emptying the game's own list is enough; the known tags in
    // all stay as they were and must not show.
    g.tags.clear();
    row = GameTableRow::present(input);
    EXPECT_TRUE(row.tagDots.empty());
    EXPECT_FALSE(row.tagsMore);
    EXPECT_TRUE(row.tagsTooltip.isEmpty());
}

// The table is searched without regard to case, but the code is shown as the game wrote it: "b90"
// finds the B90 name and stays "b90". An empty name counts as a missing one, and "B9" does not
// match B90 by its beginning. With neither code nor name the cell shows a dash.
TEST(GameTableRowTest, OpeningTextFallsBackOnTheTableThenTheName) {
    const auto eco =
        ECODatabase::parse("eco\tname\tpgn\nB90\tSicilian Defense: Najdorf Variation\t1. e4 c5 2. Nf3 d6 "
                           "3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6\n");
    // The cases below pass the address of the parsed table, so the test has to stop here if
    // parsing gave nothing.
    ASSERT_TRUE(eco);
    struct Case {
        std::optional<QString> code, name;
        QString shown;
    } cases[] = {
        {QStringLiteral("B90"), QStringLiteral("Najdorf"), QStringLiteral("B90 · Najdorf")},
        {QStringLiteral("b90"), std::nullopt, QStringLiteral("b90 · Sicilian Defense: Najdorf Variation")},
        {QStringLiteral("b90"), QString(), QStringLiteral("b90 · Sicilian Defense: Najdorf Variation")},
        {QStringLiteral("B9"), std::nullopt, QStringLiteral("B9")},
        {QStringLiteral("E99"), std::nullopt, QStringLiteral("E99")},
        {QString(), QStringLiteral("Najdorf"), QStringLiteral("Najdorf")},
        {std::nullopt, std::nullopt, QStringLiteral("—")},
    };
    for (const Case& c : cases) {
        FakeGame g;
        g.eco = c.code;
        g.ecoNm = c.name;
        EXPECT_EQ(GameTableRow::openingText(g, &*eco), c.shown);
    }
}

// The queue position is counted from zero in the state and from one on screen, so position 1 reads
// "#2". A partial analysis shows its two counts as they are, 12 of 40. Without any analysis both
// the text and the accessible identifier are empty.
TEST(GameTableRowTest, AnalysisCellTextsAndClampedValues) {
    FakeGame g;
    auto input = inputFor(g);
    input.analysisState = {Kind::queued, 0, 1};
    EXPECT_EQ(GameTableRow::present(input).analysisText.text, QStringLiteral("En attente · #2"));
    input.analysisState = {Kind::partial, 0, 0, 12, 40};
    EXPECT_EQ(GameTableRow::present(input).analysisText.text, QStringLiteral("Partielle · 12/40"));
    input.analysisState = {Kind::none};
    const auto none = GameTableRow::present(input);
    EXPECT_TRUE(none.analysisText.text.isEmpty());
    EXPECT_TRUE(none.analyzedAccessibleIdentifier.isEmpty());

    // The percentage is cut, not rounded: 0.999 reads "99 %", so "100 %" is kept for a finished
    // run. Values outside 0 to 1 are clamped, and a NaN, which a plain comparison would let
    // through, counts as 0.
    struct Progress {
        double value, fraction;
        QString text;
    } progress[] = {{0.427, 0.427, "42 %"},
                    {0.999, 0.999, "99 %"},
                    {-0.5, 0, "0 %"},
                    {1.7, 1, "100 %"},
                    {std::nan(""), 0, "0 %"}};
    for (const Progress& p : progress) {
        input.analysisState = {Kind::analyzing, p.value};
        const auto row = GameTableRow::present(input);
        EXPECT_DOUBLE_EQ(row.progressFraction, p.fraction);
        EXPECT_EQ(row.progressText.text, p.text);
    }
}

// Without accuracies an analysed game shows the word "Analysée"; once a pair is set, two pills,
// White's first, carry the figures.
TEST(GameTableRowTest, AnalyzedCellAccuraciesAndSpecialCounts) {
    FakeGame g;
    g.res = QStringLiteral("1-0");
    auto input = inputFor(g);
    input.analysisState = {Kind::analyzed};
    auto row = GameTableRow::present(input);
    EXPECT_EQ(row.analysisText.text, QStringLiteral("Analysée"));
    EXPECT_EQ(row.analyzedAccessibleIdentifier, QStringLiteral("corvane.browser.gameRow.analyzed"));

    // Accuracies are rounded to the nearest whole number, 87.5 to 88 and 92.49 to 92. The pill
    // colours follow the result and not the figures: White won, so the lower 88 is green and the
    // higher 92 is red and slightly faded.
    input.accuracy = BatchAnalysisQueue::AccuracyPair{87.5, 92.49};
    row = GameTableRow::present(input);
    ASSERT_EQ(row.pills.size(), 2u);
    EXPECT_EQ(row.pills[0].value.text, QStringLiteral("88"));
    EXPECT_EQ(row.pills[1].value.text, QStringLiteral("92"));
    EXPECT_EQ(row.pills[0].value.color.light, Palette::outcomeWin.light);
    EXPECT_EQ(row.pills[1].value.color.light, Palette::outcomeLoss.light);
    EXPECT_DOUBLE_EQ(row.pills[1].value.opacity, 0.85);
    EXPECT_EQ(row.accuracyTooltip, QStringLiteral("Précision Blancs 88% · Noirs 92%"));
    // A draw has no winner, so both pills go back to the plain text colour though the figures are
    // unchanged.
    g.res = QStringLiteral("1/2-1/2");
    row = GameTableRow::present(input);
    EXPECT_EQ(row.pills[0].value.color.light, Palette::textPrimary.light);
    EXPECT_EQ(row.pills[1].value.color.light, Palette::textPrimary.light);
    EXPECT_EQ(GameTableRow::wholeAccuracy(-3), 0);
    EXPECT_EQ(GameTableRow::wholeAccuracy(140), 100);

    // Analysed with only White's 1.Ra7: Black never moved and has no figure.
    g.res = QStringLiteral("*");
    // The 0 on Black's side must come out as a dash in the pill and in the tooltip alike, or it
    // would read as the worst possible play.
    input.accuracy = BatchAnalysisQueue::AccuracyPair{100, 0};
    row = GameTableRow::present(input);
    ASSERT_EQ(row.pills.size(), 2u);
    EXPECT_EQ(row.pills[0].value.text, QStringLiteral("100"));
    EXPECT_EQ(row.pills[1].value.text, QStringLiteral("—"));
    EXPECT_EQ(row.accuracyTooltip, QStringLiteral("Précision Blancs 100% · Noirs —"));

    // A count of zero yields no counter, so {0, 0} expects an empty list. Brilliant moves come
    // before excellent ones, and one move takes the singular, as in "1 coup brillant".
    struct Counts {
        qint64 brilliant, excellent;
        QStringList tooltips;
    } counts[] = {{0, 0, {}},
                  {1, 0, {"1 coup brillant"}},
                  {2, 3, {"2 coups brillants", "3 coups excellents"}},
                  {0, 1, {"1 coup excellent"}}};
    for (const Counts& c : counts) {
        input.specialCounts = AnalysisCache::SpecialCounts{c.brilliant, c.excellent};
        QStringList tips;
        for (const auto& counter : GameTableRow::present(input).counters)
            tips << counter.tooltip;
        EXPECT_EQ(tips, c.tooltips);
    }
}

// French whatever the system's language.
TEST(GameTableRowTest, DateTextInFrenchWhateverTheLocale) {
    // A QLocale built without arguments copies the current default, which the loop below replaces
    // and the last line puts back for the tests that follow.
    const QLocale before;
    // The text depends on whether the date lies in the current year, so the cases are built around
    // today's year. This year's dates show the time, unless it is midnight; other years show the
    // year in its place.
    const int year = QDate::currentDate().year();
    const QDateTime thisYear(QDate(year, 5, 7), QTime(14, 5));
    // A null text marks the one case whose expected string holds last year's number. It cannot be
    // a literal, so it is put together where the comparison is made.
    const struct {
        std::optional<QDateTime> date;
        const char* text;
    } cases[] = {
        {thisYear, "7 mai 14:05"},
        {QDateTime(QDate(year, 5, 7), QTime(0, 0)), "7 mai"},
        // A PGN date alone: no time it never had, and its year.
        {QDateTime(QDate(1996, 10, 19), QTime(0, 0)), "19 oct. 1996"},
        {QDateTime(QDate(year - 1, 12, 31), QTime(23, 10)), nullptr},
        {std::nullopt, "—"},
    };
    for (const QLocale& system : {QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()})
        for (const auto& c : cases) {
            SCOPED_TRACE(system.name().toStdString() + " " +
                         (c.date ? c.date->toString(Qt::ISODate).toStdString() : "none"));
            // The default changes before each call, so a month name taken from it would come out
            // as "May" or "Oct" in the English and C rounds and fail.
            QLocale::setDefault(system);
            const QString shown = GameTableRow::dateText(c.date);
            EXPECT_EQ(shown, c.text ? QString::fromUtf8(c.text) : QStringLiteral("31 déc. %1").arg(year - 1));
        }
    QLocale::setDefault(before);
}

// Instants read in the local time zone, across its changes of offset, before
// 1970 and between whole seconds, as QDateTime's own conversion reads them.
TEST(GameTableRowTest, DateTextReadsInstantsInTheLocalTimeZone) {
    // The value and its presence are saved separately, because qgetenv returns an empty array for
    // an unset variable and an empty TZ does not mean the same as none.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QLocale localeBefore;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QTimeZone utc = QTimeZone::utc();
    // In Paris the first two are one second apart but read 01:59:59 and 03:00, and the two October
    // instants both read 02:30. The instants before 1970 have negative timestamps: -1 ms is
    // 23:59:59.999 on 31 December, and rounding towards zero would move it into 1970. The one with
    // its own offset, 5 h 30 min, is 08:35 in UTC.
    const QDateTime instants[] = {
        QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59), utc), // before and after the spring change
        QDateTime(QDate(2024, 3, 31), QTime(1, 0), utc),
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), utc), // the hour that comes twice
        QDateTime(QDate(2024, 10, 27), QTime(1, 30), utc),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), utc),
        QDateTime(QDate(1900, 1, 1), QTime(12, 0), utc),
        QDateTime(QDate(2024, 5, 7), QTime(14, 5), QTimeZone(3600 * 5 + 1800)),
        QDateTime::fromMSecsSinceEpoch(-1, utc),
    };
    for (const char* zone : {"Europe/Paris", "America/New_York", "UTC"}) {
        qputenv("TZ", zone);
        tzset(); // as the system would, noticed at the next read
        for (const QDateTime& instant : instants) {
            SCOPED_TRACE(std::string(zone) + " " + instant.toString(Qt::ISODateWithMs).toStdString());
            // Qt's own conversion is the reference. The year must be taken after it: 1969-12-31
            // 23:59:59.5 UTC is already 1 January 1970 in Paris, and still 31 December 1969 in New
            // York.
            const QDateTime local = instant.toLocalTime();
            // Two formats are enough here, since none of these instants falls on midnight in any
            // of the three zones, where dateText would leave out the time.
            EXPECT_EQ(GameTableRow::dateText(instant),
                      QLocale().toString(local, local.date().year() == QDate::currentDate().year()
                                                    ? QStringLiteral("d MMM HH:mm")
                                                    : QStringLiteral("d MMM yyyy")));
        }
    }
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    // The C library keeps the zone it last read, so restoring the variable alone would leave the
    // last zone of the loop in force.
    tzset();
    QLocale::setDefault(localeBefore);
    // This is an optional that holds an invalid date, not an empty one: it has to give what
    // QLocale writes for such a date and not the dash of a missing one.
    EXPECT_EQ(GameTableRow::dateText(QDateTime()), QLocale().toString(QDateTime(), QStringLiteral("d MMM")));
}

// The players take the room first; in a narrow row the move count, the time
// control, the tags and then the opening give way to them.
TEST(GameTableRowTest, ColumnsGiveWayToThePlayersInANarrowRow) {
    using GameTableColumns::Column;
    // The order matters: layout returns its cells from left to right, and the comparison below is
    // of whole lists.
    const std::vector<Column> all{Column::badge,    Column::white,       Column::black,     Column::result,
                                  Column::tags,     Column::timeControl, Column::moveCount, Column::opening,
                                  Column::analysis, Column::date};
    // Removes the named columns and keeps the others in their order, so each case can state what
    // gave way instead of what is left.
    const auto without = [&](std::initializer_list<Column> gone) {
        std::vector<Column> kept;
        for (Column c : all)
            if (std::find(gone.begin(), gone.end(), c) == gone.end())
                kept.push_back(c);
        return kept;
    };
    // One pixel decides between the second and third case. At 1064 the players have 228 each and
    // the opening 40. At 1063 the move count goes and frees its 52 pixels and a gap of 12; less
    // the lost pixel that is 63, of which 24 bring the players to 240 and 39 the opening to 79. An
    // opening of 0 means the column is absent.
    const struct {
        int width;
        bool time;
        std::vector<Column> columns;
        int player;
        int opening;
    } cases[] = {
        {2400, false, without({Column::timeControl}), 240, 1352},
        {1064, false, without({Column::timeControl}), 228, 40},
        {1063, false, without({Column::timeControl, Column::moveCount}), 240, 79},
        // The main window's table at its default size.
        {1011, false, without({Column::timeControl, Column::moveCount}), 233, 41},
        {1146, true, all, 228, 40},
        {1145, true, without({Column::moveCount}), 240, 79},
        {1081, true, without({Column::moveCount, Column::timeControl}), 240, 97},
        {900, false, without({Column::timeControl, Column::moveCount, Column::tags, Column::opening}), 234,
         0},
        {300, true, without({Column::timeControl, Column::moveCount, Column::tags, Column::opening}), 120, 0},
    };
    for (const auto& c : cases) {
        const auto cells = GameTableColumns::layout(c.width, c.time, true);
        std::vector<Column> columns;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto& cell = cells[i];
            columns.push_back(cell.column);
            // A margin of 12 stands before the first cell and between neighbours, so each position
            // follows from the cell before it.
            EXPECT_EQ(cell.x, i == 0 ? 12 : cells[i - 1].x + cells[i - 1].width + 12) << c.width;
            if (cell.column == Column::white || cell.column == Column::black) {
                EXPECT_EQ(cell.width, c.player) << c.width;
            } else if (cell.column == Column::opening) {
                EXPECT_EQ(cell.width, c.opening) << c.width;
            } else if (cell.column == Column::analysis) {
                EXPECT_EQ(cell.width, 140);
            } else if (cell.column == Column::date) {
                EXPECT_EQ(cell.width, 110);
                // Below the minimum the cells stop shrinking: at 300 the players keep 120 each and
                // the columns run past the row's right edge. The margin after the date can
                // therefore be checked just from the minimum width up.
                if (c.width >= GameTableColumns::minimumWidth(c.time, true)) {
                    EXPECT_EQ(cell.x + cell.width + 12, c.width);
                }
            }
        }
        EXPECT_EQ(columns, c.columns) << c.width << " " << c.time;
    }
}

// At their widest the players hold a long real name and its rating whole, in
// the row's fonts: the dot, its gap, the name, a gap and the rating.
TEST(GameTableRowTest, WidestPlayerHoldsALongNameAndItsRating) {
    // 2400 pixels is far more than the columns need, so the players stand at their greatest width,
    // 240.
    const auto cells = GameTableColumns::layout(2400, false, true);
    const auto white = std::find_if(cells.begin(), cells.end(), [](const auto& c) {
        return c.column == GameTableColumns::Column::white;
    });
    ASSERT_NE(white, cells.end());
    QFont name = Typography::sized(14, QFont::DemiBold);
    // The size is set in pixels because the result is compared with a cell width in pixels; a size
    // in points would change with the screen's resolution.
    name.setPixelSize(14);
    QFont rating = Typography::sized(12, QFont::Normal, true);
    rating.setPixelSize(12);
    for (const char* player : {"Carlsen, Magnus", "Nepomniachtchi, Ian"}) {
        // The dot and the two gaps take 8 + 6 + 6 = 20 pixels, which leaves 220 of the 240 for the
        // name and the rating together.
        const int needed = 8 + 6 + QFontMetrics(name).horizontalAdvance(QString::fromUtf8(player)) + 6 +
                           QFontMetrics(rating).horizontalAdvance(QStringLiteral("(2795)"));
        EXPECT_LE(needed, white->width) << player;
    }
}

namespace {

// A window holding a header over a table of games, light unless told.
struct TableFixture {
    // The order of these members counts. The settings must exist before the options and tooltips
    // that are given a reference to them, and the window before the header and view made as its
    // children. The window deletes those two, so the raw pointers are not deleted here.
    test::ScopedSettings scoped;
    Settings settings;
    GameTableOptions options{settings};
    AppTooltips tooltips{settings};
    QWidget window;
    GameTableHeader* header = new GameTableHeader(options, &window);
    GameTableView* view = new GameTableView(QStringLiteral("gameTable"), &window);
    std::vector<std::shared_ptr<FakeGame>> games;
    // Looked up each time a row asks for its input, so a test may set it after the fixture is
    // built. While it is empty, rows get a default input, with no user names and no analysis.
    std::function<GameTableRowInput(const DisplayableGame&)> rowInput;

    explicit TableFixture(int width = 1200, ColorScheme scheme = ColorScheme::light) {
        // The header and the view exist already, since member initialisers run before this body.
        // The scheme and the palette are on the window before anything is shown or grabbed.
        window.setProperty("corvane.colorScheme", int(scheme));
        window.setPalette(paletteFor(scheme));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(header);
        layout->addWidget(view, 1);
        // Attached before any game is set, so the change of contents is checked too. In Fatal mode
        // a breach of the model's rules ends the whole test program instead of failing one test.
        new QAbstractItemModelTester(view->table()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal, &window);
        // The function holds the fixture's own address, so the fixture has to stay where it was
        // built and outlive the view's use of it.
        view->showGameRows(
            [this](const DisplayableGame& g) { return rowInput ? rowInput(g) : GameTableRowInput{}; },
            options, &tooltips);
        window.resize(width, 400);
    }

    // The fixture keeps its own share of the games so that tests can look them up by row. The
    // revision is just the number of games, so two lists of equal length carry the same one; each
    // test here sets its games at most once.
    void setGames(std::vector<std::shared_ptr<FakeGame>> list) {
        games = std::move(list);
        NativeGameTable::Contents contents;
        for (const auto& g : games)
            contents.items.push_back(g);
        contents.revision = qint64(games.size());
        view->table()->setContents(contents);
    }

    // The view's rectangle includes the gap under the row. It is taken off so that the middle of
    // the result is the middle of the painted row. The position is relative to the viewport, the
    // same widget grabRow takes its picture of.
    QRect rowRect(int row) const {
        return view->table()
            ->view()
            ->visualRect(view->table()->model()->index(row, 0))
            .adjusted(0, 0, 0, -GameRowDelegate::rowSpacing);
    }

    // The rectangle is used directly as image pixels, which holds while the grab has one pixel per
    // logical unit.
    QImage grabRow(int row) {
        const QImage all = view->table()->view()->viewport()->grab().toImage();
        return all.copy(rowRect(row));
    }
};

std::shared_ptr<FakeGame> fakeGame(QString id, QString white, QString black, QString result) {
    auto g = std::make_shared<FakeGame>();
    g->id = std::move(id);
    g->whiteName = std::move(white);
    g->blackName = std::move(black);
    g->res = std::move(result);
    return g;
}

// Counts the pixels whose red, green and blue each lie within the tolerance. The bounds are
// inclusive, as QRect's bottom and right are, and the area must lie inside the image. A null QRect
// has its bottom at -1, so the loops do not run and the count is 0.
int countColor(const QImage& image, const QRect& area, QColor color, int tolerance = 0) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace

TEST(GameTableHeaderTest, ClicksAskForTheSortAndTheActiveTitleShowsIt) {
    TableFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy sorts(f.header, &GameTableHeader::sortChanged);
    // Searched anew on each call because the titles can move. An unknown text gives a null
    // rectangle, which is why one title is checked for that before the clicks.
    const auto titleRect = [&](const QString& text) {
        for (const auto& t : f.header->titles())
            if (t.text == text)
                return t.rect;
        return QRect();
    };
    // Until a sort is set or asked for, no title is marked as active.
    for (const auto& t : f.header->titles())
        EXPECT_FALSE(t.active);
    EXPECT_FALSE(titleRect(QStringLiteral("RÉSULTAT")).isNull());

    QTest::mouseClick(f.header, Qt::LeftButton, {}, titleRect(QStringLiteral("DATE")).center());
    ASSERT_EQ(sorts.size(), 1);
    EXPECT_EQ(sorts.last()[0].value<Sort>(), (Sort{SortKey::date, false}));
    for (const auto& t : f.header->titles())
        if (t.text == QStringLiteral("DATE")) {
            EXPECT_TRUE(t.active && !t.chevronUp);
        }

    // Clicking the active title turns its direction round: the first click gave false, this one
    // gives true, and the next gives false again.
    QTest::mouseClick(f.header, Qt::LeftButton, {}, titleRect(QStringLiteral("DATE")).center());
    EXPECT_EQ(sorts.last()[0].value<Sort>(), (Sort{SortKey::date, true}));
    QTest::mouseClick(f.header, Qt::LeftButton, {}, titleRect(QStringLiteral("DATE")).center());
    EXPECT_EQ(sorts.last()[0].value<Sort>(), (Sort{SortKey::date, false}));

    // The sort set here is ascending on White. Clicking another title must start from false and
    // not take over the direction of the old one.
    f.header->setSort(Sort{SortKey::white, true});
    QTest::mouseClick(f.header, Qt::LeftButton, {}, titleRect(QStringLiteral("NOIR")).center());
    EXPECT_EQ(sorts.last()[0].value<Sort>(), (Sort{SortKey::black, false}));

    // These columns have no sort key, so clicking their titles must neither send the signal nor
    // change the sort in force.
    const int before = int(sorts.size());
    for (const char* inert : {"TAGS", "COUPS", "ANALYSE"})
        QTest::mouseClick(f.header, Qt::LeftButton, {}, titleRect(QString::fromUtf8(inert)).center());
    EXPECT_EQ(sorts.size(), before);
    EXPECT_EQ(f.header->sort(), (Sort{SortKey::black, false}));

    // The active title is drawn in the accent colour.
    const QImage image = f.header->grab().toImage();
    // Thin letters are mostly blended edge pixels, so the colour is matched with a tolerance of 40
    // per channel; an exact match could find nothing.
    EXPECT_GT(
        countColor(image, titleRect(QStringLiteral("NOIR")), Palette::accent.resolve(ColorScheme::light), 40),
        0);
    EXPECT_EQ(countColor(image, titleRect(QStringLiteral("BLANC")),
                         Palette::accent.resolve(ColorScheme::light), 40),
              0);
}

TEST(GameTableHeaderTest, OptionalColumnsFollowTheirKeysInHeaderAndRowsAlike) {
    TableFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    auto titleTexts = [&] {
        QStringList texts;
        for (const auto& t : f.header->titles())
            texts << t.text;
        return texts;
    };
    // Nothing is stored yet, so this fixes the defaults: the time control is off and the move
    // count is on.
    EXPECT_FALSE(titleTexts().contains(QStringLiteral("CADENCE")));
    EXPECT_TRUE(titleTexts().contains(QStringLiteral("COUPS")));
    const int rowHeight = GameTableRow::height(false);
    f.setGames({fakeGame("a", "x", "y", "1-0")});
    EXPECT_EQ(f.rowRect(0).height(), rowHeight);

    // The header has to follow both keys at once: the titles are read right after, without running
    // the event loop.
    f.settings.setValue(QString::fromLatin1(GameTableOptions::showTimeControlKey), true);
    f.settings.setValue(QString::fromLatin1(GameTableOptions::showMoveCountKey), false);
    EXPECT_TRUE(titleTexts().contains(QStringLiteral("CADENCE")));
    EXPECT_FALSE(titleTexts().contains(QStringLiteral("COUPS")));

    // Header titles and row cells share their x positions at the table's width.
    const int viewportWidth = f.view->table()->view()->viewport()->width();
    // The viewport can be narrower than the view around it, so the header is brought to the same
    // width before positions are compared. The two flags given to layout repeat the settings just
    // made, time control on and move count off.
    f.header->setFixedWidth(viewportWidth);
    const auto cells = GameTableColumns::layout(f.rowRect(0).width(), true, false);
    const auto titles = f.header->titles();
    ASSERT_EQ(cells.size(), titles.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(titles[i].rect.x(), cells[i].x);

    // Compact rows are 8 pixels lower. The view may lay itself out again later, so the height is
    // waited for, unlike the titles above.
    f.settings.setValue(QString::fromLatin1(GameTableOptions::compactDensityKey), true);
    ASSERT_TRUE(test::waitUntil([&] { return f.rowRect(0).height() == rowHeight - 8; }));
}

// A name cut to its room leaves its rating whole beside it: the rating's ink,
// the last run in the player's cell, is as wide as when no name stands before it.
TEST(GameTableRowPaintTest, ACutNameLeavesItsRatingWhole) {
    // A width not far above the minimum keeps White's cell too small for the long name and its
    // rating together, so the name has to be cut.
    const int width = GameTableColumns::minimumWidth(false, true) + 90;
    const auto cells = GameTableColumns::layout(width, false, true);
    const auto white = std::find_if(cells.begin(), cells.end(), [](const auto& c) {
        return c.column == GameTableColumns::Column::white;
    });
    ASSERT_NE(white, cells.end());
    // Paints one row into an image and returns the width of the last stretch of ink in White's
    // cell. The rating is fixed at 2795, so two calls differ in the name alone.
    const auto ratingInk = [&](const QString& name) {
        auto game = fakeGame("a", name, "B", "1-0");
        game->wElo = 2795;
        GameTableRowInput input;
        input.game = game.get();
        QImage image(width, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read, and each call starts
            // with an empty cache.
            QPainter painter(&image);
            RowPaintCache cache;
            GameTableRow::paint(painter, cache, image.rect(), GameTableRow::present(input),
                                ColorScheme::light, false, true, false);
        }
        // Runs of columns holding ink, a gap of four blank columns or more between runs.
        int runStart = -1, runEnd = -1, blank = 0;
        // Starting 16 pixels in passes over the side's dot and the gap after it, 8 + 6 = 14, so
        // that the dot is not taken for a run when the name is empty.
        for (int x = white->x + 16; x < white->x + white->width; ++x) {
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                ink = image.pixelColor(x, y).lightness() < 160;
            if (!ink) {
                ++blank;
                continue;
            }
            // The threshold of four lies between the narrow gaps inside "(2795)" and the gap of 6
            // before it, so the brackets and digits stay one run and the name another. Since
            // runStart moves with each new run, the last one is left at the end.
            if (runStart < 0 || blank >= 4)
                runStart = x;
            runEnd = x;
            blank = 0;
        }
        return runEnd - runStart;
    };
    EXPECT_EQ(ratingInk(QStringLiteral("Nepomniachtchi, Ian")), ratingInk(QString()));
}

TEST(GameTableRowPaintTest, RowsPaintTheirColoursAndProgress) {
    TableFixture f;
    const QStringList user{QStringLiteral("alice")};
    // The game's id chooses its state: "p" is 42.7 % through, "z" has just begun, and "w" has no
    // analysis.
    f.rowInput = [&](const DisplayableGame& g) {
        GameTableRowInput input;
        input.youAreUsernames = [user](std::optional<OnlinePlatform>) { return user; };
        if (g.idString() == QLatin1String("p"))
            input.analysisState = {Kind::analyzing, 0.427};
        else if (g.idString() == QLatin1String("z"))
            input.analysisState = {Kind::analyzing, 0};
        return input;
    };
    f.setGames(
        {fakeGame("w", "Alice", "Bob", "1-0"), fakeGame("p", "x", "y", "*"), fakeGame("z", "x", "y", "*")});
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));

    const QRect rect = f.rowRect(0);
    // The flags must match the fixture's default options, no time control and a move count, or the
    // cells computed here would not lie where the rows paint theirs.
    const auto cells = GameTableColumns::layout(rect.width(), false, true);
    const auto cellOf = [&](GameTableColumns::Column column) {
        for (const auto& c : cells)
            if (c.column == column)
                return QRect(c.x, 0, c.width, rect.height());
        return QRect();
    };
    const QImage won = f.grabRow(0);
    // No tolerance is given, so only pixels the text covers fully are counted; a few are enough to
    // prove the colour.
    EXPECT_GT(countColor(won, cellOf(GameTableColumns::Column::result), QColor(0x2C, 0x7B, 0x30)), 5);

    const QColor accent = Palette::accent.resolve(ColorScheme::light);
    const QRect analysis = cellOf(GameTableColumns::Column::analysis);
    // With the analysis column at 140 the bar is 140 - 38 - 8 = 94 pixels long, so a progress of
    // 0.427 should fill about 40 of them.
    const int barWidth = analysis.width() - 38 - 8;
    const auto filled = [&](const QImage& image) {
        // The accent's coverage along the bar's middle line, its edges antialiased
        // against the pale track.
        const int y = image.height() / 2;
        // The sample is taken 5 pixels before the bar's end, which the fills tested here, 42.7 %
        // at most, do not reach.
        const double track = image.pixelColor(analysis.left() + barWidth - 5, y).redF();
        double n = 0;
        // Each pixel adds its share of accent, 1 where it is full and 0 where the track is bare. A
        // blurred end therefore counts in part, and the sum is the filled length in fractions of a
        // pixel. Clamping keeps small colour differences from adding or taking away length.
        for (int x = analysis.left(); x < analysis.left() + barWidth; ++x)
            n += std::clamp((track - image.pixelColor(x, y).redF()) / (track - accent.redF()), 0.0, 1.0);
        return n;
    };
    EXPECT_NEAR(filled(f.grabRow(1)), 0.427 * barWidth, 1.0);
    EXPECT_NEAR(filled(f.grabRow(2)), 4.0, 1.0); // the minimum fill at 0
}

// Whether the rows show a column: a column turned on gives way in a narrow
// table, and a column turned off never shows.
TEST(GameTableViewTest, TheTableSaysWhichColumnsItsRowsShow) {
    // The move count needs a row of 1064 pixels when the time control is off, so 700 leaves it out
    // and the later 1400 has room for it.
    TableFixture f(700);
    f.setGames({fakeGame("a", "Alice", "Bob", "1-0")});
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    using GameTableColumns::Column;
    EXPECT_FALSE(f.view->showsColumn(Column::moveCount)) << "turned on, but no room";
    EXPECT_TRUE(f.view->showsColumn(Column::white));
    f.window.resize(1400, 400);
    ASSERT_TRUE(test::waitUntil([&] { return f.view->showsColumn(Column::moveCount); }));
    EXPECT_FALSE(f.view->showsColumn(Column::timeControl)) << "turned off";
    // At 1400 there is room, so the column can vanish here only because of its key, and it must do
    // so without waiting.
    f.settings.setValue(QString::fromLatin1(GameTableOptions::showMoveCountKey), false);
    EXPECT_FALSE(f.view->showsColumn(Column::moveCount));
}

namespace {

// Local and online games of the user alice in every analysis state: won with
// both accuracies and special moves, queued, being analysed and lost, partly
// analysed, and drawn.
struct MixedGames {
    // The two parts belong together: rowInput recognises the games by their ids, so a fixture has
    // to be given both.
    std::vector<std::shared_ptr<FakeGame>> games;
    std::function<GameTableRowInput(const DisplayableGame&)> rowInput;
};

// The ids "a", "q", "p" and "r" tie each game to its state in rowInput below. The drawn game "n"
// matches none of them and keeps the default state, a row without analysis.
MixedGames mixedGames() {
    const QStringList user{QStringLiteral("alice")};
    auto analysed = fakeGame("a", "Alice", "Bernard Lefèvre", "1-0");
    analysed->wElo = 1850;
    analysed->bElo = 1792;
    analysed->eco = QStringLiteral("B90");
    analysed->ecoNm = QStringLiteral("Sicilienne, Najdorf");
    analysed->when = QDateTime(QDate(2024, 5, 7), QTime(14, 5));
    analysed->platform = OnlinePlatform::lichess;
    auto queued = fakeGame("q", "Magnus Carlsen", "Hikaru Nakamura", "1/2-1/2");
    queued->eco = QStringLiteral("C65");
    queued->ecoNm = QStringLiteral("Espagnole, défense berlinoise");
    queued->when = QDateTime(QDate(2024, 3, 21), QTime(9, 30));
    auto analysing = fakeGame("p", "Camille", "alice", "1-0");
    analysing->platform = OnlinePlatform::chesscom;
    analysing->when = QDateTime(QDate(2024, 12, 1), QTime(20, 47));
    // Neither player is the user, the name is long and there is a code without a name, so this row
    // covers the raw score, a cut name and a bare "A45".
    auto partial = fakeGame("r", "Jean-Baptiste Dupont-Moretti", "Éloïse", "0-1");
    partial->eco = QStringLiteral("A45");
    auto plain = fakeGame("n", "Lucie", "Alice", "1/2-1/2");
    const auto rowInput = [user](const DisplayableGame& g) {
        GameTableRowInput input;
        input.youAreUsernames = [user](std::optional<OnlinePlatform>) { return user; };
        const QString id = g.idString();
        if (id == QLatin1String("a")) {
            input.analysisState = {Kind::analyzed};
            input.accuracy = BatchAnalysisQueue::AccuracyPair{87.5, 72.2};
            input.specialCounts = AnalysisCache::SpecialCounts{1, 3};
        } else if (id == QLatin1String("q")) {
            input.analysisState = {Kind::queued, 0, 1};
        } else if (id == QLatin1String("p")) {
            input.analysisState = {Kind::analyzing, 0.427};
        } else if (id == QLatin1String("r")) {
            input.analysisState = {Kind::partial, 0, 0, 24, 61};
        }
        return input;
    };
    return {{analysed, queued, analysing, partial, plain}, rowInput};
}

} // namespace

// On the selection every text of a row reads, in both schemes: the user's
// name in the accent, a win's green and a loss's red included.
TEST(GameTableRowPaintTest, ASelectedRowsTextsReadOnTheSelectionInBothSchemes) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString where = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        TableFixture f(1200, scheme);
        MixedGames mixed = mixedGames();
        f.rowInput = mixed.rowInput;
        f.setGames(mixed.games);
        // Selected before the window is shown, so the picture below has the selection under every
        // row.
        f.view->table()->view()->selectAll();
        f.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        const QImage shot = f.view->table()->view()->viewport()->grab().toImage();
        // QImage::save does not create folders. The picture is written before the checks, so it is
        // there to look at when one of them fails.
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(shot.save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/game-table-selected-%1.png").arg(where)));
        for (int row = 0; row < int(f.games.size()); ++row) {
            const QRect rect = f.rowRect(row);
            // Two pixels in from the left lies within the row's margin of 12, before the first
            // cell, so this is the bare selection colour that the texts are judged against.
            const QColor ground = shot.pixelColor(rect.left() + 2, rect.center().y());
            std::vector<test::DrawnText> texts;
            for (const auto& drawn : f.view->drawnTexts(row))
                texts.push_back({drawn.text, drawn.box});
            // Without a least number of texts, a row that drew nothing would pass the loop below
            // unseen.
            ASSERT_GE(texts.size(), 5u) << where.toStdString() << " row " << row;
            const QString rowName = where + QStringLiteral(" row ") + f.games[size_t(row)]->id;
            // Each fault is added as its own failure, so one run lists all unreadable texts of
            // both schemes with their row.
            for (const std::string& fault : test::textFaults(shot, texts, ground, 4.5, rowName))
                ADD_FAILURE() << fault;
        }
    }
}

// Each side's dot stands out from the row in both schemes: the one whose fill
// fades into the ground has an edge that does not.
TEST(GameTableRowPaintTest, EachSidesDotShowsOnTheRowInBothSchemes) {
    const int width = 1000;
    const auto cells = GameTableColumns::layout(width, false, true);
    auto game = fakeGame("a", "Alice", "Bob", "1-0");
    GameTableRowInput input;
    input.game = game.get();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The image is filled with the scheme's surface colour before painting, and the same
        // colour is then the ground the dots are measured against.
        const QColor ground = Palette::surface.resolve(scheme);
        QImage image(width, 40, QImage::Format_ARGB32);
        image.fill(ground);
        {
            QPainter painter(&image);
            RowPaintCache cache;
            GameTableRow::paint(painter, cache, image.rect(), GameTableRow::present(input), scheme, false,
                                true, false);
        }
        for (const auto column : {GameTableColumns::Column::white, GameTableColumns::Column::black}) {
            const auto cell =
                std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.column == column; });
            ASSERT_NE(cell, cells.end());
            // The strongest step of lightness from the ground along the dot's middle line.
            int step = 0;
            // The dot takes the first 8 pixels of its cell. Keeping the greatest difference lets
            // either the fill or the edge reach the limit: a white dot on a light row passes by
            // its edge alone.
            for (int x = cell->x; x < cell->x + 8; ++x)
                step = std::max(
                    step, std::abs(image.pixelColor(x, image.height() / 2).lightness() - ground.lightness()));
            EXPECT_GE(step, 40) << (scheme == ColorScheme::light ? "light " : "dark ")
                                << (column == GameTableColumns::Column::white ? "white" : "black");
        }
    }
}

TEST(GameTableViewTest, DividerAndFooterOnlyWithAFooter) {
    TableFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    EXPECT_FALSE(f.view->divider()->isVisible());
    EXPECT_EQ(f.view->footer(), nullptr);
    // The height without a footer is the measure for the wait below: the layout is done once the
    // table has given up some of it.
    const int tableAlone = f.view->table()->height();

    auto* footer = new QLabel(QStringLiteral("3 parties"));
    // The label has no parent and is handed to the view while the window is already on screen, so
    // its showing and the new layout may come later and are waited for.
    f.view->setFooter(footer);
    ASSERT_TRUE(
        test::waitUntil([&] { return footer->isVisible() && f.view->table()->height() < tableAlone; }));
    EXPECT_TRUE(f.view->divider()->isVisible());
    // Table, divider and footer meet with no gap.
    EXPECT_EQ(f.view->divider()->geometry().top(), f.view->table()->geometry().bottom() + 1);
    // QRect's bottom is the last row of pixels inside it, top + height - 1, so a widget that
    // touches the one above starts at bottom + 1.
    EXPECT_EQ(footer->geometry().top(), f.view->divider()->geometry().bottom() + 1);

    f.view->setFooter(nullptr);
    EXPECT_FALSE(f.view->divider()->isVisible());
}

// The date cell as drawn names its month in French under a C locale.
TEST(GameTableViewTest, TheDateCellReadsInFrenchUnderACLocale) {
    const QLocale before;
    // Set before the fixture is built, so that a locale read while the widgets are made would be
    // the C one too. It is put back at the end because it holds for the whole process.
    QLocale::setDefault(QLocale::c());
    TableFixture f;
    auto game = fakeGame("d", "Alice", "Bob", "1-0");
    // Midnight in a past year takes the form with day, month and year, and no time.
    game->when = QDateTime(QDate(2019, 12, 19), QTime(0, 0));
    f.setGames({game});
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    EXPECT_EQ(f.view->shownTexts(0, GameTableColumns::Column::date),
              QStringList{QString::fromUtf8("19 déc. 2019")});
    QLocale::setDefault(before);
}

// A window of local and online games in every analysis state, written to
// build/screenshots/ to be looked at.
TEST(GameTableViewTest, ScreenshotOfMixedGames) {
    // The picture should not depend on the machine's language. The last line sets the system's
    // locale as the default again.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // A row of 900 pixels has no room for the move count, the tags and the opening, so the picture
    // shows the narrow form of the table.
    TableFixture f(900);
    MixedGames mixed = mixedGames();
    f.rowInput = mixed.rowInput;
    f.setGames(mixed.games);
    f.header->setSort(Sort{SortKey::date, false});
    f.view->setFooter(new QLabel(QStringLiteral("5 parties")));
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    const QString dir = QStringLiteral(CORVANE_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    // No pixel is compared: the test fails if the window does not appear or the file cannot be
    // written, and the rest is left to the eye.
    EXPECT_TRUE(f.window.grab().save(dir + QStringLiteral("/game_table.png")));
    QLocale::setDefault(QLocale::system());
}
