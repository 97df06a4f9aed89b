#include "app/shell/LaunchHooks.h"
#include "core/engine/EngineDriver.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LaunchHooks, QuietAnalysisFollowsTheSettingAndIsOnWhenAbsent) {
    test::ScopedSettings settings;
    quietAnalysisHook.reset();
    EXPECT_FALSE(quietAnalysisHook.callOr(false));
    installLaunchHooks();
    EXPECT_TRUE(quietAnalysisHook.callOr(false));
    Settings::shared().setValue("engineQuietAnalysis", false);
    EXPECT_FALSE(quietAnalysisHook.callOr(true));
    Settings::shared().setValue("engineQuietAnalysis", true);
    EXPECT_TRUE(quietAnalysisHook.callOr(false));
    quietAnalysisHook.reset();
}

} // namespace
} // namespace corvane
