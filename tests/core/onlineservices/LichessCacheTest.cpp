/*
 * Checks the on-disk cache for Lichess answers: how a category and key become a file, when an
 * entry stops being served, and which files a purge deletes. Tests either save through a cache and
 * load back, or plant files with a chosen age and then let a cache meet them. The root folder
 * comes from a static provider, which the fixture points at a temporary folder before a test and
 * resets after it. A cache settles its root on first use, so a provider has to be installed before
 * the first access.
 */
#include "core/onlineservices/LichessCache.h"
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace corvane;
using Category = LichessCache::Category;

namespace {

// In seconds, the unit the ageing helpers below take.
constexpr qint64 day = 86'400;

class LichessCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { useRoot(root.path()); }
    // The provider is static and would otherwise carry a deleted temporary folder into the next
    // test.
    void TearDown() override { LichessCache::rootDirectoryProvider().reset(); }

    // The path is captured by value, so the installed provider doesn't depend on the caller's
    // string.
    static void useRoot(const QString& path) {
        LichessCache::rootDirectoryProvider().install([path] { return std::optional<QString>(path); });
    }

    // Writes the file (and its folders) dated `secondsAgo` in the past.
    static void writeAged(const QString& path, qint64 secondsAgo, const QByteArray& bytes = "{}") {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Written out first, or closing would date the file now.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }
    // Moves only the modification time: ReadWrite without Truncate keeps the saved bytes. A
    // missing file would be created empty, so save the entry first.
    static void age(const QString& path, qint64 secondsAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    test::TempDir root;
};

const TablebaseResult verdict{TablebaseCategory::win, 13, std::nullopt, QStringLiteral("e7e8q")};

TEST_F(LichessCacheTest, EntriesAreNamedByTheirKeysDigestPerCategory) {
    // The name is the first 32 hex digits of the SHA-256 of the key, half of the full digest, plus
    // the extension.
    EXPECT_EQ(LichessCache::fileName("abc"), "ba7816bf8f01cfea414140de5dae2223.json");
    LichessCache cache;
    cache.save(verdict, Category::tablebases, "abc");
    OpeningStats stats{1000, 400, 350, 250, 3, 25.0};
    cache.save(stats, Category::openings, "abc");
    // The same key gives the same file name in both categories; the folder alone keeps the two
    // records apart.
    const QString tablebaseFile = root.filePath("tablebases/ba7816bf8f01cfea414140de5dae2223.json");
    const QString openingsFile = root.filePath("openings/ba7816bf8f01cfea414140de5dae2223.json");
    EXPECT_EQ(cache.filePath(Category::tablebases, "abc"), tablebaseFile);
    EXPECT_TRUE(QFileInfo::exists(tablebaseFile));
    EXPECT_TRUE(QFileInfo::exists(openingsFile));
    EXPECT_EQ(cache.load<TablebaseResult>(Category::tablebases, "abc"), verdict);
    EXPECT_EQ(cache.load<OpeningStats>(Category::openings, "abc"), stats);

    // Keys of any content stay file-system safe.
    const QString fen = "8/4P3/8/8/8/8/k6K/8 w - - 0 1";
    // The FEN holds slashes and spaces, which would split or break a path if the key were used
    // directly. The prefix belongs to the key, so the same position under "masters_" is a miss.
    ExplorerPositionStats position{3, {{"e2e4", "e4", 1, 1, 1, {}}}};
    cache.save(position, Category::openings, "lichess_" + fen);
    EXPECT_EQ(cache.load<ExplorerPositionStats>(Category::openings, "lichess_" + fen), position);
    EXPECT_FALSE(cache.load<ExplorerPositionStats>(Category::openings, "masters_" + fen).has_value());
}

TEST_F(LichessCacheTest, AnEntryExpiresAtThirtyDaysAndALoadNeverDeletesIt) {
    LichessCache cache;
    cache.save(verdict, Category::tablebases, "young");
    cache.save(verdict, Category::tablebases, "old");
    // An hour short of the limit, 2,588,400 of 2,592,000 seconds, which leaves room for a slow
    // test run.
    age(cache.filePath(Category::tablebases, "young"), 30 * day - 3600);
    // Exactly thirty days already counts as expired; time passing before the load can only make
    // the entry older.
    age(cache.filePath(Category::tablebases, "old"), 30 * day);
    EXPECT_EQ(cache.load<TablebaseResult>(Category::tablebases, "young"), verdict);
    EXPECT_FALSE(cache.load<TablebaseResult>(Category::tablebases, "old").has_value());
    EXPECT_TRUE(QFileInfo::exists(cache.filePath(Category::tablebases, "old")));

    // Saving again restarts the 30 days.
    cache.save(verdict, Category::tablebases, "old");
    EXPECT_EQ(cache.load<TablebaseResult>(Category::tablebases, "old"), verdict);
}

TEST_F(LichessCacheTest, UnreadableContentIsAMissThatTheNextSaveReplaces) {
    LichessCache cache;
    const QString path = cache.filePath(Category::tablebases, "k");
    // Three ways to be unusable: broken JSON, valid JSON that isn't an object, and an object with
    // the fields of another record.
    for (const QByteArray& bytes :
         {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray(R"({"totalGames":1,"moves":[]})")}) {
        // Dated now, so that age can't be the reason for the miss.
        writeAged(path, 0, bytes);
        EXPECT_FALSE(cache.load<TablebaseResult>(Category::tablebases, "k").has_value()) << bytes.constData();
    }
    cache.save(verdict, Category::tablebases, "k");
    EXPECT_EQ(cache.load<TablebaseResult>(Category::tablebases, "k"), verdict);
}

TEST_F(LichessCacheTest, ThePurgeOfALaterLaunchDeletesOnlyItsExpiredEntries) {
    // Of these seven files, two must go: the expired entry and the one in a subfolder. The others
    // each have one reason to stay: an age of 29 days 23 hours, a leading dot on the file or its
    // folder, a foreign name, or an upper-case name.
    const QString expired = root.filePath("openings/" + LichessCache::fileName("a"));
    const QString fresh = root.filePath("tablebases/" + LichessCache::fileName("b"));
    const QString deeper = root.filePath("openings/more/" + LichessCache::fileName("c"));
    const QString hiddenFile = root.filePath("openings/." + LichessCache::fileName("d"));
    const QString inHiddenFolder = root.filePath(".keep/" + LichessCache::fileName("e"));
    const QString notes = root.filePath("notes.txt");
    const QString lookalike = root.filePath("openings/" + LichessCache::fileName("f").toUpper());
    writeAged(expired, 30 * day);
    writeAged(fresh, 29 * day + 23 * 3600);
    writeAged(deeper, 31 * day);
    writeAged(hiddenFile, 40 * day);
    writeAged(inHiddenFolder, 40 * day);
    writeAged(notes, 40 * day);
    writeAged(lookalike, 40 * day);
    {
        // Nothing is loaded or saved here, so the old files are still in place for the next cache.
        LichessCache before;
        EXPECT_EQ(before.waitForPurge(), 0) << "no access, no purge";
    }
    LichessCache cache;
    // A load that misses is enough of an access to set off the purge.
    EXPECT_FALSE(cache.load<TablebaseResult>(Category::tablebases, "z").has_value());
    EXPECT_EQ(cache.waitForPurge(), 2);
    EXPECT_FALSE(QFileInfo::exists(expired));
    EXPECT_FALSE(QFileInfo::exists(deeper));
    for (const QString& kept : {fresh, hiddenFile, inHiddenFolder, notes, lookalike})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

TEST_F(LichessCacheTest, TheRootIsFixedOnFirstUseAndDefaultsToTheTemporaryFolder) {
    // Removes the provider from SetUp so that the default location applies.
    LichessCache::rootDirectoryProvider().reset();
    LichessCache fallback;
    EXPECT_EQ(fallback.rootDirectory(), QDir(QDir::tempPath()).filePath("LichessCache"));
    EXPECT_TRUE(QFileInfo(fallback.rootDirectory()).isDir());

    test::TempDir other;
    // These folders don't exist yet; the save has to create the whole chain.
    useRoot(other.path() + "/nested/LichessCache");
    LichessCache cache;
    cache.save(verdict, Category::tablebases, "x");
    EXPECT_TRUE(
        QFileInfo::exists(other.path() + "/nested/LichessCache/tablebases/" + LichessCache::fileName("x")));
    // The save above already fixed this cache's root, so the new provider has no effect on it.
    useRoot(root.path());
    EXPECT_EQ(cache.rootDirectory(), other.path() + "/nested/LichessCache") << "a later provider waits";
    EXPECT_EQ(fallback.rootDirectory(), QDir(QDir::tempPath()).filePath("LichessCache"));
}

TEST_F(LichessCacheTest, FailuresAreSilent) {
    // The root is a file: nothing can be written under it, nothing is read.
    const QString blocked = root.filePath("blocked");
    // A regular file sits where the root folder should be, which makes creating any category
    // folder impossible.
    writeAged(blocked, 0);
    useRoot(blocked);
    LichessCache cache;
    cache.save(verdict, Category::tablebases, "x");
    EXPECT_FALSE(cache.load<TablebaseResult>(Category::tablebases, "x").has_value());
    EXPECT_EQ(cache.waitForPurge(), 0);
}

} // namespace
