/*
 * Checks that a data folder has a single owner, and that the record beside the lock names that
 * owner only while it can be believed. A lock is taken on construction and let go on destruction;
 * its owner then records a channel, which others read through static functions without holding the
 * lock. Tests use a folder that does not exist beforehand.
 */
#include "core/storage/DataFolderLock.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

// One process stands in for two here: each lock is its own open file, and
// the kernel keeps those apart as it does two processes.
TEST(DataFolderLock, TheFolderHasOneOwnerAtATimeAndItsRecordNamesIt) {
    test::TempDir dir;
    const QString folder = dir.filePath("Corvane");
    // Held by pointer so that it can be released partway through the test, before the next lock is
    // tried.
    auto owner = std::make_unique<DataFolderLock>(folder);
    ASSERT_TRUE(owner->owned()) << "the folder is made for its lock";
    EXPECT_FALSE(DataFolderLock::recordedOwner(folder)) << "nothing recorded yet";
    {
        DataFolderLock second(folder);
        EXPECT_EQ(second.state(), DataFolderLock::State::heldByAnother);
        EXPECT_FALSE(second.record("/tmp/x.sock"));
    }
    ASSERT_TRUE(owner->record("/run/user/1000/corvane-a very long name.sock"));
    ASSERT_TRUE(owner->record("/run/a.sock")) << "a shorter record over a longer one";
    EXPECT_EQ(DataFolderLock::recordedOwner(folder), (DataFolderLock::Owner{::getpid(), "/run/a.sock"}));
    // With a wait of zero, a record already in place must still be returned.
    EXPECT_EQ(DataFolderLock::waitForOwner(folder, std::chrono::milliseconds(0)),
              DataFolderLock::recordedOwner(folder));

    owner.reset();
    DataFolderLock next(folder);
    EXPECT_TRUE(next.owned()) << "let go with its owner";
}

TEST(DataFolderLock, ARecordThatNamesNoLiveProcessIsNoOwner) {
    test::TempDir dir;
    const QString folder = dir.filePath("Corvane");
    DataFolderLock lock(folder);
    ASSERT_TRUE(lock.owned());
    const QString path = folder + "/" + DataFolderLock::fileName;
    // In turn: a process number with no live process, no fields at all, a negative number, a
    // process without a channel, and a channel without a process. Both fields are needed for an
    // owner, even when the process exists, as number 1 does.
    for (const QByteArray& record :
         {QByteArray("pid=2147483646\nchannel=/run/a.sock\n"), QByteArray("garbage\n"),
          QByteArray("pid=-4\nchannel=/a\n"), QByteArray("pid=1\n"), QByteArray("channel=/run/a.sock\n")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(record);
        file.close();
        EXPECT_FALSE(DataFolderLock::recordedOwner(folder)) << record.toStdString();
    }
}

} // namespace
} // namespace corvane
