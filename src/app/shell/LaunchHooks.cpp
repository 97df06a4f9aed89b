#include "app/shell/LaunchHooks.h"

#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/ToastSink.h"

namespace corvane {

void installEvaluationCacheStorageRoot() {
    SQLiteEvaluationCache::directoryProvider().install([] { return appDataDirectory(); });
}

void installDrillStateStorageRoot() {
    RepertoirePerformance::storageRoot().install([] { return appDataDirectory(); });
}

void installLaunchHooks(Settings& settings) {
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
}

void resetLaunchHooks() {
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
