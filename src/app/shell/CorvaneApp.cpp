#include "app/shell/CorvaneApp.h"

#include "app/about/AboutWindow.h"
#include "app/about/UpdaterManager.h"
#include "app/hub/HubButton.h"
#include "app/look/AccessibilityAnnouncer.h"
#include "app/look/Alert.h"
#include "app/look/AppStyle.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/FocusMarks.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToastHost.h"
#include "app/report/BatchReport.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AfterFirstPaint.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InAppShortcutMonitor.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/LaunchHooks.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/shell/QtTranslations.h"
#include "app/shell/TerminationSignals.h"
#include "app/sound/SoundService.h"
#include "app/state/AppState.h"
#include "app/state/FilePanels.h"
#include "app/state/LichessOAuth.h"
#include "app/state/LichessStudyDownload.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/state/OnlineExplorerTasks.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/DelayedJob.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/gameanalysis/ThermalGovernor.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/library/DisplayableGame.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/onlineservices/EloRecap.h"
#include "core/onlineservices/GameLinks.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GhostLineScorer.h"
#include "core/session/OnlineAnalysisSummaries.h"
#include "core/settings/Keychain.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CoreResourceLocator.h"
#include "core/storage/DataFolderLock.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/TagsStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

namespace corvane {

namespace {

CorvaneApp* theApp = nullptr;

Q_LOGGING_CATEGORY(resourcesLog, "corvane.resources")

} // namespace

CorvaneApp::CorvaneApp() : CorvaneApp(Options{}) {}

CorvaneApp::CorvaneApp(Options options) : options_(std::move(options)) {
    theApp = this;
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane");
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // The picture the install puts under share/icons for the desktop entry.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    // One style on every desktop, so the palette draws the same everywhere.
    AppStyle::install();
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
    dataFolderLock_.reset();
    if (theApp == this)
        theApp = nullptr;
}

CorvaneApp* CorvaneApp::instance() {
    return theApp;
}

AppStateHolder::AppStateHolder(bool libraryInBackground)
    : appState_(std::make_unique<AppState>(nullptr, libraryInBackground
                                                        ? AppState::LibraryLoading::inBackground
                                                        : AppState::LibraryLoading::now)) {}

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

QString CorvaneApp::dataFolderHeldTitle() {
    return QStringLiteral("Corvane est déjà ouvert avec ce dossier de données");
}

QString CorvaneApp::dataFolderHeldMessage(const QString& dataFolder, qint64 ownerPid, bool filesGiven) {
    QString message = QStringLiteral("Le dossier « %1 » est déjà utilisé par un autre Corvane")
                          .arg(QDir::toNativeSeparators(dataFolder));
    if (ownerPid > 0)
        message += QStringLiteral(" (processus %1)").arg(ownerPid);
    message += QStringLiteral(", qui n'a pas pu être joint. ");
    if (filesGiven)
        message += QStringLiteral("Les fichiers demandés n'ont pas été ouverts. ");
    return message + QStringLiteral("Ce lancement s'arrête sans rien modifier : revenez à la fenêtre de ce "
                                    "Corvane, ou quittez-le avant de relancer Corvane.");
}

bool CorvaneApp::handOverToOwner(const QString& dataFolder, const QList<QUrl>& urls, qint64* ownerPid) const {
    // An owner that has just taken the folder writes its record at once.
    const auto owner = DataFolderLock::waitForOwner(dataFolder, std::chrono::seconds(3));
    if (owner)
        *ownerPid = owner->pid;
    QStringList servers;
    if (owner)
        servers << owner->channel;
    // An owner that could not write its record listens where this launch would.
    const QString ours = InstanceChannel::serverName(dataFolder);
    if (!servers.contains(ours))
        servers << ours;
    for (const QString& server : servers)
        if (InstanceChannel::sendToRunningInstance(server, urls))
            return true;
    return false;
}

bool CorvaneApp::start(const QStringList& arguments) {
    // Files and links given on the command line (the desktop's "%U") go to
    // the Corvane that owns the data folder, when there is one.
    const QList<QUrl> opened = OpenedURLRouter::urlsFromArguments(arguments, QDir::currentPath());
    // It only ever moves a folder into a place nobody holds, so before the lock.
    migrateLegacyDataFolder();
    const QString dataFolder = appDataDirectory();
    dataFolderLock_ = std::make_unique<DataFolderLock>(dataFolder);
    if (dataFolderLock_->state() == DataFolderLock::State::heldByAnother) {
        dataFolderLock_.reset();
        qint64 ownerPid = 0;
        if (options_.useInstanceChannel && handOverToOwner(dataFolder, opened, &ownerPid))
            return false;
        const QString message = dataFolderHeldMessage(dataFolder, ownerPid, !opened.isEmpty());
        // Also on the terminal, for a launch from a shell.
        qWarning().noquote() << dataFolderHeldTitle() + QStringLiteral(". ") + message;
        runAlert(nullptr, {.objectName = QStringLiteral("corvane.dataFolderHeld"),
                           .message = dataFolderHeldTitle(),
                           .informativeText = message,
                           .field = std::nullopt,
                           .buttons = {QStringLiteral("OK")},
                           .warning = true});
        refusedExitCode_ = 1;
        return false;
    }
    if (dataFolderLock_->state() == DataFolderLock::State::unavailable)
        qWarning("the data folder's lock cannot be taken: nothing keeps a second Corvane off it");
    // Listening before the services are built: a launch meanwhile finds the
    // address and its message waits in the socket until the event loop runs.
    if (options_.useInstanceChannel) {
        channel_ = std::make_unique<InstanceChannel>();
        const QString server = InstanceChannel::serverName(dataFolder);
        if (channel_->listen(server))
            dataFolderLock_->record(server);
    }
    buildServices();
    // The system's reachability comes from a plugin that takes a while to load,
    // and the monitor says online until it answers: the first window paints first.
    auto* afterFirstPaint = new AfterFirstPaint(std::chrono::seconds(2), this);
    afterFirstPaint->add([network = QPointer<NetworkMonitor>(network_.get())] {
        if (network)
            network->followSystem();
    });
    if (channel_) {
        connect(channel_.get(), &InstanceChannel::urlsReceived, delegate_.get(), &AppDelegate::openURLs);
        built(QStringLiteral("instanceChannel"), [this] { channel_.reset(); });
    }
    delegate_->applicationDidFinishLaunching();
    shortcutMonitor_->install();
    if (!opened.isEmpty())
        delegate_->openURLs(opened);
    return true;
}

namespace {

// The service becomes the instance its class hands out process-wide, when it has one.
template <class T> void installAsShared(T* instance) {
    if constexpr (requires { T::installShared(instance); })
        T::installShared(instance);
}

} // namespace

template <class T>
T& CorvaneApp::own(std::unique_ptr<T>& slot, std::unique_ptr<T> made, const QString& name,
                   std::type_identity_t<std::function<void(T&)>> stop) {
    slot = std::move(made);
    installAsShared(slot.get());
    built(name, [&slot, stop = std::move(stop)] {
        if (stop)
            stop(*slot);
        installAsShared<T>(nullptr);
        slot.reset();
    });
    return *slot;
}

void CorvaneApp::buildServices() {
    own(settings_, std::make_unique<Settings>(), QStringLiteral("settings"));

    // Core code posts its UI work through this hook onto Qt's event loop.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    built(QStringLiteral("mainThreadPoster"), [] { mainThreadPoster().reset(); });

    migrateLegacyDataFolder();

    workspaceOpener().install(openThroughXdgOpen);
    built(QStringLiteral("workspaceOpener"), [] { workspaceOpener().reset(); });

    own(journal_,
        std::make_unique<DiagnosticJournal>(DiagnosticJournal::sharedMaxFileBytes,
                                            DiagnosticJournal::sharedMaxFiles),
        QStringLiteral("journal"));
    // A data file the install lacks; the journal takes the note once its
    // folder is set, after start-up.
    CoreResourceLocator::setMissingReporter([this, journal = journal_.get()](const QString& fileName) {
        qCWarning(resourcesLog) << "data file missing from the install:" << fileName;
        QMetaObject::invokeMethod(
            this, [journal] { journal->record(DiagnosticJournal::Kind::resourceMissing); },
            Qt::QueuedConnection);
    });
    built(QStringLiteral("missingResources"), [] { CoreResourceLocator::setMissingReporter({}); });

    // Before the stores that open their files in the background: a failure
    // they tell must find the sink in place.
    own(announcer_, std::make_unique<AccessibilityAnnouncer>(), QStringLiteral("announcer"));
    own(toasts_, std::make_unique<ToastCenter>(), QStringLiteral("toasts"), [](ToastCenter&) {
        toastSink().reset();
    }).setAnnouncer(announcer_.get());
    toasts_->setTimedFromDisplay(true);
    installToastSink(*toasts_);
    ToastHost::followSeenWindow(*toasts_);

    // The evaluation cache, the two engine drivers over it and what starts,
    // cancels and quietens them, in this order. At quit their work stops and
    // their threads are joined in the reverse order, before the journal and
    // the settings they use go.
    installEvaluationCacheStorageRoot();
    own(evaluationCache_, std::make_unique<SQLiteEvaluationCache>(), QStringLiteral("evaluationCache"));
    // Read off the UI thread once the background executor runs, or by whoever needs it first.
    own(openings_, std::make_unique<ECODatabase>(ECODatabase::lazy()), QStringLiteral("openings"));
    SharedEngineDrivers::interactive();
    SharedEngineDrivers::batch();
    built(QStringLiteral("engineDrivers"), [] { SharedEngineDrivers::shutdown(); });
    own(engineLifecycle_, std::make_unique<SharedEngineLifecycle>(), QStringLiteral("engineLifecycle"));
    own(thermal_, ThermalGovernor::forSharedEngines(), QStringLiteral("thermalGovernor"));
    installTablebaseLookup();
    // Built before every other user of the batch lock, so that it goes after
    // them: a study run waiting for the lock at quit gets it and ends.
    own(studyAnalysis_, std::make_unique<StudyAnalysisStore>(SharedEngineDrivers::batch()),
        QStringLiteral("studyAnalysis"), [](StudyAnalysisStore& store) { store.shutdown(); });
    // The analysis index's pending save was written by the quit path.
    built(QStringLiteral("delayedJobs"), [] { DelayedJob::shutdownAll(); });

    own(analysisDB_, std::make_unique<AnalysisDB>(AnalysisDB::defaultPath()), QStringLiteral("analysisDB"));
    // Before the state is built: its start-up reads the stored analyses that
    // an outdated cache would lose.
    AnalysisCache::migrateIfNeeded();
    own(onlineCacheKeys_, std::make_unique<OnlineCacheKeyStore>(OnlineCacheKeyStore::defaultPath()),
        QStringLiteral("onlineCacheKeys"));
    own(libraryAnalysisStatus_,
        std::make_unique<LibraryAnalysisStatus>(LibraryAnalysisStatus::defaultKeysPath()),
        QStringLiteral("libraryAnalysisStatus"));
    // The game tables' move counts, kept for the whole run.
    own(moveCounts_, std::make_unique<MoveCountCache>(), QStringLiteral("moveCounts"));

    own(shortcuts_, std::make_unique<ShortcutsStore>(), QStringLiteral("shortcuts"));
    // It follows the system from the first window's paint on (see start()).
    own(network_, std::make_unique<NetworkMonitor>(), QStringLiteral("network"));
    // The online clients' traffic runs on this thread; it is stopped and
    // joined after the importer has stopped its downloads.
    own(networkThread_, std::make_unique<NetworkThread>(), QStringLiteral("networkThread"),
        [](NetworkThread& thread) { thread.stop(); });
    own(onlineRateLimits_, std::make_unique<OnlineRateLimitStatus>(), QStringLiteral("onlineRateLimits"));
    own(onlineImporter_,
        std::make_unique<OnlineGameImporter>(
            OnlineGameImporter::Services{.network = networkThread_.get(),
                                         .clock = &Clock::system(),
                                         .rateLimits = onlineRateLimits_.get(),
                                         .settings = settings_.get()}),
        QStringLiteral("onlineImporter"), [](OnlineGameImporter& importer) { importer.shutdown(); });
    // The cache's folder is read on its first use, after the launch hooks are in.
    own(lichessCache_, std::make_unique<LichessCache>(), QStringLiteral("lichessCache"));
    own(lichessService_,
        std::make_unique<LichessService>(LichessService::Services{.network = networkThread_.get(),
                                                                  .clock = &Clock::system(),
                                                                  .settings = settings_.get(),
                                                                  .cache = lichessCache_.get()}),
        QStringLiteral("lichessService"));
    // Pasted and recent game links reach the clients through this resolver.
    own(gameLinks_,
        std::make_unique<GameLinkResolver>(GameLinkResolver::Services{.network = networkThread_.get(),
                                                                      .importer = onlineImporter_.get(),
                                                                      .lichess = lichessService_.get()}),
        QStringLiteral("gameLinks"),
        [](GameLinkResolver& links) {
            links.uninstall();
            links.shutdown();
        })
        .install();

    own(batchQueue_, std::make_unique<BatchAnalysisQueue>(), QStringLiteral("batchQueue"),
        [](BatchAnalysisQueue& queue) { queue.cancelAll(); })
        .setJournal(journal_.get());
    own(onlineSummaries_,
        std::make_unique<OnlineAnalysisSummaries>(batchQueue_.get(), onlineCacheKeys_.get()),
        QStringLiteral("onlineSummaries"));

    own(keychain_,
        options_.makeKeychain ? options_.makeKeychain()
                              : std::unique_ptr<Keychain>(std::make_unique<SystemKeychain>()),
        QStringLiteral("keychain"));
    own(onlineAccounts_,
        std::make_unique<OnlineAccountsStore>(*settings_,
                                              OnlineAccountsStore::Services{.keychain = keychain_.get(),
                                                                            .journal = journal_.get(),
                                                                            .clock = &Clock::system()}),
        QStringLiteral("onlineAccounts"));
    // A token the keychain refused lives until quit only: the user is told.
    connect(onlineAccounts_.get(), &OnlineAccountsStore::lichessTokenNotKept, toasts_.get(),
            [toasts = toasts_.get()](const QString& message) {
                toasts->show(message, Toast::Level::warning, QStringLiteral("exclamationmark.triangle.fill"),
                             5);
            });
    // Stopped before the accounts store it writes the token to and the network thread go.
    own(lichessOAuth_,
        std::make_unique<LichessOAuth>(LichessOAuth::Services{
            .network = *networkThread_, .settings = *settings_, .accounts = onlineAccounts_.get()}),
        QStringLiteral("lichessOAuth"));
    // Asks the services of the accounts the store holds active; stopped before the network thread goes.
    own(eloRecap_,
        std::make_unique<EloRecap>(EloRecap::Services{
            .network = networkThread_.get(),
            .clock = &Clock::system(),
            .settings = settings_.get(),
            .activeAccounts = [accounts = onlineAccounts_.get()] { return accounts->activeAccounts(); }}),
        QStringLiteral("eloRecap"));
    own(tooltips_, std::make_unique<AppTooltips>(*settings_), QStringLiteral("tooltips"));
    own(popupAppearance_, std::make_unique<PopupAppearance>(settings_.get()),
        QStringLiteral("popupAppearance"));
    own(focusMarks_, std::make_unique<FocusMarks>(), QStringLiteral("focusMarks"));
    own(sounds_, std::make_unique<SoundService>(*settings_), QStringLiteral("sounds"));
    // Before any window, as the menus' update item reads it.
    own(updater_, std::make_unique<UpdaterManager>(*settings_, networkThread_.get()),
        QStringLiteral("updater"));
    own(about_, std::make_unique<AboutWindowController>(), QStringLiteral("about"));
    // Joined before the journal a support report reads goes.
    own(background_, std::make_unique<SerialExecutor>("app-background"), QStringLiteral("background"));
    // First: followSystem() after the first paint finds them loaded.
    background_->post([] { NetworkMonitor::loadBackends(); });
    background_->post([table = openings_.get()] { table->prefetch(); });
    // Saves killed before their rename leave their temporary files behind; the
    // walk of the whole data folder stays off the start-up path.
    background_->post([folder = appDataDirectory()] {
        if (const int removed = removeInterruptedSaves(folder))
            qInfo("removed %d temporary files of interrupted saves", removed);
    });

    // Both studies stores of the state take the drill states when they are built.
    installDrillStateStorageRoot();
    own(drillState_, std::make_unique<RepertoirePerformance>(RepertoirePerformance::defaultStateRoot()),
        QStringLiteral("drillState"));
    // A drill answer must not wait on a rewrite of its study's whole file.
    drillState_->setSaveDelay(std::chrono::seconds(1));
    // The ghost lines' book and scores, for every game window.
    openingBook_ = PolyglotBook::init(QStringLiteral("Book"), QStringLiteral("bin"));
    built(QStringLiteral("openingBook"), [this] { openingBook_.reset(); });
    own(ghostScorer_, std::make_unique<GhostLineScorer>(SharedEngineDrivers::interactive()),
        QStringLiteral("ghostScorer"));
    // Beside the exercises the state's store keeps.
    own(exerciseLog_,
        std::make_unique<ExerciseSessionLog>(QDir(appDataDirectory()).filePath(QStringLiteral("Exercices"))),
        QStringLiteral("exerciseLog"));
    // Its changes are written at once, so the folder must exist before the first.
    QDir().mkpath(appDataDirectory());
    own(tags_, std::make_unique<TagsStore>(appDataDirectory()), QStringLiteral("tags"));

    // The explorer's games of a position: the request waits off the UI thread.
    auto onlinePositionGames = [lichess = lichessService_.get(), background = background_.get()](
                                   const QString& fen, std::stop_token stop,
                                   std::function<void(OnlinePositionGames)> done) {
        background->post([lichess, fen, stop, done = std::move(done)] {
            OnlinePositionGames games = lichess->positionGames(fen, stop);
            postToMainThread([done, games = std::move(games)] { done(games); });
        });
    };
    auto lichessExplorer = [lichess = lichessService_.get(), background = background_.get()](
                               const QString& fen, LichessExplorerDB db, std::stop_token stop,
                               std::function<void(ExplorerResult)> done) {
        background->post([lichess, fen, db, stop, done = std::move(done)] {
            ExplorerResult result = lichess->explorer(fen, db, stop);
            postToMainThread([done, result = std::move(result)] { done(result); });
        });
    };
    const auto lichessGames = OnlineExplorerTasks::lichessServices(*lichessService_, *background_);
    // Before the state, whose libraries read and save on them: they end after
    // it, once the saves still queued are written.
    own(libraryQueues_, std::make_unique<LibraryQueues>(), QStringLiteral("libraryQueues"),
        [](LibraryQueues& queues) { queues.shutdown(); });
    // The first window paints without waiting for the library's files.
    own(appStateHolder_, std::make_unique<AppStateHolder>(true), QStringLiteral("appState"));
    appState().setServices({.settings = settings_.get(),
                            .batchQueue = batchQueue_.get(),
                            .libraryAnalysisStatus = libraryAnalysisStatus_.get(),
                            .onlineAccounts = onlineAccounts_.get(),
                            .eloRecap = eloRecap_.get(),
                            .shortcuts = shortcuts_.get(),
                            .network = network_.get(),
                            .onlineRateLimits = onlineRateLimits_.get(),
                            .onlineImporter = onlineImporter_.get(),
                            .toasts = toasts_.get(),
                            .sounds = sounds_.get(),
                            .updater = updater_.get(),
                            .journal = journal_.get(),
                            .background = background_.get(),
                            .tooltips = tooltips_.get(),
                            .evaluationCache = evaluationCache_.get(),
                            .onlineCacheKeys = onlineCacheKeys_.get(),
                            .studyAnalysis = studyAnalysis_.get(),
                            .openings = openings_.get(),
                            .openingBook = openingBook_,
                            .ghostScorer = ghostScorer_.get(),
                            .analysisDB = analysisDB_.get(),
                            .onlineSummaries = onlineSummaries_.get(),
                            .about = about_.get(),
                            .exerciseLog = exerciseLog_.get(),
                            .tags = tags_.get(),
                            .lichessOAuth = lichessOAuth_.get(),
                            // The navigator comes next; both run only once windows exist.
                            .openPositionSearch =
                                [this](const QString& fen) {
                                    if (navigator_)
                                        navigator_->openPositionSearch(fen);
                                },
                            .makeHubButton = [](std::function<void()> action, const QString& tooltip,
                                                QWidget* parent) -> QAbstractButton* {
                                return new HubButton(std::move(action), tooltip, nullptr, parent);
                            },
                            .batchPDFExporter = std::make_shared<ReportBatchExporter>(),
                            .onlinePositionGames = onlinePositionGames,
                            .lichessExplorer = lichessExplorer,
                            .lichessGames = lichessGames});

    // Not QApplication::quit(): the windows that hide instead of closing would refuse it.
    connect(&appState(), &AppState::quitConfirmed, this, [] { QCoreApplication::exit(0); });
    own(navigator_, std::make_unique<AppNavigator>(appState()), QStringLiteral("navigator"));
    navigator_->lichessStudyFetcher = LichessStudyImporter::backgroundFetcher(
        *networkThread_, *background_,
        [settings = settings_.get()] { return baseURL(OnlineHost::lichessSite, *settings); },
        [] { return OnlineAccountsStore::loadLichessToken(); });
    // Closed before the navigator goes: its openers call it.
    own(settingsWindow_,
        std::make_unique<SettingsWindowController>(SettingsServices{
            .settings = settings_.get(),
            .sounds = sounds_.get(),
            .tooltips = tooltips_.get(),
            .accounts = onlineAccounts_.get(),
            .oauth = lichessOAuth_.get(),
            .background = background_.get(),
            .shortcuts = shortcuts_.get(),
            .chooseFolder = [](const QString& title, const QString& prompt) -> std::optional<QString> {
                return presentOpenFolderPanel(title, nullptr, prompt);
            }}),
        QStringLiteral("settingsWindow"));
    navigator_->openSettingsWindow = [window = settingsWindow_.get()] { window->show(); };
    own(shortcutMonitor_,
        std::make_unique<InAppShortcutMonitor>(
            [state = QPointer<AppState>(&appState())]() -> GameSession* {
                return state ? state->sessionsStore().focusedSession() : nullptr;
            },
            *shortcuts_),
        QStringLiteral("shortcutMonitor"));
    own(delegate_, std::make_unique<AppDelegate>(appState(), navigator(), engineLifecycle_.get()),
        QStringLiteral("delegate"));
    // Once the delegate has started the journal that notes missing
    // translations, and before the first window.
    own(qtTranslations_, std::make_unique<QtTranslations>(*journal_), QStringLiteral("qtTranslations"));
}

} // namespace corvane
