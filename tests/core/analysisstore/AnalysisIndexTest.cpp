/*
 * Checks the process-wide index of accuracies and move counts that is kept in memory and saved as
 * one JSON file. Changes mark the index dirty and start a delayed save; tests either let that wait
 * run out in the event loop or force the write, then parse the file themselves. The loading tests
 * go the other way, putting hand-written bytes on disk and looking at what reaches memory. Since
 * the index is shared, a reset separates the tests.
 */
#include "core/analysisstore/AnalysisIndex.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// A missing or unreadable file gives an empty object, so the size and key checks fail instead of
// the helper.
QJsonObject readIndexFile() {
    QFile file(AnalysisIndex::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class AnalysisIndexTest : public testing::Test {
  protected:
    // Entries or a save left pending by one test would otherwise reach the next. The folder is
    // made here because some tests write the file themselves before the index has saved anything.
    void SetUp() override {
        AnalysisIndex::reset();
        QDir().mkpath(QFileInfo(AnalysisIndex::filePath()).path());
    }
    void TearDown() override { AnalysisIndex::reset(); }
};

TEST_F(AnalysisIndexTest, ABurstWritesOnceAfterTheLastChange) {
    const QString path = AnalysisIndex::filePath();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        // The wait runs the event loop, so a save timer due in the meantime could fire. The
        // changes fall at about 0, 300 and 600 ms.
        if (i > 0)
            QTest::qWait(300);
        AnalysisIndex::update(QStringLiteral("k%1").arg(i), 70, 60, i, 0);
    }
    const qint64 lastChange = clock.elapsed();
    QTest::qWait(400);
    // About 1000 ms after the first change but only 400 after the last: each change must restart
    // the wait.
    EXPECT_FALSE(QFile::exists(path)) << "still within the wait after the third change";
    // The write runs off this thread: the file shows before the write is counted.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path) && !AnalysisIndex::isDirty(); }, 5000));
    // The 50 ms leave room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed() - lastChange, AnalysisIndex::saveDelayMs - 50);
    EXPECT_EQ(readIndexFile().size(), 3);
    EXPECT_EQ(
        readIndexFile()["k2"].toObject(),
        (QJsonObject{{"whiteAccuracy", 70}, {"blackAccuracy", 60}, {"brilliant", 2}, {"excellent", 0}}));

    // A flush right after a write does nothing.
    QFile::remove(path);
    AnalysisIndex::flush();
    EXPECT_FALSE(QFile::exists(path));
    // Removing an absent key is still a change.
    AnalysisIndex::remove(QStringLiteral("absent"));
    EXPECT_TRUE(AnalysisIndex::isDirty());
}

TEST_F(AnalysisIndexTest, AForcedWriteInTheWaitWritesAtOnce) {
    AnalysisIndex::update(QStringLiteral("k"), 90, 80, 1, 2);
    EXPECT_TRUE(AnalysisIndex::isSavePending());
    // Unlike the delayed save, this has finished writing when it returns, so the file can be read
    // on the next lines without waiting.
    AnalysisIndex::flushNow();
    EXPECT_FALSE(AnalysisIndex::isSavePending());
    EXPECT_FALSE(AnalysisIndex::isDirty());
    EXPECT_TRUE(readIndexFile().contains("k"));
}

TEST_F(AnalysisIndexTest, ANonFiniteNumberWritesNothingAndStaysDirty) {
    // JSON has no form for NaN, so the whole snapshot is refused and no file appears. The index
    // stays dirty, which lets the save succeed once the same key gets a finite number.
    AnalysisIndex::update(QStringLiteral("k"), std::nan(""), 80, 0, 0);
    AnalysisIndex::flushNow();
    EXPECT_FALSE(QFile::exists(AnalysisIndex::filePath()));
    EXPECT_TRUE(AnalysisIndex::isDirty());
    AnalysisIndex::update(QStringLiteral("k"), 50, 80, 0, 0);
    AnalysisIndex::flushNow();
    EXPECT_TRUE(readIndexFile().contains("k"));
}

// Each thread asks for a write after every change, so many snapshots compete for the one file. If
// an older one landed last, keys would be missing from it.
TEST_F(AnalysisIndexTest, RacingWritesLeaveTheNewestSnapshot) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                AnalysisIndex::update(QStringLiteral("t%1-%2").arg(t).arg(i), i, t, 0, 0);
                AnalysisIndex::flush();
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    AnalysisIndex::flushNow();
    EXPECT_FALSE(AnalysisIndex::isDirty());
    // Four threads with 50 distinct keys each.
    EXPECT_EQ(readIndexFile().size(), 200) << "the last write on disk holds every change";
}

TEST_F(AnalysisIndexTest, LoadReadsAWholeFileOnly) {
    const QString path = AnalysisIndex::filePath();
    // A lambda without a result, as ASSERT_TRUE can only be used in a function returning void.
    auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(R"({"a":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3,"excellent":4}})");
    AnalysisIndex::load();
    EXPECT_EQ(AnalysisIndex::entry("a"), (AnalysisIndex::Entry{1, 2, 3, 4}));

    // One entry lacking a member spoils the file, which is set aside.
    AnalysisIndex::reset();
    // Entry "b" has no "brilliant". The sound entry "a" is dropped with it: a file is taken whole
    // or not at all.
    write(R"({"a":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3,"excellent":4},)"
          R"("b":{"whiteAccuracy":1,"blackAccuracy":2,"excellent":4}})");
    AnalysisIndex::load();
    EXPECT_TRUE(AnalysisIndex::entries().isEmpty());
    EXPECT_FALSE(QFileInfo(path).dir().entryList({"analysisIndex.json.corrupt-*"}).isEmpty());
    AnalysisIndex::update(QStringLiteral("c"), 1, 1, 0, 0);
    AnalysisIndex::flushNow();
    EXPECT_EQ(readIndexFile().keys(), QStringList{"c"}) << "the next write replaces the file";

    // A load after an unsaved change keeps what is in memory.
    write(R"({"a":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3,"excellent":4}})");
    // Leaves "d" unsaved in memory while the file holds only "a". Loading now would lose the
    // change, so the file is ignored.
    AnalysisIndex::update(QStringLiteral("d"), 1, 1, 0, 0);
    AnalysisIndex::load();
    EXPECT_TRUE(AnalysisIndex::entry("d"));
    EXPECT_FALSE(AnalysisIndex::entry("a"));
}

TEST_F(AnalysisIndexTest, LoadReadsEveryFormOfTheFileAlike) {
    // The written form and the forms any JSON writer could give read the same; a malformed one reads as none.
    struct Case {
        const char* text;
        std::optional<AnalysisIndex::Entry> entry;
    };
    const Case cases[] = {
        {R"({"k":{"blackAccuracy":78.25,"brilliant":0,"excellent":2,"whiteAccuracy":80}})",
         AnalysisIndex::Entry{80, 78.25, 0, 2}},
        {" {\n \"k\" : { \"whiteAccuracy\" : 8.5e1 , \"blackAccuracy\":-0.0,\"brilliant\":1E0,"
         "\"excellent\":3.0 } }\n",
         AnalysisIndex::Entry{85, 0, 1, 3}},
        {R"({"\u006b":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3,"excellent":4,"other":true}})",
         AnalysisIndex::Entry{1, 2, 3, 4}},
        {R"({"k":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3.5,"excellent":4}})", std::nullopt},
        {R"({"k":{"whiteAccuracy":01,"blackAccuracy":2,"brilliant":3,"excellent":4}})", std::nullopt},
        {R"({"k":{"whiteAccuracy":1,"blackAccuracy":2,"brilliant":3,"excellent":4}} x)", std::nullopt},
        {R"({"k":{"whiteAccuracy":"1","blackAccuracy":2,"brilliant":3,"excellent":4}})", std::nullopt},
    };
    for (const Case& c : cases) {
        // Without the reset, "k" from the case before could still be in memory and hide a refused
        // file.
        AnalysisIndex::reset();
        QFile file(AnalysisIndex::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        // Closing pushes the buffered bytes to disk before the index opens the file itself.
        file.close();
        AnalysisIndex::load();
        EXPECT_EQ(AnalysisIndex::entry("k"), c.entry) << c.text;
    }
}

} // namespace
