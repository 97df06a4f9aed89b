#include "app/shell/CorvaneApp.h"
#include "app/shell/InstanceChannel.h"
#include "core/storage/DataFolderLock.h"
#include "support/PGNFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

namespace corvane {
namespace {

// Every file and folder under `root`, with its size and last write.
QStringList tree(const QString& root) {
    QStringList items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        items << QDir(root).relativeFilePath(info.filePath()) + QLatin1Char(' ') +
                     QString::number(info.size()) + QLatin1Char('@') +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    items.sort();
    return items;
}

// A user's folders under the test's own; launches share the data folder and
// each has the runtime folder it is given, as an ssh session beside a desktop one.
class DataFolderOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* sub : {"home", "config", "data/Corvane/Library", "runA", "runB"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
        QFile::setPermissions(dir.filePath("runA"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(dir.filePath("runB"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::writeTextFile(dataFolder() + "/Library/games.json", "[]");
        pgn = test::writeTextFile(dir.filePath("partie.pgn"), test::pgnGame("Alpha", "Beta"));
    }
    void TearDown() override {
        for (QProcess* app : {&first, &second})
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                app->waitForFinished(30000);
            }
    }
    QString dataFolder() const { return dir.filePath("data/Corvane"); }
    // What a launch may write: its data and its settings.
    QStringList written() const { return tree(dir.filePath("data")) + tree(dir.filePath("config")); }

    void launch(QProcess& app, const QString& runtime, const QStringList& arguments) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath(runtime));
        app.setProcessEnvironment(env);
        app.start(QString(CORVANE_BINARY_DIR) + "/bin/corvane", arguments);
        ASSERT_TRUE(app.waitForStarted(10000));
    }
    // Ended, or ends within the time: it may have ended while the test's event loop ran.
    static bool ended(QProcess& app, int timeoutMs = 30000) {
        return app.state() == QProcess::NotRunning || app.waitForFinished(timeoutMs);
    }
    static bool ownedBy(const QString& folder, const QProcess& app) {
        const auto owner = DataFolderLock::recordedOwner(folder);
        return owner && owner->pid == app.processId();
    }

    test::TempDir dir;
    QString pgn;
    QProcess first;
    QProcess second;
};

TEST_F(DataFolderOwnerTest, ALaunchWithAnotherRuntimeFolderHandsItsFileToTheOwnerAndWritesNothing) {
    // This process owns the folder, its channel in its own runtime folder.
    DataFolderLock lock(dataFolder());
    ASSERT_TRUE(lock.owned());
    InstanceChannel channel;
    const QString server = InstanceChannel::serverName(dataFolder());
    ASSERT_TRUE(channel.listen(server));
    ASSERT_TRUE(lock.record(server));
    QSignalSpy received(&channel, &InstanceChannel::urlsReceived);
    const QStringList before = written();

    launch(second, "runB", {pgn});
    ASSERT_TRUE(received.wait(60000)) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received[0][0].value<QList<QUrl>>(), QList<QUrl>{QUrl::fromLocalFile(pgn)});
    EXPECT_EQ(written(), before) << "no store, journal or settings of the second launch";
    EXPECT_TRUE(tree(dir.filePath("runB")).isEmpty()) << "nor a socket of its own";
}

TEST_F(DataFolderOwnerTest, ALaunchThatCannotReachTheOwnerSaysSoInFrenchAndWritesNothing) {
    DataFolderLock lock(dataFolder());
    ASSERT_TRUE(lock.owned());
    // An owner whose channel is gone: nobody answers at the address it left.
    ASSERT_TRUE(lock.record(dir.filePath("runA/corvane-gone.sock")));
    const QStringList before = written();

    launch(second, "runB", {pgn});
    QByteArray said;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            said += second.readAllStandardError();
            return said.contains(CorvaneApp::dataFolderHeldTitle().toUtf8());
        },
        60000))
        << said.toStdString();
    const QString message = CorvaneApp::dataFolderHeldMessage(dataFolder(), ::getpid(), true);
    EXPECT_TRUE(QString::fromUtf8(said).contains(message)) << said.toStdString();
    // The alert waits for the user; the quit ends it as its button would.
    ASSERT_TRUE(test::waitUntil([&] { return test::catchesTermination(second.processId()); }, 60000));
    second.terminate();
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(written(), before);
    EXPECT_TRUE(lock.owned());
}

TEST_F(DataFolderOwnerTest, ALockLeftByAKilledOwnerIsTakenByTheNextLaunch) {
    launch(first, "runA", {});
    ASSERT_TRUE(test::waitUntil([&] { return ownedBy(dataFolder(), first); }, 60000))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(DataFolderLock(dataFolder()).state(), DataFolderLock::State::heldByAnother);

    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(ended(first));
    // Its lock file and its socket stay behind; neither holds the folder.
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + "/" + DataFolderLock::fileName));
    EXPECT_FALSE(DataFolderLock::recordedOwner(dataFolder())) << "the record names a dead process";

    // Same runtime folder: the socket it left is taken over too.
    launch(second, "runA", {pgn});
    ASSERT_TRUE(test::waitUntil([&] { return ownedBy(dataFolder(), second); }, 60000))
        << second.readAllStandardError().toStdString();
    // The game it was given is filed in the library it owns.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QFile games(dataFolder() + "/Library/games.json");
            return games.open(QIODevice::ReadOnly) && games.readAll().contains("Alpha");
        },
        60000));
    ASSERT_TRUE(test::waitUntil([&] { return test::catchesTermination(second.processId()); }, 60000));
    second.terminate();
    ASSERT_TRUE(ended(second, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(DataFolderLock(dataFolder()).owned()) << "released when it quit";
}

} // namespace
} // namespace corvane
