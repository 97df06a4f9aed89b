/*
 * Connects the core code to the application's services by installing functions that the core calls
 * when it needs a toast, a folder, a token, an online check, a sound or a dialog. They run long
 * after installation and some on other threads, so what they capture matters: some hold a QPointer
 * and cope with a service that is gone, others hold a plain reference or pointer that must stay
 * valid while they are installed. resetLaunchHooks() empties slots again at the end of that time.
 * The shared engines are handled apart, by posting their starts and cancels as tasks.
 */
#include "app/shell/LaunchHooks.h"

#include "app/board/PositionBuilderSheet.h"
#include "app/positionbuilder/PositionBuilderDialog.h"
#include "app/sound/SoundService.h"
#include "app/state/AppServices.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/statistics/DashboardStats.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace corvane {

namespace {

// Lives on the application object while a wrong move's verdict waits to be dismissed.
class FeedbackDismissFilter : public QObject {
  public:
    explicit FeedbackDismissFilter(TrainingController::DismissHandler handler)
        : handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        using Input = TrainingController::DismissInput;
        // The handler's answer becomes the filter's result: true swallows the event, false lets it
        // go on to its target. Presses of other mouse buttons are not reported and pass through.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return handler_(Input::rightMouseDown);
        if (event->type() == QEvent::KeyPress) {
            const bool escape = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            return handler_(escape ? Input::escapeKey : Input::otherKey);
        }
        return false;
    }

  private:
    TrainingController::DismissHandler handler_;
};

} // namespace

void installEvaluationCacheStorageRoot() {
    // Installs a function, not a path, so the folder is looked up when the cache asks for it.
    SQLiteEvaluationCache::directoryProvider().install([] { return appDataDirectory(); });
}

void installDrillStateStorageRoot() {
    RepertoirePerformance::storageRoot().install([] { return appDataDirectory(); });
}

void installLaunchHooks(Settings& settings, NetworkMonitor* network) {
    // The sink only schedules the toast on the UI thread, so readers on any thread return at once.
    PGNDocumentImporter::warningHandler().install([](const QString& message, const QString& symbol) {
        showToast(message, ToastLevel::warning, symbol, 3.0);
    });
    PGNDocumentImporter::diagnosticsBaseDirectory().install([] { return appDataDirectory(); });
    installDrillStateStorageRoot();
    // The drivers read it from their threads: the settings outlive them.
    quietAnalysisHook.install(
        [&settings] { return settings.boolean(QStringLiteral("engineQuietAnalysis"), true); });
    installTablebaseLookup();
    installOnlineChecks(network);
    installLichessHooks();
    DashboardStats::analysisCacheDirectory().install([] { return AnalysisCache::folder(); });
}

void installLichessHooks() {
    // The token is loaded at each call instead of being captured here, so the hook itself never
    // holds an old one.
    LichessService::accessTokenProvider().install([] { return OnlineAccountsStore::loadLichessToken(); });
    LichessCache::rootDirectoryProvider().install([] {
        return std::optional<QString>(QDir(appDataDirectory()).filePath(QStringLiteral("LichessCache")));
    });
}

void installOnlineChecks(NetworkMonitor* network) {
    // A monitor that is null or already destroyed counts as online, so a missing monitor does not
    // hold back a request. The same check is installed for both the importer and the Lichess
    // service.
    auto check = [monitor = QPointer<NetworkMonitor>(network)](std::stop_token token) {
        if (!monitor)
            return true;
        // On the monitor's own thread the answer must be read directly: the queued call below
        // could not run while this thread waited for it.
        if (QThread::currentThread() == monitor->thread())
            return monitor->isOnline();
        // Read on the monitor's thread; a caller stopped meanwhile (at quit) goes on as online.
        struct Answer {
            std::mutex mutex;
            std::condition_variable_any ready;
            std::optional<bool> online;
        };
        // Shared by the waiter and the queued call, because a stopped waiter may return before the
        // call runs. The late call then still writes into live memory.
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            monitor.data(),
            [monitor, answer] {
                std::lock_guard lock(answer->mutex);
                answer->online = !monitor || monitor->isOnline();
                answer->ready.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(answer->mutex);
        // Wakes for the answer or for a stop request. The predicate also covers an answer that
        // came before the wait began, when the notification had no one to wake. After a stop
        // without an answer, online is still empty and the next line returns true.
        answer->ready.wait(lock, token, [&] { return answer->online.has_value(); });
        return answer->online.value_or(true);
    };
    OnlineGameImporter::onlineCheck().install(check);
    LichessService::onlineCheck().install(check);
}

void installTrainingHooks(SoundService* sounds) {
    TrainingController::moveSoundSink().install(
        [sounds = QPointer<SoundService>(sounds)](const chess::Position& before, chess::Move move) {
            // The sound service may be gone while the hook is still installed; the move is then
            // silent. The effect is worked out from the position before the move.
            if (sounds)
                sounds->play(SoundService::effectFor(before, move));
        });
    TrainingController::dismissMonitorInstaller().install(
        [](TrainingController::DismissHandler handler) -> std::shared_ptr<void> {
            if (!qApp)
                return nullptr;
            // The returned handle is what keeps the filter alive: when its last copy is dropped,
            // the deleter below takes the filter off the application. The caller must therefore
            // hold it for as long as it wants the input.
            auto* filter = new FeedbackDismissFilter(std::move(handler));
            qApp->installEventFilter(filter);
            // Dropped from inside its own handler too: it leaves the
            // application at once and is deleted once the event is through.
            return std::shared_ptr<void>(filter, [](void* object) {
                auto* filter = static_cast<FeedbackDismissFilter*>(object);
                if (qApp)
                    qApp->removeEventFilter(filter);
                filter->deleteLater();
            });
        });
}

void installPositionBuilder(const AppServices& services) {
    PositionBuilderSheet::presenter().install(
        [settings = services.settings, tooltips = services.tooltips,
         toasts = services.toasts](const PositionBuilderRequest& request) {
            // Read at each request, so the dialog opens with the piece style stored at that
            // moment; miravel is used when there are no settings.
            const PieceStyle style = settings ? PieceStyleInfo::stored(*settings) : PieceStyle::miravel;
            presentPositionBuilder(request, style, tooltips, toasts);
        });
}

// Call this before the captured services are destroyed. The quiet analysis hook, for instance,
// holds a plain reference to the settings, and the position builder's presenter uses its captured
// services without a QPointer, so a call after their end would reach a dead object.
void resetLaunchHooks() {
    PositionBuilderSheet::presenter().reset();
    TrainingController::moveSoundSink().reset();
    TrainingController::dismissMonitorInstaller().reset();
    OnlineGameImporter::onlineCheck().reset();
    LichessService::onlineCheck().reset();
    LichessService::accessTokenProvider().reset();
    LichessCache::rootDirectoryProvider().reset();
    PGNDocumentImporter::warningHandler().reset();
    PGNDocumentImporter::diagnosticsBaseDirectory().reset();
    RepertoirePerformance::storageRoot().reset();
    quietAnalysisHook.reset();
    DashboardStats::analysisCacheDirectory().reset();
}

void installTablebaseLookup() {
    // The application's Lichess client, read at each lookup: it is built after
    // this hook and gone before it at quit, when there is no tablebase.
    AnalysisCoordinator::applicationTablebaseLookup().install(
        [](const QString& fen, std::stop_token token) -> std::optional<TablebaseResult> {
            if (LichessService* lichess = LichessService::installedShared())
                return lichess->tablebase(fen, token);
            return std::nullopt;
        });
}

// The start runs as a posted task, so the caller does not carry it out itself.
void SharedEngineLifecycle::warmUp() {
    starts_.post([] { SharedEngineDrivers::interactive().ensureStarted(); });
}

// Goes through cancels_ and not starts_, so a cancel does not queue there behind a warm-up that is
// still starting the engine. It covers both the interactive and the batch drivers, although
// warmUp() starts only the interactive ones.
void SharedEngineLifecycle::cancelAllLiveJobs() {
    cancels_.post([] {
        SharedEngineDrivers::interactive().cancelLiveJobs();
        SharedEngineDrivers::batch().cancelLiveJobs();
    });
}

} // namespace corvane
