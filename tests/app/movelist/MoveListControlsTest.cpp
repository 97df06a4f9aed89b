/*
 * Clicks the real toolbar, navigation bar and review strip and checks what reaches the settings,
 * the document and the game view model, then checks where studies are saved. The fixture gives
 * each test the same four-move game standing at its start, one session over it and the shared
 * settings. Input enters as mouse clicks, sent events, an emitted signal or written settings;
 * results are read back from the session's objects or from the widgets' symbols, tints and
 * tooltips. Changes that arrive late, such as the column hiding or the strip refreshing, are
 * waited for before the next step.
 */
#include "app/gamewindow/GameDetailView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/EngineTabView.h"
#include "app/inspector/NotationToolbar.h"
#include "app/inspector/ReviewStripView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/movelist/MoveListScrollView.h"
#include "app/movelist/NavigationBar.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace corvane {
namespace {

// Raw setting names let the tests store values directly, including ones outside the buttons'
// cycles such as "sideways".
const QString variationKey = QStringLiteral("variationDisplayMode");
const QString commentKey = QStringLiteral("commentDisplayMode");
const QString scaleKey = QStringLiteral("ui.movesTextScale");

// The win chance falls from 55 to 20, which the review strip shows as a loss of 35.0%, and the
// line's score of 40 is shown as +0.4. There is one best line, so its ghost index is 0.
MoveAnnotation blunder(QStringList line) {
    MoveAnnotation a;
    a.classification = MoveClassification::blunder;
    a.winPercentBefore = 55;
    a.winPercentAfter = 20;
    a.bestLines = {EngineLine{std::move(line), 40, std::nullopt}};
    return a;
}

// Member order matters: the session takes the addresses of the settings and shortcuts, and doc and
// vm are references into the session. Members are destroyed in reverse, so the session goes before
// the shortcuts it points to.
class MoveListControls : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    AppTooltips tooltips{settings};
    ShortcutsStore shortcuts;
    GameSession session{gameOf(), SessionServices{.settings = &settings, .shortcuts = &shortcuts}};
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();

    // Static because it runs while the session member is still being initialised. The main line it
    // builds leaves out the root: line[0] is e4, line[1] e5, line[2] Qh5 and line[3] Nc6.
    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5", "Qh5", "Nc6"}, doc->root());
        doc->goToStart();
        return doc;
    }
    // The view is shown because isVisible() is false for a child of a hidden window. The caller
    // owns it as a local, so it is destroyed before the session and tooltips it refers to.
    std::unique_ptr<AnalysisInspectorView> inspector() {
        auto made = std::make_unique<AnalysisInspectorView>(
            session, settings, AnalysisInspectorInputs{.panels = {.tooltips = &tooltips}});
        made->resize(1000, 700);
        made->show();
        return made;
    }
    // Resolves against the widget under test, so the expected colour follows whichever scheme that
    // widget uses.
    QColor resolved(const AdaptiveColor& color, const QWidget& on) const { return color.resolve(&on); }
};

TEST_F(MoveListControls, ModeButtonsCycleAndReadUnknownValuesAsTheirDefault) {
    NotationToolbar bar(session, settings, &tooltips);
    for (const QString& start :
         {QStringLiteral("all"), QStringLiteral("principal"), QStringLiteral("none")}) {
        // Three clicks must come back to the start from each of the three modes. Buttons that did
        // nothing would pass this too, so the single steps further down check what one click
        // stores.
        settings.setValue(variationKey, start);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(&bar.variationButton(), Qt::LeftButton);
        EXPECT_EQ(settings.string(variationKey), start);
    }
    for (const QString& start :
         {QStringLiteral("hidden"), QStringLiteral("compact"), QStringLiteral("article")}) {
        settings.setValue(commentKey, start);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(&bar.commentButton(), Qt::LeftButton);
        EXPECT_EQ(settings.string(commentKey), start);
    }

    // An unknown value is shown as "all". The click then stores the mode after "all", which is
    // "principal", so the unknown value also acts as "all" in the cycle.
    settings.setValue(variationKey, QStringLiteral("sideways"));
    EXPECT_EQ(bar.variationButton().symbol(), QStringLiteral("arrow.triangle.branch"));
    EXPECT_EQ(bar.variationButton().tint(), resolved(Palette::accent, bar));
    EXPECT_EQ(appTooltipText(&bar.variationButton()),
              QStringLiteral("Variantes : toutes (cliquer : principales seules)"));
    EXPECT_FALSE(bar.principalBadge().isVisibleTo(&bar));
    QTest::mouseClick(&bar.variationButton(), Qt::LeftButton);
    EXPECT_EQ(settings.string(variationKey), QStringLiteral("principal"));
    EXPECT_TRUE(bar.principalBadge().isVisibleTo(&bar));
    // From "principal" the next mode is "none", the one that loses the accent tint.
    QTest::mouseClick(&bar.variationButton(), Qt::LeftButton);
    EXPECT_EQ(bar.variationButton().symbol(), QStringLiteral("arrow.down"));
    EXPECT_EQ(bar.variationButton().tint(), resolved(Palette::textTertiary, bar));

    // The unknown comment mode falls back to "compact", so the clicks step from there: compact to
    // article, then article to hidden.
    settings.setValue(commentKey, QStringLiteral("bavard"));
    EXPECT_EQ(bar.commentButton().symbol(), QStringLiteral("text.bubble.fill"));
    EXPECT_EQ(bar.commentButton().tint(), resolved(Palette::accent, bar));
    QTest::mouseClick(&bar.commentButton(), Qt::LeftButton);
    EXPECT_EQ(settings.string(commentKey), QStringLiteral("article"));
    EXPECT_EQ(bar.commentButton().symbol(), QStringLiteral("text.alignleft"));
    QTest::mouseClick(&bar.commentButton(), Qt::LeftButton);
    EXPECT_EQ(bar.commentButton().symbol(), QStringLiteral("text.bubble"));
    EXPECT_EQ(bar.commentButton().tint(), resolved(Palette::textTertiary, bar));
    EXPECT_EQ(appTooltipText(&bar.commentButton()),
              QStringLiteral("Commentaires : masqués (cliquer : extraits)"));
}

TEST_F(MoveListControls, TextSizeMenuChecksThePresetWithinAHundredth) {
    NotationToolbar bar(session, settings, &tooltips);
    struct Case {
        double stored;
        QStringList checked;
        bool accent;
    };
    // The check mark and the accent have separate thresholds. 1.01 is already too far from 1.0 to
    // check "Normal" but not yet enough for the accent, while 1.02 has the accent with nothing
    // checked. 1.155 still counts as "Grand", and 1.2 lies between presets.
    const std::vector<Case> cases = {
        {1.0, {"Normal"}, false}, {1.01, {}, false}, {1.02, {}, true},
        {1.155, {"Grand"}, true}, {1.2, {}, true},   {1.3, {"Très grand"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.setValue(scaleKey, c.stored);
        // The items are asked for after the setting is stored, so their check marks reflect this
        // case.
        const ToolbarMenuItems items = bar.textSizeMenuItems();
        ASSERT_EQ(items.size(), 3u);
        // Collecting every checked title also catches two presets being checked at once.
        QStringList checked;
        for (const ToolbarMenuItem& item : items)
            if (item.symbol == QStringLiteral("checkmark"))
                checked.append(item.title);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(bar.textSizeButton().tint(),
                  resolved(c.accent ? Palette::accent : Palette::textTertiary, bar));
    }
    bar.textSizeMenuItems()[2].action();
    EXPECT_DOUBLE_EQ(settings.number(scaleKey, 0), 1.3);
    EXPECT_EQ(appTooltipText(&bar.textSizeButton()),
              QStringLiteral("Taille du texte des coups et des lignes"));
}

TEST_F(MoveListControls, AnalysisToggleFlipsTheColumn) {
    auto view = inspector();
    NotationToolbar& bar = view->notationToolbar();
    EXPECT_EQ(appTooltipText(&bar.analysisButton()), QStringLiteral("Masquer l'analyse"));
    QTest::mouseClick(&bar.analysisButton(), Qt::LeftButton);
    EXPECT_FALSE(session.analysisColumnVisible());
    // The session's flag flips at once, but the column stays visible until the transition ends.
    // Hence the wait below before the second click.
    EXPECT_TRUE(view->isTransitionRunning());
    EXPECT_EQ(bar.analysisButton().symbol(), QStringLiteral("rectangle.righthalf.inset.filled.arrow.right"));
    EXPECT_EQ(appTooltipText(&bar.analysisButton()), QStringLiteral("Afficher l'analyse"));
    ASSERT_TRUE(test::waitUntil([&] { return !view->analysisColumn().isVisible(); }));
    QTest::mouseClick(&bar.analysisButton(), Qt::LeftButton);
    EXPECT_TRUE(session.analysisColumnVisible());
}

TEST_F(MoveListControls, NavigationButtonsAndMistakeJumps) {
    NavigationBar bar(session, &tooltips);
    bar.show();
    // With no annotations there is no mistake to jump to in either direction.
    for (bool forward : {false, true}) {
        EXPECT_FALSE(bar.mistakeButton(forward).isEnabled());
        EXPECT_EQ(bar.mistakeButton(forward).tint(), resolved(Palette::textDisabled, bar));
    }
    // The fixture's store has no bindings of its own yet, so the tooltip must show the default
    // one.
    const QString next =
        ShortcutsStore::defaultBindings().at(ShortcutAction::jumpNextMistake).displayString();
    EXPECT_EQ(appTooltipText(&bar.mistakeButton(true)), "Faute suivante (" + next + ")");
    EXPECT_EQ(bar.startButton().accessibleName(), QStringLiteral("Position de départ"));
    EXPECT_EQ(bar.endButton().accessibleName(), QStringLiteral("Dernier coup"));

    const auto& line = doc.mainLine();
    // One blunder, on Qh5, is enough to light the backward button as well, although the game still
    // stands at its start with nothing before it.
    session.analysisVM().setAnnotations({{line[2]->id(), blunder({"Nf3"})}});
    EXPECT_TRUE(bar.mistakeButton(true).isEnabled());
    EXPECT_EQ(bar.mistakeButton(false).tint(), resolved(Palette::warning, bar));
    QTest::mouseClick(&bar.mistakeButton(true), Qt::LeftButton);
    EXPECT_EQ(doc.currentNode(), line[2]);

    // The bar already exists when the binding changes, so its tooltip has to follow the store.
    const ShortcutBinding own(QStringLiteral("p"), Qt::ControlModifier);
    shortcuts.setBindings({{ShortcutAction::jumpPrevMistake, own}});
    EXPECT_EQ(appTooltipText(&bar.mistakeButton(false)), "Faute précédente (" + own.displayString() + ")");

    QTest::mouseClick(&bar.endButton(), Qt::LeftButton);
    EXPECT_EQ(doc.currentNode(), line.back());
    // Stepping back from Nc6 lands on Qh5 and remembers Nc6 as the undone move.
    QTest::mouseClick(&bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(doc.currentNode(), line[2]);
    EXPECT_EQ(vm.lastUndoneMove(), line[3]->move());
    QTest::mouseClick(&bar.forwardButton(), Qt::LeftButton);
    QTest::mouseClick(&bar.startButton(), Qt::LeftButton);
    EXPECT_EQ(doc.currentNode(), doc.root());
}

TEST_F(MoveListControls, ReviewStripShowsTheRecommendationAndEntersIt) {
    // Stored before the view is built, so the chips read Cf3 and Cc6 where the annotation holds
    // Nf3 and Nc6.
    settings.setValue(QStringLiteral("tessalt.notation.style"), QStringLiteral("french"));
    const auto& line = doc.mainLine();
    session.analysisVM().setAnnotations({{line[2]->id(), blunder({"Nf3", "Nc6", "Bc4", "Nf6", "d3"})}});
    auto view = inspector();
    // Starts on a move without annotation. The build is awaited first, since a strip in a view not
    // yet built would be hidden for the wrong reason.
    vm.goToNode(line[1]);
    test::waitUntil([&] { return (view->buildCount() > 0) == true; });
    ASSERT_EQ(view->buildCount() > 0, true);
    EXPECT_FALSE(view->reviewStrip().isVisibleTo(view.get()));

    vm.goToNode(line[2]);
    ReviewStripView& strip = view->reviewStrip();
    ASSERT_TRUE(test::waitUntil([&] { return strip.isVisibleTo(view.get()); }));
    EXPECT_EQ(strip.titleLabel().text(), QStringLiteral("REVUE"));
    EXPECT_EQ(strip.bestTitleLabel().text(), QStringLiteral("Meilleur :"));
    EXPECT_TRUE(strip.continuationRow().isVisibleTo(&strip));
    EXPECT_EQ(strip.continuationTitleLabel().text(), QStringLiteral("Continuation :"));
    EXPECT_EQ(strip.bestChip().text(), QStringLiteral("Cf3"));
    // Of the five moves in the best line, the first has its own chip and the other four follow
    // here. Continuation chip k is therefore step k + 1 of the line.
    ASSERT_EQ(strip.continuationChips().size(), 4u);
    EXPECT_EQ(strip.continuationChips()[0]->text(), QStringLiteral("Cc6"));
    EXPECT_EQ(strip.evalLabel().text(), QStringLiteral("+0.4"));
    EXPECT_EQ(strip.lossLabel().text(), QStringLiteral("perte \u221235.0%"));
    const QString step =
        ShortcutsStore::defaultBindings().at(ShortcutAction::ghostStepForward).displayString();
    EXPECT_EQ(strip.hintLabel().text(), step + QStringLiteral(" dérouler · Échap quitter"));

    // Leaves ghost mode first, so that the click on the best chip is what enters the line.
    vm.exitGhostMode();
    QTest::mouseClick(&strip.bestChip(), Qt::LeftButton);
    EXPECT_EQ(vm.ghostSource(), GhostSource::engine());
    EXPECT_EQ(vm.ghostLineIndex(), 0);
    EXPECT_EQ(vm.ghostStepIndex(), 0);
    // The view model changes with the click, but the strip's inputs may follow later.
    ASSERT_TRUE(test::waitUntil([&] { return strip.inputs().info.isSelectedLine; }));
    EXPECT_TRUE(strip.selectedMark().isVisibleTo(&strip));
    // Chip 2 is Nf6, the fourth move of the line, which is step 3 counted from zero.
    QTest::mouseClick(strip.continuationChips()[2], Qt::LeftButton);
    EXPECT_EQ(vm.ghostStepIndex(), 3);
    test::waitUntil([&] { return strip.inputs().info.activeStepIndex == 3; });
    ASSERT_EQ(strip.inputs().info.activeStepIndex, 3);

    // Pointing at a chip previews the position with the stored moves.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // The event is sent straight to the chip, so the test does not depend on where the real
    // pointer is. The hovered step counts continuation chips, so Nc6 is 0 here although it is step
    // 1 of the line.
    QApplication::sendEvent(strip.continuationChips()[0], &enter);
    ASSERT_TRUE(strip.popover());
    EXPECT_EQ(strip.hoveredStep(), 0);
    EXPECT_EQ(strip.popover()->content().movesText, QStringLiteral("Nf3 Nc6"));
    EXPECT_EQ(strip.popover()->content().boardSize, 200);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip.continuationChips()[0], &leave);
    EXPECT_FALSE(strip.hoveredStep());
}

TEST_F(MoveListControls, ContextActionsFromTheListReachTheSession) {
    auto view = inspector();
    const auto& line = doc.mainLine();
    // Emits the list's signal directly instead of opening a menu, which tests only the path from
    // the list to the session. Editing a comment must also make that move the current one.
    emit view->moveList()->contextActionRequested(line[1], {MoveListView::ContextAction::editComment, {}});
    EXPECT_EQ(doc.currentNode(), line[1]);
    EXPECT_EQ(vm.commentPopoverNode(), line[1]);
}

TEST_F(MoveListControls, StudiesAreWrittenByTheStoreThatHoldsTheirFile) {
    test::TempDir dir;
    StudiesStore studies(dir.filePath(QStringLiteral("Etudes")), false);
    StudiesStore exercises(dir.filePath(QStringLiteral("Exercices")), false);
    // Both folders exist, so a missing folder cannot explain where the study ends up.
    studies.ensureFolder();
    exercises.ensureFolder();
    doc.setStudy(true);
    doc.setEvent(QStringLiteral("Sortie de dame"));
    const QString inExercises = dir.filePath(QStringLiteral("Exercices/Sortie de dame.pgn"));
    // The file lies in the second store's folder, so that store must write it even though the
    // other one comes first in the call.
    doc.setFileURL(QUrl::fromLocalFile(inExercises));
    const MoveListActionPorts ports = GameDetailView::studySavePorts(studies, exercises);
    // The result is an error text if there is one; no value means the study was saved.
    EXPECT_FALSE(ports.saveStudy(doc));
    EXPECT_TRUE(QFile::exists(inExercises));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Etudes"))).entryList({"*.pgn"}).isEmpty());

    // A folder that cannot be written gives the reason.
    QFile blocker(dir.filePath(QStringLiteral("Bloque")));
    // An ordinary file takes the name the folder would need, so the folder cannot be created
    // there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StudiesStore blocked(dir.filePath(QStringLiteral("Bloque")), false);
    // Without a file the study belongs to neither store yet, and saving falls to the first one,
    // here the blocked one. Keeping the old path would send it to the exercises, where it saves
    // normally.
    doc.setFileURL(std::nullopt);
    const auto error = GameDetailView::studySavePorts(blocked, exercises).saveStudy(doc);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}

} // namespace
} // namespace corvane
