#include "app/shell/AppDelegate.h"

#include "app/menus/MenuBar.h"
#include "app/shell/LaunchHooks.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/sound/SoundService.h"
#include "app/state/AppState.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/diagnostics/ApplicationJournal.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/CommentDisplayMode.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace corvane {

AppDelegate::AppDelegate(AppState& appState, AppNavigator& navigator, SharedEngineLifecycle* engines,
                         QObject* parent)
    : QObject(parent), appState_(appState), navigator_(navigator), engines_(engines) {
    ApplicationJournal::applicationLaunched(appDataDirectory(), QApplication::applicationVersion());
    installEvaluationCacheStorageRoot();
    connect(&navigator, &AppNavigator::windowCreated, this,
            [this](AppWindow* window) { MenuBar::install(window, appState_, navigator_); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
        else if (state == Qt::ApplicationInactive)
            applicationDidResignActive();
    });
}

AppDelegate::~AppDelegate() {
    if (qApp)
        qApp->removeEventFilter(this);
    if (!launched_)
        return;
    resetLaunchHooks();
    GameLibrary::accountNamesSource().reset();
    RecentFilesManager::changeNotifier().reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    launched_ = true;
    installLaunchHooks(appState_.settings(), appState_.services().network);
    installTrainingHooks(appState_.services().sounds);
    installPositionBuilder(appState_.services());
    qApp->installEventFilter(this);
    GameLibrary::accountNamesSource().install([accounts = appState_.services().onlineAccounts] {
        return accounts ? accounts->myUsernames() : QStringList();
    });
    // Every game the batch analyses is filed in this library.
    if (BatchAnalysisQueue* queue = appState_.services().batchQueue)
        queue->setRunServices(appState_.analysisRunServices());
    RecentFilesManager::changeNotifier().install([nav = QPointer<AppNavigator>(&navigator_)] {
        // Menus rebuild after the settings were written, on the UI thread.
        QMetaObject::invokeMethod(
            qApp,
            [nav] {
                if (nav)
                    nav->setRecentProjectsVersion(nav->recentProjectsVersion() + 1);
            },
            Qt::QueuedConnection);
    });
    navigator_.showHub();
    CommentDisplayMode::migrateLegacySetting();
    startLaunchTasks();
}

void AppDelegate::startLaunchTasks() {
    // Behind the first window's events. The eviction runs on the cache's own
    // thread; nothing here waits for it.
    QTimer::singleShot(0, this, [engines = engines_, cache = appState_.services().evaluationCache] {
        if (engines)
            engines->warmUp();
        if (cache)
            cache->evict(SQLiteEvaluationCache::launchRowLimit);
        PGNDocumentImporter::checkDiagnosticsFolder();
    });
}

void AppDelegate::flushStores() {
    appState_.gameLibrary().flush();
    appState_.studiesStore().positionIndex().flush();
    // The list metadata waits 400 ms; at quit nothing would run it.
    appState_.studiesStore().flushMeta();
    appState_.exercisesStore().flushMeta();
    if (OnlineCacheKeyStore* keys = appState_.services().onlineCacheKeys)
        keys->flush();
    AnalysisIndex::flushNow();
}

void AppDelegate::openURLs(const QList<QUrl>& urls) {
    if (!urls.isEmpty()) {
        OpenedURLRouter::route(urls, appState_, navigator_, appState_.services().lichessOAuth);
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
    // Once: the application object's teardown asks again in case the event loop never ran.
    if (terminated_)
        return;
    terminated_ = true;
    flushStores();
    appState_.closeAllSessions();
    appState_.settings().sync();
    ApplicationJournal::applicationTerminating();
}

void AppDelegate::applicationDidResignActive() {
    flushStores();
    if (engines_)
        engines_->cancelAllLiveJobs();
}

void AppDelegate::applicationDidBecomeActive() {
    if (GameSession* focused = appState_.sessionsStore().focusedSession()) {
        AnalysisViewModel& analysis = focused->analysisVM();
        if (analysis.liveAnalysisEnabled()) {
            // Cleared first, or the refresh would skip the node it already shows.
            analysis.setEnrichedNodeID(std::nullopt);
            analysis.refreshLiveAnalysis(focused->document().currentNode());
        }
    }
    // Coming back shows what the user left: a visible panel of ours (the
    // settings, a pack window, the hub itself) stays in front as it was.
    if (appState_.sessionsStore().sessions().empty() && !anyWindowVisible())
        navigator_.showHub();
}

bool AppDelegate::anyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            return true;
    }
    return false;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        auto* window = qobject_cast<AppWindow*>(watched);
        // The hub is a panel: closing it never closes the sessions.
        if (window && window->kind() == AppWindow::Kind::ordinary) {
            QPointer<AppWindow> closing(window);
            QMetaObject::invokeMethod(
                this, [this, closing] { windowDidClose(closing); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool AppDelegate::stillOpen(const AppWindow* window) const {
    if (window == navigator_.mainWindow())
        return true;
    for (const auto& [id, sessionWindow] : navigator_.sessionWindows()) {
        if (sessionWindow == window)
            return true;
    }
    return false;
}

void AppDelegate::windowDidClose(QPointer<AppWindow> window) {
    // A window whose close was refused (unsaved changes) is still there; a
    // game window its session let go of is on its way out, visible or not.
    if (window && window->isVisible() && stillOpen(window))
        return;
    if (AppWindow::anyOtherOrdinaryWindowVisible(window.data()))
        return;
    appState_.closeAllSessions();
    navigator_.showHub();
}

} // namespace corvane
