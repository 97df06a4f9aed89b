#include "app/shell/AppDelegate.h"

#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/diagnostics/ApplicationJournal.h"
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
    navigator_.showHub();
}

void AppDelegate::applicationWillTerminate() {
    appState_.closeAllSessions();
    Settings::shared().sync();
    ApplicationJournal::applicationTerminating();
}

} // namespace corvane
