#include "app/shell/LaunchHooks.h"

#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/ToastSink.h"

namespace corvane {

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
}

} // namespace corvane
