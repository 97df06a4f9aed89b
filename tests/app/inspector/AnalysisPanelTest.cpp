/*
 * Tests the analysis panel in two steps: first its static text builders as plain functions, then
 * real header and content widgets that are fed AnalysisPanelInputs and read back through their
 * accessors. Games come from a string of SAN moves, and the fixture turns a ply number into inputs
 * that point into its own game. Panels know nothing of each other: the chosen tab travels through
 * the shared Settings, so a click in one header reaches the other panels that read the same key.
 * Counts of rebuilds tell apart a real redraw from inputs that were merely stored.
 */
#include "app/inspector/AnalysisPanelView.h"
#include "app/inspector/EngineTabView.h"
#include "app/inspector/EvalTabView.h"
#include "app/inspector/InfoTabView.h"
#include "app/inspector/VariationLinesSectionView.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using Panel = AnalysisPanelView;

// Plays the space-separated SAN moves from the standard start, as children of the root. Empty
// parts are skipped because a repeated string ends in a blank, which would otherwise be handed on
// as an empty move.
std::shared_ptr<GameDocument> gameOf(const QString& sans) {
    auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    doc->addMoves(sans.split(QLatin1Char(' '), Qt::SkipEmptyParts), doc->root());
    return doc;
}

// Fills just the four fields the header reads for its verdict. The default accuracy of 87.4 is the
// figure the precision label is later expected to show.
MoveAnnotation verdict(MoveClassification c, double before, double after, double accuracy = 87.4) {
    MoveAnnotation a;
    a.classification = c;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.accuracy = accuracy;
    return a;
}

TEST(AnalysisPanelTexts, ProgressLossPrecisionAndPaths) {
    // Both sides bring a knight out and back, which returns to the same placement, so the four
    // plies can be repeated ten times to get 40 legal ones.
    const auto forty = gameOf(QStringLiteral("Nf3 Nf6 Ng1 Ng8 ").repeated(10));
    ASSERT_EQ(forty->mainLine().size(), 40u);
    // The count is progress times the main line's length: 0.5 of 40 gives 20. Without a document
    // the length is taken as 1, and there 0.4 gives 0 while 0.5 gives 1, so the product is rounded
    // to the nearest whole number and not cut off.
    EXPECT_EQ(Panel::progressText(0.5, forty.get()), "Analyse globale — 20/40");
    EXPECT_EQ(Panel::progressText(0.4, nullptr), "Analyse globale — 0/1");
    EXPECT_EQ(Panel::progressText(0.5, nullptr), "Analyse globale — 1/1");

    // A drop of exactly 0.5 points yields no text. 60 - 59.44 = 0.56 is past that limit and is
    // shown rounded to one decimal, as 0.6.
    EXPECT_EQ(Panel::lossText(verdict(MoveClassification::good, 60, 59.5)), std::nullopt);
    EXPECT_EQ(Panel::lossText(verdict(MoveClassification::good, 60, 59.44)), "-0.6%");
    EXPECT_EQ(Panel::precisionText(87.4), "Précision : 87.4%");
    EXPECT_EQ(Panel::badgeText(MoveClassification::good), "\u2713");
    EXPECT_EQ(Panel::badgeText(MoveClassification::blunder),
              MoveClassificationInfo::symbol(MoveClassification::blunder));

    struct Empty {
        bool hasMove, analysed, analysing;
        QString text;
    };
    // The order of the checks matters. An unanalysed game is reported before a missing move, as
    // the second case has neither; a running analysis turns the same unanalysed move into one that
    // is not evaluated yet.
    for (const Empty& e :
         {Empty{true, false, false, "Partie non analysée"}, Empty{false, false, false, "Partie non analysée"},
          Empty{false, true, false, "Aucun coup sélectionné"}, Empty{true, false, true, "Coup non évalué"}})
        EXPECT_EQ(Panel::emptyMessage(e.hasMove, e.analysed, e.analysing), e.text) << e.text.toStdString();

    // The first flag is the live game, the second the running work. The live game wins when both
    // are set.
    EXPECT_EQ(Panel::deepenTooltip(true, true), "Disponible une fois la partie terminée et analysée");
    EXPECT_EQ(Panel::deepenTooltip(false, false),
              "Approfondir ce coup : le rejouer au moteur local à la profondeur 20 (le lot tourne à 15)");
    EXPECT_EQ(Panel::deepenTooltip(false, true), "Approfondissement en cours…");

    const auto game = gameOf(QStringLiteral("e4 e5 Nf3 Nc6"));
    // The path runs from the root to the node, its own move included. The root has no move and
    // gives an empty list; index 2 of the main line is the third ply, so three moves come back.
    EXPECT_TRUE(Panel::sanPath(game->root()).isEmpty());
    EXPECT_EQ(Panel::sanPath(game->mainLine()[2]), QStringList({"e4", "e5", "Nf3"}));

    // A stored name that matches no tab falls back to the lines tab.
    EXPECT_EQ(AnalysisTabInfo::selected("foo"), AnalysisTab::lines);
    EXPECT_EQ(AnalysisTabInfo::selected("info"), AnalysisTab::info);
}

// Holds the game for the whole test, since the inputs made by at() carry a plain pointer to it.
// The tooltips are built on the settings reference and so must be declared after it.
class AnalysisPanelFixture : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    AppTooltips tooltips{settings};
    std::shared_ptr<GameDocument> game = gameOf(QStringLiteral("e4 e5 Nf3 Nc6"));

    // Ply 0 is the root and ply n is mainLine()[n - 1], so at(3) selects Nf3. With four moves in
    // the game, ply must stay between 0 and 4.
    AnalysisPanelInputs at(int ply) {
        AnalysisPanelInputs in;
        in.document = game.get();
        in.currentNode = ply == 0 ? game->root() : game->mainLine()[std::size_t(ply - 1)];
        return in;
    }
};

TEST_F(AnalysisPanelFixture, SummaryOrEmptyStateOfTheSelectedMove) {
    Panel header(AnalysisPanelPart::header, settings, {.tooltips = &tooltips});
    AnalysisPanelInputs in = at(3);
    in.annotation = verdict(MoveClassification::good, 60, 59.44);
    header.setInputs(in);
    // The header is never shown in this test, so isVisible() would be false for each child.
    // isVisibleTo() asks instead whether the child would appear if the header did.
    EXPECT_TRUE(header.summaryRow()->isVisibleTo(&header));
    EXPECT_FALSE(header.emptyRow()->isVisibleTo(&header));
    EXPECT_EQ(header.badge()->text(), "\u2713");
    EXPECT_EQ(header.classLabel()->text(), MoveClassificationInfo::label(MoveClassification::good));
    EXPECT_EQ(header.precisionLabel()->text(), "Précision : 87.4%");
    EXPECT_EQ(header.precisionLabel()->accessibleName(), "corvane.session.precision");
    EXPECT_TRUE(header.lossBox()->isVisibleTo(&header));
    EXPECT_EQ(header.lossLabel()->text(), "-0.6%");
    // No deepening action, no button.
    EXPECT_FALSE(header.deepenButton()->isVisibleTo(&header));
    EXPECT_FALSE(header.progressStrip()->isVisibleTo(&header));

    // The loss is now exactly 0.5, so its box goes while the rest of the summary may stay. Half of
    // the game's four plies reads 2/4.
    in.annotation = verdict(MoveClassification::good, 60, 59.5);
    in.isAnalyzing = true;
    in.progress = 0.5;
    header.setInputs(in);
    EXPECT_FALSE(header.lossBox()->isVisibleTo(&header));
    EXPECT_TRUE(header.progressStrip()->isVisibleTo(&header));
    EXPECT_EQ(header.progressLabel()->text(), "Analyse globale — 2/4");

    struct Empty {
        int ply;
        bool analysed;
        QString square, message;
    };
    // The same header is used again, so each case also checks that the summary drawn before gives
    // way. The square shows the move in French letters, Nf3 as Cf3, and is empty at the root.
    for (const Empty& e :
         {Empty{3, false, "Cf3", "Partie non analysée"}, Empty{0, true, "", "Aucun coup sélectionné"},
          Empty{3, true, "Cf3", "Coup non évalué"}}) {
        AnalysisPanelInputs empty = at(e.ply);
        empty.gameIsAnalyzed = e.analysed;
        header.setInputs(empty);
        EXPECT_TRUE(header.emptyRow()->isVisibleTo(&header));
        EXPECT_FALSE(header.summaryRow()->isVisibleTo(&header));
        EXPECT_EQ(header.emptySquare()->text(), e.square);
        EXPECT_EQ(header.emptyLabel()->text(), e.message);
    }
}

TEST_F(AnalysisPanelFixture, DeepenButtonFollowsTheGameAndTheWork) {
    Panel header(AnalysisPanelPart::header, settings, {.tooltips = &tooltips});
    int deepened = 0;
    AnalysisPanelInputs in = at(2);
    in.annotation = verdict(MoveClassification::mistake, 60, 40);
    in.onDeepenMove = [&] { ++deepened; };
    header.setInputs(in);
    // Shown for real, because the checks below use isVisible() and a mouse click.
    header.show();
    QToolButton* button = header.deepenButton();
    // Looks the effect up at each call, so the reading stays right even if new inputs install
    // another one. The cast is unchecked and relies on the button having an opacity effect.
    const auto opacity = [&] {
        return static_cast<QGraphicsOpacityEffect*>(button->graphicsEffect())->opacity();
    };
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(header.deepenSpinner()->isVisible());
    EXPECT_EQ(button->toolTip(), Panel::deepenTooltip(false, false));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(deepened, 1);

    struct Case {
        bool live, busy;
        double opacity;
        QString tooltip;
    };
    // Either flag disables the button, but only a live game fades it to 0.35. The spinner follows
    // the busy flag alone, so in the second case it turns beside the live game's tooltip.
    for (const Case& c : {Case{true, false, 0.35, "Disponible une fois la partie terminée et analysée"},
                          Case{true, true, 0.35, "Disponible une fois la partie terminée et analysée"},
                          Case{false, true, 1.0, "Approfondissement en cours…"}}) {
        in.isLiveGame = c.live;
        in.deepenBusy = c.busy;
        header.setInputs(in);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_DOUBLE_EQ(opacity(), c.opacity);
        EXPECT_EQ(header.deepenSpinner()->isVisible(), c.busy);
        EXPECT_EQ(button->toolTip(), c.tooltip);
    }
    // Switching tooltips off in the settings clears the text already on the button, without new
    // inputs.
    settings.setValue(QLatin1String(AppTooltip::enabledKey), false);
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(AnalysisPanelFixture, RebuildsOnlyWhenTheComparedInputsChange) {
    Panel header(AnalysisPanelPart::header, settings);
    AnalysisPanelInputs in = at(2);
    in.annotation = verdict(MoveClassification::good, 50, 50);
    in.analysisResult.whiteAccuracy = 80;
    header.setInputs(in);
    // The first inputs count as one rebuild, which is the base for the counts below.
    ASSERT_EQ(header.rebuildCount(), 1);

    int calls = 0;
    // Differs from the drawn inputs in its callback and in the result's annotation map, neither of
    // which makes the header draw again. The panel must still store the new inputs, or a click
    // would run a stale callback.
    AnalysisPanelInputs same = in;
    same.onDeepenMove = [&] { ++calls; };
    same.analysisResult.annotations.insert(QUuid::createUuid(), verdict(MoveClassification::blunder, 90, 10));
    same.gameVM = nullptr;
    header.setInputs(same);
    EXPECT_EQ(header.rebuildCount(), 1);
    // The newest action is the one a click runs, though nothing was drawn again.
    header.inputs().onDeepenMove();
    EXPECT_EQ(calls, 1);

    AnalysisPanelInputs moved = same;
    moved.currentNode = game->mainLine()[2];
    header.setInputs(moved);
    EXPECT_EQ(header.rebuildCount(), 2);
    // The accuracies of the result are compared even though its annotations are not, so this one
    // field brings the count from 2 to 3.
    moved.analysisResult.blackAccuracy = 70;
    header.setInputs(moved);
    EXPECT_EQ(header.rebuildCount(), 3);
}

TEST_F(AnalysisPanelFixture, OneClickOnATabSwitchesEveryWindowsContent) {
    // An unknown tab name opens the lines tab, and the check further down shows that the stored
    // "foo" is not overwritten until a tab is clicked.
    settings.setValue(QLatin1String(AnalysisTabInfo::settingsKey), QStringLiteral("foo"));
    GameViewModel vm(*game);
    // Two header and content pairs play two windows. They share the settings and the board model,
    // with no link from one panel to another.
    Panel headerA(AnalysisPanelPart::header, settings), contentA(AnalysisPanelPart::content, settings);
    Panel headerB(AnalysisPanelPart::header, settings), contentB(AnalysisPanelPart::content, settings);
    for (Panel* p : {&headerA, &contentA, &headerB, &contentB}) {
        AnalysisPanelInputs in = at(2);
        in.gameVM = &vm;
        p->setInputs(in);
        p->show();
    }
    EXPECT_TRUE(headerA.tabBar()->button(AnalysisTab::lines)->isChecked());
    EXPECT_TRUE(contentA.engineTab()->isVisible());
    EXPECT_TRUE(contentA.variationLines());
    EXPECT_EQ(settings.string(QLatin1String(AnalysisTabInfo::settingsKey)), "foo");

    // Taken before the click: switching tabs must change what is visible without rebuilding the
    // panel.
    const int rebuilt = contentB.rebuildCount();
    QTest::mouseClick(headerA.tabBar()->button(AnalysisTab::eval), Qt::LeftButton);
    EXPECT_EQ(settings.string(QLatin1String(AnalysisTabInfo::settingsKey)), "eval");
    for (Panel* content : {&contentA, &contentB}) {
        EXPECT_TRUE(content->evalTab()->isVisible());
        EXPECT_FALSE(content->engineTab()->isVisible());
    }
    // The second header got no click, so both its newly checked button and its unchecked one come
    // from the settings change.
    EXPECT_TRUE(headerB.tabBar()->button(AnalysisTab::eval)->isChecked());
    EXPECT_FALSE(headerB.tabBar()->button(AnalysisTab::lines)->isChecked());
    EXPECT_EQ(contentB.rebuildCount(), rebuilt);

    // The other direction: a click in the second window changes the first one's content.
    QTest::mouseClick(headerB.tabBar()->button(AnalysisTab::info), Qt::LeftButton);
    EXPECT_TRUE(contentA.infoTab()->isVisible());
    EXPECT_EQ(contentA.infoTab()->document(), game.get());
}

TEST_F(AnalysisPanelFixture, LinesWithoutABoardModelShowTheEngineTabAlone) {
    Panel content(AnalysisPanelPart::content, settings);
    // at() sets no gameVM, so the content has no variation lines. The engine tab still gets the
    // path to the selected node, here the two plies e4 e5.
    content.setInputs(at(2));
    content.show();
    EXPECT_TRUE(content.engineTab()->isVisible());
    EXPECT_EQ(content.variationLines(), nullptr);
    EXPECT_EQ(content.engineTab()->inputs().basePathSANs, QStringList({"e4", "e5"}));
}

} // namespace
} // namespace corvane
