#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace corvane {

class AccessibilityAnnouncer;
class AnalysisDB;
class AppDelegate;
class AppNavigator;
class AppState;
class AppStateHolder;
class AppTooltips;
class BatchAnalysisQueue;
class DataFolderLock;
class DiagnosticJournal;
class EloRecap;
class InAppShortcutMonitor;
class InstanceChannel;
class LichessCache;
class LichessOAuth;
class LichessService;
class Keychain;
class LibraryAnalysisStatus;
class LibraryQueues;
class NetworkMonitor;
class NetworkThread;
class OnlineGameImporter;
class GameLinkResolver;
class OnlineRateLimitStatus;
class OnlineAccountsStore;
class OnlineCacheKeyStore;
class OnlineAnalysisSummaries;
class MoveCountCache;
class PopupAppearance;
class FocusMarks;
class QtTranslations;
class RepertoirePerformance;
class Settings;
class SerialExecutor;
class SettingsWindowController;
class SharedEngineLifecycle;
class ShortcutsStore;
class SoundService;
class SQLiteEvaluationCache;
class ECODatabase;
class StudyAnalysisStore;
class TerminationSignals;
class ThermalGovernor;
class ToastCenter;
class UpdaterManager;
class AboutWindowController;
class ExerciseSessionLog;
class TagsStore;
class PolyglotBook;
class GhostLineScorer;

// Holds the process's one AppState. The application object owns it; without
// one (tests, tools) the first use builds one, once even when two threads ask
// at the same time.
class AppStateHolder {
  public:
    static AppStateHolder& shared();
    // In the application the library is read off the UI thread.
    explicit AppStateHolder(bool libraryInBackground = false);
    ~AppStateHolder();
    AppState& appState() { return *appState_; }

  private:
    std::unique_ptr<AppState> appState_;
};

// The application object: the one owner of every process-wide service. It
// builds them in dependency order when it starts and destroys them in the
// reverse order when it goes, after the quit path has written every store.
// `X::shared()` of a service it owns returns its instance while it lives.
class CorvaneApp : public QObject {
    Q_OBJECT
  public:
    struct Options {
        // Whether files go to a Corvane already running and later launches
        // hand theirs to this one; tests leave the channel alone.
        bool useInstanceChannel = true;
        // Told the name of each service as it is built ("+name") and destroyed ("-name").
        std::function<void(const QString&)> trace{};
        // The secret store of the Lichess token; the desktop's keychain when
        // none. Tests give theirs, so that none reaches a real keychain.
        std::function<std::unique_ptr<Keychain>()> makeKeychain{};
    };

    // Names the application and turns SIGTERM and SIGINT into a normal quit;
    // builds no service yet.
    CorvaneApp();
    explicit CorvaneApp(Options options);
    ~CorvaneApp() override;
    CorvaneApp(const CorvaneApp&) = delete;
    CorvaneApp& operator=(const CorvaneApp&) = delete;

    // Takes the data folder; when a live Corvane holds it, hands the command
    // line's files and links to that one, or says that it could not, and
    // returns false having written nothing. Otherwise builds every service,
    // shows the first window, opens the files and returns true.
    bool start(const QStringList& arguments);
    // The process's exit status after start() returned false: 0 when the
    // files went to the owner of the data folder, 1 when they could not.
    int refusedExitCode() const { return refusedExitCode_; }

    // What a launch says when the data folder's owner cannot be reached.
    static QString dataFolderHeldTitle();
    static QString dataFolderHeldMessage(const QString& dataFolder, qint64 ownerPid, bool filesGiven);

    // The one application object while it lives, else nullptr.
    static CorvaneApp* instance();

    Settings& settings() { return *settings_; }
    DiagnosticJournal& journal() { return *journal_; }
    BatchAnalysisQueue& batchQueue() { return *batchQueue_; }
    ShortcutsStore& shortcuts() { return *shortcuts_; }
    NetworkMonitor& network() { return *network_; }
    NetworkThread& networkThread() { return *networkThread_; }
    OnlineRateLimitStatus& onlineRateLimits() { return *onlineRateLimits_; }
    OnlineGameImporter& onlineImporter() { return *onlineImporter_; }
    AppState& appState();
    AppNavigator& navigator() { return *navigator_; }
    ToastCenter& toasts() { return *toasts_; }
    SoundService& sounds() { return *sounds_; }
    OnlineAccountsStore& onlineAccounts() { return *onlineAccounts_; }
    UpdaterManager& updater() { return *updater_; }
    RepertoirePerformance& drillState() { return *drillState_; }
    LibraryQueues& libraryQueues() { return *libraryQueues_; }
    StudyAnalysisStore& studyAnalysis() { return *studyAnalysis_; }
    AppDelegate& delegate() { return *delegate_; }

  private:
    friend class AppStateHolder;
    void buildServices();
    // Records the service's teardown, run in reverse order by the destructor.
    void built(const QString& name, std::function<void()> teardown);
    // Keeps the service in the slot, installs it as the process's instance
    // when it has one, and records its teardown: `stop`, then uninstalled and
    // destroyed.
    template <class T>
    T& own(std::unique_ptr<T>& slot, std::unique_ptr<T> made, const QString& name,
           std::type_identity_t<std::function<void(T&)>> stop = {});
    void trace(const QString& event) const;

    // Hands the files to the data folder's owner; false when it cannot be reached.
    bool handOverToOwner(const QString& dataFolder, const QList<QUrl>& urls, qint64* ownerPid) const;

    Options options_;
    int refusedExitCode_ = 0;
    // Held from start() until the last service is gone.
    std::unique_ptr<DataFolderLock> dataFolderLock_;
    std::unique_ptr<TerminationSignals> termination_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DiagnosticJournal> journal_;
    std::unique_ptr<SQLiteEvaluationCache> evaluationCache_;
    std::unique_ptr<ECODatabase> openings_;
    std::unique_ptr<ThermalGovernor> thermal_;
    std::unique_ptr<SharedEngineLifecycle> engineLifecycle_;
    std::unique_ptr<StudyAnalysisStore> studyAnalysis_;
    std::unique_ptr<SerialExecutor> background_;
    std::unique_ptr<AnalysisDB> analysisDB_;
    std::unique_ptr<OnlineCacheKeyStore> onlineCacheKeys_;
    std::unique_ptr<LibraryAnalysisStatus> libraryAnalysisStatus_;
    std::unique_ptr<MoveCountCache> moveCounts_;
    std::unique_ptr<ShortcutsStore> shortcuts_;
    std::unique_ptr<NetworkMonitor> network_;
    std::unique_ptr<NetworkThread> networkThread_;
    std::unique_ptr<OnlineRateLimitStatus> onlineRateLimits_;
    std::unique_ptr<OnlineGameImporter> onlineImporter_;
    std::unique_ptr<BatchAnalysisQueue> batchQueue_;
    std::unique_ptr<RepertoirePerformance> drillState_;
    std::unique_ptr<LibraryQueues> libraryQueues_;
    std::unique_ptr<AppStateHolder> appStateHolder_;
    std::unique_ptr<Keychain> keychain_;
    std::unique_ptr<OnlineAccountsStore> onlineAccounts_;
    std::unique_ptr<AccessibilityAnnouncer> announcer_;
    std::unique_ptr<ToastCenter> toasts_;
    std::unique_ptr<AppTooltips> tooltips_;
    std::unique_ptr<PopupAppearance> popupAppearance_;
    std::unique_ptr<FocusMarks> focusMarks_;
    std::unique_ptr<SoundService> sounds_;
    std::unique_ptr<UpdaterManager> updater_;
    std::unique_ptr<AboutWindowController> about_;
    std::unique_ptr<ExerciseSessionLog> exerciseLog_;
    std::unique_ptr<TagsStore> tags_;
    std::unique_ptr<AppNavigator> navigator_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::unique_ptr<InAppShortcutMonitor> shortcutMonitor_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QtTranslations> qtTranslations_;
    std::unique_ptr<InstanceChannel> channel_;
    std::unique_ptr<LichessCache> lichessCache_;
    std::unique_ptr<LichessService> lichessService_;
    std::unique_ptr<GameLinkResolver> gameLinks_;
    std::shared_ptr<const PolyglotBook> openingBook_;
    std::unique_ptr<GhostLineScorer> ghostScorer_;
    std::unique_ptr<OnlineAnalysisSummaries> onlineSummaries_;
    std::unique_ptr<LichessOAuth> lichessOAuth_;
    std::unique_ptr<EloRecap> eloRecap_;
    std::vector<std::pair<QString, std::function<void()>>> teardowns_;
};

} // namespace corvane
