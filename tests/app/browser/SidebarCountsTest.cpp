/*
 * Checks the numbers beside the sidebar's rows. Folder and tag counts come from plain functions:
 * one pass over the library gives the totals, which are then matched to the folders and tags that
 * exist. Saved views go through a counter that keeps its last result under a key, counts again
 * when the key changes, and can put the work off while the old numbers stand. The fixture rebuilds
 * the counter's inputs on each call, so a test changes a member or the view model and simply asks
 * again.
 */
#include "app/browser/SidebarCounts.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The name only ends up in the game's address. Unless a test passes a White player, it is Rival,
// which the search tests rely on.
LibraryGame game(const QString& name, std::optional<QUuid> folder, QSet<QUuid> tags = {},
                 const QString& white = QStringLiteral("Rival")) {
    const QDateTime day(QDate(2024, 1, 10), QTime(12, 0), QTimeZone::utc());
    return LibraryGame(QUuid::createUuid(), folder, std::move(tags), white, QStringLiteral("Noir"),
                       std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1-0"), day, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       QUrl(QStringLiteral("https://example.org/") + name), QStringLiteral("1. e4 *"), day,
                       std::nullopt);
}

// The id goes into the address and the PGN as well, so two entries differ in all three.
OnlineGameEntry onlineGame(const QString& id, const QString& white) {
    OnlineGame played;
    played.id = id;
    played.white = white;
    played.black = QStringLiteral("Noir");
    played.result = QStringLiteral("0-1");
    played.endDate = QDateTime(QDate(2024, 2, 1), QTime(12, 0), QTimeZone::utc());
    played.url = QUrl(QStringLiteral("https://lichess.org/") + id);
    played.pgn = QStringLiteral("1. d4 * ") + id;
    return {played, QStringLiteral("moi")};
}

SmartFolder view(const QString& name, SmartFolderCriteria criteria) {
    return {QUuid::createUuid(), name, std::move(criteria), QDateTime::currentDateTimeUtc()};
}

TEST(SidebarCounts, LibraryRowsCountEveryGameOnceWithoutFilters) {
    // An empty library gives empty maps, not entries holding zero.
    const LibrarySidebarCounts none = countLibraryGames({});
    EXPECT_TRUE(none.perFolder.isEmpty());
    EXPECT_TRUE(none.perTag.isEmpty());
    EXPECT_EQ(none.rootCount, 0);
    EXPECT_TRUE(folderItems({}, none.perFolder).empty());
    EXPECT_TRUE(tagItems({}, none.perTag).empty());
    EXPECT_TRUE(smartFolderItems({}, {}).empty());

    const GameFolder openings(QUuid::createUuid(), QStringLiteral("Ouvertures"), std::nullopt, {});
    // A folder made under another still stands at the top level.
    const GameFolder nested(QUuid::createUuid(), QStringLiteral("Sicilienne"), openings.id(), {});
    // An id that no folder in the list has.
    const QUuid gone = QUuid::createUuid();
    const QUuid tactic = QUuid::createUuid(), ending = QUuid::createUuid();
    // Games d and e have no folder and make the root count of 2. Game c names a missing folder, so
    // it is not a root game. Game b carries both tags and counts once under each: a and b for the
    // first tag, b and d for the second.
    const LibrarySidebarCounts counts =
        countLibraryGames({game("a", openings.id(), {tactic}), game("b", openings.id(), {tactic, ending}),
                           game("c", gone), game("d", std::nullopt, {ending}), game("e", std::nullopt)});
    EXPECT_EQ(counts.rootCount, 2);
    EXPECT_EQ(counts.perFolder.value(gone), 1) << "a game keeps counting for a folder that has gone";
    EXPECT_EQ(counts.perTag, (QHash<QUuid, qint64>{{tactic, 2}, {ending, 2}}));

    using FolderItem = BrowserSidebarInputs::FolderItem;
    EXPECT_EQ(folderItems({openings, nested}, counts.perFolder),
              (std::vector<FolderItem>{{openings.id(), QStringLiteral("Ouvertures"), std::nullopt, 2},
                                       {nested.id(), QStringLiteral("Sicilienne"), std::nullopt, 0}}))
        << "one flat list in library order, no row for the folder that has gone";

    const auto tag = [](const QUuid& id, const char* name, std::optional<QString> color) {
        return Tag{id, QString::fromUtf8(name), std::move(color), {}};
    };
    const QUuid unused = QUuid::createUuid();
    using TagItem = BrowserSidebarInputs::TagItem;
    // A tag without a colour and one with an unknown colour name both fall back to gray. A tag no
    // game uses keeps its row, with 0.
    EXPECT_EQ(
        tagItems({tag(tactic, "Tactique", QStringLiteral("purple")), tag(ending, "Finale", std::nullopt),
                  tag(unused, "Vide", QStringLiteral("chartreuse"))},
                 counts.perTag),
        (std::vector<TagItem>{{tactic, QStringLiteral("Tactique"), 2, TagColor::purple},
                              {ending, QStringLiteral("Finale"), 2, TagColor::gray},
                              {unused, QStringLiteral("Vide"), 0, TagColor::gray}}));
}

class SmartFolderCounterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One library game and one online game have Moi as White, and the other three have Rival.
        // That makes 2 for the view of White games.
        games = {game("mine", std::nullopt, {}, QStringLiteral("Moi")), game("theirs", std::nullopt),
                 game("filed", QUuid::createUuid())};
        vm.setOnlineGames({onlineGame(QStringLiteral("on1"), QStringLiteral("Moi")),
                           onlineGame(QStringLiteral("on2"), QStringLiteral("Rival"))});
        SmartFolderCriteria asWhite;
        // Lower case on purpose, while the games say Moi: the match must ignore case.
        asWhite.playerName = QStringLiteral("moi");
        asWhite.playerColor = QStringLiteral("white");
        SmartFolderCriteria analyzed;
        analyzed.analyzedOnly = true;
        views = {view(QStringLiteral("Mes blancs"), asWhite), view(QStringLiteral("Analysées"), analyzed)};
    }

    // Built anew from the members on each call, so a change to the views or the analysed sets
    // reaches the counter without further steps.
    SmartFolderCounter::Inputs inputs() {
        return {.corpus = vm.unifiedItems(games, revision, {}, true, true),
                .views = views,
                .analyzedLocal = analyzedLocal,
                .analyzedOnline = analyzedOnline,
                .playerUsernames = {QStringLiteral("moi")},
                .myNames = {QStringLiteral("moi")}};
    }
    QList<qint64> countsNow() {
        const QHash<QUuid, qint64> counts = counter.counts(inputs());
        // The default of -1 keeps a view with no count at all apart from one that counts 0.
        return {counts.value(views[0].id, -1), counts.value(views[1].id, -1)};
    }

    QList<LibraryGame> games;
    QList<SmartFolder> views;
    QSet<QUuid> analyzedLocal;
    QSet<QString> analyzedOnline;
    qint64 revision = 1;
    AllGamesBrowserViewModel vm;
    // Built on the view model, so it has to be declared after it.
    SmartFolderCounter counter{vm};
};

TEST_F(SmartFolderCounterTest, CountsLibraryAndOnlineGamesAgainUnderANewKeyOnly) {
    EXPECT_EQ(countsNow(), (QList<qint64>{2, 0})) << "an online game counts for a saved view";
    EXPECT_EQ(counter.recounts(), 1);
    EXPECT_EQ(countsNow(), (QList<qint64>{2, 0}));
    EXPECT_EQ(counter.recounts(), 1) << "an unchanged key counts nothing";

    // An online game is analysed under its address, a library game under its id.
    analyzedOnline = {QStringLiteral("https://lichess.org/on2")};
    analyzedLocal = {games[0].id()};
    // The analysed view now holds the library game with Moi and the second online game, one from
    // each set.
    EXPECT_EQ(countsNow(), (QList<qint64>{2, 2}));
    EXPECT_EQ(counter.recounts(), 2);

    vm.setSearchText(QStringLiteral("rival"));
    // Neither game with Moi as White mentions Rival, so the first view drops to 0. Of the two
    // analysed games, only the online one against White Rival remains.
    EXPECT_EQ(countsNow(), (QList<qint64>{0, 1})) << "the search narrows what is counted";
    EXPECT_EQ(counter.recounts(), 3);
    vm.setIncludeTimeClasses({QStringLiteral("blitz")});
    // Called only to make the counter look at the new key; the numbers do not matter here.
    countsNow();
    EXPECT_EQ(counter.recounts(), 4) << "so does a toolbar filter";

    vm.setIncludeTimeClasses(AllGamesBrowserViewModel::allTimeClasses());
    vm.setSearchText({});
    const QList<qint64> before = countsNow();
    const qint64 recounts = counter.recounts();
    views[1].name = QStringLiteral("Revues");
    // The name is part of the key, so even a rename that cannot change a number costs one recount.
    EXPECT_EQ(countsNow(), before) << "a rename counts again to the same numbers";
    EXPECT_EQ(counter.recounts(), recounts + 1);
    ASSERT_TRUE(vm.cachedCountsKey);
    EXPECT_EQ(vm.cachedCountsKey->smartFolders, views);
}

TEST_F(SmartFolderCounterTest, ALargeListIsCountedBetweenFramesTheOldCountsStandingMeanwhile) {
    const QList<qint64> first = countsNow();
    // With no work allowed at once, even this short list is counted later from the event loop.
    counter.setImmediateWork(0);
    QSignalSpy counted(&counter, &SmartFolderCounter::countsChanged);

    vm.setSearchText(QStringLiteral("o"));
    EXPECT_EQ(countsNow(), first) << "asked again at once, the old counts stand";
    EXPECT_TRUE(counter.isCounting());
    // A change while counting starts over with the newest list.
    vm.setSearchText(QStringLiteral("rival"));
    EXPECT_EQ(countsNow(), first);
    // Runs the event loop, which lets the postponed count go ahead.
    ASSERT_TRUE(counted.wait());
    // Two changes but one signal: the count for the first search was abandoned and never
    // announced.
    EXPECT_EQ(counted.count(), 1);
    EXPECT_FALSE(counter.isCounting());
    EXPECT_EQ(countsNow(), (QList<qint64>{0, 0}));
    // The first count, the one started for the first search and the one that replaced it. Reading
    // the finished result adds none.
    EXPECT_EQ(counter.recounts(), 3);
}

} // namespace
} // namespace corvane
