#include "app/shell/LaunchHooks.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/engine/EngineDriver.h"
#include "core/settings/Settings.h"

namespace corvane {

void installLaunchHooks() {
    // Created here so that the settings object belongs to the UI thread,
    // although the drivers read it from theirs.
    Settings& settings = Settings::shared();
    quietAnalysisHook.install(
        [&settings] { return settings.boolean(QStringLiteral("engineQuietAnalysis"), true); });
}

void runLaunchGuards() {
    AnalysisCache::migrateIfNeeded();
}

} // namespace corvane
