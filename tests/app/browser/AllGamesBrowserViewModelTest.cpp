/*
 * Checks how AllGamesBrowserViewModel turns library games and online games into one list: merging
 * doubles, filtering, ordering, searching and keeping the result until something changes. Tests
 * fill `library` and the model's online games, change a setting, and compare the rows that items()
 * returns, mostly by name and in order. The model learns of a library change through the revision
 * passed to it, so a test that edits `library` after a first list has to raise `revision`. Where
 * the cached path could go wrong, its list is compared with one from buildUnifiedList or from a
 * new model.
 */
#include "app/browser/AllGamesBrowserViewModel.h"
#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corvane {
namespace {

// Noon UTC falls on the same calendar day from twelve hours behind UTC to just under twelve hours
// ahead, so the month filters give the same rows wherever the tests run.
QDateTime noon(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

QString urlOf(const QString& name) {
    return QStringLiteral("https://example.org/") + name;
}

// Meant for designated initializers: a test names the fields that matter to it, in the order
// declared here. A game left at the defaults is a White win with an address but no date and no
// time control. Two specs with the same name get the same address and so stand for the same game.
struct GameSpec {
    QString name; // the game's address ends with it, unless `withURL` is off
    QString white = QStringLiteral("Blanc");
    QString black = QStringLiteral("Noir");
    QString result = QStringLiteral("1-0");
    std::optional<QString> timeControl{};
    std::optional<QDateTime> date{};
    std::optional<QString> ecoCode{};
    std::optional<QString> ecoName{};
    QDateTime addedAt = noon(2024, 1, 1);
    bool withURL = true;
    QString pgn = QStringLiteral("1. e4 e5 *");
};

// The id is new on each call, so one spec passed twice gives two library games with a single key.
// The name is added to the moves as well, which keeps games without an address apart as long as
// their names differ.
LibraryGame libraryGame(const GameSpec& s) {
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, s.white, s.black, std::nullopt, std::nullopt,
                       s.timeControl, s.result, s.date, s.ecoCode, s.ecoName, std::nullopt, std::nullopt,
                       std::nullopt, s.withURL ? std::optional(QUrl(urlOf(s.name))) : std::nullopt,
                       s.pgn + s.name, s.addedAt, std::nullopt);
}

// Builds its address just as libraryGame does, so passing one spec to both functions makes a
// library game and its online double.
OnlineGameEntry onlineGame(const GameSpec& s, const QString& account = QStringLiteral("moi")) {
    OnlineGame game;
    game.id = s.name;
    game.white = s.white;
    game.black = s.black;
    game.result = s.result;
    game.timeControl = s.timeControl;
    game.endDate = s.date;
    game.ecoCode = s.ecoCode;
    game.ecoName = s.ecoName;
    if (s.withURL)
        game.url = QUrl(urlOf(s.name));
    game.pgn = s.pgn + s.name;
    return {game, account};
}

// The rows' names: the last part of their addresses.
QStringList names(const UnifiedGameList& list) {
    QStringList out;
    for (const QString& id : list.ids())
        out << id.section(u'/', -1);
    return out;
}

class AllGamesBrowserViewModelTest : public ::testing::Test {
  protected:
    UnifiedGameList items(bool includeLocal = true, bool includeOnline = true) {
        // The non-imported filter compares rows with the keys the caller hands in, so while it is
        // on they are gathered from the whole library, including games that other filters hide.
        // Otherwise the set stays empty.
        QSet<QString> imported;
        if (vm.showOnlyNonImported())
            for (const LibraryGame& game : library)
                imported.insert(game.sourceKey());
        return vm.unifiedItems(library, revision, imported, includeLocal, includeOnline);
    }

    AllGamesBrowserViewModel vm;
    QList<LibraryGame> library;
    qint64 revision = 1;
};

TEST_F(AllGamesBrowserViewModelTest, StartsFromTheDefaultsAndSignalsOnlyRealChanges) {
    EXPECT_EQ(vm.sidebarSortID(), "datePartie");
    EXPECT_EQ(vm.includeTimeClasses(), (QSet<QString>{"bullet", "blitz", "rapid", "classical"}));
    EXPECT_EQ(vm.showOnlyResults(), (QSet<QString>{"win", "loss", "draw"}));
    EXPECT_FALSE(vm.selectedMonth());
    EXPECT_FALSE(vm.sort());
    EXPECT_FALSE(vm.showOnlyNonImported() || vm.showOnlyInAnalysisQueue() || vm.isLoading());
    EXPECT_TRUE(vm.searchText().isEmpty() && vm.onlineGames().isEmpty());
    EXPECT_EQ(AllGamesBrowserViewModel::pageSize, 50);
    EXPECT_EQ(AllGamesBrowserViewModel::maxMonthsPerPage, 3);

    QSignalSpy timeClasses(&vm, &AllGamesBrowserViewModel::includeTimeClassesChanged);
    vm.setIncludeTimeClasses({"classical", "rapid", "blitz", "bullet"});
    EXPECT_EQ(timeClasses.count(), 0) << "the same members";
    vm.setIncludeTimeClasses({"blitz"});
    vm.setIncludeTimeClasses({"blitz"});
    EXPECT_EQ(timeClasses.count(), 1);

    QSignalSpy search(&vm, &AllGamesBrowserViewModel::searchTextChanged);
    QSignalSpy month(&vm, &AllGamesBrowserViewModel::selectedMonthChanged);
    QSignalSpy sort(&vm, &AllGamesBrowserViewModel::sortChanged);
    vm.setSearchText("naka");
    vm.setSearchText("naka");
    vm.setSelectedMonth(YearMonth{2024, 3});
    vm.setSelectedMonth(YearMonth{2024, 3});
    vm.setSort(LibraryQuery::Sort{LibraryQuery::SortKey::white, true});
    // The same column in the other direction is a different sort, so this second call signals too.
    vm.setSort(LibraryQuery::Sort{LibraryQuery::SortKey::white, false});
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(month.count(), 1);
    EXPECT_EQ(sort.count(), 2);

    QSignalSpy online(&vm, &AllGamesBrowserViewModel::onlineGamesChanged);
    const qint64 before = vm.onlineRevision();
    // The list is assigned to itself. Unlike the setters above, this one does not compare: the
    // revision rises and the signal goes out even for equal games.
    vm.setOnlineGames(vm.onlineGames());
    EXPECT_EQ(vm.onlineRevision(), before + 1) << "every assignment counts";
    EXPECT_EQ(online.count(), 1);
}

TEST_F(AllGamesBrowserViewModelTest, MergeListsEachGameOnce) {
    GameSpec shared{.name = "shared", .white = "Local"};
    // This game exists on both sides under one address. The two copies have different names for
    // White, which shows afterwards that the library's copy was kept.
    library << libraryGame(shared);
    GameSpec sharedOnline = shared;
    sharedOnline.white = "EnLigne";
    GameSpec twice{.name = "twice"};
    vm.setOnlineGames({onlineGame(sharedOnline), onlineGame(twice, "premier"), onlineGame(twice, "second")});
    // Same PGN, no address: one key, the later game.
    GameSpec noURL{.name = "samePGN", .withURL = false};
    library << libraryGame(noURL) << libraryGame(noURL);
    const QUuid later = library.last().id();

    const UnifiedGameList list = items();
    // Six entries went in: one game on both sides, one online game from two accounts, and two
    // library games with one text. Three keys remain, two of them local.
    ASSERT_EQ(list.size(), 3);
    int local = 0;
    for (const UnifiedGameItem& row : list) {
        if (row.id() == urlOf("shared")) {
            EXPECT_TRUE(row.isLocal());
            EXPECT_EQ(row.white(), "Local");
        } else if (row.id() == urlOf("twice")) {
            // Between online doubles the first entry wins, whereas between library doubles the
            // later game does.
            EXPECT_EQ(row.accountUsername(), "premier");
        } else {
            ASSERT_TRUE(row.libraryGame());
            EXPECT_EQ(row.libraryGame()->id(), later);
        }
        local += row.isLocal();
    }
    EXPECT_EQ(local, 2);
}

TEST_F(AllGamesBrowserViewModelTest, FiltersKeepWhatTheirRulesSay) {
    // The traits are spread so that filters part the games. The time control of "plain" is 600+0,
    // which names no class, so the class filters cannot hide it, but it has no date and a month
    // filter drops it. The unfinished game has neither a class nor a decided result.
    library << libraryGame({.name = "blitz",
                            .white = "Nakamura",
                            .black = "Carlsen",
                            .timeControl = "Blitz",
                            .date = noon(2024, 3, 15),
                            .ecoCode = "B90",
                            .ecoName = "Sicilienne Najdorf"})
            << libraryGame({.name = "rapid",
                            .white = "Némo",
                            .result = "1/2-1/2",
                            .timeControl = "rapid 15+10",
                            .date = noon(2024, 2, 1)})
            << libraryGame({.name = "plain", .white = "Nem", .result = "0-1", .timeControl = "600+0"})
            << libraryGame({.name = "ongoing", .result = "*", .date = noon(2024, 3, 20)});
    // The online "blitz" has the address of the library's game, so it stays hidden behind it and
    // appears only in the cases that leave the library out.
    vm.setOnlineGames({onlineGame({.name = "bullet",
                                   .white = "Hikaru",
                                   .result = "0-1",
                                   .timeControl = "bullet",
                                   .date = noon(2024, 3, 2)}),
                       onlineGame({.name = "blitz", .white = "Doublon"})});

    struct Case {
        const char* name;
        std::function<void(AllGamesBrowserViewModel&)> set;
        QStringList expected; // in date order
        bool includeLocal = true;
    };
    // Newest first: 20 March, 15 March, 2 March, 1 February, then the undated game.
    const QStringList all{"ongoing", "blitz", "bullet", "rapid", "plain"};
    // An unfinished game passes whatever results are chosen. With wins alone, games won by Black
    // stay as well: "plain" and "bullet" ended 0-1 and are still listed.
    const std::vector<Case> cases{
        {"nothing set", [](auto&) {}, all},
        {"no time class: named classes hidden",
         [](auto& m) { m.setIncludeTimeClasses({}); },
         {"ongoing", "plain"}},
        {"blitz only", [](auto& m) { m.setIncludeTimeClasses({"blitz"}); }, {"ongoing", "blitz", "plain"}},
        {"no result: unfinished only", [](auto& m) { m.setShowOnlyResults({}); }, {"ongoing"}},
        {"win alone keeps every decisive game",
         [](auto& m) { m.setShowOnlyResults({"win"}); },
         {"ongoing", "blitz", "bullet", "plain"}},
        {"draw alone", [](auto& m) { m.setShowOnlyResults({"draw"}); }, {"ongoing", "rapid"}},
        {"a month drops the undated",
         [](auto& m) {
             m.setSelectedMonth(YearMonth{2024, 3});
         },
         {"ongoing", "blitz", "bullet"}},
        {"blank search filters nothing", [](auto& m) { m.setSearchText(" \t\n "); }, all},
        {"search ignores case", [](auto& m) { m.setSearchText("  NAKA "); }, {"blitz"}},
        {"search reads Black", [](auto& m) { m.setSearchText("carl"); }, {"blitz"}},
        {"search reads the ECO code and name", [](auto& m) { m.setSearchText("najdorf"); }, {"blitz"}},
        {"b90", [](auto& m) { m.setSearchText("b90"); }, {"blitz"}},
        {"accents are not folded", [](auto& m) { m.setSearchText("ném"); }, {"rapid"}},
        {"nor added", [](auto& m) { m.setSearchText("nem"); }, {"plain"}},
        {"no field spans two", [](auto& m) { m.setSearchText("nakamuracarlsen"); }, {}},
        {"not imported drops every library row", [](auto& m) { m.setShowOnlyNonImported(true); }, {"bullet"}},
        {"not imported, online place: the library's games go",
         [](auto& m) { m.setShowOnlyNonImported(true); },
         {"bullet"},
         false},
        {"online place", [](auto&) {}, {"bullet", "blitz"}, false},
    };
    for (const Case& c : cases) {
        // A new model for each case, as the settings of one case would otherwise carry over into
        // the next.
        AllGamesBrowserViewModel fresh;
        fresh.setOnlineGames(vm.onlineGames());
        c.set(fresh);
        QSet<QString> imported;
        if (fresh.showOnlyNonImported())
            for (const LibraryGame& game : library)
                imported.insert(game.sourceKey());
        EXPECT_EQ(names(fresh.unifiedItems(library, 1, imported, c.includeLocal, true)), c.expected)
            << c.name;
    }
}

// Short ASCII time controls take a quicker path than the rest: both must
// find the same class, case aside, the first word in class order winning.
TEST_F(AllGamesBrowserViewModelTest, TimeClassesAreFoundInAnyTimeControlText) {
    struct Case {
        const char* name;
        const char* timeControl;
        bool keptWithRapidAlone;
    };
    // A game stays when the first class found is rapid or when no class is found at all, as with
    // the figures and symbol of the sixth case. A class also counts inside a longer word: Rapide
    // is taken as rapid and Blitzkrieg as blitz. With two words, bullet comes before rapid in
    // class order, so that game is hidden.
    const std::vector<Case> cases{
        {"a-upper", "RAPID 15+10", true},
        {"b-accented", "Rapide \u2013 15+10", true},
        {"c-accented-blitz", "Blitz \u2014 3+2", false},
        {"d-long", "classical, 90 minutes then 30 more with an increment", false},
        {"e-long-rapid", "rapid, 25 minutes and ten seconds a move from the first", true},
        {"f-figures-and-symbol", "3+2 \u23f1", true},
        {"g-two-words", "bullet or rapid", false},
        {"h-inside-a-word", "Blitzkrieg 180", false},
    };
    // Filled in the order of the cases. The names begin with a to h and the games have no date, so
    // the list falls back on the addresses and comes out in the same order.
    QStringList expected;
    for (const Case& c : cases) {
        library << libraryGame({.name = c.name, .timeControl = QString::fromUtf8(c.timeControl)});
        if (c.keptWithRapidAlone)
            expected << c.name;
    }
    vm.setIncludeTimeClasses({"rapid"});
    EXPECT_EQ(names(items()), expected);
}

TEST_F(AllGamesBrowserViewModelTest, BrowserOrdersBreakTiesByIdentity) {
    // One name written in two ways, with a single accented letter and with an e followed by a
    // combining accent. They must count as equal Whites, which leaves the order of "a-dated" and
    // "c-dated" to Black.
    const QString eAcute = QStringLiteral("\u00e9tienne");
    const QString eCombining = QStringLiteral("e\u0301tienne");
    library << libraryGame({.name = "b-undated", .white = "zoé", .black = "b", .addedAt = noon(2024, 5, 1)})
            << libraryGame({.name = "c-dated",
                            .white = eAcute,
                            .black = "b",
                            .date = noon(2024, 1, 5),
                            .addedAt = noon(2024, 3, 1)})
            << libraryGame({.name = "a-dated",
                            .white = eCombining,
                            .black = "a",
                            .date = noon(2024, 1, 5),
                            .addedAt = noon(2024, 6, 9)})
            << libraryGame({.name = "d-case", .white = "ZOÉ", .black = "A", .addedAt = noon(2023, 1, 1)});
    vm.setOnlineGames({onlineGame({.name = "a-undated", .white = "Zed", .black = "x"}),
                       onlineGame({.name = "e-online", .white = "Ana", .date = noon(2024, 6, 1)})});

    struct Case {
        const char* sortID;
        QStringList expected;
    };
    // An unknown order id behaves like datePartie. There the two games of 5 January tie and fall
    // back on their address, a before c, and the undated games come last, again by address.
    for (const Case& c :
         {Case{"datePartie", {"e-online", "a-dated", "c-dated", "a-undated", "b-undated", "d-case"}},
          Case{"inconnu", {"e-online", "a-dated", "c-dated", "a-undated", "b-undated", "d-case"}},
          // Added date for the library, end date online.
          Case{"recentlyOpened", {"a-dated", "e-online", "b-undated", "c-dated", "d-case", "a-undated"}},
          // Case-blind, NFC, by scalar value: "é" after "z"; equal Whites leave it to Black.
          Case{"joueur", {"e-online", "a-undated", "d-case", "b-undated", "a-dated", "c-dated"}}}) {
        // For joueur the Whites read ana, zed, zoé twice, then étienne twice. Both pairs are
        // settled by Black, a before b, which puts "d-case" before "b-undated". For recentlyOpened
        // the undated online game has neither date to go by and ends last.
        vm.setSidebarSortID(c.sortID);
        EXPECT_EQ(names(items()), c.expected) << c.sortID;
    }
    vm.setSort(LibraryQuery::Sort{LibraryQuery::SortKey::date, true});
    const QStringList column = names(items());
    EXPECT_EQ(column, names(vm.buildUnifiedList(library, {}, true, true)));
    EXPECT_EQ(column.size(), 6);
    EXPECT_NE(column.first(), "e-online") << "the column order overrides the browser's";
    vm.setSort(std::nullopt);
    EXPECT_EQ(names(items()).first(), "e-online");
}

TEST_F(AllGamesBrowserViewModelTest, IdentityOrderHoldsOverManySharedPrefixes) {
    // Enough rows to be partitioned rather than compared, with shared
    // prefixes of every length, repeats, and addresses that end inside others.
    const QStringList stems{QStringLiteral("lib"),       QStringLiteral("li"),
                            QStringLiteral("lib\uff5e"), QStringLiteral("lib\U0001F600"),
                            QStringLiteral("on"),        QString()};
    QStringList expected;
    // 37 shares no factor with 50, so the numbers jump about (0, 37, 24, 11) and go through 0 to
    // 49 before any comes back. With no dates on the games, the default order is decided by
    // identity alone.
    for (int i = 0; i < 60; ++i) {
        library << libraryGame({.name = stems[i % stems.size()] + QString::number(i * 37 % 50)});
        expected << library.last().sourceKey();
    }
    // The reference order goes by scalar value, where U+FF5E comes before U+1F600. Comparing
    // QStrings directly goes by UTF-16 units and would turn these two round, since the second
    // starts with the surrogate 0xD83D.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return LibraryQuery::detail::compareScalars(a, b) < 0;
    });
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(items().ids(), expected);
}

TEST_F(AllGamesBrowserViewModelTest, ColumnSortsMatchTheLibrarysOrderAndSidebarSortsAnyList) {
    // Case, composed and decomposed accents, a letter beyond the basic plane
    // (after U+FB00 by scalar value, before it in UTF-16), missing values and ties.
    const QStringList whites{"bob",
                             "Bob",
                             QStringLiteral("\u00e9mile"),
                             QStringLiteral("e\u0301mile"),
                             QStringLiteral("\U0001D538lpha"),
                             QStringLiteral("\uFB00e"),
                             "zed",
                             "Bob"};
    const QStringList results{"1-0", "0-1", "1/2-1/2", "*"};
    QList<OnlineGameEntry> online;
    for (int i = 0; i < whites.size(); ++i) {
        GameSpec spec{.name = QStringLiteral("g%1").arg(i),
                      .white = whites[i],
                      .black = whites[(i + 3) % whites.size()],
                      .result = results[i % results.size()]};
        // The different steps put the gaps on different rows: no time control at 0, 3 and 6, no
        // ECO code at 0 and 4, no date at 0 and 5. The dates take just two values, so many rows
        // tie.
        if (i % 3)
            spec.timeControl = i % 2 ? QStringLiteral("180+2") : QStringLiteral("Blitz");
        if (i % 4)
            spec.ecoCode = i % 2 ? QStringLiteral("B90") : QStringLiteral("b90");
        if (i % 5)
            spec.date = noon(2024, 1 + i % 2, 1);
        // Row 6 is even and so goes to the online side, which brings in an online game without an
        // address.
        spec.withURL = i != 6;
        if (i % 2)
            library << libraryGame(spec);
        else
            online << onlineGame(spec);
    }
    vm.setOnlineGames(online);
    const QList<UnifiedGameItem> rows = items().toList();
    for (const LibraryQuery::SortKey key : LibraryQuery::allSortKeys)
        for (const bool ascending : {true, false}) {
            const LibraryQuery::Sort sort{key, ascending};
            vm.setSort(sort);
            QStringList expected;
            // Sorting copies of the rows with LibraryQuery is the reference. The model's own list
            // has to give the same ids for each column in both directions, ties included.
            for (const UnifiedGameItem& row : LibraryQuery::sorted(rows, sort))
                expected << row.id();
            EXPECT_EQ(items().ids(), expected) << LibraryQuery::sortKeyText(key).toStdString() << ascending;
        }

    vm.setSort(std::nullopt);
    // Turned round so that sortedForSidebar cannot pass by leaving its input as it is, nor by
    // letting the input order settle ties.
    QList<UnifiedGameItem> reversed = rows;
    std::reverse(reversed.begin(), reversed.end());
    for (const char* sortID : {"datePartie", "recentlyOpened", "joueur"}) {
        vm.setSidebarSortID(sortID);
        QStringList sorted;
        for (const UnifiedGameItem& row : vm.sortedForSidebar(reversed))
            sorted << row.id();
        EXPECT_EQ(sorted, items().ids()) << sortID;
    }
}

TEST_F(AllGamesBrowserViewModelTest, CacheRebuildsOncePerChangeOfItsKey) {
    library << libraryGame(
                   {.name = "l1", .white = "Nakamura", .timeControl = "blitz", .date = noon(2024, 3, 1)})
            << libraryGame({.name = "l2", .white = "Nepo", .result = "1/2-1/2"});
    vm.setOnlineGames({onlineGame({.name = "o1", .white = "Naroditsky", .date = noon(2024, 2, 1)})});

    // These calls ask for the whole list, library and online together, whose slot drives
    // corpusRevision. Asking for the library alone fills a second slot: it adds a build but leaves
    // that revision as it was.
    items();
    items();
    EXPECT_EQ(vm.buildCount(), 1) << "the same call twice";
    EXPECT_EQ(vm.corpusRevision(), 1);
    items(true, false);
    EXPECT_EQ(vm.buildCount(), 2) << "the other slot";
    EXPECT_EQ(vm.corpusRevision(), 1) << "only the corpus slot counts";
    items();
    EXPECT_EQ(vm.buildCount(), 2) << "the slots keep each other's lists";

    // The changes pile up on one model, and each touches one part of the key. A rebuild is due
    // even if the rows come out the same, as for the online games assigned to themselves or the
    // search that gains a trailing space.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"library revision", [&] { ++revision; }},
        {"online games", [&] { vm.setOnlineGames(vm.onlineGames()); }},
        {"search", [&] { vm.setSearchText("na"); }},
        {"search with a trailing space", [&] { vm.setSearchText("na "); }},
        {"sort",
         [&] {
             vm.setSort(LibraryQuery::Sort{LibraryQuery::SortKey::white, false});
         }},
        {"sidebar order", [&] { vm.setSidebarSortID("joueur"); }},
        {"month",
         [&] {
             vm.setSelectedMonth(YearMonth{2024, 3});
         }},
        {"time classes", [&] { vm.setIncludeTimeClasses({"blitz"}); }},
        {"results", [&] { vm.setShowOnlyResults({"draw"}); }},
        {"not imported", [&] { vm.setShowOnlyNonImported(true); }},
        {"analysis queue", [&] { vm.setShowOnlyInAnalysisQueue(true); }},
    };
    for (const auto& [name, change] : changes) {
        // The counts are read again before each change. Of the two calls that follow, the first
        // has to rebuild and the second has to reuse the list, hence exactly one more of each.
        const qint64 builds = vm.buildCount();
        const qint64 corpus = vm.corpusRevision();
        change();
        items();
        items();
        EXPECT_EQ(vm.buildCount(), builds + 1) << name;
        EXPECT_EQ(vm.corpusRevision(), corpus + 1) << name;
    }
}

// A rebuild after a library change takes what changed, not what the last
// list held at the same place, and still merges the games left as they were.
TEST_F(AllGamesBrowserViewModelTest, RebuildSeesChangedAddressesAndTexts) {
    library << libraryGame({.name = "a"}) << libraryGame({.name = "b", .withURL = false})
            << libraryGame({.name = "c"});
    vm.setOnlineGames({onlineGame({.name = "a"}), onlineGame({.name = "o"})});
    // Five entries make four rows, as the online "a" is a double of the library's. The list is
    // also built here, so that the next one has something old to confuse with the new.
    ASSERT_EQ(items().size(), 4);

    // Afterwards the four rows are a2, the text now shared by two library games, the online "a"
    // that no longer has a double, and the online game moved to the address "c" used to have. The
    // size does not change, so the ids have to be checked.
    library[0].url = QUrl(urlOf("a2"));
    library[1].pgn = library[2].pgn;
    library[1].url = std::nullopt;
    library[2].url = std::nullopt;
    OnlineGameEntry moved = vm.onlineGames().at(1);
    moved.game.url = QUrl(urlOf("c"));
    // The library was edited in place, so this number is what tells the model about it.
    ++revision;
    vm.setOnlineGames({vm.onlineGames().at(0), moved});
    const UnifiedGameList list = items();
    // Both lists are sorted before they are compared: which rows are present matters here, not
    // their order.
    QStringList ids = list.ids();
    ids.sort();
    const UnifiedGameList fresh = vm.buildUnifiedList(library, {}, true, true);
    QStringList freshIDs = fresh.ids();
    freshIDs.sort();
    EXPECT_EQ(ids, freshIDs);
    // "b" and "c" now share their text: one row; "a" and the online "a" part ways.
    EXPECT_EQ(list.size(), 4);
    EXPECT_TRUE(ids.contains(urlOf("a2")));
    EXPECT_TRUE(ids.contains(urlOf("a")));
    EXPECT_TRUE(ids.contains(urlOf("c")));
    // The table keys its rows by these ids instead of asking each row.
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.ids().at(i), list.at(i).idString()) << i;
}

TEST_F(AllGamesBrowserViewModelTest, QueueFilterSeesGamesEnteringTheQueue) {
    // The folders are declared before the queue, so they are removed after it is gone.
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    BatchAnalysisQueue queue;
    // The engine source hands out nothing, so a queued game cannot start and stays pending, as
    // checked further down.
    queue.setEngine({[] { return nullptr; }, [](std::function<void()>) {}});
    vm.setBatchQueue(&queue);
    library << libraryGame({.name = "l1"}) << libraryGame({.name = "l2"});
    vm.setOnlineGames({onlineGame({.name = "o1"})});
    vm.setShowOnlyInAnalysisQueue(true);
    EXPECT_TRUE(items().isEmpty());

    std::shared_ptr<GameDocument> document = GameDocument::newCasualGame();
    // A queued game is matched with its row by this identifier, so it has to be the address of the
    // online game.
    document->setSourceIdentifier(urlOf("o1"));
    queue.enqueue(document, false);
    ASSERT_EQ(queue.pending().size(), 1u);
    // Neither the revision nor a setting changed since the empty list above, so a list cached on
    // those alone would be out of date. The same holds below, when the queue is emptied.
    EXPECT_EQ(names(items()), QStringList{"o1"}) << "no other field changed";
    queue.cancelAll();
    EXPECT_TRUE(items().isEmpty());
}

// Each row's text is searched on its own: the end of one row and the start of
// the next make no match, and a row past such a false hit is still found.
TEST_F(AllGamesBrowserViewModelTest, SearchNeverJoinsTwoRows) {
    // If the texts of these rows were joined end to end, the zz closing one and the qq opening the
    // next would read zzqq. "d" alone has it within one field, and it comes after the false hits.
    for (const char* name : {"a", "b", "c"})
        library << libraryGame({.name = name, .white = "qq", .ecoName = "zz"});
    library << libraryGame({.name = "d", .white = "zzqq"});
    vm.setSearchText("zzqq");
    EXPECT_EQ(names(items()), (QStringList{"d"}));
    vm.setSearchText("zqq");
    EXPECT_EQ(names(items()), (QStringList{"d"}));
}

// Rows whose lower-cased text leaves Latin-1 are kept apart from the others;
// a query must still find them by any field, typed on or searched afresh.
TEST_F(AllGamesBrowserViewModelTest, SearchFindsTextBeyondLatin1) {
    library << libraryGame({.name = "cyrillic", .white = "Карлсен", .black = "Nakamura"})
            << libraryGame({.name = "latin", .white = "Carlsen", .black = "NÉMO"})
            << libraryGame({.name = "dotted", .white = "İzmir"})
            << libraryGame({.name = "greek", .white = "Anand", .ecoName = "ΆΜΥΝΑ"});
    struct Case {
        QString query;
        QStringList expected;
    };
    // İ becomes an i followed by a combining dot when lower-cased, so "zmir" finds that row and
    // "izmir" does not. A Latin query must also find a row through its Latin field when another
    // field is Cyrillic or Greek. The last query adds a Cyrillic letter to "nakamura", which turns
    // a hit into none.
    const Case cases[] = {
        {"карл", {"cyrillic"}}, {"КАРЛСЕН", {"cyrillic"}}, {"naka", {"cyrillic"}}, {"nakamura", {"cyrillic"}},
        {"carl", {"latin"}},    {"némo", {"latin"}},       {"zmir", {"dotted"}},   {"izmir", {}},
        {"άμυνα", {"greek"}},   {"anand", {"greek"}},      {"sen", {"latin"}},     {"н", {"cyrillic"}},
        {"nakamuraа", {}},
    };
    for (const Case& c : cases) {
        AllGamesBrowserViewModel fresh;
        fresh.setSearchText(c.query);
        QStringList found = names(fresh.unifiedItems(library, 1, {}, true, true));
        found.sort();
        EXPECT_EQ(found, c.expected) << c.query.toStdString() << ", searched afresh";
        // Letter by letter: each query looks among the last one's rows.
        AllGamesBrowserViewModel typed;
        // The shorter queries are run to leave their lists behind, and the whole query alone is
        // compared. A row wrongly lost at one letter would be missing at the end.
        for (qsizetype n = 1; n <= c.query.size(); ++n) {
            typed.setSearchText(c.query.left(n));
            found = names(typed.unifiedItems(library, 1, {}, true, true));
        }
        found.sort();
        EXPECT_EQ(found, c.expected) << c.query.toStdString() << ", typed";
    }
}

TEST_F(AllGamesBrowserViewModelTest, TypingAndErasingMatchesAFreshBuild) {
    const QStringList whites{"Nakamura", "Nakamoto", "Naka", "Carlsen", "nAkAmUrA", "Anand", "Kamsky"};
    for (int i = 0; i < whites.size(); ++i)
        library << libraryGame({.name = QStringLiteral("g%1").arg(i),
                                .white = whites[i],
                                .black = i % 2 ? "Nakamura" : "Aronian",
                                .date = noon(2024, 1, 1 + i)});
    vm.setSidebarSortID("joueur");
    QStringList steps;
    const QString word = QStringLiteral("nakamura");
    for (qsizetype n = 1; n <= word.size(); ++n)
        steps << word.left(n);
    // None of these steps but "kams" lengthens the text before it by a letter typed at the end of
    // a word, apart from "a" after the empty text. Rows dropped earlier have to come back:
    // "nakamur" widens the search, "kam" is found in the middle of a name, and the empty text
    // brings back the whole list.
    steps << "nakamur"
          << "kam"
          << "kams"
          << ""
          << "a"
          << " an";
    for (const QString& text : steps) {
        vm.setSearchText(text);
        const QStringList cached = items().ids();
        // The list reached step by step must match one built from the whole library, in order as
        // well as in content.
        EXPECT_EQ(cached, vm.buildUnifiedList(library, {}, true, true).ids()) << text.toStdString();
    }
    vm.setSearchText("kam");
    // By White: Anand, Carlsen, Kamsky, Nakamoto, then Nakamura twice, where "g0" and "g4" tie on
    // both names once case is ignored and the address decides. The first two match through Black.
    // "g2", Naka against Aronian, is the one game without the text.
    EXPECT_EQ(names(items()), (QStringList{"g5", "g3", "g6", "g1", "g0", "g4"}));
}

} // namespace
} // namespace corvane
