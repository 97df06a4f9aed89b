#include "core/gamelibrary/RecentFilesManager.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

class RecentFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RecentFilesManager::clock().install([this] { return QDateTime::fromSecsSinceEpoch(1000 + tick++); });
        RecentFilesManager::changeNotifier().install([this] { ++notified; });
    }
    void TearDown() override {
        RecentFilesManager::clock().reset();
        RecentFilesManager::changeNotifier().reset();
    }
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
    RecentFilesManager::recordPGNFile(a);
    auto files = RecentFilesManager::recentFiles(nullptr);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].displayName, "a");
    EXPECT_EQ(files[0].iconName(), "doc.text");
    EXPECT_EQ(notified, 3);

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
    for (int i = 0; i < 13; ++i)
        games << LibraryGame(QUuid::createUuid(), std::nullopt, {}, QString("W%1").arg(i), "B", std::nullopt,
                             std::nullopt, std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, "1. e4 *",
                             QDateTime::currentDateTime(), std::nullopt);
    library.setGames(games);
    for (const LibraryGame& g : games)
        RecentFilesManager::recordLibraryGame(g.id());
    auto files = RecentFilesManager::recentFiles(&library);
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files.front().displayName, "W12 vs B");
    EXPECT_EQ(files.back().displayName, "W1 vs B");
    EXPECT_TRUE(RecentFilesManager::recentFiles(nullptr).empty()) << "no library, no games";

    // Ids stored without dates read as 0, -1, -2: after a dated file, in list order.
    Settings::shared().remove("recentLibraryGameDates");
    RecentFilesManager::recordPGNFile(touch("c.pgn"));
    files = RecentFilesManager::recentFiles(&library);
    EXPECT_EQ(files[0].displayName, "c");
    EXPECT_EQ(files[1].displayName, "W12 vs B");
    EXPECT_EQ(files[2].displayName, "W11 vs B");
}

} // namespace
