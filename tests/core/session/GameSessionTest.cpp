/*
 * Checks the state a session takes from settings when it is built, what it writes back, and the
 * signals it emits. Settings are optional: a null pointer gives the first-launch defaults. Stored
 * values are read by constructing a new session after each change.
 */
#include "core/session/GameSession.h"

#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane {
namespace {

std::unique_ptr<GameSession> newSession(Settings* settings = nullptr) {
    return std::make_unique<GameSession>(GameDocument::newCasualGame(),
                                         SessionServices{.settings = settings});
}

TEST(GameSession, PanelsFromSettings) {
    test::ScopedSettings scoped;
    Settings settings;
    auto fresh = newSession(&settings);
    EXPECT_TRUE(fresh->showInspector());
    EXPECT_FALSE(fresh->explorerCollapsed());
    EXPECT_TRUE(fresh->analysisColumnVisible());
    EXPECT_FALSE(fresh->training());

    settings.setValue("fenetrePartie.panneauParDefaut", false);
    // A string is not accepted as a boolean, so the explorer falls back to its default, not
    // collapsed.
    settings.setValue("explorerPanelCollapsed", "oui");
    auto stored = newSession(&settings);
    EXPECT_FALSE(stored->showInspector());
    EXPECT_FALSE(stored->explorerCollapsed());
    settings.setValue("explorerPanelCollapsed", true);
    EXPECT_TRUE(newSession(&settings)->explorerCollapsed());
    EXPECT_FALSE(newSession()->explorerCollapsed()) << "without settings, as on a first launch";
}

TEST(GameSession, ExplorerCollapsedIsAlwaysWritten) {
    test::ScopedSettings scoped;
    Settings settings;
    auto session = newSession(&settings);
    QSignalSpy spy(session.get(), &GameSession::explorerCollapsedChanged);
    session->setExplorerCollapsed(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(settings.contains("explorerPanelCollapsed"));
    // The fallback given here is true, so reading false proves that the value was really stored,
    // even though the setter changed nothing and emitted no signal.
    EXPECT_FALSE(settings.boolean("explorerPanelCollapsed", true));
    session->setExplorerCollapsed(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(settings.boolean("explorerPanelCollapsed", false));
}

TEST(GameSession, IdentityAndModels) {
    test::ScopedSettings settings;
    auto a = newSession();
    auto b = newSession();
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(&a->gameVM().document(), &a->document());
    EXPECT_FALSE(a->analysisVM().liveAnalysisEnabled());
    EXPECT_FALSE(a->analysisVM().enrichmentLinesStorage());
    QSignalSpy training(a.get(), &GameSession::trainingChanged);
    // The signal is emitted even for null on a session that has no training.
    a->setTraining(nullptr);
    EXPECT_EQ(training.count(), 1);
}

} // namespace
} // namespace corvane
