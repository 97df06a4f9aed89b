/*
 * Checks that the analysis tab, the settings store and open games stay in step. The tab and a game
 * session know each other only through the Settings object they share: a click writes a key, and
 * whoever follows that key updates at once. Defaults are applied on reading, so showing the tab
 * leaves the store untouched.
 */
#include "app/settings/AnalysisSettingsTab.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The keys behind the tab's four controls; none may exist after the tab has merely been shown.
const char* const keys[] = {"ui.forkPromptEnabled", "engineLiveLineCount", "analysis.autoOnOpen",
                            "engineQuietAnalysis"};

TEST(AnalysisSettingsTab, FreshInstallShowsTheDefaultsAndWritesNothing) {
    test::ScopedSettings scoped;
    Settings settings;
    AnalysisSettingsTab tab(settings);
    tab.show();
    EXPECT_FALSE(tab.forkToggle()->isChecked());
    EXPECT_EQ(tab.lineCountPicker()->selected(), 1) << "3 lignes";
    EXPECT_FALSE(tab.autoAnalyzeToggle()->isChecked());
    EXPECT_EQ(tab.modePicker()->selected(), 0) << "Silencieux";
    for (const char* key : keys)
        EXPECT_FALSE(settings.contains(key)) << key;
}

TEST(AnalysisSettingsTab, EachControlWritesItsKeyAtOnce) {
    test::ScopedSettings scoped;
    Settings settings;
    AnalysisSettingsTab tab(settings);
    tab.show();
    tab.forkToggle()->click();
    EXPECT_EQ(settings.value("ui.forkPromptEnabled"), true);
    tab.autoAnalyzeToggle()->click();
    EXPECT_EQ(settings.value("analysis.autoOnOpen"), true);
    // Picker positions are not the stored values: segment 0 stands for 1 line and segment 1 for 3,
    // while in the mode picker segment 0 stores true.
    tab.lineCountPicker()->segment(0)->click();
    EXPECT_EQ(settings.value("engineLiveLineCount").toInt(), 1);
    tab.modePicker()->segment(1)->click();
    EXPECT_EQ(settings.value("engineQuietAnalysis"), false);
    tab.modePicker()->segment(0)->click();
    EXPECT_EQ(settings.value("engineQuietAnalysis"), true);

    // Writes made elsewhere show at once.
    settings.setValue("ui.forkPromptEnabled", false);
    // The count was 1 and the fork prompt was on after the clicks above, so both writes are real
    // changes the tab has to follow.
    settings.setValue("engineLiveLineCount", 3);
    EXPECT_FALSE(tab.forkToggle()->isChecked());
    EXPECT_EQ(tab.lineCountPicker()->selected(), 1);
}

TEST(AnalysisSettingsTab, AnOddLineCountShowsThreeAndStaysUntilPicked) {
    // A number between the choices, a zero and a text that is no number all read as 3. Each round
    // gets its own scoped settings, so no value leaks into the next.
    for (const QVariant& stored : {QVariant(2), QVariant(0), QVariant("beaucoup")}) {
        SCOPED_TRACE(stored.toString().toStdString());
        test::ScopedSettings scoped;
        Settings settings;
        settings.setValue("engineLiveLineCount", stored);
        AnalysisSettingsTab tab(settings);
        tab.show();
        EXPECT_EQ(tab.lineCountPicker()->selected(), 1);
        EXPECT_EQ(settings.value("engineLiveLineCount"), stored);
        EXPECT_EQ(GameSession::liveLineCount(&settings), 3);
        tab.lineCountPicker()->segment(0)->click();
        EXPECT_EQ(settings.value("engineLiveLineCount").toInt(), 1);
    }
}

TEST(AnalysisSettingsTab, AnOpenGameTakesTheLineCountWithoutBeingReopened) {
    test::ScopedSettings scoped;
    Settings settings;
    // The session exists before the tab and is never told about it; the shared settings carry the
    // change.
    GameSession session(GameDocument::newCasualGame(), SessionServices{.settings = &settings});
    EXPECT_EQ(session.analysisVM().requestedMultiPV(), 3);
    AnalysisSettingsTab tab(settings);
    tab.show();
    tab.lineCountPicker()->segment(0)->click();
    EXPECT_EQ(session.analysisVM().requestedMultiPV(), 1);
    tab.lineCountPicker()->segment(1)->click();
    EXPECT_EQ(session.analysisVM().requestedMultiPV(), 3);

    settings.setValue("engineLiveLineCount", 1);
    GameSession opened(GameDocument::newCasualGame(), SessionServices{.settings = &settings});
    EXPECT_EQ(opened.analysisVM().requestedMultiPV(), 1) << "a game opened later starts with it";
}

} // namespace
} // namespace corvane
