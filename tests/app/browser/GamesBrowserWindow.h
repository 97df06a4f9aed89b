/*
 * Builds the games browser inside a real main window for the tests that derive from this fixture,
 * and makes simple library games for them. SetUp redirects main-thread work to the Qt event loop,
 * replaces the settings, hands the test's services to the application state and creates the
 * navigator. A test then calls openBrowser, which shows the window and fills the raw pointers to
 * its parts. TearDown undoes this in an order that keeps the services alive until the navigator is
 * gone.
 */
#pragma once

#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GamesTableSection.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "concurrency/MainThread.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace corvane::test {

inline const QString screenshots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// A library game of the browser's tests, its address under example.org.
inline LibraryGame browserGame(const QString& name, const QString& white = QStringLiteral("Blanc"),
                               const QString& black = QStringLiteral("Noir"), int day = 10) {
    // The day counts from 1: the default 10 gives 10 January 2024 at noon UTC, and 32 would run on
    // into 1 February.
    const QDateTime when(QDate(2024, 1, 1).addDays(day - 1), QTime(12, 0), QTimeZone::utc());
    // A fresh id on each call, so two games with the same name still differ in identity; only
    // their address is shared.
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, white, black, std::nullopt, std::nullopt,
                       std::nullopt, QStringLiteral("1-0"), when, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, QUrl(QStringLiteral("https://example.org/") + name),
                       QStringLiteral("1. e4 e5 *"), when, std::nullopt);
}

// The games browser in the main window, in a real window, with services of the test's own.
class GamesBrowserWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // As in the application: work done off the UI thread reaches the widgets through its event loop.
        mainThreadPoster().install([](std::function<void()> fn) {
            // Queued, so the function runs on a later turn of the event loop even when posted from
            // the UI thread. Tests have to wait or process events before they see its effect.
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
        // Must come before the settings are written or handed to the tooltips and accounts below.
        settings = std::make_unique<ScopedSettings>();
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        accounts = std::make_unique<OnlineAccountsStore>(Settings::shared(), OnlineAccountsStore::Services{});
        state.setServices({.settings = &Settings::shared(),
                           .batchQueue = &batchQueue,
                           .libraryAnalysisStatus = &status,
                           .onlineAccounts = accounts.get(),
                           .network = &network,
                           .toasts = &toasts,
                           .tooltips = tooltips.get(),
                           .tags = &tags});
        navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [] {};
        // Saving a picture does not create its folder, so it is made beforehand.
        QDir().mkpath(screenshots);
    }
    void TearDown() override {
        batchQueue.cancelAll();
        // The navigator goes while the accounts and tooltips still exist, since the state it works
        // on holds plain pointers to them. Events already queued then run before those services
        // are destroyed.
        navigator.reset();
        QApplication::processEvents();
        accounts.reset();
        tooltips.reset();
        settings.reset();
        mainThreadPoster().reset();
    }
    void openBrowser(QSize size) {
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
        window = navigator->mainWindow();
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* root = qobject_cast<MainWindowRoot*>(window->centralWidget());
        ASSERT_TRUE(root);
        games = qobject_cast<AllGamesBrowserView*>(root->content());
        ASSERT_TRUE(games);
        section = games->tableSection();
        ASSERT_TRUE(section);
    }

    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<AppTooltips> tooltips;
    std::unique_ptr<OnlineAccountsStore> accounts;
    BatchAnalysisQueue batchQueue;
    // Declared before the members that take their paths from it, because members are built in this
    // order.
    TempDir folder;
    LibraryAnalysisStatus status{folder.filePath(QStringLiteral("keys.json"))};
    NetworkMonitor network;
    TagsStore tags{folder.path()};
    ToastCenter toasts;
    // The games a test files stay out of the next test's library.
    ScopedDataFolder dataFolder{folder.filePath(QStringLiteral("Corvane"))};
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    // Null until openBrowser has run. They belong to the window's widget tree and are not deleted
    // here.
    AppWindow* window = nullptr;
    AllGamesBrowserView* games = nullptr;
    GamesTableSection* section = nullptr;
};

} // namespace corvane::test
