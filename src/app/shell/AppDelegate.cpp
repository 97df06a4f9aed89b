#include "app/shell/AppDelegate.h"

#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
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
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive)
            flushStores();
    });
}

void AppDelegate::applicationDidFinishLaunching() {
    ApplicationJournal::applicationLaunched(appDataDirectory(), QApplication::applicationVersion());
    navigator_.showHub();
}

void AppDelegate::applicationWillTerminate() {
    appState_.closeAllSessions();
    flushStores();
    Settings::shared().sync();
    ApplicationJournal::applicationTerminating();
}

// Pending debounced writes reach the disk before the user can switch away or quit.
void AppDelegate::flushStores() {
    OnlineCacheKeyStore::shared().flush();
    AnalysisIndex::flushNow();
}

} // namespace corvane
