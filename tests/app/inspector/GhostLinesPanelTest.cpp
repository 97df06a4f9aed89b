/*
 * Drives a real panel of candidate lines with clicks, double clicks, hover events and menu
 * actions, then checks its widgets, the session's view model and the settings. Two plain tests
 * first pin the static text and colour rules without building a panel. The fixture tests share a
 * game stopped after 1.e4 e5 with Nf3 still ahead, so a line starting with Nf3 is partly in the
 * tree and partly missing from it. They build the panel, hand it lines through setInfo(), and then
 * reach for rows and chips. The last fixture adds an engine-backed scorer whose results arrive
 * through the event loop.
 */
#include "app/inspector/GhostLinesPanel.h"
#include "app/board/MiniBoardView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/MoveFlowLayout.h"
#include "concurrency/MainThread.h"
#include "core/engine/DriverTestSupport.h"
#include "core/model/ChessUtilities.h"
#include "core/model/GameDocument.h"
#include "core/model/NotationStyle.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using Panel = GhostLinesPanel;
using Score = GhostLineScorer::Score;

// Compares both variants, so two palette entries that agree in the light scheme alone still count
// as different.
bool sameColour(const AdaptiveColor& a, const AdaptiveColor& b) {
    return a.light == b.light && a.dark == b.dark;
}

// The calls before the first setValue expect French letters, so this test also covers what is
// shown when it has not chosen a notation itself.
TEST(GhostMoveLine, PlayedPartStandsOutInTheChosenNotation) {
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    const QStringList moves{"e4", "e5", "Nf3", "Nc6"};
    using Runs = std::vector<MoveLineRun>;
    const auto primary = MoveLineTone::primary;
    const auto secondary = MoveLineTone::secondary;
    // The index is inclusive: 1 puts moves 0 and 1 in the primary run. The separating space opens
    // the secondary run, so joining the runs gives back the whole line.
    EXPECT_EQ(Panel::colouredMoveLine(moves, 1, settings),
              (Runs{{"e4 e5", primary}, {" Cf3 Cc6", secondary}}));
    // An index past the end behaves like the last one: with four moves, 9 and 3 both give a single
    // run and no empty secondary one.
    EXPECT_EQ(Panel::colouredMoveLine(moves, 9, settings), (Runs{{"e4 e5 Cf3 Cc6", primary}}));
    EXPECT_EQ(Panel::colouredMoveLine(moves, 3, settings), (Runs{{"e4 e5 Cf3 Cc6", primary}}));
    // With nothing played the primary run is still there, but empty, and the secondary run keeps
    // its leading space.
    EXPECT_EQ(Panel::colouredMoveLine(moves, -1, settings),
              (Runs{{"", primary}, {" e4 e5 Cf3 Cc6", secondary}}));
    EXPECT_EQ(Panel::colouredMoveLine({}, 0, settings), (Runs{{"", primary}}));
    settings.setValue(QLatin1String(NotationStyle::settingsKey), QStringLiteral("english"));
    EXPECT_EQ(Panel::colouredMoveLine(moves, 1, settings),
              (Runs{{"e4 e5", primary}, {" Nf3 Nc6", secondary}}));
    // An unknown stored value falls back to French: Q turns into D, while the capture, the square
    // and the check sign stay as they are.
    settings.setValue(QLatin1String(NotationStyle::settingsKey), QStringLiteral("klingon"));
    EXPECT_EQ(Panel::colouredMoveLine({"Qxd8+"}, 0, settings), (Runs{{"Dxd8+", primary}}));

    // Drawn as rich text, a move cannot become markup.
    const QString html =
        Panel::moveLineHtml({{"<b>e4</b>", primary}, {" e5", secondary}}, ColorScheme::light);
    // The brackets come out escaped, and both tones are resolved for the scheme passed in, not for
    // the one the application is using.
    EXPECT_TRUE(html.contains("&lt;b&gt;e4&lt;/b&gt;"));
    EXPECT_TRUE(html.contains(Palette::textTitle.resolve(ColorScheme::light).name()));
    EXPECT_TRUE(html.contains(Palette::textTertiary.resolve(ColorScheme::light).name()));
}

TEST(GhostScoreChip, ColourAndTextFollowTheSideToMove) {
    struct Case {
        Score score;
        AdaptiveColor colour;
        QString text;
    };
    // Scores are given for the side to move and flipped for Black: 30 with Black to move becomes
    // -0.3. Colours follow the unrounded value: 29.9 stays neutral though it reads +0.3 like 30,
    // and -99.5 is still a warning though it reads -1.0 like -100. Mates flip too, so -2 with
    // Black to move is White's M2.
    const std::vector<Case> cases{
        {{30.0, std::nullopt, true}, Palette::success, "+0.3"},
        {{30.0, std::nullopt, false}, Palette::warning, "-0.3"},
        {{-100.0, std::nullopt, true}, Palette::danger, "-1.0"},
        {{-99.5, std::nullopt, true}, Palette::warning, "-1.0"},
        {{29.9, std::nullopt, true}, Palette::textTertiary, "+0.3"},
        {{-29.9, std::nullopt, true}, Palette::textTertiary, "-0.3"},
        {{std::nullopt, std::nullopt, true}, Palette::textTertiary, "0.0"},
        {{std::nullopt, 3, true}, Palette::success, "M3"},
        {{std::nullopt, 3, false}, Palette::danger, "-M3"},
        {{std::nullopt, -2, false}, Palette::success, "M2"},
        // The mate decides, whatever the centipawns say.
        {{-500.0, 1, true}, Palette::success, "M1"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameColour(Panel::scoreColour(c.score), c.colour))
            << c.score.cp.value_or(0) << " " << c.score.mate.value_or(0) << " " << c.score.whiteToMove;
        EXPECT_EQ(Panel::scoreText(c.score), c.text);
    }
    // The first four lines have their own colour. Index 5 repeats the pink of index 4 to show that
    // the sequence stays on its last colour and does not wrap round.
    const std::vector<AdaptiveColor> numbers{Palette::accent,     Palette::systemPurple,
                                             Palette::systemTeal, Palette::systemOrange,
                                             Palette::systemPink, Palette::systemPink};
    for (int i = 0; i < int(numbers.size()); ++i)
        EXPECT_TRUE(sameColour(Panel::numberColour(i), numbers[std::size_t(i)])) << i;
}

// Builds a line whose icon exists just when it has a badge, as the assertions on badge chips
// expect.
TaggedGhostLine tagged(QStringList moves, std::optional<QString> badge = std::nullopt,
                       GhostSource source = GhostSource::book()) {
    // The symbol must be read here, before the return statement moves the source away.
    const std::optional<QString> icon = badge ? std::optional<QString>(source.symbolName()) : std::nullopt;
    return TaggedGhostLine{EngineLine{std::move(moves), std::nullopt, std::nullopt}, badge, icon,
                           std::move(source), 0};
}

// The path is only text built from the title and nothing is written to disk. Each call makes a
// fresh id, so two studies with the same title remain distinct.
StudyEntry study(const QString& title) {
    StudyEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = title;
    entry.fileURL = QStringLiteral("/tmp/") + title + QStringLiteral(".pgn");
    return entry;
}

// Member order matters. The panel is declared last and so destroyed first, while the session,
// settings, tooltips and studies it was given still exist. The same order keeps the record of
// added lines alive for the panel's callback.
class GhostPanelFixture : public ::testing::Test {
  protected:
    // What the callback received, with the start position kept as a FEN string and the study by
    // its title, so a test can compare plain values.
    struct Added {
        QStringList moves;
        int lastIndex;
        QString startFEN;
        QString study;
    };

    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    test::TempDir dir;
    StudiesStore studies{dir.path(), false};
    AppTooltips tooltips{settings};
    GameSession session{gameOf()};
    std::vector<Added> added;
    std::unique_ptr<Panel> panel;

    // Runs while the session member is being initialised, hence static and independent of the
    // other members. In the main line, index 0 is e4, index 1 is e5 (the current node) and index 2
    // is Nf3, which is in the tree but not yet reached.
    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5", "Nf3"}, doc->root());
        doc->goTo(doc->mainLine()[1]);
        return doc;
    }
    // Without a scorer no score chip is expected. The callback only records its arguments, so
    // choosing a study in a menu changes no study. It captures the fixture, which outlives the
    // panel.
    GhostLinesPanelServices services(GhostLineScorer* scorer = nullptr) {
        return {.tooltips = &tooltips,
                .scorer = scorer,
                .studies = &studies,
                .addLineToRepertoire = [this](const QStringList& moves, int last,
                                              const chess::Position& start, const StudyEntry& entry) {
                    added.push_back({moves, last, QString::fromStdString(start.fen()), entry.title});
                }};
    }
    // Call this before row(), which dereferences the panel. The panel has to be shown because many
    // checks use isVisible(), which is false for a child of a hidden window. A small height forces
    // the list to scroll.
    Panel& make(int height = 400, GhostLineScorer* scorer = nullptr) {
        panel = std::make_unique<Panel>(session, settings, services(scorer));
        panel->resize(360, height);
        panel->show();
        return *panel;
    }
    // The moves are legal from the position after 1.e4 e5. Rows 0, 2 and 5 carry a badge, and row
    // 5 alone comes from the tree source, which the click test relies on. The defaults make the
    // second move of the second line active.
    static GhostInspectorInfo sixLines(int active = 1, int step = 1) {
        GhostInspectorInfo info;
        info.sourceLabel = QStringLiteral("Livre d'ouvertures");
        info.lines = {
            tagged({"Nf3", "Nc6", "Bb5", "a6"}, QStringLiteral("Livre")),
            tagged({"Nc3", "Nf6"}),
            tagged({"Bc4", "Bc5", "c3"}, QStringLiteral("Sicilienne")),
            tagged({"d4", "exd4"}),
            tagged({"f4"}),
            tagged({"Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"}, QStringLiteral("Arbre"), GhostSource::tree())};
        info.activeLineIndex = active;
        info.activeStepIndex = step;
        return info;
    }
    // Looks the row up afresh at each call, so the same index can mean another widget after
    // setInfo() receives a different list. An index out of range throws.
    GhostLineRow& row(int i) const { return *panel->rows().at(std::size_t(i)); }
    static QColor textColour(const QWidget& w) { return w.palette().color(QPalette::WindowText); }
    // Delivered at once and to this widget alone, without moving the real pointer. Entering a chip
    // therefore sends no event to its row, and a test must send each enter and leave it wants.
    static void enter(QWidget& w) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(&w, &event);
    }
    static void leave(QWidget& w) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&w, &event);
    }
    MoveNode::Ptr afterE5() const { return session.document().mainLine()[1]; }
};

TEST_F(GhostPanelFixture, HeaderAndRowsShowTheLines) {
    Panel& p = make();
    p.setInfo(sixLines());
    EXPECT_EQ(p.sourceLabel().text(), "Livre d'ouvertures");
    EXPECT_EQ(p.hintLabel().text(), "Tab ⇄  ←→");
    EXPECT_EQ(p.eyeIcon().property("symbolName").toString(), "eye.fill");
    ASSERT_EQ(p.rows().size(), 6u);

    // Numbers: the fifth and later pink, the inactive ones at 0.65.
    for (int i = 0; i < 6; ++i) {
        const QColor colour = textColour(row(i).numberLabel());
        // rgb() ignores transparency, so the hue is compared here and the fading of inactive
        // numbers is checked separately through alphaF().
        EXPECT_EQ(colour.rgb(), Panel::numberColour(i).resolve(&row(i)).rgb()) << i;
        EXPECT_NEAR(colour.alphaF(), i == 1 ? 1.0 : 0.65, 0.01) << i;
        EXPECT_EQ(row(i).numberLabel().text(), QString::number(i + 1));
    }
    EXPECT_EQ(textColour(row(4).numberLabel()).rgb(), Palette::systemPink.resolve(&row(4)).rgb());

    // Badge only where the line has one; no scorer, no score: only the chips.
    EXPECT_TRUE(row(0).badgeChip().isVisible());
    EXPECT_EQ(row(0).badgeText().text(), "Livre");
    EXPECT_TRUE(row(0).badgeIcon().isVisible());
    EXPECT_FALSE(row(1).badgeChip().isVisible());
    EXPECT_FALSE(row(1).scoreChip().isVisible());
    ASSERT_EQ(row(1).chips().size(), 2u);

    // French letters on the chips; the active step filled, the active row's text brighter.
    EXPECT_EQ(row(0).chips()[0]->text(), "Cf3");
    EXPECT_EQ(row(5).chips()[4]->text(), "Dxf7#");
    EXPECT_TRUE(row(1).chips()[1]->isCurrentStep());
    EXPECT_FALSE(row(1).chips()[0]->isCurrentStep());
    EXPECT_FALSE(row(0).chips()[1]->isCurrentStep());
    EXPECT_EQ(row(1).chips()[0]->textColor(), Palette::textTitle.resolve(&row(1)));
    EXPECT_EQ(row(0).chips()[0]->textColor(), Palette::textPrimary.resolve(&row(0)));
    EXPECT_NE(row(1).backgroundColor(), row(0).backgroundColor());

    // The same lines again keep their rows; a new list drops the rest.
    const std::vector<GhostLineRow*> before = p.rows();
    // Only the active line and step differ from the first call, so the widgets must be the same
    // objects while the filled chip moves from row 1 to row 2.
    p.setInfo(sixLines(2, 0));
    EXPECT_EQ(p.rows(), before);
    EXPECT_TRUE(row(2).chips()[0]->isCurrentStep());
    EXPECT_FALSE(row(1).chips()[1]->isCurrentStep());
    GhostInspectorInfo fewer = sixLines();
    fewer.lines.erase(fewer.lines.begin());
    p.setInfo(fewer);
    ASSERT_EQ(p.rows().size(), 5u);
    // With the first line gone, the widget that was row 1 moves up to row 0 and is renumbered from
    // 2 to 1. The old pointers serve for comparison only, as the dropped row's widget may no
    // longer exist.
    EXPECT_EQ(p.rows()[0], before[1]);
    EXPECT_EQ(row(0).numberLabel().text(), "1");

    // English notation redraws the chips.
    settings.setValue(QLatin1String(NotationStyle::settingsKey), QStringLiteral("english"));
    // After the removal, row 4 is the former row 5, whose first move is Qh5. No setInfo() follows
    // the settings change, so the panel has to react to the setting itself.
    EXPECT_EQ(row(4).chips()[0]->text(), "Qh5");
}

// The button keeps no state of its own that could drift: a click writes the setting, and the icon
// follows the setting whoever wrote it.
TEST_F(GhostPanelFixture, ArrowsToggleFlipsTheSharedSetting) {
    Panel& p = make();
    p.setInfo(sixLines());
    QToolButton& toggle = p.arrowsToggle();
    EXPECT_EQ(toggle.accessibleName(), "Dessiner le premier coup de chaque ligne sur l'échiquier");
    EXPECT_EQ(toggle.property("symbolName").toString(), "arrow.up.right.circle");
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(settings.boolean("ghost.panelArrows", false));
    EXPECT_EQ(toggle.property("symbolName").toString(), "arrow.up.right.circle.fill");
    // Set elsewhere, it shows here too.
    settings.setValue("ghost.panelArrows", false);
    EXPECT_EQ(toggle.property("symbolName").toString(), "arrow.up.right.circle");
}

TEST_F(GhostPanelFixture, ClicksSelectAfterTheDoubleClickIntervalAndDoubleClicksExplore) {
    Panel& p = make();
    p.setInfo(sixLines());
    GameViewModel& vm = session.gameVM();
    vm.setGhostSource(GhostSource::book());
    // Designates Nf3 so that the clicks below have something to clear or to keep.
    vm.setDesignatedVariation(session.document().mainLine()[2]);
    // At interval 0 the timer fires on the next pass of the event loop. It is still active right
    // after the click, which shows that the selection is deferred and not made in the click
    // handler.
    p.singleClickTimer().setInterval(0);

    // A single click on another line's chip: line, step and its source's zone.
    QTest::mouseClick(row(2).chips()[1], Qt::LeftButton);
    EXPECT_TRUE(p.singleClickTimer().isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.singleClickTimer().isActive(); }));
    EXPECT_EQ(vm.ghostLineIndex(), 2);
    EXPECT_EQ(vm.ghostStepIndex(), 1);
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("book"));
    // Selecting a book line drops the designated move, unlike the tree line below.
    EXPECT_FALSE(vm.designatedVariationNode());

    // A tree line keeps the designated move.
    vm.setDesignatedVariation(session.document().mainLine()[2]);
    QTest::mouseClick(row(5).chips()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.singleClickTimer().isActive(); }));
    EXPECT_EQ(vm.ghostLineIndex(), 5);
    EXPECT_EQ(vm.ghostZone(), QStringLiteral("tree"));
    EXPECT_EQ(vm.designatedVariationNode(), session.document().mainLine()[2]);

    // A double click drops the pending click: the moves the tree has are only walked.
    p.singleClickTimer().setInterval(60000);
    // A minute-long interval rules out the timer simply having run out, so finding it inactive
    // means the double click cancelled it.
    QTest::mouseDClick(row(0).chips()[0], Qt::LeftButton);
    EXPECT_FALSE(p.singleClickTimer().isActive());
    // Nf3 is already the next move of the game, so exploring it just steps forward: no preview
    // line is made and ghost mode stays on.
    EXPECT_EQ(session.document().currentNode(), session.document().mainLine()[2]);
    EXPECT_TRUE(vm.ghostMode());

    // Further on, a preview line from the first missing move, and ghost mode ends.
    session.document().goTo(afterE5());
    // Read after goTo(), so that the increase of one below counts the double click alone.
    const qint64 navigation = vm.navigationSequence();
    // Chip 2 stands for Nf3 Nc6 Bb5. Nf3 is in the tree and Nc6 is not, so the preview is rooted
    // at Nc6, and the current node stops there and not on the clicked Bb5.
    QTest::mouseDClick(row(0).chips()[2], Qt::LeftButton);
    EXPECT_FALSE(p.singleClickTimer().isActive());
    ASSERT_TRUE(session.document().ephemeralRootNode());
    EXPECT_EQ(session.document().currentNode()->san(), "Nc6");
    EXPECT_FALSE(vm.ghostMode());
    EXPECT_EQ(vm.navigationSequence(), navigation + 1);
}

TEST_F(GhostPanelFixture, ChipMenuExploresOrAddsToAStudy) {
    Panel& p = make();
    p.setInfo(sixLines());
    // Separators become a dash in the list, so positions in the expected texts match the indexes
    // used on actions().
    const auto texts = [](const QMenu& menu) {
        QStringList out;
        for (const QAction* a : menu.actions())
            out << (a->isSeparator() ? "—" : a->text());
        return out;
    };
    // The arguments are line and step. The caller owns the returned menu, hence the unique_ptr.
    // With no study to add to, the third entry is a disabled hint in place of a submenu.
    std::unique_ptr<QMenu> empty(p.ghostMoveMenu(0, 1));
    EXPECT_EQ(texts(*empty), QStringList({"Explorer en variante (double-clic)", "—",
                                          "Aucune étude — créez-en une depuis la sidebar"}));
    EXPECT_FALSE(empty->actions()[2]->isEnabled());

    const QUuid folder = QUuid::createUuid();
    studies.setStudyFolders({StudyFolder{folder, "Ouvertures", std::nullopt, std::nullopt}});
    StudyEntry filed = study("Italienne");
    filed.folderID = folder;
    // One study sits at the root and the other in the folder. The menu must list the folder first
    // and the root study after it, even though the root study is stored first.
    studies.setEntries({study("Racine"), filed});
    std::unique_ptr<QMenu> menu(p.ghostMoveMenu(0, 1));
    ASSERT_EQ(texts(*menu),
              QStringList({"Explorer en variante (double-clic)", "—", "Ajouter au répertoire…"}));
    QMenu* repertoire = menu->actions()[2]->menu();
    ASSERT_TRUE(repertoire);
    EXPECT_EQ(texts(*repertoire), QStringList({"Ouvertures", "Racine"}));
    QMenu* sub = repertoire->actions()[0]->menu();
    ASSERT_TRUE(sub);
    // A folder's submenu stays empty until it is about to open. The test never pops it up, so it
    // emits the signal by hand before looking for entries.
    EXPECT_TRUE(sub->actions().isEmpty());
    emit sub->aboutToShow();
    ASSERT_EQ(texts(*sub), QStringList({"Italienne"}));
    sub->actions()[0]->trigger();
    ASSERT_EQ(added.size(), 1u);
    // The whole line is passed on, and the last index says where to stop: here 1, so Nf3 and Nc6.
    EXPECT_EQ(added[0].moves, QStringList({"Nf3", "Nc6", "Bb5", "a6"}));
    EXPECT_EQ(added[0].lastIndex, 1);
    EXPECT_EQ(added[0].startFEN, QString::fromStdString(afterE5()->position().fen()));
    EXPECT_EQ(added[0].study, "Italienne");

    // A review line starts before the reviewed move.
    session.gameVM().setGhostSource(GhostSource::review());
    std::unique_ptr<QMenu> review(p.ghostMoveMenu(3, 0));
    review->actions()[2]->menu()->actions()[1]->trigger();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].startFEN, QString::fromStdString(session.document().mainLine()[0]->position().fen()));
    EXPECT_EQ(added[1].study, "Racine");

    // Exploring from the menu is the double click.
    session.gameVM().setGhostSource(GhostSource::book());
    std::unique_ptr<QMenu> explore(p.ghostMoveMenu(1, 1));
    explore->actions()[0]->trigger();
    EXPECT_EQ(session.document().currentNode()->san(), "Nc3");
    EXPECT_TRUE(session.document().currentNode()->isEphemeral());
}

TEST_F(GhostPanelFixture, HoverPreviewsTheRowOrTheChipsMove) {
    Panel& p = make();
    p.setInfo(sixLines());
    // Flipped beforehand, so that the preview is seen to take its orientation from the session.
    session.gameVM().setBoardFlipped(true);
    const chess::Position start = afterE5()->position();

    // With no chip hovered the row previews its end: four moves, so step 3, while the hovered step
    // itself stays empty.
    enter(row(0));
    EXPECT_EQ(p.hoveredGhostLineIndex(), 0);
    EXPECT_FALSE(p.hoveredGhostStep());
    ASSERT_TRUE(p.popover() && p.popover()->isVisible());
    const QStringList moves{"Nf3", "Nc6", "Bb5", "a6"};
    EXPECT_EQ(p.popover()->content().step, 3);
    EXPECT_EQ(p.popover()->board().inputs().position.fen(),
              ChessUtilities::positionAfterPly(moves, 3, start).position.fen());
    EXPECT_TRUE(p.popover()->board().inputs().flipped);
    EXPECT_TRUE(p.popover()->board().inputs().lastMove);
    EXPECT_EQ(p.popover()->board().width(), 200);

    // The third chip: the position after three moves, the rest in the secondary tone.
    enter(*row(0).chips()[2]);
    EXPECT_EQ(p.hoveredGhostStep(), 2);
    EXPECT_EQ(p.popover()->board().inputs().position.fen(),
              ChessUtilities::positionAfterPly(moves, 2, start).position.fen());
    EXPECT_EQ(p.popover()->content().moves, (std::vector<MoveLineRun>{{"Cf3 Cc6 Fb5", MoveLineTone::primary},
                                                                      {" a6", MoveLineTone::secondary}}));
    // On to the next chip, then off the chips: the row stays hovered.
    enter(*row(0).chips()[3]);
    // The old chip's leave comes after the new chip's enter. It must not clear a step that now
    // belongs to another chip, so 3 has to survive.
    leave(*row(0).chips()[2]);
    EXPECT_EQ(p.hoveredGhostStep(), 3);
    leave(*row(0).chips()[3]);
    EXPECT_EQ(p.hoveredGhostLineIndex(), 0);
    EXPECT_FALSE(p.hoveredGhostStep());
    EXPECT_EQ(p.popover()->content().step, 3);

    // Leaving the row clears both, and the preview.
    enter(*row(0).chips()[1]);
    // No leave is sent to the chip first: the row's leave has to clear the step by itself.
    leave(row(0));
    EXPECT_FALSE(p.hoveredGhostLineIndex());
    EXPECT_FALSE(p.hoveredGhostStep());
    EXPECT_FALSE(p.popover()->isVisible());

    // The desktop closing it clears the hover too.
    enter(row(3));
    ASSERT_TRUE(p.popover()->isVisible());
    // Hidden directly, with no leave event, so the panel must notice the popover closing and not
    // depend on the pointer.
    p.popover()->hide();
    EXPECT_FALSE(p.hoveredGhostLineIndex());

    // Another window brought forward with the pointer left on the row: it goes with the hover.
    p.activateWindow();
    // The panel has to be the active window first, otherwise showing the other window would not
    // deactivate it and the check would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    enter(row(2));
    ASSERT_TRUE(p.popover()->isVisible());
    QWidget front;
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    EXPECT_FALSE(p.popover()->isVisible());
    EXPECT_FALSE(p.hoveredGhostLineIndex());
}

TEST_F(GhostPanelFixture, OnlyAChangeOfLineScrollsItToTheCentre) {
    Panel& p = make(160);
    GhostInspectorInfo info = sixLines(0, -1);
    // Fourteen rows in a 160-pixel panel leave room to scroll. The replies cycle through h6, h5
    // and h4, so several lines share the same moves and differ only in their badge.
    for (int i = 0; i < 8; ++i)
        info.lines.push_back(
            tagged({"a3", QStringLiteral("h%1").arg(6 - i % 3)}, QStringLiteral("L%1").arg(i)));
    p.setInfo(info);
    // Gives deferred work a chance to run, so that the absence of an animation is meaningful.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.scrollAnimation()); // not on first display

    info.activeLineIndex = 8;
    p.setInfo(info);
    // The scroll need not start inside setInfo(), so the test waits for the animation to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.scrollAnimation() != nullptr; }));
    QPropertyAnimation* animation = p.scrollAnimation();
    EXPECT_EQ(animation->duration(), 150);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutCubic);
    const QScrollBar* bar = p.scrollArea().verticalScrollBar();
    // Puts the row's middle at the viewport's middle: a row centred at y = 300 in a 120-pixel
    // viewport asks for 240. The clamp below covers rows near either end, which cannot be centred.
    const int centre = row(8).geometry().center().y() - p.scrollArea().viewport()->height() / 2;
    EXPECT_EQ(animation->endValue().toInt(), std::clamp(centre, bar->minimum(), bar->maximum()));
    // Copied while the animation is running, because the pointer is not used again once the panel
    // reports none.
    const int end = animation->endValue().toInt();
    EXPECT_GT(end, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.scrollAnimation() == nullptr; }));
    EXPECT_EQ(bar->value(), end);

    // Another step on the same line: no scroll.
    info.activeStepIndex = 1;
    p.setInfo(info);
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.scrollAnimation());
}

TEST_F(GhostPanelFixture, TheInspectorShowsThePanelWhileThereAreGhostLines) {
    // Declared before the inspector, whose provider reads it by reference, so it is destroyed
    // after it. The inspector brings its own panel, and the fixture's stays null here.
    std::optional<GhostInspectorInfo> info = sixLines();
    AnalysisInspectorView inspector(
        session, settings, {.ghostInfoProvider = [&info] { return info; }, .ghostLines = services()});
    inspector.resize(1000, 700);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector.ghostLinesPanel().isVisible(); }));
    EXPECT_EQ(inspector.ghostLinesPanel().rows().size(), 6u);
    // Emptying the optional sends no signal. The change of ghost source that follows gives the
    // inspector a reason to ask its provider again.
    info.reset();
    session.gameVM().setGhostSource(GhostSource::engine());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector.ghostLinesPanel().isVisible(); }));
}

// Scores come from the shared scorer, searched by the real engine.
class GhostPanelScores : public test::DriverFixture {
  protected:
    // The poster goes in before the driver is made. Posted functions are queued on the application
    // object, so they run only while the test lets the event loop turn, as qWaitFor() does.
    void SetUp() override {
        DriverFixture::SetUp();
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
        useStockfish();
        makeDriver();
        scorer = std::make_unique<GhostLineScorer>(*driver_, 6);
    }
    // Takes things down users first: the panel holds the scorer, and the scorer holds the driver.
    // The poster goes last, so it is still installed during the base class's teardown.
    void TearDown() override {
        panel.reset();
        scorer.reset();
        DriverFixture::TearDown();
        mainThreadPoster().reset();
    }
    test::ScopedSettings scoped;
    GameSession session{std::make_shared<GameDocument>(chess::Position::standard(), GameTags())};
    std::unique_ptr<GhostLineScorer> scorer;
    std::unique_ptr<Panel> panel;
};

TEST_F(GhostPanelScores, AScoreChipAppearsOnceTheEndIsScored) {
    // Only the scorer is supplied, so the panel has to work with the other services left empty.
    panel =
        std::make_unique<Panel>(session, Settings::shared(), GhostLinesPanelServices{.scorer = scorer.get()});
    panel->resize(360, 300);
    panel->show();
    GhostInspectorInfo info;
    info.sourceLabel = "Livre";
    // Black mates at once after 1.f3 e5 2.g4.
    info.lines = {tagged({"f3", "e5", "g4"})};
    panel->setInfo(info);
    GhostLineRow& row = *panel->rows().front();
    // Nothing has turned the event loop since setInfo(), so no result can have arrived yet.
    EXPECT_FALSE(row.scoreChip().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.scoreChip().isVisible(); }, 60000));
    // Three plies leave Black to move with a mate in one. Seen from White's side that is -M1, in
    // the danger colour.
    EXPECT_EQ(row.scoreChip().text(), "-M1");
    EXPECT_TRUE(sameColour(row.scoreChip().capsuleColor(), Palette::danger));
    EXPECT_DOUBLE_EQ(row.scoreChip().capsuleOpacity(), 0.14);
}

} // namespace
} // namespace corvane
