/*
 * Tests of which games a browser place shows and of the short French texts around the list. The
 * fixture puts four library games and two online games behind one filter. Each test changes that
 * filter and compares the rows that placeItems, or its capped form displayedItems, returns. The
 * remaining tests call the text functions and the study matching directly, with values on both
 * sides of each limit.
 */
#include "app/browser/PlaceContents.h"
#include "chess/Position.h"
#include "core/positions/PositionQuery.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Random identities, new at each run: the tests rely only on their being different.
const QUuid folderID = QUuid::createUuid();
const QUuid subFolderID = QUuid::createUuid();
const QUuid tagID = QUuid::createUuid();
const PositionQuery start(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));

// The name becomes the last part of the game's address, and the tests recognise library rows by
// it. Apart from name, folder, white player and tags, only the generated identity differs between
// games.
LibraryGame libraryGame(const QString& name, std::optional<QUuid> folder,
                        const QString& white = QStringLiteral("Rival"), QSet<QUuid> tags = {}) {
    return LibraryGame(QUuid::createUuid(), folder, std::move(tags), white, QStringLiteral("Noir"),
                       std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1-0"),
                       QDateTime(QDate(2024, 1, 10), QTime(12, 0), QTimeZone::utc()), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       QUrl(QStringLiteral("https://example.org/") + name), QStringLiteral("1. e4 *"),
                       QDateTime(QDate(2024, 1, 10), QTime(12, 0), QTimeZone::utc()), std::nullopt);
}

// Without an address, a game can be recognised only by its id. The id is also added to the PGN, so
// that no two games have the same text.
OnlineGameEntry onlineGame(const QString& id, bool withURL, const QString& white = QStringLiteral("Rival")) {
    OnlineGame game;
    game.id = id;
    game.white = white;
    game.black = QStringLiteral("Noir");
    game.result = QStringLiteral("0-1");
    game.endDate = QDateTime(QDate(2024, 2, 1), QTime(12, 0), QTimeZone::utc());
    if (withURL)
        game.url = QUrl(QStringLiteral("https://lichess.org/") + id);
    game.pgn = QStringLiteral("1. d4 * ") + id;
    return {game, QStringLiteral("moi")};
}

class PlaceContentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests refer to these by position: 0 is filed, 1 nested, 2 root, 3 tagged. Only root has
        // "Moi" as White, as does the online game withurl, so a filter on the user's white games
        // keeps exactly those two.
        games = {libraryGame(QStringLiteral("filed"), folderID),
                 libraryGame(QStringLiteral("nested"), subFolderID),
                 libraryGame(QStringLiteral("root"), std::nullopt, QStringLiteral("Moi")),
                 libraryGame(QStringLiteral("tagged"), std::nullopt, QStringLiteral("Rival"), {tagID})};
        vm.setOnlineGames({onlineGame(QStringLiteral("withurl"), true, QStringLiteral("Moi")),
                           onlineGame(QStringLiteral("nourl"), false)});
        // Lower case on purpose, while the games say "Moi": the comparison of names must ignore
        // case.
        filter.myNames = {QStringLiteral("moi")};
    }
    // The rows' white players and the last part of their identities.
    QStringList names(const UnifiedGameList& list) const {
        QStringList out;
        for (const UnifiedGameItem& item : list)
            out << (item.isLocal() ? item.id().section(u'/', -1) : item.onlineGame()->id);
        // Sorted by name, so the expectations say which rows are present and nothing about their
        // order.
        std::sort(out.begin(), out.end());
        return out;
    }
    QStringList rows(const PlaceFilter& f) { return names(placeItems(vm, games, 1, f)); }

    AllGamesBrowserViewModel vm;
    QList<LibraryGame> games;
    PlaceFilter filter;
};

TEST_F(PlaceContentsTest, EachPlaceListsItsOwnRows) {
    SmartFolder whiteGames{
        QUuid::createUuid(), QStringLiteral("Blancs"), {}, QDateTime::currentDateTimeUtc()};
    whiteGames.criteria.playerName = QStringLiteral("moi");
    whiteGames.criteria.playerColor = QStringLiteral("white");
    // Points to filed and root by their record identities. The filter only receives the address of
    // this result, so it must outlive the calls that use it.
    PositionSearchResult found{start, {{games[0].id(), {}}, {games[2].id(), {3, std::nullopt}}}};
    SmartFolderCriteria fromStatistics;
    fromStatistics.playerName = QStringLiteral("moi");
    fromStatistics.playerColor = QStringLiteral("white");

    struct Case {
        const char* name;
        BrowserPlace place;
        std::optional<SmartFolder> view = std::nullopt;
        const PositionSearchResult* position = nullptr;
        std::optional<SmartFolderCriteria> prefilter = std::nullopt;
        QStringList expected{};
    };
    const QStringList everything{"filed", "nested", "nourl", "root", "tagged", "withurl"};
    // Two cases look alike but differ: a saved view that is not found hides nothing and lists all
    // six games, while a position whose search has no result yet lists none. In the prefilter case
    // the root holds root and tagged, and only root has "Moi" as White.
    const Case cases[] = {
        {"folder: direct games only", BrowserPlace::folder(folderID), {}, nullptr, {}, {"filed"}},
        {"root: no folder", BrowserPlace::libraryRoot(), {}, nullptr, {}, {"root", "tagged"}},
        {"library", BrowserPlace::library(), {}, nullptr, {}, {"filed", "nested", "root", "tagged"}},
        {"tag", BrowserPlace::tag(tagID), {}, nullptr, {}, {"tagged"}},
        {"online", BrowserPlace::online(), {}, nullptr, {}, {"nourl", "withurl"}},
        {"all", BrowserPlace::all(), {}, nullptr, {}, everything},
        {"unknown saved view", BrowserPlace::smartFolder(QUuid::createUuid()), {}, nullptr, {}, everything},
        {"saved view Blancs",
         BrowserPlace::smartFolder(whiteGames.id),
         whiteGames,
         nullptr,
         {},
         {"root", "withurl"}},
        {"position without result", BrowserPlace::position(start), {}, nullptr, {}, {}},
        {"position", BrowserPlace::position(start), {}, &found, {}, {"filed", "root"}},
        {"prefilter after the place", BrowserPlace::libraryRoot(), {}, nullptr, fromStatistics, {"root"}},
        {"prefilter on all", BrowserPlace::all(), {}, nullptr, fromStatistics, {"root", "withurl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four fields are set in each case, empty ones included, so nothing is left over from
        // the case before.
        filter.place = c.place;
        filter.smartFolder = c.view;
        filter.positionResult = c.position;
        filter.externalPrefilter = c.prefilter;
        EXPECT_EQ(rows(filter), c.expected);
    }
}

TEST_F(PlaceContentsTest, TheAnalysisFilterFindsOnlineGamesByAddressOrIdAndLibraryGamesByTheirRecord) {
    // withurl is found by its address and nourl by its id. The address of root is listed too, yet
    // root must not count as analysed, because library games are looked up in analyzedLibraryIDs.
    filter.analyzedSourceIDs = {QStringLiteral("https://lichess.org/withurl"), QStringLiteral("nourl"),
                                QStringLiteral("https://example.org/root")};
    filter.analyzedLibraryIDs = {games[1].id()};
    filter.analysisFilterID = QStringLiteral("analyzed");
    EXPECT_EQ(rows(filter), (QStringList{"nested", "nourl", "withurl"}))
        << "a library game counts only once its analysis is recorded";
    // Only the set of analyses changes; the games and the other arguments stay the same. Rows kept
    // from the previous call must not be returned as they were.
    filter.analyzedLibraryIDs.insert(games[0].id());
    EXPECT_EQ(rows(filter), (QStringList{"filed", "nested", "nourl", "withurl"}))
        << "kept rows follow the analyses";
    filter.analyzedLibraryIDs.remove(games[0].id());
    filter.analysisFilterID = QStringLiteral("notAnalyzed");
    // The exact complement: three of the six games are analysed, the other three are listed here.
    EXPECT_EQ(rows(filter), (QStringList{"filed", "root", "tagged"}));

    SmartFolder analysedOnly{QUuid::createUuid(), QStringLiteral("Analysées"), {}, {}};
    analysedOnly.criteria.analyzedOnly = true;
    // The separate analysis filter is opened again, so the rows can only come from the saved
    // view's own criterion.
    filter.analysisFilterID = QStringLiteral("all");
    filter.place = BrowserPlace::smartFolder(analysedOnly.id);
    filter.smartFolder = analysedOnly;
    EXPECT_EQ(rows(filter), (QStringList{"nested", "nourl", "withurl"}));
}

TEST_F(PlaceContentsTest, APositionPlaceShowsFiveHundredRowsAndCountsThemAll) {
    PositionSearchResult found{start, {}};
    // Removes the fixture's library games. The two online games stay in the view model, but
    // neither place used here lists them.
    games.clear();
    for (int i = 0; i < 1200; ++i) {
        games.push_back(libraryGame(QString::number(i), std::nullopt));
        found.targets.insert(games.back().id(), {});
    }
    filter.place = BrowserPlace::position(start);
    filter.positionResult = &found;
    const DisplayedItems shown = displayedItems(vm, games, 2, filter);
    EXPECT_EQ(shown.items.size(), 500);
    EXPECT_EQ(shown.total, 1200);
    // The cap keeps the first 500 rows of the full list in the same order, while the total still
    // counts all 1200.
    EXPECT_EQ(shown.items.ids(), placeItems(vm, games, 2, filter).ids().mid(0, 500));
    // The thousands separator is a narrow no-break space (U+202F); an ordinary space would make
    // the comparison fail.
    EXPECT_EQ(footerCountText(shown.items.size(), shown.total),
              QStringLiteral("500 parties affichées sur 1\u202F200"));

    filter.place = BrowserPlace::libraryRoot();
    EXPECT_EQ(displayedItems(vm, games, 2, filter).items.size(), 1200) << "the cap is the position's only";
}

TEST_F(PlaceContentsTest, FooterPrefilterAndRateLimitTexts) {
    // French uses the singular for zero as well as for one.
    EXPECT_EQ(footerCountText(1, 1), "1 partie");
    EXPECT_EQ(footerCountText(0, 0), "0 partie");
    EXPECT_EQ(footerCountText(30, 30), "30 parties");

    // A default-built QLocale copies the current default, which is put back below. The default is
    // global to the process, so leaving French in place could change the results of other tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French));
    EXPECT_EQ(loadMoreTooltip(std::nullopt), "Charger les parties en ligne d'avant maintenant");
    EXPECT_EQ(loadMoreTooltip(YearMonth{2023, 12}), "Charger les parties en ligne d'avant Décembre 2023");
    QLocale::setDefault(before);

    SmartFolderCriteria openings;
    // Given out of order to show that the summary sorts the codes.
    openings.ecoCodes = {QStringLiteral("C50"), QStringLiteral("B20")};
    openings.playerColor = QStringLiteral("white");
    SmartFolderCriteria datesOnly;
    datesOnly.dateFrom = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    SmartFolderCriteria black;
    black.playerColor = QStringLiteral("black");
    EXPECT_EQ(prefilterSummary(openings), "B20, C50 · Blancs");
    // A prefilter with only dates still gets a word, since an empty text is the answer for no
    // prefilter at all.
    EXPECT_EQ(prefilterSummary(datesOnly), "toutes");
    EXPECT_EQ(prefilterSummary(black), "Noirs");
    EXPECT_EQ(prefilterSummary(std::nullopt), "");

    // Seconds are cut, not rounded: 42.7 shows as 42.
    EXPECT_EQ(rateLimitText({{OnlinePlatform::lichess, 42.7}}), "Lichess dans 42s");
    EXPECT_EQ(rateLimitText({{OnlinePlatform::lichess, 42.7}, {OnlinePlatform::chesscom, 3.2}}),
              "Lichess dans 42s · Chess.com dans 3s");
    EXPECT_EQ(rateLimitText({}), "");
}

TEST(PositionSearchBanner, TitleAndHint) {
    // The part about studies is left out when there are none, and each word takes its own plural.
    EXPECT_EQ(positionSearchTitle(0, 0), "0 partie");
    EXPECT_EQ(positionSearchTitle(37, 2), "37 parties · 2 études");
    EXPECT_EQ(positionSearchTitle(5, 1), "5 parties · 1 étude");

    const QString plain = QStringLiteral("Transpositions comprises — dans votre bibliothèque et vos études");
    const QString frequent =
        QStringLiteral("Position très fréquente — affinez avec les filtres pour vous y retrouver.");
    struct Case {
        qsizetype shown, total, found;
        QString line;
    };
    // The wording changes between 199 and 200 games found. When rows are cut, as with 500 of 600,
    // the line gives both numbers. In the last case only 120 rows remain, but the 600 found still
    // make the position a frequent one.
    const Case cases[] = {
        {0, 0, 0, plain},
        {199, 199, 199, plain},
        {200, 200, 200, frequent},
        {500, 600, 600, "Position très fréquente — 500 parties affichées sur 600. Affinez avec les filtres."},
        {120, 120, 600, frequent}, // a filter leaves 120 rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionSearchHintLine(c.shown, c.total, c.found), c.line) << c.shown << "/" << c.total;
    // Below the limit there is no hint at all; the plain sentence comes from
    // positionSearchHintLine.
    EXPECT_FALSE(positionSearchHint(199, 199, 199));
}

TEST(PositionSearchBanner, StudyMatchesKeepListedStudiesByTitle) {
    const auto entry = [](const char* title) {
        StudyEntry e;
        e.id = QUuid::createUuid();
        e.title = QString::fromUtf8(title);
        return e;
    };
    const StudyEntry ten = entry("Étude 10"), two = entry("Étude 2"), alpha = entry("alpha"),
                     gone = entry("Supprimée");
    // Hits name their study only by identity, and they are given out of title order so that the
    // sorting shows.
    const QList<StudyPositionIndex::StudyHit> hits{
        {.studyID = ten.id, .ply = 4, .path = std::nullopt, .san = "Nf3"},
        {.studyID = gone.id, .ply = 4, .path = std::nullopt, .san = "Nf3"},
        {.studyID = two.id, .ply = 8, .path = QStringLiteral("3.1"), .san = "c4"},
        {.studyID = alpha.id, .ply = 2, .path = std::nullopt, .san = "e4"},
    };
    // "Supprimée" is not among the listed studies, so its hit must disappear without leaving an
    // empty row.
    const QList<StudyMatch> matches = studyMatches(hits, {ten, two, alpha});
    QStringList titles;
    for (const StudyMatch& match : matches)
        titles << match.entry.title;
    // Numbers inside titles are compared by value, so 2 comes before 10, and the lower-case
    // "alpha" still comes before "Étude".
    EXPECT_EQ(titles, (QStringList{"alpha", "Étude 2", "Étude 10"}));
    // Sorting must move each hit together with its study: row 1 still has the ply and path found
    // for "Étude 2", and "Étude 10" still has no path.
    EXPECT_EQ(matches[1].ply, 8);
    EXPECT_EQ(matches[1].path, QStringLiteral("3.1"));
    EXPECT_FALSE(matches[2].path);
}

} // namespace
} // namespace corvane
