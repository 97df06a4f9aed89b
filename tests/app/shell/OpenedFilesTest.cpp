/*
 * Checks what happens to files and links handed to the application from outside: by the desktop,
 * on the command line or by a second launch. The routing tests write small files into a temporary
 * folder, pass their URLs to the router, wait until the import and the pack reading are idle, then
 * look at the focused game, the error flag, the pack plan and the captured toasts. The channel
 * tests cover the hand-over between two launches and the limits put on its messages. The last test
 * reads the Linux desktop entry and its MIME declaration from the source tree, with no fixture.
 */
#include "app/shell/InstanceChannel.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/state/AppState.h"
#include "app/state/LichessOAuth.h"
#include "app/windows/AppNavigator.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/PackSamples.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Member order matters here. The data folder takes its path from `dir`, and `oauth` is built from
// `network`, so each is declared after what it needs. Destruction runs the other way round, so the
// state goes while its folder still exists.
class OpenedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        navigator = std::make_unique<AppNavigator>(state);
        // The quit hook is emptied, so closing windows in a test cannot end the test process
        // through it.
        navigator->quitApplication = [] {};
        // The lambda keeps `this`, so TearDown has to reset the sink before the fixture is
        // destroyed; otherwise a late toast would write into a dead list.
        toastSink().install([this](const QString& m, ToastLevel, const QString&, double) { toasts << m; });
    }
    void TearDown() override {
        // Sessions close first, so whatever closing them saves is included in the flush and the
        // wait that follow. The navigator then goes while the state and the settings it works with
        // are alive, and the settings are released last, after the pending events have run.
        state.closeAllSessions();
        // Written before the test's folder goes away.
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        toastSink().reset();
        navigator.reset();
        QApplication::processEvents();
        settings.reset();
    }
    // The White tag is the mark by which a test tells which file was opened. The file is closed
    // when the helper returns, so the router reads it complete.
    QUrl pgn(const QString& name, const QString& white) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[White \"%1\"]\n[Black \"X\"]\n\n1. d4 d5 *\n").arg(white).toUtf8());
        return QUrl::fromLocalFile(path);
    }
    // Without a focused session this gives a null string, which Qt compares equal to an empty one;
    // the table can therefore write "" for "no game opened".
    QString openedWhite() {
        GameSession* s = state.sessionsStore().focusedSession();
        return s ? s->document().tags().white : QString();
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    // Built after the data folder points into the test's folder.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    NetworkThread network;
    LichessOAuth oauth{{.network = network, .settings = Settings::shared()}};
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    QStringList toasts;
};

TEST_F(OpenedFilesTest, RoutingTable) {
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString opened; // White of the game opened, empty for none
        bool packError;
        bool authorisation;
    };
    const QUrl a = pgn("a.pgn", "A"), b = pgn("b.pgn", "B"), c = pgn("c.PGN", "C");
    // This pack is named but never written to disk, so choosing it shows up as a read error. That
    // error, with no game opened, proves that the pack was preferred to the PGN beside it.
    const QUrl pack = QUrl::fromLocalFile(dir.filePath("set.Corvane"));
    const QUrl callback("corvane://oauth?state=x&code=y");
    const Case cases[] = {
        {"three files: the first", {a, b, c}, "A", false, false},
        {"capital extension", {c}, "C", false, false},
        {"a pack wins over a PGN", {a, pack}, "", true, false},
        {"other extension", {QUrl::fromLocalFile(dir.filePath("notes.txt"))}, "", false, false},
        // URLs keep schemes in lower case (they are case-insensitive), so this is a callback.
        {"scheme in other case", {QUrl("Corvane://oauth?state=x")}, "", false, true},
        {"another scheme", {QUrl("https://lichess.org/oauth?state=x")}, "", false, false},
        {"callback and a file", {callback, b}, "B", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one state, so the session, the error flag and the toasts of the previous
        // case are cleared before routing the next.
        state.closeAllSessions();
        state.ui().setShowError(false);
        toasts.clear();
        OpenedURLRouter::route(k.urls, state, *navigator, &oauth);
        // Imports and pack reads finish later than `route` returns. Both flags are awaited before
        // anything is compared; a case that starts neither passes at once.
        ASSERT_TRUE(test::waitUntil(
            [this] { return !state.fileImport().isRunning() && !state.ui().packReadInProgress(); }));
        // A callback is recognised by the toast its sign-in attempt ends with. It may come later
        // than the imports, hence the extra wait when one is expected.
        const auto authToast = [this] { return !toasts.filter("Connexion Lichess : ").isEmpty(); };
        if (k.authorisation) {
            EXPECT_TRUE(test::waitUntil(authToast));
        }
        EXPECT_EQ(openedWhite(), k.opened);
        EXPECT_EQ(state.ui().showError(), k.packError);
        EXPECT_EQ(authToast(), k.authorisation);
    }
}

TEST_F(OpenedFilesTest, OnlyTheFirstPackIsPlanned) {
    QList<QUrl> urls;
    QList<QUuid> ids;
    for (const char* name : {"one.corvane", "two.CORVANE"}) {
        CorvanePack pack =
            test::samplePack({test::sampleItem(PackItemKind::study, name, test::samplePGN(name))});
        // A fresh id for each pack lets the plan be traced back to the file it came from.
        pack.pack.id = QUuid::createUuid();
        ids << pack.pack.id;
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pack.encode());
        urls << QUrl::fromLocalFile(file.fileName());
    }
    // The order becomes first pack, PGN, second pack. Only `ids[0]` may be planned, and the PGN
    // between them must neither open nor enter the library.
    urls.insert(1, pgn("a.pgn", "A"));
    OpenedURLRouter::route(urls, state, *navigator, &oauth);
    ASSERT_TRUE(test::waitUntil([this] { return !state.ui().packReadInProgress(); }));
    ASSERT_TRUE(state.ui().packInstallPlan());
    EXPECT_EQ(state.ui().packInstallPlan()->id(), ids[0]);
    ASSERT_TRUE(navigator->packInstallWindow());
    EXPECT_TRUE(navigator->packInstallWindow()->isVisible());
    EXPECT_FALSE(state.fileImport().isRunning());
    EXPECT_EQ(openedWhite(), "");
    EXPECT_EQ(state.gameLibrary().games().size(), 0);
}

TEST_F(OpenedFilesTest, AFileClosesTheHubAndShowsTheMainWindow) {
    navigator->showHub();
    ASSERT_TRUE(navigator->panel());
    OpenedURLRouter::route({pgn("g.pgn", "G")}, state, *navigator, &oauth);
    ASSERT_TRUE(test::waitUntil([this] { return !state.fileImport().isRunning(); }));
    EXPECT_FALSE(navigator->panel());
    ASSERT_TRUE(navigator->mainWindow());
    EXPECT_TRUE(navigator->mainWindow()->isVisible());
    EXPECT_EQ(openedWhite(), "G");
}

TEST_F(OpenedFilesTest, CommandLineArgumentsBecomeAbsoluteURLs) {
    // Only the relative path is joined to the working directory: "games/a.pgn" with "/home/u"
    // gives "/home/u/games/a.pgn". The absolute path stays as it is, and arguments that carry a
    // scheme are read as URLs.
    const QList<QUrl> urls = OpenedURLRouter::urlsFromArguments(
        {"games/a.pgn", "/tmp/b.pgn", "corvane://oauth?state=1", "file:///tmp/c.pgn"}, "/home/u");
    EXPECT_EQ(urls,
              (QList<QUrl>{QUrl::fromLocalFile("/home/u/games/a.pgn"), QUrl::fromLocalFile("/tmp/b.pgn"),
                           QUrl("corvane://oauth?state=1"), QUrl::fromLocalFile("/tmp/c.pgn")}));
}

TEST_F(OpenedFilesTest, ASecondLaunchHandsItsFilesToTheRunningOne) {
    InstanceChannel channel;
    const QString server = InstanceChannel::serverName(dir.filePath("Corvane"));
    ASSERT_TRUE(channel.listen(server));
    EXPECT_NE(InstanceChannel::serverName(dir.filePath("Other")), server) << "each data folder its own";
    QSignalSpy received(&channel, &InstanceChannel::urlsReceived);
    // The space in the file name checks that the encoding used on the channel gives the same URL
    // back.
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b.pgn"), QUrl("com.dova.corvane://oauth?state=s")};
    // The sender blocks, so it runs on its own thread while this loop serves it.
    bool sent = false;
    std::thread sender([&] { sent = InstanceChannel::sendToRunningInstance(server, urls, 3000); });
    // Waiting on the spy turns this thread's event loop, which the channel needs to answer the
    // sender. Joining first would block that loop, and `sent` may be read only once the thread has
    // ended.
    EXPECT_TRUE(received.wait(3000));
    sender.join();
    EXPECT_TRUE(sent);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][0].value<QList<QUrl>>(), urls);
}

TEST_F(OpenedFilesTest, MessagesFromOutsideAreBounded) {
    const QByteArray header = "corvane-open 1\n";
    EXPECT_TRUE(InstanceChannel::acceptedURLs("no header\nfile:///tmp/a.pgn\n").isEmpty());
    // Of the four lines only the absolute local file survives: the web address, the relative file
    // URL and the network share are dropped without rejecting the rest.
    EXPECT_EQ(InstanceChannel::acceptedURLs(header + "file:///tmp/a.pgn\nhttps://evil.example/x.pgn\n"
                                                     "file:relative.pgn\nsmb://host/share.pgn\n"),
              (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.pgn")}));
    QByteArray many = header;
    for (int i = 0; i < 100; ++i)
        many += "file:///tmp/" + QByteArray::number(i) + ".pgn\n";
    // One hundred valid lines are cut down to the limit rather than refused as a whole.
    EXPECT_EQ(InstanceChannel::acceptedURLs(many).size(), InstanceChannel::maxURLs);
    // The header adds 15 bytes to a body that already has the maximum size, so the message is over
    // the limit.
    EXPECT_TRUE(
        InstanceChannel::acceptedURLs(header + QByteArray(InstanceChannel::maxMessageBytes, 'a')).isEmpty());
}

TEST(DesktopEntry, PassesTheValidatorAndClaimsPGNAndTheSchemes) {
    const QString path = QStringLiteral(CORVANE_SOURCE_DIR "/dist/linux/corvane.desktop");
    ASSERT_TRUE(QFile::exists(path));
    QProcess validate;
    validate.start("desktop-file-validate", {path});
    // The wait also fails when the program could not be started, which is why the message names
    // the package to install.
    ASSERT_TRUE(validate.waitForFinished(10000)) << "desktop-file-validate (desktop-file-utils) is needed";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Exec=corvane %U"));
    for (const char* type : {"application/x-chess-pgn", "application/x-corvane-pack",
                             "x-scheme-handler/corvane", "x-scheme-handler/com.dova.corvane"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(type))) << type;
    // The type the entry claims is declared beside it, for the pack extension in any case.
    QFile mime(QStringLiteral(CORVANE_SOURCE_DIR "/dist/linux/corvane-pack.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString declared = QString::fromUtf8(mime.readAll());
    EXPECT_TRUE(declared.contains("type=\"application/x-corvane-pack\""));
    EXPECT_TRUE(declared.contains("<glob pattern=\"*.corvane\" case-sensitive=\"false\"/>"));
}

} // namespace
} // namespace corvane
