/*
 * Exercises the recent list: PGN files, library games and online games are recorded one by one,
 * then read back as a single list through recentFiles. The records live in the shared Settings, so
 * each test sets up a ScopedSettings before it records anything. Some checks remove or rewrite the
 * stored keys directly, to pin down how incomplete data is read. Change notices arrive through the
 * event loop, so a test that counts them has to run the loop first.
 */
#include "app/state/RecentFilesManager.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace RecentFilesManager;

// The file has to exist on disk, because recentFiles hides a path whose file is gone. Its content
// is flushed when the QFile closes at the end of the function.
QString touch(const test::TempDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("*\n");
    return dir.filePath(name);
}

// A fresh id on each call keeps games with the same players apart. Folder and platform are the two
// values that the subtitle is built from.
LibraryGame libraryGame(const QString& white, const QString& black, std::optional<QUuid> folder,
                        std::optional<QString> platform) {
    return LibraryGame(QUuid::createUuid(), folder, {}, white, black, std::nullopt, std::nullopt, std::nullopt,
                       "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, platform,
                       std::nullopt, "1. e4 *", QDateTime::currentDateTimeUtc(), std::nullopt);
}

TEST(RecentFiles, PGNFilesAreKeptOnceNewestFirstAndAMissingFileIsHiddenButStored) {
    test::ScopedSettings settings;
    test::TempDir dir;
    const QString a = touch(dir, "a.pgn"), b = touch(dir, "b.pgn");
    // The spy is connected before the first record, otherwise the count of 3 would come up short.
    QSignalSpy changed(&notifier(), &RecentFilesNotifier::changed);
    recordPGNFile(a);
    recordPGNFile(b);
    // Recording a path already in the list moves it to the front instead of adding an entry: a, b,
    // a is kept as a, b.
    recordPGNFile(a);
    QList<RecentFile> files = recentFiles(nullptr);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].filePath, a);
    EXPECT_EQ(files[0].displayName, QString("a"));
    EXPECT_EQ(files[0].iconName(), QString("doc.text"));
    EXPECT_EQ(Settings::shared().value("recentPGNBookmarks").toList().size(), 2);
    // Announced later, on the UI thread, once per change.
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 3);

    QFile::remove(b);
    files = recentFiles(nullptr);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(Settings::shared().value("recentPGNBookmarks").toList().size(), 2);
}

TEST(RecentFiles, LibraryGamesKeepTwelveAndMissingDatesSortLast) {
    test::ScopedSettings settings;
    test::TempDir dir;
    GameLibrary library(dir.filePath("Library"));
    const QUuid folderID = QUuid::createUuid();
    // The folder's id is made beforehand so that the last game can refer to it.
    library.setFolders({GameFolder(folderID, "Tournois", std::nullopt, QDateTime::currentDateTimeUtc())});
    QList<LibraryGame> games;
    // Thirteen games are one more than the list keeps. Only index 12 gets a folder and a platform,
    // so one list shows both a full and an empty subtitle.
    for (int i = 0; i < 13; ++i)
        games.push_back(libraryGame(QString("B%1").arg(i), "N", i == 12 ? std::optional(folderID) : std::nullopt,
                                    i == 12 ? std::optional<QString>("chess com") : std::nullopt));
    library.setGames(games);
    for (const LibraryGame& game : games)
        recordLibraryGame(game.id());
    EXPECT_EQ(Settings::shared().value("recentLibraryGameIDs").toList().size(), 12);
    QList<RecentFile> files = recentFiles(&library);
    ASSERT_EQ(files.size(), 12);
    EXPECT_EQ(files[0].gameID, games[12].id());
    EXPECT_EQ(files[0].displayName, QString("B12 vs N"));
    // The stored platform "chess com" is shown with each word capitalised, after the folder's name
    // and a middle dot.
    EXPECT_EQ(files[0].displaySubtitle, QString("Tournois · Chess Com"));
    EXPECT_EQ(files[1].displaySubtitle, QString());
    // Library records hold ids alone, so without a library to look them up nothing is listed,
    // although 12 are stored.
    EXPECT_TRUE(recentFiles(nullptr).isEmpty());

    // Ids without dates read as 0, -1, -2 and keep their order.
    Settings::shared().remove("recentLibraryGameDates");
    // The ids are written in upper case without braces, the form in which the lookups below still
    // find both games.
    Settings::shared().setValue("recentLibraryGameIDs",
                                QVariantList{games[0].id().toString(QUuid::WithoutBraces).toUpper(),
                                             games[1].id().toString(QUuid::WithoutBraces).toUpper()});
    // The falling values keep a newest-first sort in the stored order.
    EXPECT_EQ(storedDates("recentLibraryGameDates", 3), (std::vector<double>{0, -1, -2}));
    // The new record's date lies above 0 and -1, so it comes ahead of both undated library games.
    recordOnlineGame("https://lichess.org/abcd", "W", "B", std::nullopt);
    files = recentFiles(&library);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].kind, RecentFile::Kind::onlineGame);
    EXPECT_EQ(files[1].gameID, games[0].id());
    EXPECT_EQ(files[2].gameID, games[1].id());
}

TEST(RecentFiles, OnlineGamesRecordsLabelsAndOfflineReopen) {
    test::ScopedSettings settings;
    // An address that is blank once trimmed is not recorded.
    recordOnlineGame("   \n", "W", "B", std::nullopt);
    EXPECT_TRUE(loadOnlineRecents().isEmpty());
    recordOnlineGame(" https://www.chess.com/game/live/1 ", "Hikaru", "Magnus", QString("chesscom"));
    recordOnlineGame("https://example.org/game", "A", "B", std::nullopt);
    // The first record was trimmed, so this address equals it and replaces it: three calls leave
    // two entries, this one in front.
    recordOnlineGame("https://www.chess.com/game/live/1", "Hikaru", "Magnus", QString("chesscom"));
    const QList<OnlineRecent> recents = loadOnlineRecents();
    ASSERT_EQ(recents.size(), 2);
    EXPECT_EQ(recents[0].url, QString("https://www.chess.com/game/live/1"));
    const QList<RecentFile> files = recentFiles(nullptr);
    // A known platform supplies a name and an icon of its own; without one the subtitle is just
    // "en ligne" and the icon the plain globe.
    EXPECT_EQ(files[0].displaySubtitle, QString("Chess.com · en ligne"));
    EXPECT_EQ(files[0].iconName(), QString("globe.americas.fill"));
    EXPECT_EQ(files[1].displaySubtitle, QString("en ligne"));
    EXPECT_EQ(files[1].iconName(), QString("globe"));

    // Passing false means there is no connection. The call answers with a message and leaves the
    // stored records as they were.
    const ReopenResult offline = reopenOnlineGame(recents[0], false);
    EXPECT_EQ(offline.kind, ReopenResult::Kind::offline);
    EXPECT_EQ(offline.message, QString("« Hikaru vs Magnus » est une partie Chess.com : sans connexion réseau, "
                                       "Corvane ne peut pas aller la rechercher."));
    EXPECT_EQ(loadOnlineRecents(), recents);

    // One record without its date: the whole list reads as empty.
    Settings::shared().setValue("recentOnlineGames",
                                QByteArray(R"([{"url":"u","white":"a","black":"b","openedAt":1},)"
                                           R"({"url":"v","white":"a","black":"b"}])"));
    EXPECT_TRUE(loadOnlineRecents().isEmpty());

    clearAll();
    // The key itself is removed, not merely set to an empty list.
    EXPECT_FALSE(Settings::shared().contains("recentOnlineGames"));
    EXPECT_TRUE(recentFiles(nullptr).isEmpty());
}

} // namespace
} // namespace corvane
