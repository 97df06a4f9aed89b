/*
 * Checks the functions that tell each table row its analysis state, accuracy and special counts,
 * the user's own names, and the revision number of the table. No window is needed: the fixture
 * holds an analysis queue and a store of known analyses, and the row functions read both through
 * one pair of pointers. The queue is addressed by source text, usually the game's URL, and the
 * store by library id, so the tests choose games that can be found by one, by both or by neither.
 */
#include "app/browser/GamesTableRows.h"
#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/model/GameDocument.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = BatchAnalysisQueue::RowState::Kind;

// Used by a library game, an online game and a queued document alike, to show that the queue
// matches rows by address.
const QString sharedURL = QStringLiteral("https://lichess.org/abcdefgh");

// The address is optional: a game without one cannot be matched to a queue entry by URL, only to
// stored analyses by its id.
LibraryGame libraryGame(std::optional<QString> url, QSet<QUuid> tags = {}) {
    const QDateTime when(QDate(2024, 1, 10), QTime(12, 0), QTimeZone::utc());
    return LibraryGame(QUuid::createUuid(), std::nullopt, std::move(tags), QStringLiteral("Blanc"),
                       QStringLiteral("Noir"), std::nullopt, std::nullopt, std::nullopt,
                       QStringLiteral("1-0"), when, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, url ? std::optional<QUrl>(QUrl(*url)) : std::nullopt,
                       QStringLiteral("1. e4 *"), when, std::nullopt);
}

// Without an address the item keeps an empty URL, which gives the case of an online game that the
// queue knows nothing about.
UnifiedGameItem onlineItem(const QString& id, std::optional<QString> url) {
    OnlineGame game;
    game.id = id;
    game.white = QStringLiteral("kestrel42");
    game.black = QStringLiteral("Rival");
    game.result = QStringLiteral("1-0");
    if (url)
        game.url = QUrl(*url);
    game.pgn = QStringLiteral("1. d4 *");
    return UnifiedGameItem::online(game, QStringLiteral("kestrel42"));
}

// A minimal document from the standard starting position. The source identifier is what matters
// here, since the queue's entries are matched to rows by it.
std::shared_ptr<GameDocument> document(const QString& source) {
    auto made = std::make_shared<GameDocument>(chess::Position::standard(), GameTags{});
    made->setSourceIdentifier(source);
    return made;
}

class GamesTableRowsTest : public ::testing::Test {
  protected:
    // The body of a destructor runs before the members are destroyed, so work is cancelled while
    // the queue, the status and the folder all still exist.
    ~GamesTableRowsTest() override { queue.cancelAll(); }
    BatchAnalysisQueue queue;
    test::TempDir folder;
    LibraryAnalysisStatus status{folder.filePath(QStringLiteral("keys.json"))};
    // Holds pointers to the two members above, so it has to be declared after them.
    RowAnalysisSources sources{&queue, &status};
};

TEST_F(GamesTableRowsTest, RowStatesTakeTheQueueFirstThenTheStoredAnalysesForLibraryRows) {
    const LibraryGame shared = libraryGame(sharedURL);
    const LibraryGame doneInQueue = libraryGame(QStringLiteral("https://lichess.org/done0000"));
    const LibraryGame partial = libraryGame(std::nullopt);
    // The order matters: the first document becomes the one being analysed, and the second stays
    // queued. The cases below expect the shared URL to be waiting.
    queue.enqueueAll({document(QStringLiteral("https://lichess.org/running0")), document(sharedURL)}, false);
    queue.markAnalyzed(
        {QStringLiteral("https://lichess.org/done0000"), QStringLiteral("https://lichess.org/online00")});
    queue.setAccuracy(QStringLiteral("https://lichess.org/done0000"), {81, 74});
    queue.setAccuracy(QStringLiteral("https://lichess.org/online00"), {90, 60});
    // Given for a library game as well as for an online one, but only the online row is expected
    // to show the queue's special counts.
    queue.setSpecialCounts(QStringLiteral("https://lichess.org/done0000"),
                           AnalysisCache::SpecialCounts{2, 1});
    queue.setSpecialCounts(QStringLiteral("https://lichess.org/online00"),
                           AnalysisCache::SpecialCounts{1, 3});
    // This game has no address, so its results can come only from the stored analyses, under its
    // id: 12 analysed out of 40 expected, with accuracies 55 and 42.
    LibraryAnalysisStatus::KnownKeysScan scan;
    scan.working.partial.insert(partial.id(), {12, 40});
    scan.working.accuracy.insert(partial.id(), {55, 42});
    scan.working.specials.insert(partial.id(), {0, 4});
    status.publishKnownKeys(scan);

    struct Case {
        const char* name;
        UnifiedGameItem item;
        Kind state;
        std::optional<BatchAnalysisQueue::AccuracyPair> accuracy;
        std::optional<AnalysisCache::SpecialCounts> specials;
    };
    // The third case separates the sources: for a library game, a finished queue entry supplies
    // the accuracy but neither the state nor the special counts. For the online game in the fifth
    // case, the same kind of entry supplies all three.
    const Case cases[] = {
        {"library game queued by its URL", UnifiedGameItem::local(shared), Kind::queued, {}, {}},
        {"online game with the same URL",
         onlineItem(QStringLiteral("abcdefgh"), sharedURL),
         Kind::queued,
         {},
         {}},
        {"library game analysed in the queue only", UnifiedGameItem::local(doneInQueue), Kind::none,
         BatchAnalysisQueue::AccuracyPair{81, 74}, std::nullopt},
        {"library game partly stored", UnifiedGameItem::local(partial), Kind::partial,
         BatchAnalysisQueue::AccuracyPair{55, 42}, AnalysisCache::SpecialCounts{0, 4}},
        {"online game from the queue",
         onlineItem(QStringLiteral("online00"), QStringLiteral("https://lichess.org/online00")),
         Kind::analyzed, BatchAnalysisQueue::AccuracyPair{90, 60}, AnalysisCache::SpecialCounts{1, 3}},
        {"online game unknown", onlineItem(QStringLiteral("zzz"), std::nullopt), Kind::none, {}, {}},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to a failure, since all cases share the same three
        // expectations.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowAnalysisState(c.item, sources).kind, c.state);
        EXPECT_EQ(rowAccuracy(c.item, sources), c.accuracy);
        EXPECT_EQ(rowSpecialCounts(c.item, sources), c.specials);
    }
    const auto partialState = rowAnalysisState(UnifiedGameItem::local(partial), sources);
    EXPECT_EQ(std::pair(partialState.analyzed, partialState.expected), std::pair(qint64(12), qint64(40)));
    // A new library game with an id of its own: only its address links it to the running entry,
    // and that is enough.
    EXPECT_EQ(
        rowAnalysisState(UnifiedGameItem::local(libraryGame(QStringLiteral("https://lichess.org/running0"))),
                         sources)
            .kind,
        Kind::analyzing);
}

TEST_F(GamesTableRowsTest, OwnNamesAreTheActiveAccountsMarkedAsTheUsers) {
    test::ScopedSettings settings;
    OnlineAccountsStore accounts(Settings::shared(), OnlineAccountsStore::Services{});
    // One account for each outcome: "Moi" qualifies, "Suivi" is not the user's, "EnPause" is
    // inactive and "Autre" is on the other platform.
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Moi"));
    const OnlineAccount followed = accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("Suivi"));
    accounts.setMine(followed.id, false);
    const OnlineAccount paused = accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("EnPause"));
    accounts.setActive(paused.id, false);
    accounts.addAccount(OnlinePlatform::chesscom, QStringLiteral("Autre"));
    EXPECT_EQ(ownUsernames(OnlinePlatform::lichess, &accounts), QStringList{"Moi"});
    EXPECT_EQ(ownUsernames(OnlinePlatform::chesscom, &accounts), QStringList{"Autre"});
    // Without a platform there are no own names, even though accounts exist.
    EXPECT_TRUE(ownUsernames(std::nullopt, &accounts).isEmpty());
}

TEST_F(GamesTableRowsTest, TheRevisionFollowsTagColoursProgressStepsAndThePendingGamesOnly) {
    const QUuid tagID = QUuid::createUuid();
    AllGamesBrowserViewModel vm;
    // The game carries the tag defined below, so the colour of that tag affects a visible row.
    const QList<LibraryGame> games{libraryGame(std::nullopt, {tagID})};
    const UnifiedGameList items = vm.unifiedItems(games, 1, {}, true, false);
    QList<Tag> tags{{tagID, QStringLiteral("Attaque"), QStringLiteral("red"), {}}};
    TableRevisionCache cache;
    qint64 tagsChange = 0;
    AnalysisCounts counts;
    // The lambda reads the current counts, tags and change number on each call. The items and the
    // number passed before them never vary, so a new revision can come only from the tags or the
    // counts.
    const auto revision = [&] { return cache.revision(counts, 1, items, tags, tagsChange); };
    const qint64 start = revision();
    EXPECT_EQ(revision(), start);
    EXPECT_EQ(tableRevision(counts, items, tags), start) << "the cache gives the plain value";

    tags[0].name = QStringLiteral("Défense");
    // Raised with each edit of the tags, because the cache is told of a change through this
    // number.
    ++tagsChange;
    EXPECT_EQ(revision(), start) << "a name does not count";
    tags[0].colorID = QStringLiteral("blue");
    ++tagsChange;
    const qint64 blue = revision();
    EXPECT_NE(blue, start);

    // Two waiting documents change the revision; the first one's source is part of the counts as
    // well.
    queue.enqueueAll({document(QStringLiteral("a")), document(QStringLiteral("b"))}, false);
    counts = AnalysisCounts::of(sources);
    EXPECT_EQ(counts.pending, 2);
    EXPECT_EQ(counts.firstPendingSource, "a");
    const qint64 pending = revision();
    EXPECT_NE(pending, blue);
    // Progress counts in steps: 0.42 and 0.44 fall in the same one and leave the revision alone,
    // while 0.46 is in the next. Small advances therefore do not refresh the table.
    counts.progress = 0.42;
    const qint64 at42 = revision();
    counts.progress = 0.44;
    EXPECT_EQ(revision(), at42);
    counts.progress = 0.46;
    EXPECT_NE(revision(), at42);
}

} // namespace
} // namespace corvane
