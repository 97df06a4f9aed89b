/*
 * Checks how RecentFilesManager records, orders, limits and reopens three kinds of recent entry:
 * PGN files, library games and online games. The manager is reached through static calls, so the
 * tests steer it through replaceable hooks for its clock, its change notification and the game
 * resolver, then read back the merged list or the stored settings. Each record call takes its date
 * from the fake clock, which makes the order of calls the expected order of entries. The fixture
 * installs the clock and notifier hooks before a test body and resets them after it.
 */
#include "core/gamelibrary/RecentFilesManager.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

// GoogleTest builds a new fixture object for each test, so the tick and notification counters
// start from zero every time.
class RecentFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every reading is one second later than the last: 1000, 1001, 1002. Two records therefore
        // never share a date, and newest-first order doesn't depend on how fast the test runs.
        RecentFilesManager::clock().install([this] { return QDateTime::fromSecsSinceEpoch(1000 + tick++); });
        RecentFilesManager::changeNotifier().install([this] { ++notified; });
    }
    void TearDown() override {
        // Both hooks capture this fixture, while the manager's hook slots outlive it. They must be
        // reset before the object is destroyed, or a later call would run through a dangling
        // pointer.
        RecentFilesManager::clock().reset();
        RecentFilesManager::changeNotifier().reset();
    }
    // Creates an empty file, because the recent list shows only files that exist on disk. The
    // content doesn't matter to these tests.
    QString touch(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    test::ScopedSettings settings;
    test::TempDir dir;
    int tick = 0;
    int notified = 0;
};

TEST_F(RecentFilesTest, FilesAreKeptOnceNewestFirstAndHiddenWhenGone) {
    const QString a = touch("a.pgn"), b = touch("b.pgn");
    RecentFilesManager::recordPGNFile(a);
    RecentFilesManager::recordPGNFile(b);
    // Recording a again moves it to the front instead of adding a third entry. It still counts as
    // a change, hence three notifications for two entries.
    RecentFilesManager::recordPGNFile(a);
    auto files = RecentFilesManager::recentFiles(nullptr);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].displayName, "a");
    EXPECT_EQ(files[0].iconName(), "doc.text");
    EXPECT_EQ(notified, 3);

    // The missing file is filtered out when the list is read, while its bookmark stays in the
    // settings, so the visible count and the stored count differ here.
    QFile::remove(a);
    files = RecentFilesManager::recentFiles(nullptr);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].displayName, "b");
    EXPECT_EQ(Settings::shared().value("recentPGNBookmarks").toList().size(), 2)
        << "a gone file stays stored";

    RecentFilesManager::clearAll();
    EXPECT_TRUE(RecentFilesManager::recentFiles(nullptr).empty());
}

TEST_F(RecentFilesTest, LibraryGamesKeepTwelveAndUndatedOnesSortLast) {
    GameLibrary library(dir.filePath("Library"));
    QList<LibraryGame> games;
    // Thirteen games are one more than the limit. W0 is recorded first and is the one dropped,
    // which leaves W12 down to W1.
    for (int i = 0; i < 13; ++i)
        games << LibraryGame(QUuid::createUuid(), std::nullopt, {}, QString("W%1").arg(i), "B", std::nullopt,
                             std::nullopt, std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, "1. e4 *",
                             QDateTime::currentDateTime(), std::nullopt);
    library.setGames(games);
    // Only the id is passed in, so the names shown come from looking the game up in the library
    // given to recentFiles.
    for (const LibraryGame& g : games)
        RecentFilesManager::recordLibraryGame(g.id());
    auto files = RecentFilesManager::recentFiles(&library);
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files.front().displayName, "W12 vs B");
    EXPECT_EQ(files.back().displayName, "W1 vs B");
    EXPECT_TRUE(RecentFilesManager::recentFiles(nullptr).empty()) << "no library, no games";

    // Ids stored without dates read as 0, -1, -2: after a dated file, in list order.
    Settings::shared().remove("recentLibraryGameDates");
    // The fake clock stamps this file at 1000 or later, so it sorts ahead of W12, read as 0, and
    // W11, read as -1.
    RecentFilesManager::recordPGNFile(touch("c.pgn"));
    files = RecentFilesManager::recentFiles(&library);
    EXPECT_EQ(files[0].displayName, "c");
    EXPECT_EQ(files[1].displayName, "W12 vs B");
    EXPECT_EQ(files[2].displayName, "W11 vs B");
}

TEST_F(RecentFilesTest, OnlineGamesAreKeptOnceTrimmedAndTwelve) {
    RecentFilesManager::recordOnlineGame("  https://lichess.org/abc \n", "A", "B", QString("lichess"));
    RecentFilesManager::recordOnlineGame("https://www.chess.com/game/live/1", "C", "D", QString("chesscom"));
    // Matches the first record only once that one's surrounding spaces are trimmed. The entry
    // takes the date of this third call, 1000 + 2 = 1002, and moves ahead of the Chess.com game.
    RecentFilesManager::recordOnlineGame("https://lichess.org/abc", "A", "B", QString("lichess"));
    RecentFilesManager::recordOnlineGame(" \t\n", "E", "F", std::nullopt);
    EXPECT_EQ(notified, 3) << "an address of only spaces records nothing";
    auto online = RecentFilesManager::loadOnlineRecents();
    ASSERT_EQ(online.size(), 2u);
    EXPECT_EQ(online[0].url, "https://lichess.org/abc");
    EXPECT_EQ(online[0].openedAt, 1002.0);

    // An unrecognised platform falls back to the generic subtitle and globe icon.
    RecentFilesManager::recordOnlineGame("https://example.org/g", "G", "H", QString("chess24"));
    const auto files = RecentFilesManager::recentFiles(nullptr);
    ASSERT_EQ(files.size(), 3u);
    struct Row {
        QString name, subtitle, icon;
    };
    const Row rows[] = {{"G vs H", "en ligne", "globe"},
                        {"A vs B", "Lichess · en ligne", "globe.europe.africa.fill"},
                        {"C vs D", "Chess.com · en ligne", "globe.americas.fill"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(files[i].displayName, rows[i].name);
        EXPECT_EQ(files[i].displaySubtitle, rows[i].subtitle);
        EXPECT_EQ(files[i].iconName(), rows[i].icon);
    }

    // These thirteen push out the three earlier games and g0 as well, leaving g12 to g1.
    for (int i = 0; i < 13; ++i)
        RecentFilesManager::recordOnlineGame(QString("https://lichess.org/g%1").arg(i), "W", "B",
                                             std::nullopt);
    online = RecentFilesManager::loadOnlineRecents();
    ASSERT_EQ(online.size(), 12u);
    EXPECT_EQ(online.front().url, "https://lichess.org/g12");
    EXPECT_EQ(online.back().url, "https://lichess.org/g1");
    RecentFilesManager::removeOnlineGame("https://lichess.org/g5");
    EXPECT_EQ(RecentFilesManager::loadOnlineRecents().size(), 11u);

    // One record without a date spoils the whole stored list; the next record replaces it.
    Settings::shared().setValue("recentOnlineGames",
                                QByteArray(R"([{"url":"u1","white":"A","black":"B","openedAt":5},)"
                                           R"({"url":"u2","white":"A","black":"B"}])"));
    EXPECT_TRUE(RecentFilesManager::loadOnlineRecents().empty());
    // A size of one shows that u1, although complete, isn't recovered from the spoiled list.
    RecentFilesManager::recordOnlineGame("u3", "A", "B", std::nullopt);
    ASSERT_EQ(RecentFilesManager::loadOnlineRecents().size(), 1u);
}

TEST_F(RecentFilesTest, ReopeningAnOnlineGameAsksTheResolverOnlyWhenOnline) {
    QStringList requested;
    GameURLResolver::Outcome answer;
    // Stands in for the network: it notes each address and answers at once with whatever answer
    // holds at that moment, so later steps change the reply by assigning to answer.
    GameURLResolver::implementation().install([&](const QString& url, GameURLResolver::Completion done) {
        requested << url;
        done(answer);
    });
    // The date 5 is not what gets stored: recording takes the address, names and platform, and the
    // clock supplies the time.
    const RecentFilesManager::OnlineRecent recent{"https://www.chess.com/game/live/7", "Alix", "Bruno",
                                                  QString("chesscom"), 5};
    RecentFilesManager::recordOnlineGame(recent.url, recent.white, recent.black, recent.platform);
    const double recordedAt = RecentFilesManager::loadOnlineRecents()[0].openedAt;
    // The result is read right after the call returns, so this helper relies on the completion
    // running synchronously, as it does with the immediate fake resolver.
    const auto reopen = [&](const RecentFilesManager::OnlineRecent& r, bool online) {
        std::optional<RecentFilesManager::OnlineReopenResult> result;
        RecentFilesManager::reopenOnlineGame(r, online, [&](auto outcome) { result = std::move(outcome); });
        EXPECT_TRUE(result) << "answered once";
        return result.value_or(RecentFilesManager::OnlineReopenResult{});
    };
    using Kind = RecentFilesManager::OnlineReopenResult::Kind;

    auto offline = reopen(recent, false);
    EXPECT_EQ(offline.kind, Kind::offline);
    EXPECT_EQ(offline.message, "« Alix vs Bruno » est une partie Chess.com : sans connexion réseau, Corvane "
                               "ne peut pas aller la rechercher.");
    // With no platform the message can't name a site and says only that the game is online.
    auto unknown = recent;
    unknown.platform.reset();
    EXPECT_EQ(reopen(unknown, false).message, "« Alix vs Bruno » est une partie en ligne : sans connexion "
                                              "réseau, Corvane ne peut pas aller la rechercher.");
    EXPECT_TRUE(requested.isEmpty()) << "no request offline";
    EXPECT_EQ(RecentFilesManager::loadOnlineRecents()[0].openedAt, recordedAt) << "nothing recorded offline";

    // Plain fields: GCC 12 misreads an array of optional<QString> as used uninitialised.
    struct Failure {
        const char* pgn; // null: no text came back
        std::optional<GameURLError> error;
        const char* message;
    };
    // The first four rows map resolver errors to their messages. The last two have no error: one
    // has no text at all, the other has text that yields no game, which gives the same message as
    // notFound.
    const Failure failures[] = {
        {nullptr, GameURLError::empty, "Aucune adresse saisie"},
        {nullptr, GameURLError::malformed, "Adresse illisible"},
        {nullptr, GameURLError::insecureScheme, "Seules les adresses https sont acceptées"},
        {nullptr, GameURLError::notFound, "Impossible d'extraire un PGN depuis cette URL"},
        {nullptr, std::nullopt, "Impossible de retrouver cette partie en ligne"},
        {"xyz", std::nullopt, "Impossible d'extraire un PGN depuis cette URL"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        answer = {f.pgn ? std::optional<QString>(QString::fromUtf8(f.pgn)) : std::nullopt, f.error};
        const auto failed = reopen(recent, true);
        EXPECT_EQ(failed.kind, Kind::failed);
        EXPECT_EQ(failed.message, QString::fromUtf8(f.message));
    }
    // Failed attempts leave the stored date alone; only a successful reopening records the game
    // again.
    EXPECT_EQ(RecentFilesManager::loadOnlineRecents()[0].openedAt, recordedAt);

    answer = {QString("[White \"Alix\"]\n[Black \"Bruno\"]\n[Site \"Chess.com\"]\n\n1. e4 e5 *\n"),
              std::nullopt};
    // Puts another game in front, so that finding the reopened one first proves it was moved.
    RecentFilesManager::recordOnlineGame("https://lichess.org/other", "X", "Y", std::nullopt);
    const auto opened = reopen(recent, true);
    ASSERT_EQ(opened.kind, Kind::opened);
    ASSERT_TRUE(opened.document);
    // The PGN says "Chess.com" in its Site tag, but the opened document carries the full game
    // address there instead.
    EXPECT_EQ(opened.document->tags().site, recent.url);
    EXPECT_EQ(opened.document->sourceIdentifier(), recent.url);
    EXPECT_EQ(requested.last(), recent.url);
    const auto online = RecentFilesManager::loadOnlineRecents();
    EXPECT_EQ(online[0].url, recent.url) << "recorded again, first";
    EXPECT_GT(online[0].openedAt, recordedAt);
    EXPECT_EQ(online[0].platform, QString("chesscom"));
    // The fake resolver holds references to requested and answer, which are locals of this test,
    // so it must not stay installed after they are gone.
    GameURLResolver::implementation().reset();
}

} // namespace
