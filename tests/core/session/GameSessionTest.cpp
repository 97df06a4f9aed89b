#include "core/session/GameSession.h"

#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane {
namespace {

std::unique_ptr<GameSession> newSession() {
    return std::make_unique<GameSession>(GameDocument::newCasualGame());
}

TEST(GameSession, PanelsFromSettings) {
    test::ScopedSettings settings;
    auto fresh = newSession();
    EXPECT_TRUE(fresh->showInspector());
    EXPECT_FALSE(fresh->explorerCollapsed());
    EXPECT_TRUE(fresh->analysisColumnVisible());
    EXPECT_FALSE(fresh->training());

    Settings::shared().setValue("fenetrePartie.panneauParDefaut", false);
    Settings::shared().setValue("explorerPanelCollapsed", "oui");
    auto stored = newSession();
    EXPECT_FALSE(stored->showInspector());
    EXPECT_FALSE(stored->explorerCollapsed());
    Settings::shared().setValue("explorerPanelCollapsed", true);
    EXPECT_TRUE(newSession()->explorerCollapsed());
}

TEST(GameSession, ExplorerCollapsedIsAlwaysWritten) {
    test::ScopedSettings settings;
    auto session = newSession();
    QSignalSpy spy(session.get(), &GameSession::explorerCollapsedChanged);
    session->setExplorerCollapsed(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(Settings::shared().contains("explorerPanelCollapsed"));
    EXPECT_FALSE(Settings::shared().boolean("explorerPanelCollapsed", true));
    session->setExplorerCollapsed(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(Settings::shared().boolean("explorerPanelCollapsed", false));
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
    a->setTraining(nullptr);
    EXPECT_EQ(training.count(), 1);
}

} // namespace
} // namespace corvane
