#include "app/shell/LaunchHooks.h"

#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"

#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace corvane {

void installEvaluationCacheStorageRoot() {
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
}

void installOnlineChecks(NetworkMonitor* network) {
    OnlineGameImporter::onlineCheck().install(
        [monitor = QPointer<NetworkMonitor>(network)](std::stop_token token) {
            if (!monitor)
                return true;
            if (QThread::currentThread() == monitor->thread())
                return monitor->isOnline();
            // Read on the monitor's thread; a caller stopped meanwhile (at quit) goes on as online.
            struct Answer {
                std::mutex mutex;
                std::condition_variable_any ready;
                std::optional<bool> online;
            };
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
            answer->ready.wait(lock, token, [&] { return answer->online.has_value(); });
            return answer->online.value_or(true);
        });
}

void resetLaunchHooks() {
    OnlineGameImporter::onlineCheck().reset();
    PGNDocumentImporter::warningHandler().reset();
    PGNDocumentImporter::diagnosticsBaseDirectory().reset();
    RepertoirePerformance::storageRoot().reset();
    quietAnalysisHook.reset();
}

void installTablebaseLookup() {
    // No tablebase client yet: every position goes to the engine.
    AnalysisCoordinator::applicationTablebaseLookup().install(
        [](const QString&, std::stop_token) -> std::optional<TablebaseResult> { return std::nullopt; });
}

void SharedEngineLifecycle::warmUp() {
    starts_.post([] { SharedEngineDrivers::interactive().ensureStarted(); });
}

void SharedEngineLifecycle::cancelAllLiveJobs() {
    cancels_.post([] {
        SharedEngineDrivers::interactive().cancelLiveJobs();
        SharedEngineDrivers::batch().cancelLiveJobs();
    });
}

} // namespace corvane
