#include "app/shell/CorvaneApp.h"

#include "app/game/SoundService.h"
#include "app/look/AccessibilityAnnouncer.h"
#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InAppShortcutMonitor.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/LaunchHooks.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/shell/TerminationSignals.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/UpdaterManager.h"
#include "concurrency/DelayedJob.h"
#include "concurrency/MainThread.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/gameanalysis/ThermalGovernor.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>

namespace corvane {

namespace {

CorvaneApp* theApp = nullptr;

} // namespace

CorvaneApp::CorvaneApp() : CorvaneApp(Options{}) {}

CorvaneApp::CorvaneApp(Options options) : options_(std::move(options)) {
    theApp = this;
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane");
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // One style on every desktop, so the palette draws the same everywhere.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The hub and the main window hide rather than close; quitting is explicit.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM and SIGINT end the event loop, so the quit path runs as on a
    // normal close; first of all, so that no signal finds the default action.
    termination_ = std::make_unique<TerminationSignals>();
    // Not QApplication::quit(): the windows that hide instead of closing would refuse it.
    connect(termination_.get(), &TerminationSignals::received, this, [] { QCoreApplication::exit(0); });
}

CorvaneApp::~CorvaneApp() {
    // The quit path has written every store when the event loop ended
    // normally; it runs here when it did not. Then everything goes, newest first.
    if (delegate_)
        delegate_->applicationWillTerminate();
    while (!teardowns_.empty()) {
        auto [name, teardown] = std::move(teardowns_.back());
        teardowns_.pop_back();
        if (teardown)
            teardown();
        trace(QLatin1Char('-') + name);
    }
    termination_.reset();
    if (theApp == this)
        theApp = nullptr;
}

CorvaneApp* CorvaneApp::instance() {
    return theApp;
}

AppStateHolder::AppStateHolder() : appState_(std::make_unique<AppState>()) {}

AppStateHolder::~AppStateHolder() = default;

AppStateHolder& AppStateHolder::shared() {
    if (theApp && theApp->appStateHolder_)
        return *theApp->appStateHolder_;
    static AppStateHolder* const holder = new AppStateHolder;
    return *holder;
}

AppState& CorvaneApp::appState() {
    return appStateHolder_->appState();
}

void CorvaneApp::trace(const QString& event) const {
    if (options_.trace)
        options_.trace(event);
}

void CorvaneApp::built(const QString& name, std::function<void()> teardown) {
    teardowns_.emplace_back(name, std::move(teardown));
    trace(QLatin1Char('+') + name);
}

bool CorvaneApp::start(const QStringList& arguments) {
    // Files and links given on the command line (the desktop's "%U") go to
    // the Corvane already running, when there is one.
    const QList<QUrl> opened = OpenedURLRouter::urlsFromArguments(arguments, QDir::currentPath());
    if (options_.useInstanceChannel && InstanceChannel::sendToRunningInstance(opened))
        return false;
    buildServices();
    if (options_.useInstanceChannel) {
        channel_ = std::make_unique<InstanceChannel>();
        channel_->listen();
        connect(channel_.get(), &InstanceChannel::urlsReceived, delegate_.get(), &AppDelegate::openURLs);
        built(QStringLiteral("instanceChannel"), [this] { channel_.reset(); });
    }
    delegate_->applicationDidFinishLaunching();
    shortcutMonitor_->install();
    if (!opened.isEmpty())
        delegate_->openURLs(opened);
    return true;
}

void CorvaneApp::buildServices() {
    settings_ = std::make_unique<Settings>();
    Settings::installShared(settings_.get());
    built(QStringLiteral("settings"), [this] {
        Settings::installShared(nullptr);
        settings_.reset();
    });

    // Core code posts its UI work through this hook onto Qt's event loop.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    built(QStringLiteral("mainThreadPoster"), [] { mainThreadPoster().reset(); });

    migrateLegacyDataFolder();

    journal_ = std::make_unique<DiagnosticJournal>(DiagnosticJournal::sharedMaxFileBytes,
                                                   DiagnosticJournal::sharedMaxFiles);
    DiagnosticJournal::installShared(journal_.get());
    built(QStringLiteral("journal"), [this] {
        DiagnosticJournal::installShared(nullptr);
        journal_.reset();
    });

    // The evaluation cache, the two engine drivers, the thermal monitor and
    // the process-wide coordinator are made now, in this order. At quit their
    // work stops and their threads are joined in the reverse order, before the
    // journal and the settings they use go.
    installEvaluationCacheStorageRoot();
    SQLiteEvaluationCache::shared();
    built(QStringLiteral("evaluationCache"), [] { SQLiteEvaluationCache::shared().shutdown(); });
    SharedEngineDrivers::interactive();
    SharedEngineDrivers::batch();
    built(QStringLiteral("engineDrivers"), [] { SharedEngineDrivers::shutdown(); });
    ThermalGovernor::shared();
    built(QStringLiteral("thermalGovernor"), {});
    installTablebaseLookup();
    AnalysisCoordinator::shared();
    built(QStringLiteral("analysisCoordinator"), [] {
        AnalysisCoordinator::shared().shutdown();
        // The analysis index's pending save was written by the quit path.
        DelayedJob::shutdownAll();
    });

    analysisDB_ = std::make_unique<AnalysisDB>(AnalysisDB::defaultPath());
    AnalysisDB::installShared(analysisDB_.get());
    built(QStringLiteral("analysisDB"), [this] {
        AnalysisDB::installShared(nullptr);
        analysisDB_.reset();
    });
    // Before the state is built: its start-up reads the stored analyses that
    // an outdated cache would lose.
    AnalysisCache::migrateIfNeeded();
    onlineCacheKeys_ = std::make_unique<OnlineCacheKeyStore>(OnlineCacheKeyStore::defaultPath());
    OnlineCacheKeyStore::installShared(onlineCacheKeys_.get());
    built(QStringLiteral("onlineCacheKeys"), [this] {
        OnlineCacheKeyStore::installShared(nullptr);
        onlineCacheKeys_.reset();
    });
    libraryAnalysisStatus_ =
        std::make_unique<LibraryAnalysisStatus>(LibraryAnalysisStatus::defaultKeysPath());
    LibraryAnalysisStatus::installShared(libraryAnalysisStatus_.get());
    built(QStringLiteral("libraryAnalysisStatus"), [this] {
        LibraryAnalysisStatus::installShared(nullptr);
        libraryAnalysisStatus_.reset();
    });

    shortcuts_ = std::make_unique<ShortcutsStore>();
    ShortcutsStore::installShared(shortcuts_.get());
    built(QStringLiteral("shortcuts"), [this] {
        ShortcutsStore::installShared(nullptr);
        shortcuts_.reset();
    });
    network_ = std::make_unique<NetworkMonitor>();
    network_->followSystem();
    NetworkMonitor::installShared(network_.get());
    built(QStringLiteral("network"), [this] {
        NetworkMonitor::installShared(nullptr);
        network_.reset();
    });
    // The online clients' traffic runs on this thread; it is stopped and
    // joined after the importer has stopped its downloads.
    networkThread_ = std::make_unique<NetworkThread>();
    NetworkThread::installShared(networkThread_.get());
    built(QStringLiteral("networkThread"), [this] {
        networkThread_->stop();
        NetworkThread::installShared(nullptr);
        networkThread_.reset();
    });
    onlineRateLimits_ = std::make_unique<OnlineRateLimitStatus>();
    OnlineRateLimitStatus::installShared(onlineRateLimits_.get());
    built(QStringLiteral("onlineRateLimits"), [this] {
        OnlineRateLimitStatus::installShared(nullptr);
        onlineRateLimits_.reset();
    });
    onlineImporter_ = std::make_unique<OnlineGameImporter>(
        OnlineGameImporter::Services{.network = networkThread_.get(),
                                     .clock = &Clock::system(),
                                     .rateLimits = onlineRateLimits_.get(),
                                     .settings = settings_.get()});
    OnlineGameImporter::installShared(onlineImporter_.get());
    built(QStringLiteral("onlineImporter"), [this] {
        onlineImporter_->shutdown();
        OnlineGameImporter::installShared(nullptr);
        onlineImporter_.reset();
    });

    batchQueue_ = std::make_unique<BatchAnalysisQueue>();
    BatchAnalysisQueue::installShared(batchQueue_.get());
    built(QStringLiteral("batchQueue"), [this] {
        batchQueue_->cancelAll();
        BatchAnalysisQueue::installShared(nullptr);
        batchQueue_.reset();
    });

    onlineAccounts_ = std::make_unique<OnlineAccountsStore>();
    built(QStringLiteral("onlineAccounts"), [this] { onlineAccounts_.reset(); });

    announcer_ = std::make_unique<AccessibilityAnnouncer>();
    built(QStringLiteral("announcer"), [this] { announcer_.reset(); });
    toasts_ = std::make_unique<ToastCenter>();
    toasts_->setAnnouncer(announcer_.get());
    installToastSink(*toasts_);
    built(QStringLiteral("toasts"), [this] {
        toastSink().reset();
        toasts_.reset();
    });
    sounds_ = std::make_unique<SoundService>(*settings_);
    built(QStringLiteral("sounds"), [this] { sounds_.reset(); });
    // Before any window, as the menus' update item reads it.
    updater_ = std::make_unique<UpdaterManager>();
    built(QStringLiteral("updater"), [this] { updater_.reset(); });

    appStateHolder_ = std::make_unique<AppStateHolder>();
    appState().setServices({.settings = settings_.get(),
                            .batchQueue = batchQueue_.get(),
                            .onlineAccounts = onlineAccounts_.get(),
                            .shortcuts = shortcuts_.get(),
                            .network = network_.get(),
                            .onlineRateLimits = onlineRateLimits_.get(),
                            .toasts = toasts_.get(),
                            .sounds = sounds_.get(),
                            .updater = updater_.get(),
                            .journal = journal_.get(),
                            .evaluationCache = &SQLiteEvaluationCache::shared(),
                            .onlineCacheKeys = onlineCacheKeys_.get()});
    built(QStringLiteral("appState"), [this] { appStateHolder_.reset(); });

    navigator_ = std::make_unique<AppNavigator>(appState());
    built(QStringLiteral("navigator"), [this] { navigator_.reset(); });
    shortcutMonitor_ = std::make_unique<InAppShortcutMonitor>(
        [state = QPointer<AppState>(&appState())]() -> GameSession* {
            return state ? state->sessionsStore().focusedSession() : nullptr;
        },
        *shortcuts_);
    built(QStringLiteral("shortcutMonitor"), [this] { shortcutMonitor_.reset(); });

    delegate_ = std::make_unique<AppDelegate>(appState(), navigator());
    built(QStringLiteral("delegate"), [this] { delegate_.reset(); });
}

} // namespace corvane
