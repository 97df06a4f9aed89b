#include "app/shell/LaunchHooks.h"

#include "core/engine/EngineDriver.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/settings/Settings.h"

namespace corvane {

void installLaunchHooks() {
    // Created here so that the settings object belongs to the UI thread,
    // although the drivers read it from theirs.
    Settings& settings = Settings::shared();
    quietAnalysisHook.install(
        [&settings] { return settings.boolean(QStringLiteral("engineQuietAnalysis"), true); });
    // No tablebase client yet: every position goes to the engine.
    AnalysisCoordinator::applicationTablebaseLookup().install(
        [](const QString&, std::stop_token) -> std::optional<TablebaseResult> { return std::nullopt; });
    // The process-wide coordinator exists from launch; its engine starts with the first run.
    AnalysisCoordinator::shared();
}

} // namespace corvane
