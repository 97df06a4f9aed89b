/*
 * Covers window titles, the menu bar on the hub, main and game windows, and a full start and quit
 * of the program. The first two tests drive an AppNavigator over an AppState inside this process,
 * while the last runs the built executable as a child and ends it with a signal.
 */
#include "app/shell/AppDelegate.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "support/PGNFixtures.h"
#include "support/TestSupport.h"

#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace corvane {
namespace {

TEST(MainWindow, IsTitledByTheBrowserItShows) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    AppWindow* window = navigator.ensureMainWindow();
    window->show();
    EXPECT_EQ(window->windowTitle(), QString("Toutes les parties"));
    // The window pointer is kept across mode changes, so the title must change on the existing
    // window.
    navigator.setMode(MainWindowMode::browser(BrowserZone::myStudies));
    EXPECT_EQ(window->windowTitle(), QString("Mes études"));
    navigator.setMode(MainWindowMode::browser(BrowserZone::insights));
    EXPECT_EQ(window->windowTitle(), QString("Statistiques"));
    // Either result is enough, so a platform that reports no exposure still passes with a visible
    // window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window) || window->isVisible());
}

TEST(AppDelegate, EveryTopLevelWindowGetsTheMenuBar) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    // Built before any window is requested, so all three windows below are created while it
    // exists.
    AppDelegate delegate(state, navigator);
    navigator.showHub();
    ASSERT_TRUE(navigator.panel());
    EXPECT_EQ(navigator.panel()->menuBar()->actions().size(), 8);
    EXPECT_EQ(navigator.ensureMainWindow()->menuBar()->actions().size(), 8);
    auto doc = GameDocument::newCasualGame();
    // The returned session supplies the id by which the navigator finds the game's window.
    GameSession* game = state.openDocument(std::move(doc));
    EXPECT_EQ(navigator.sessionWindow(game->id())->menuBar()->actions().size(), 8);
}

// The real executable starts offscreen, keeps running, and quits cleanly when
// asked, also with a game window open (such a window hides rather than closes).
TEST(Application, StartsAndQuitsOnTerminate) {
    test::TempDir dir;
    const QString pgn = test::writeTextFile(dir.filePath("partie.pgn"), test::pgnGame("A", "B"));
    for (const QStringList& arguments : {QStringList{}, QStringList{pgn}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess app;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.start(QString(CORVANE_BINARY_DIR) + "/bin/corvane", arguments);
        ASSERT_TRUE(app.waitForStarted(5000));
        // A timeout is the success here: false means the program was still running after 3
        // seconds, while an early exit prints its error output.
        EXPECT_FALSE(app.waitForFinished(3000)) << app.readAllStandardError().toStdString();
        // Until the program handles SIGTERM, the signal's default action would kill it and
        // exitStatus() would report a crash.
        ASSERT_TRUE(test::waitUntil([&] { return test::catchesTermination(app.processId()); }, 60000));
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        // Quitting writes every store; a loaded machine or a sanitizer build takes longer.
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }
}

} // namespace
} // namespace corvane
