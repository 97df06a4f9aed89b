#include "app/shell/AppDelegate.h"

#include "app/menus/MenuBar.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/diagnostics/ApplicationJournal.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"

#include <QApplication>

namespace corvane {

AppDelegate::AppDelegate(AppState& appState, AppNavigator& navigator, QObject* parent)
    : QObject(parent), appState_(appState), navigator_(navigator) {
    connect(&navigator, &AppNavigator::windowCreated, this,
            [this](AppWindow* window) { MenuBar::install(window, appState_, navigator_); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationDidFinishLaunching() {
    ApplicationJournal::applicationLaunched(appDataDirectory(), QApplication::applicationVersion());
    GameLibrary::accountNamesSource().install([] { return OnlineAccountsStore::shared().myUsernames(); });
    RecentFilesManager::changeNotifier().install([nav = &navigator_] {
        // Menus rebuild after the settings were written, on the UI thread.
        QMetaObject::invokeMethod(
            nav, [nav] { nav->setRecentProjectsVersion(nav->recentProjectsVersion() + 1); },
            Qt::QueuedConnection);
    });
    navigator_.showHub();
}

void AppDelegate::openURLs(const QList<QUrl>& urls) {
    if (!urls.isEmpty()) {
        OpenedURLRouter::route(urls, appState_, navigator_);
        return;
    }
    if (AppWindow* hub = navigator_.panel())
        hub->bringToFront();
    else if (AppWindow* main = navigator_.mainWindow(); main && main->isVisible())
        main->bringToFront();
    else
        navigator_.showHub();
}

void AppDelegate::applicationWillTerminate() {
    appState_.closeAllSessions();
    Settings::shared().sync();
    ApplicationJournal::applicationTerminating();
}

} // namespace corvane
