/*
 * Checks the strips that show the branches of a game tree: the alternatives to a line, the
 * continuations of a move and the path into a variation. Most tests build a Bars fixture, which
 * parses a move text into a document, hangs three strips on one GameViewModel and shows them in a
 * real window. A test then sends the view model to a node named by its moves and reads back chips,
 * labels, tooltips and the document's current node. The last two tests build the board panel from
 * a GameSession instead, and the final one saves a picture per colour scheme. Chip texts are
 * expected with French piece letters unless a test changes the notation.
 */
#include "app/board/BoardView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/inspector/VerticalEvalBarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BranchColor.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/movelist/BranchChoicesBarView.h"
#include "app/movelist/SiblingsBarView.h"
#include "app/movelist/VariationBreadcrumbView.h"
#include "chess/MoveGen.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyTreeFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {
namespace {

using test::nodeAt;
using test::studyOf;

// Splits on single spaces and keeps empty parts, so two spaces in a row would yield an empty move.
// "e4 e5" becomes the two-step path that nodeAt follows from the root.
QStringList sans(const char* moves) {
    return QString::fromUtf8(moves).split(QLatin1Char(' '));
}

// Three first moves; 1.d4 is a side line without alternatives below it, and
// 2.Bc4 holds a nested branch.
const QString tree = QStringLiteral("1. e4 (1. d4 d5 2. c4 e6 3. Nc3) (1. c4) e5 2. Nf3 (2. Bc4 Nf6 3. d3 "
                                    "(3. Nf3 Nc6 (3... Nxe4))) Nc6 3. Bb5");

// The three strips over one document, with tooltips on.
struct Bars {
    // Members are built in the order written here, whatever the constructor's initialiser list
    // says: the settings come before the tooltips that refer to them, and the document and view
    // model before the strips that take the view model by reference.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    std::shared_ptr<GameDocument> doc;
    QWidget window;
    GameViewModel vm;
    // The layout makes these members children of window, yet window must not delete them. Since
    // they are declared after it, they are destroyed first and leave its child list on their own.
    SiblingsBarView siblings{vm};
    BranchChoicesBarView branches{vm};
    VariationBreadcrumbView breadcrumb{vm};

    // doc stands above vm among the members, so *doc is already valid when vm is built from it.
    explicit Bars(const QString& moves = tree) : doc(studyOf(moves)), vm(*doc) {
        auto* layout = new QVBoxLayout(&window);
        // The list type is spelled out because pointers to three different classes give a braced
        // list no common type to deduce. Its order is also the order from top to bottom in the
        // window.
        for (TreeBar* bar : std::initializer_list<TreeBar*>{&breadcrumb, &siblings, &branches}) {
            bar->setTooltips(&tooltips);
            layout->addWidget(bar);
        }
        siblings.setShowsTabHint(true);
        window.resize(600, 120);
        window.show();
        // An ASSERT macro returns from its function, which a constructor does not allow, so a
        // window that never shows is recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void goTo(const char* moves) { vm.goToNode(nodeAt(*doc, sans(moves))); }
    void goToRoot() { vm.goToNode(doc->root()); }
};

// Keeps the order the strip reports, so a comparison checks the order of the chips as well as
// their texts.
QStringList labels(const TreeBar& bar) {
    QStringList out;
    for (BarChip* chip : bar.chips())
        out << chip->label();
    return out;
}

// A strip with nothing to show keeps its fixed height, 30 or 24, so emptiness has to be read from
// isDrawn() and not from the size.
TEST(TreeBars, EmptyAtStartAndOnPlainMainLineMoves) {
    Bars bars;
    bars.goToRoot();
    EXPECT_FALSE(bars.siblings.isDrawn());
    EXPECT_FALSE(bars.breadcrumb.isDrawn());
    EXPECT_EQ(bars.siblings.height(), 30);
    EXPECT_EQ(bars.breadcrumb.height(), 24);
    EXPECT_EQ(bars.branches.height(), 30);
    // The root is a fork of three moves.
    EXPECT_TRUE(bars.branches.isDrawn());

    // 1...e5 is the only reply to 1.e4 in the tree and lies on the main line, so it has neither
    // alternatives nor a variation path. The fork below it, 2.Nf3 or 2.Bc4, concerns the branches
    // strip.
    bars.goTo("e4 e5");
    EXPECT_FALSE(bars.siblings.isDrawn());
    EXPECT_FALSE(bars.breadcrumb.isDrawn());
    EXPECT_EQ(bars.siblings.height(), 30);
}

TEST(TreeBars, SiblingsListTheAlternativesAndMarkTheAnchor) {
    Bars bars;
    struct Case {
        const char* at;
        QStringList chips;
        int current;
    };
    // The current index counts within the chips, main move first. In the last case the game stands
    // on 3.Nf3, itself the alternative to 3.d3, so the strip shows that nested fork and marks
    // index 1; the knight is written C in French.
    const Case cases[] = {
        {"e4", {"1.e4", "1.d4", "1.c4"}, 0},
        // The third move of a side line: the alternatives at its first move.
        {"d4 d5 c4", {"1.e4", "1.d4", "1.c4"}, 1},
        {"e4 e5 Bc4 Nf6 Nf3", {"3.d3", "3.Cf3"}, 1},
    };
    for (const Case& c : cases) {
        bars.goTo(c.at);
        ASSERT_TRUE(bars.siblings.isDrawn()) << c.at;
        EXPECT_EQ(labels(bars.siblings), c.chips) << c.at;
        // The count includes the line being followed: the forks at the first move read "3 lignes",
        // the nested one "2 lignes".
        EXPECT_EQ(bars.siblings.countLabel()->text(), QStringLiteral("%1 lignes").arg(c.chips.size()));
        const auto chips = bars.siblings.chips();
        for (int i = 0; i < chips.size(); ++i) {
            const bool current = i == c.current;
            // Comparing two booleans checks both directions: the chip at the expected index is the
            // anchor, and the other chips are not.
            EXPECT_EQ(chips[i]->node() == bars.vm.branchAnchorNode(), current) << c.at << i;
            EXPECT_EQ(chips[i]->style().font.weight(), current ? QFont::Bold : QFont::Medium) << c.at << i;
            EXPECT_DOUBLE_EQ(chips[i]->style().fillOpacity, current ? 0.25 : 0.6);
        }
    }
    EXPECT_EQ(bars.siblings.previousButton()->accessibleName(), QStringLiteral("Ligne précédente"));
    EXPECT_EQ(bars.siblings.nextButton()->accessibleName(), QStringLiteral("Ligne suivante"));
    EXPECT_EQ(appTooltipText(bars.siblings.hint()),
              QStringLiteral("↑/↓ ou Tab / Maj+Tab : basculer entre les lignes — en Aperçu (où Tab cycle les "
                             "lignes moteur), ↑/↓ et Ctrl+Tab restent sur les variantes de l'arbre"));
}

// A change of notation rewrites the chips at once, without a move played.
TEST(TreeBars, ChipsFollowTheNotationStyle) {
    Bars bars;
    bars.goTo("e4 e5 Bc4 Nf6 Nf3");
    // Fixes the French texts first, so that the wait below can only succeed through a real change
    // of the labels.
    ASSERT_EQ(labels(bars.siblings), (QStringList{"3.d3", "3.Cf3"}));
    const QStringList frenchBranches = labels(bars.branches);
    ASSERT_TRUE(frenchBranches.join(' ').contains("Cc6")) << frenchBranches.join(' ').toStdString();
    // The style is set on the window, not on the strips, so this also checks that both strips pick
    // it up from the widget that holds them.
    setNotationStyle(&bars.window, NotationStyle::Style::english);
    // Polls, because the labels need not have been rewritten by the time the setter returns.
    EXPECT_TRUE(test::waitUntil([&] {
        return labels(bars.siblings) == QStringList{"3.d3", "3.Nf3"};
    })) << labels(bars.siblings).join(' ').toStdString();
    EXPECT_TRUE(labels(bars.branches).join(' ').contains("Nc6"))
        << labels(bars.branches).join(' ').toStdString();
}

TEST(TreeBars, StepButtonsWrapAndChipsSelect) {
    Bars bars;
    std::vector<MoveNode::Ptr> selected;
    // Only chip clicks are expected to reach this callback. The single entry found further down
    // shows that the two step buttons moved the document without going through it.
    bars.siblings.setOnSelect([&](const MoveNode::Ptr& node) { selected.push_back(node); });
    bars.goTo("e4");
    // 1.e4 is the first of three lines, so stepping back wraps round to the last, 1.c4, and
    // stepping forward from there wraps to 1.e4 again.
    QTest::mouseClick(bars.siblings.previousButton(), Qt::LeftButton);
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, {QStringLiteral("c4")}));
    QTest::mouseClick(bars.siblings.nextButton(), Qt::LeftButton);
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, {QStringLiteral("e4")}));

    // A chip hands its node to the caller rather than moving itself.
    QTest::mouseClick(bars.siblings.chips()[1], Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], nodeAt(*bars.doc, {QStringLiteral("d4")}));
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, {QStringLiteral("e4")}));
}

TEST(TreeBars, PreviewMovesCountAsLinesNotAsContinuations) {
    Bars bars;
    const auto e5 = nodeAt(*bars.doc, sans("e4 e5"));
    // Ends up holding the last legal move after 1.e4 e5 that no child node plays yet. Which move
    // that is does not matter, only that it differs from 2.Nf3 and 2.Bc4.
    std::optional<chess::Move> extra;
    for (const chess::Move& move : chess::legalMoves(e5->position()))
        if (std::none_of(e5->children().begin(), e5->children().end(),
                         [&](const auto& child) { return GameDocument::matchesMove(child->move(), move); }))
            extra = move;
    ASSERT_TRUE(extra);
    // The final argument asks for a preview node; the assertion below confirms that the new child
    // is ephemeral before the counts rely on it.
    const auto preview = bars.doc->addMove(*extra, e5, true);
    ASSERT_TRUE(preview->isEphemeral());

    bars.goTo("e4 e5 Nf3");
    // 2.Nf3, 2.Bc4 and the preview make three lines here, while the continuations of the same
    // parent stay at two because they leave the preview out.
    EXPECT_EQ(bars.siblings.countLabel()->text(), QStringLiteral("3 lignes"));
    bars.goTo("e4 e5");
    ASSERT_TRUE(bars.branches.isDrawn());
    EXPECT_EQ(bars.branches.countLabel()->text(), QStringLiteral("2 suites"));
    EXPECT_EQ(labels(bars.branches), (QStringList{"2.Cf3", "2.Fc4"}));
    EXPECT_EQ(BranchChoicesBarView::continuations(*e5).size(), 2u);
}

TEST(TreeBars, BranchChipsColourTheirDotsAndNameTheMainOne) {
    Bars bars(QStringLiteral("1. e4 (1. d4) (1. c4) (1. Nf3) (1. g3) (1. b3)"));
    bars.goToRoot();
    const auto chips = bars.branches.chips();
    ASSERT_EQ(chips.size(), 6);
    // Six chips meet five colours: from the fifth on the dots stay pink, so indexes 4 and 5 look
    // alike.
    const AdaptiveColor dots[] = {Palette::accent,       Palette::systemPurple, Palette::systemTeal,
                                  Palette::systemOrange, Palette::systemPink,   Palette::systemPink};
    for (int i = 0; i < 6; ++i) {
        // Stops the test before the optional dot is dereferenced in the next check.
        ASSERT_TRUE(chips[i]->style().dot);
        EXPECT_EQ(chips[i]->style().dot->light, dots[i].light) << i;
        EXPECT_EQ(appTooltipText(chips[i]),
                  i == 0 ? QStringLiteral("Suite principale") : QStringLiteral("Jouer cette alternative"));
        EXPECT_EQ(chips[i]->style().font.weight(), i == 0 ? QFont::DemiBold : QFont::Medium);
    }
    EXPECT_EQ(bars.branches.countLabel()->text(), QStringLiteral("6 suites"));
}

TEST(TreeBars, BranchChipsThatDoNotFitWholeWaitBehindAMoreButton) {
    Bars bars(
        QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6) (3... d6) (3... f5) (3... Bc5) (3... g6) "
                       "(3... Nge7) (3... Nd4) (3... Qf6)"));
    bars.goTo("e4 e5 Nf3 Nc6 Bb5");
    ASSERT_EQ(bars.branches.chips().size(), 9);
    // Lets the pending layout run first, then collects the visible labels and checks on the way
    // that each of those chips lies wholly inside the strip.
    const auto shown = [&] {
        QApplication::processEvents();
        QStringList out;
        for (BarChip* chip : bars.branches.chips()) {
            if (!chip->isVisible())
                continue;
            out << chip->label();
            const QRect inBar(chip->mapTo(&bars.branches, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(bars.branches.rect().contains(inBar)) << chip->label().toStdString() << " is cut";
        }
        return out;
    };
    bars.window.resize(420, 120);
    const QStringList narrow = shown();
    // How many chips fit depends on the font, so only the bounds are fixed and later figures
    // derive from this count. With 4 chips shown, the button must read "+5" and its menu must hold
    // 5 entries.
    ASSERT_GE(narrow.size(), 1);
    ASSERT_LT(narrow.size(), 9);
    QToolButton* more = bars.branches.moreButton();
    ASSERT_TRUE(more && more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("+%1").arg(9 - narrow.size()));
    EXPECT_TRUE(
        bars.branches.rect().contains(QRect(more->mapTo(&bars.branches, QPoint(0, 0)), more->size())));
    // The hidden continuations are a click away, in the chips' order.
    const QList<QAction*> rest = more->menu()->actions();
    ASSERT_EQ(rest.size(), 9 - narrow.size());
    // The menu continues where the visible chips stop, so its last entry is the last variation in
    // the text, 3...Qf6, with D for the queen in French.
    EXPECT_EQ(rest.last()->text(), "3…Df6");
    rest.last()->trigger();
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, sans("e4 e5 Nf3 Nc6 Bb5 Qf6")));

    // Triggering the entry played Qf6, so the test returns to the fork before it widens the
    // window.
    bars.goTo("e4 e5 Nf3 Nc6 Bb5");
    bars.window.resize(1200, 120);
    EXPECT_EQ(shown().size(), 9) << "all of them where they fit";
    EXPECT_FALSE(bars.branches.moreButton()->isVisible());
}

TEST(TreeBars, BranchNamesShowOnlyWhenNotEmpty) {
    Bars bars;
    // Sets an empty name explicitly, whereas 1.e4 is never named. Both must come back as no name
    // at all, or the chip would reserve room for a blank.
    nodeAt(*bars.doc, {QStringLiteral("d4")})->setName(QString());
    nodeAt(*bars.doc, {QStringLiteral("c4")})->setName(QStringLiteral("Anglaise"));
    bars.goTo("e4");
    const auto chips = bars.siblings.chips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_FALSE(chips[0]->name());
    EXPECT_FALSE(chips[1]->name());
    EXPECT_EQ(chips[2]->name(), QStringLiteral("Anglaise"));
    // The name has to add real width to the size hint, or the layout would cut it; more than 20
    // pixels beyond the bare "1.d4" chip is required.
    EXPECT_GT(chips[2]->sizeHint().width(), chips[1]->sizeHint().width() + 20);
}

TEST(TreeBars, BreadcrumbFollowsTheVariationPath) {
    Bars bars;
    bars.goTo("e4 e5 Bc4 Nf6");
    ASSERT_TRUE(bars.breadcrumb.isDrawn());
    auto chips = bars.breadcrumb.chips();
    // One chip for the main line plus one for each variation entered. Here only 2.Bc4 leaves the
    // main line, as 2...Nf6 merely continues it.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0], bars.breadcrumb.mainLineButton());
    EXPECT_TRUE(chips[0]->label().endsWith(QStringLiteral("Ligne principale")));
    EXPECT_EQ(appTooltipText(chips[0]), QStringLiteral("Revenir au point de départ de la variante"));
    EXPECT_EQ(bars.breadcrumb.findChildren<QLabel*>().size(), 1) << "one chevron";
    EXPECT_EQ(chips[1]->label(), QStringLiteral("2.Fc4"));
    // The last segment is where the game stands, and it gets the stronger fill of 0.18.
    EXPECT_EQ(chips[1]->style().fill.light, Palette::accent.light);
    EXPECT_DOUBLE_EQ(chips[1]->style().fillOpacity, 0.18);
    EXPECT_EQ(chips[1]->style().font.weight(), QFont::DemiBold);
    EXPECT_EQ(appTooltipText(chips[1]), QStringLiteral("Revenir au début de cette branche"));

    // Leads to 1...e5, the move from which the variation branches off, not to the end of the main
    // line. That node has no variation path, so the strip goes blank.
    QTest::mouseClick(chips[0], Qt::LeftButton);
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, sans("e4 e5")));
    EXPECT_FALSE(bars.breadcrumb.isDrawn());

    // A segment goes to the first move of its variation.
    bars.goTo("e4 e5 Bc4 Nf6 Nf3 Nxe4");
    chips = bars.breadcrumb.chips();
    // Three variations are open, at 2.Bc4, 3.Nf3 and 3...Nxe4, which gives four chips with the
    // main line.
    ASSERT_EQ(chips.size(), 4);
    // 2.Bc4 is no longer the last segment, so its fill falls from 0.18 to 0.1.
    EXPECT_DOUBLE_EQ(chips[1]->style().fillOpacity, 0.1);
    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_EQ(bars.doc->currentNode(), nodeAt(*bars.doc, sans("e4 e5 Bc4 Nf6 Nf3")));
}

TEST(TreeBars, DeepBreadcrumbsTurnOrangeFromDepthThree) {
    Bars bars(
        QStringLiteral("1. e4 e5 (1... c5 2. Nf3 (2. Nc3 Nc6 (2... e6 3. g3 (3. f4 d5 (3... a6))))) 2. Nf3"));
    const auto a6 = nodeAt(*bars.doc, sans("e4 c5 Nc3 e6 f4 a6"));
    const auto path = VariationBreadcrumbView::variationPath(a6);
    // The path keeps the first move of each variation: c5, Nc3, e6, f4 and a6. In this tree every
    // step after e4 opens a new variation, so the path has five entries, while a node on the main
    // line has none.
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path.front(), nodeAt(*bars.doc, sans("e4 c5")));
    EXPECT_TRUE(VariationBreadcrumbView::variationPath(nodeAt(*bars.doc, sans("e4 e5 Nf3"))).empty());

    bars.vm.goToNode(a6);
    const auto chips = bars.breadcrumb.chips();
    ASSERT_EQ(chips.size(), 6);
    const AdaptiveColor colours[] = {Palette::accent, Palette::systemPurple, Palette::systemTeal,
                                     Palette::systemOrange, Palette::systemOrange};
    // Chip 0 is the main line button, so depth d sits at chip d + 1.
    for (int d = 0; d < 5; ++d)
        EXPECT_EQ(chips[d + 1]->style().text.light, colours[d].light) << d;
    // Goes past the five depths of the tree above: depths 0 to 2 share the colours of the
    // branches, and orange holds from 3 to 7.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(breadcrumbColor(i).light, (i < 3 ? branchColor(i) : Palette::systemOrange).light) << i;
}

TEST(TreeBars, HoverKeepsTheLastEnteredChip) {
    Bars bars;
    bars.goTo("e4");
    const auto chips = bars.siblings.chips();
    ASSERT_EQ(chips.size(), 3);
    // Counts notifications: the two enters give two, while the late leave and the repeated enter
    // add none.
    QSignalSpy changed(&bars.vm, &GameViewModel::variationNodesChanged);
    // Events are sent directly to the chip, so the test decides their order, whatever the real
    // pointer does.
    const auto enter = [](QWidget* w) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &event);
    };
    const auto leave = [](QWidget* w) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    };
    enter(chips[0]);
    enter(chips[1]);
    // The leave of the old chip arrives after the enter of the new one. It must clear the hover
    // only if its own node is still the hovered one, or the highlight on the new chip would be
    // lost.
    leave(chips[0]);
    EXPECT_EQ(bars.vm.hoveredVariationNode(), chips[1]->node());
    EXPECT_EQ(changed.count(), 2);
    enter(chips[1]);
    EXPECT_EQ(changed.count(), 2) << "the same node notifies nobody";
    leave(chips[1]);
    EXPECT_FALSE(bars.vm.hoveredVariationNode());
}

TEST(TreeBars, PanelShowsOneBarBelowTheBoardAndTheEvalBarBeside) {
    test::ScopedSettings scoped;
    GameSession session(studyOf(tree));
    BoardCenterPanel panel(session);
    panel.resize(560, 640);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    GameViewModel& vm = session.gameVM();

    // After 1...e5 the game forks, so the continuations show. 2.Bc4 has a single reply but an
    // alternative, 2.Nf3, so the siblings take over.
    vm.goToNode(nodeAt(session.document(), sans("e4 e5")));
    EXPECT_TRUE(panel.branchChoicesBar().isVisible());
    EXPECT_FALSE(panel.siblingsBar().isVisible());
    vm.goToNode(nodeAt(session.document(), sans("e4 e5 Bc4")));
    EXPECT_FALSE(panel.branchChoicesBar().isVisible());
    EXPECT_TRUE(panel.siblingsBar().isVisible());
    EXPECT_TRUE(panel.siblingsBar().hint());
    EXPECT_TRUE(panel.breadcrumb().isDrawn());

    // A chip of the siblings bar moves the game.
    QTest::mouseClick(panel.siblingsBar().chips()[0], Qt::LeftButton);
    EXPECT_EQ(session.document().currentNode(), nodeAt(session.document(), sans("e4 e5 Nf3")));

    EXPECT_TRUE(panel.evalBar().isVisible());
    // Compares the right edge of the bar with the left edge of the board, so the two may not even
    // share a column of pixels.
    EXPECT_LT(panel.evalBar().geometry().right(), panel.board().geometry().left());
    panel.refresh();
    EXPECT_EQ(panel.evalBar().labelText(), QStringLiteral("0.0"));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// The panel as a player sees it in each scheme, to be looked at in build/screenshots/.
TEST(TreeBars, ScreenshotOfThePanel) {
    test::ScopedSettings scoped;
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    // Saving an image does not create missing folders, so the path has to exist first.
    QDir().mkpath(shots);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        GameSession session(studyOf(tree));
        // Child 1 of the root is 1.d4, the line opened below, so the picture includes a named
        // chip.
        session.document().root()->children()[1]->setName(QStringLiteral("Gambit dame"));
        // Kept in a variable because forkVM refers to this document and does not extend its life.
        const auto forkDoc = studyOf(QStringLiteral("1. e4 (1. d4) (1. c4) (1. Nf3) (1. g3) (1. b3)"));
        GameViewModel forkVM(*forkDoc);
        forkVM.goToNode(forkDoc->root());
        // Declared after the session and forkVM, so it is destroyed before them, along with the
        // child widgets that use them.
        QWidget window;
        window.setProperty("corvane.colorScheme", int(scheme));
        window.setPalette(paletteFor(scheme));
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        auto* panel = new BoardCenterPanel(session, &window);
        layout->addWidget(panel, 1);
        // A fork of six continuations under the panel, from another game.
        layout->addWidget(new BranchChoicesBarView(forkVM, &window));
        window.resize(620, 740);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        session.gameVM().goToNode(nodeAt(session.document(), sans("d4 d5 c4")));
        panel->refresh();
        panel->evalBar().setWinPercent(64);
        // The result of the wait is dropped; the assertion below fails the test if the bar never
        // reaches 64. An exact comparison works because a double holds 64 without rounding.
        test::waitUntil([&] { return panel->evalBar().share() == 64.0; });
        ASSERT_EQ(panel->evalBar().share(), 64.0);
        const QString name = scheme == ColorScheme::light ? QStringLiteral("tree-bars-light.png")
                                                          : QStringLiteral("tree-bars-dark.png");
        EXPECT_TRUE(window.grab().save(shots + QLatin1Char('/') + name));
    }
}

} // namespace
} // namespace corvane
