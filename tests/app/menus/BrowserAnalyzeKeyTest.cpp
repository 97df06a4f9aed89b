/*
 * Presses Ctrl+Shift+A in a main window that shows the games browser, and checks that the one
 * selected game is queued once and the selection cleared. State, library, navigator and menu bar
 * are built by hand; the key is sent once the window is exposed and the menu's action enabled.
 * Qt's messages are captured around the key press to catch a shortcut claimed twice.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Qt takes a plain function as handler, which cannot capture, so the replaced handler and the
// texts live at file level.
QtMessageHandler previousHandler = nullptr;
QStringList messages;
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    messages << text;
    previousHandler(type, context, text);
}

TEST(BrowserAnalyzeKey, TheMenuBarsAnalyseKeyActsOnceOnTheShownBrowsersSelection) {
    test::ScopedSettings settings;
    test::TempDir dir;
    appDataDirectoryProvider().install([path = dir.path()] { return path; });
    {
        // The inner block destroys navigator, state and queue before the data directory is reset.
        // The queue comes first because the state holds a pointer to it.
        BatchAnalysisQueue queue;
        AppState state;
        state.setServices({.settings = &Settings::shared(), .batchQueue = &queue});
        GameLibrary& library = state.gameLibrary();
        library.setGames(
            {LibraryGame(QUuid::createUuid(), std::nullopt, {}, QStringLiteral("Ana"), QStringLiteral("Bo"),
                         std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1-0"), std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         QStringLiteral("1. d4 d5 *"), QDateTime::currentDateTimeUtc(), std::nullopt)});
        AppNavigator navigator(state);
        navigator.quitApplication = [] {};
        navigator.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
        QMainWindow* window = navigator.mainWindow();
        ASSERT_TRUE(window);
        MenuBar::install(window, state, navigator);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* browser = window->findChild<AllGamesBrowserView*>();
        ASSERT_TRUE(browser && browser->isVisible());
        browser->setSelectedIDs({library.games()[0].sourceKey()});
        QApplication::processEvents();
        auto* analyze = window->findChild<QAction*>(QStringLiteral("corvane.menu.analyzeGame"));
        ASSERT_TRUE(analyze);
        ASSERT_TRUE(test::waitUntil([&] { return analyze->isEnabled(); })) << "no game open, the browser's";

        messages.clear();
        previousHandler = qInstallMessageHandler(keepMessage);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        qInstallMessageHandler(previousHandler);
        // The game may be waiting or already started, so both places are counted.
        EXPECT_EQ(queue.pending().size() + (queue.currentVM() ? 1u : 0u), 1u) << "queued once";
        EXPECT_TRUE(browser->selectedIDs().isEmpty());
        // Qt warns of an ambiguous shortcut when two enabled actions answer the same key, and then
        // triggers neither.
        for (const QString& message : messages)
            EXPECT_FALSE(message.contains(QStringLiteral("Ambiguous"))) << message.toStdString();
        queue.cancelAll();
        library.flush();
    }
    appDataDirectoryProvider().reset();
}

} // namespace
} // namespace corvane
