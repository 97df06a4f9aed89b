#include "app/shell/LaunchHooks.h"

#include "app/state/LaterServices.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/gameanalysis/ThermalGovernor.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/ToastSink.h"

namespace corvane {

namespace {

// The drivers' public operations block their caller until the engine answers
// (a start waits seconds for a slow engine): they run here, never on the UI
// thread. Two queues, so that a cancel never waits behind a start. Never
// destroyed, like the drivers: a start still waiting at exit is not joined.
SerialExecutor& engineStarts() {
    static SerialExecutor* const executor = new SerialExecutor("engine-warm-up");
    return *executor;
}

SerialExecutor& engineCancels() {
    static SerialExecutor* const executor = new SerialExecutor("engine-cancels");
    return *executor;
}

} // namespace

void installEvaluationCacheStorageRoot() {
    SQLiteEvaluationCache::directoryProvider().install([] { return appDataDirectory(); });
}

void installLaunchHooks() {
    // The sink only schedules the toast on the UI thread, so readers on any thread return at once.
    PGNDocumentImporter::warningHandler().install([](const QString& message, const QString& symbol) {
        showToast(message, ToastLevel::warning, symbol, 3.0);
    });
    PGNDocumentImporter::diagnosticsBaseDirectory().install([] { return appDataDirectory(); });
    RepertoirePerformance::storageRoot().install([] { return appDataDirectory(); });
    // Created here so that the settings object belongs to the UI thread,
    // although the drivers read it from theirs.
    Settings& settings = Settings::shared();
    quietAnalysisHook.install(
        [&settings] { return settings.boolean(QStringLiteral("engineQuietAnalysis"), true); });
    // Watches the machine's temperature from now on, for both engines.
    ThermalGovernor::shared();
    // No tablebase client yet: every position goes to the engine.
    AnalysisCoordinator::applicationTablebaseLookup().install(
        [](const QString&, std::stop_token) -> std::optional<TablebaseResult> { return std::nullopt; });
    // The process-wide coordinator exists from launch; its engine starts with the first run.
    AnalysisCoordinator::shared();
    installEngineLifecycleHooks();
}

void installEngineLifecycleHooks() {
    LaterServices::warmUpSharedEngine().install(
        [] { engineStarts().post([] { SharedEngineDrivers::interactive().ensureStarted(); }); });
    LaterServices::cancelAllLiveJobs().install([] {
        engineCancels().post([] {
            SharedEngineDrivers::interactive().cancelLiveJobs();
            SharedEngineDrivers::batch().cancelLiveJobs();
        });
    });
}

void installAnalysisStoreServices() {
    LaterServices::analysisCacheMigrateIfNeeded().install([] { AnalysisCache::migrateIfNeeded(); });
    LaterServices::backfillAnalyzedGames().install(
        [](const QList<LibraryGame>& games) { AnalysisCache::backfillAnalyzedGames(games); });
    LaterServices::flushAnalysisIndex().install([] { AnalysisIndex::flushNow(); });
}

} // namespace corvane
