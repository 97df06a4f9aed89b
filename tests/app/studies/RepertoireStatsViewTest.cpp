/*
 * Checks the repertoire statistics twice: first the model's static functions, which turn numbers
 * into texts, colours and bar heights, then the sheet itself in a real main window. The fixture
 * writes one PGN file, loads it through the store and records hits and misses on its two first
 * moves, so the expected figures can be worked out by hand. A test opens the window with root(),
 * then calls present(), which raises the flag in the UI state and waits for the statistics, since
 * they arrive after the sheet does. Closing is checked through the same flag, and the sheet
 * disappears somewhat later.
 */
#include "app/studies/RepertoireStatsView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "app/studies/MyStudiesBrowserView.h"
#include "app/studies/RepertoireStatsModel.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = RepertoireStatsModel;
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

TEST(RepertoireStatsFigures, PercentAndMasteryColour) {
    struct Case {
        double percent;
        const char* text;
        AdaptiveColor color;
    };
    // The text rounds while the colour goes by the unrounded value, so the two can seem to
    // disagree: 49.6 reads "50%" but stays red, and 74.9 reads "75%" but stays orange. The colour
    // changes at exactly 50 and 75.
    for (const Case& each : {Case{0, "0%", systemRed}, Case{49.6, "50%", systemRed},
                             Case{50, "50%", Palette::systemOrange}, Case{74.9, "75%", Palette::systemOrange},
                             Case{75, "75%", systemGreen}, Case{100, "100%", systemGreen}}) {
        SCOPED_TRACE(each.percent);
        EXPECT_EQ(Model::percentText(each.percent), QString::fromUtf8(each.text));
        EXPECT_EQ(Model::masteryColor(each.percent).light, each.color.light);
    }
    // The loop compares light values, so the dark variants of the red and the green are pinned
    // here.
    EXPECT_EQ(systemRed.dark, 0xFF453Au);
    EXPECT_EQ(systemGreen.dark, 0x30D158u);
}

TEST(RepertoireStatsFigures, ActivityBarsAndPositionLines) {
    // Bars scale to the largest count and have a floor: with a maximum of 4, a count of 4 gives
    // 40, 2 gives 20 and 0 gives 4.
    EXPECT_EQ(Model::activityBarHeights({0, 2, 4}), (std::vector<int>{4, 20, 40}));
    // With nothing but zeros there is no maximum to divide by, and each bar stays at the floor of
    // 4.
    EXPECT_EQ(Model::activityBarHeights(std::vector<int>(7, 0)), std::vector<int>(7, 4));
    EXPECT_EQ(Model::activityBarHeights({1, 0, 0, 0, 0, 0, 0}), (std::vector<int>{40, 4, 4, 4, 4, 4, 4}));
    // The number of plays is hits plus misses, 2 + 1 = 3.
    EXPECT_EQ(Model::positionLine({.pathSAN = "1. e4", .hits = 2, .misses = 1, .box = 2}),
              QStringLiteral("Joué 3×, raté 1× — box 2"));
    RepertoirePerformance::StudyStats stats;
    stats.movesFromGames = 0;
    stats.movesFromDrills = 12;
    // Both sources are added, 0 + 12, and the label names both even when one of them is zero.
    EXPECT_EQ(Model::movesText(stats), QStringLiteral("12 coups (drills + parties)"));
}

// The main window over a studies store of one drilled repertoire with two first moves.
class RepertoireStatsViewTest : public testing::Test {
  protected:
    void SetUp() override {
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        // The navigator's quit hook does nothing here, so it cannot end the test process.
        navigator->quitApplication = [] {};
        QDir().mkpath(shots);
        StudiesStore& store = state.studiesStore();
        // Emptying the folder before the reload is what makes the single entry asserted below
        // certain.
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        ASSERT_TRUE(
            writeFileAtomically(QDir(store.folder()).filePath("Repertoire.pgn"),
                                "[Event \"Répertoire\"]\n\n1. e4 (1. d4 d5 2. c4) 1... e5 2. Nf3 Nc6 *\n"));
        store.reload();
        ASSERT_EQ(store.entries().size(), 1);
        study = store.entries().front();
        document = store.document(study);
        ASSERT_TRUE(document);
        drill();
    }
    // The window and the navigator go before the store's data, so no view is left over a deleted
    // study. The drill state is deleted by study id, apart from the folder.
    void TearDown() override {
        if (navigator && navigator->mainWindow())
            navigator->mainWindow()->close();
        navigator.reset();
        QApplication::processEvents();
        state.studiesStore().drillState().deleteState(study.id);
        QDir(state.studiesStore().folder()).removeRecursively();
    }
    // Misses after 1. e4, hits after 1. d4; the positions after 1. e4 e5 missed three times.
    void drill() {
        // The root's children follow the PGN: the main move 1. e4 first, then its variation 1. d4.
        // One hit and three misses after 1. e4 e5 plus one hit after 1. d4 d5 make five visits
        // with two hits, the 40% mastery expected below.
        RepertoirePerformance& drills = state.studiesStore().drillState();
        const auto& e4 = document->root()->children()[0];
        const auto& d4 = document->root()->children()[1];
        const QString afterE4E5 = RepertoirePerformance::positionKey(e4->children()[0]->position());
        drills.recordHit(afterE4E5, study.id);
        for (int i = 0; i < 3; ++i)
            drills.recordMiss(afterE4E5, study.id);
        drills.recordHit(RepertoirePerformance::positionKey(d4->children()[0]->position()), study.id);
    }
    // Gives null when the central widget is of another type, which is why callers assert the
    // result before using it.
    MainWindowRoot* root() {
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        AppWindow* window = navigator->mainWindow();
        window->resize(1100, 760);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return qobject_cast<MainWindowRoot*>(window->centralWidget());
    }
    // The study is set before the flag goes up, so it is known when the sheet is built. The sheet
    // exists as soon as the flag is raised, but its statistics do not, hence the wait. Without a
    // sheet the result is null and nothing is waited for.
    RepertoireStatsView* present(MainWindowRoot* root) {
        state.ui().setRepertoireStatsEntry(study);
        state.ui().setShowRepertoireStats(true);
        RepertoireStatsView* sheet = root->repertoireStatsView();
        if (sheet) {
            EXPECT_TRUE(test::waitUntil([&] { return sheet->model().stats().has_value(); }));
        }
        return sheet;
    }
    QList<QString> texts(QWidget* widget, const QString& name) {
        QList<QString> found;
        for (QLabel* label : widget->findChildren<QLabel*>(name))
            found.append(label->text());
        return found;
    }

    // Members are destroyed in reverse order: the navigator before the state it refers to, and the
    // state before the toasts and tooltips it holds pointers to.
    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    StudyEntry study;
    std::shared_ptr<GameDocument> document;
};

TEST_F(RepertoireStatsViewTest, TheSheetShowsTheFiguresAndDrillsAWeakBranch) {
    MainWindowRoot* window = root();
    ASSERT_TRUE(window);
    RepertoireStatsView* sheet = present(window);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(600, 600));
    const RepertoirePerformance::StudyStats& stats = *sheet->model().stats();
    ASSERT_EQ(stats.weakBranches.size(), 2u);
    // A single line, because the position after 1. d4 d5 was visited once and the list needs at
    // least three visits. The other one has 1 + 3 = 4 plays.
    EXPECT_EQ(texts(sheet, "corvane.repertoireStats.positionLine"),
              QList<QString>{QStringLiteral("Joué 4×, raté 3× — box 1")});
    EXPECT_EQ(texts(sheet, "corvane.repertoireStats.mastery"), QList<QString>{QStringLiteral("40%")});
    EXPECT_EQ(sheet->findChildren<QWidget*>("corvane.repertoireStats.activityBar").size(), 7);
    // The sheet and its figures go when it closes below.
    const QUuid weakest = stats.weakBranches.front().rootNodeID;

    // Lowering the flag and presenting again gives a sheet built under the scheme just set. The
    // pointer is replaced in each pass because the former sheet goes away.
    for (const char* scheme : {"dark", "light"}) {
        Settings::shared().setValue(QString(Appearance::settingKey), QString::fromUtf8(scheme));
        state.ui().setShowRepertoireStats(false);
        sheet = present(window);
        ASSERT_TRUE(sheet);
        QApplication::processEvents();
        EXPECT_TRUE(sheet->grab().save(shots + "/repertoire-stats-" + scheme + ".png"));
    }

    // The buttons follow the order of the weak branches, so the first one carries the root node of
    // the weakest.
    const QList<QPushButton*> drills = sheet->findChildren<QPushButton*>("corvane.repertoireStats.drill");
    ASSERT_EQ(drills.size(), 2);
    EXPECT_EQ(drills.front()->property("rootNodeID").toUuid(), weakest);
    QTest::mouseClick(drills.front(), Qt::LeftButton);
    // The click lowers the flag and clears the entry at once, while the widget goes later and has
    // to be waited for. The new session must train from the branch's root node, not from the start
    // of the game.
    EXPECT_FALSE(state.ui().showRepertoireStats());
    EXPECT_FALSE(state.ui().repertoireStatsEntry().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return !window->repertoireStatsView(); }));
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->training());
    EXPECT_EQ(session->training()->mode(), TrainingMode::all);
    EXPECT_EQ(session->training()->startNodeID(), std::optional<QUuid>(weakest));
}

TEST_F(RepertoireStatsViewTest, FermerClosesAndAnUnreadableStudyShowsNothing) {
    MainWindowRoot* window = root();
    ASSERT_TRUE(window);
    RepertoireStatsView* sheet = present(window);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(state.ui().showRepertoireStats());
    EXPECT_TRUE(test::waitUntil([&] { return !window->repertoireStatsView(); }));

    // From the browser's own entry point, on a study whose file does not read.
    StudiesStore& store = state.studiesStore();
    // An empty file is still listed by the store, under its file name, so it has an id to ask
    // statistics for but no game to compute them from.
    ASSERT_TRUE(writeFileAtomically(QDir(store.folder()).filePath("Cassee.pgn"), QByteArray()));
    store.reload();
    QUuid broken;
    for (const StudyEntry& entry : store.entries())
        if (entry.title == "Cassee")
            broken = entry.id;
    ASSERT_FALSE(broken.isNull());
    auto* browser = qobject_cast<MyStudiesBrowserView*>(window->content());
    ASSERT_TRUE(browser);
    MyStudiesBrowserActions actions(state, browser->model());
    actions.openStatistics(broken);
    EXPECT_FALSE(window->repertoireStatsView());
    EXPECT_FALSE(state.ui().showRepertoireStats()) << "the flag does not stay raised";
    actions.openStatistics(QUuid::createUuid());
    EXPECT_FALSE(state.ui().showRepertoireStats()) << "an unknown study raises nothing";
}

TEST_F(RepertoireStatsViewTest, EmptyListsSayThereIsNotEnoughData) {
    // Removes what SetUp drilled. Without visits there is neither a weak branch nor a weak
    // position, so each of the two lists shows its own message and no drill button is built.
    state.studiesStore().drillState().deleteState(study.id);
    MainWindowRoot* window = root();
    ASSERT_TRUE(window);
    RepertoireStatsView* sheet = present(window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(texts(sheet, "corvane.repertoireStats.empty"),
              (QList<QString>{QStringLiteral("Pas encore assez de données"),
                              QStringLiteral("Pas encore assez de données (min 3 visites par position)")}));
    EXPECT_TRUE(sheet->findChildren<QPushButton*>("corvane.repertoireStats.drill").isEmpty());
}

} // namespace
} // namespace corvane
