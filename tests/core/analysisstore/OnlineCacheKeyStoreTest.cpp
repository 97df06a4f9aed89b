/*
 * Checks the store that maps online games to cache keys and saves them as versioned JSON. Merges
 * change the map in memory and leave one delayed save pending; the tests wait for it or flush,
 * then read the file directly or through a second store on the same path.
 */
#include "core/analysisstore/OnlineCacheKeyStore.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The check is EXPECT, since ASSERT cannot be used in a function that returns a value.
QJsonObject readPayload(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(OnlineCacheKeyStore, MergesSaveOnceAfterTheLastChange) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("onlineCacheKeys.json"));
    OnlineCacheKeyStore store(path);
    store.merge({{"g1", "k1"}});
    store.merge({{"g2", "k2"}});
    // Replaces the value of g1, so the one save below must hold k3 and not k1.
    store.merge({{"g1", "k3"}});
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(test::waitUntil([&] { return !store.isSavePending(); }, 5000));
    const QJsonObject payload = readPayload(path);
    EXPECT_EQ(payload["version"].toString(), QStringLiteral("v46"));
    EXPECT_EQ(payload["keys"].toObject(), (QJsonObject{{"g1", "k3"}, {"g2", "k2"}}));

    // Merging a pair already held, or nothing, must not start another save.
    store.merge({{"g1", "k3"}});
    store.merge({});
    EXPECT_FALSE(store.isSavePending()) << "nothing changed";
    // The file is deleted so that a needless write by the flush would be seen.
    QFile::remove(path);
    store.flush();
    EXPECT_FALSE(QFile::exists(path)) << "nothing pending";

    store.merge({{"g4", "k4"}});
    store.flush();
    EXPECT_FALSE(store.isSavePending());
    // g1, g2 and g4: the file was deleted before this save, so a save writes the whole map and not
    // just the newest pairs.
    EXPECT_EQ(OnlineCacheKeyStore(path).keys().size(), 3);
}

TEST(OnlineCacheKeyStore, LoadsOnlyItsOwnVersion) {
    struct Case {
        const char* bytes;
        qsizetype keys;
    };
    // Only the first case has both the expected version and text values. Another version, none at
    // all, a number as a key's value or text that is not JSON all load as an empty store.
    const Case cases[] = {
        {R"({"version":"v46","keys":{"a":"1","b":"2"}})", 2},
        {R"({"version":"v45","keys":{"a":"1"}})", 0},
        {R"({"keys":{"a":"1"}})", 0},
        {R"({"version":"v46","keys":{"a":1}})", 0},
        {R"(not json)", 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("onlineCacheKeys.json"));
        writeFile(path, c.bytes);
        EXPECT_EQ(OnlineCacheKeyStore(path).keys().size(), c.keys) << c.bytes;
    }
}

} // namespace
