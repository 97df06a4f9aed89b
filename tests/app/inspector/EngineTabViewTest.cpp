/*
 * Tests the engine tab in two layers. Static rules first turn an EngineTabInputs into the lines to
 * show, a depth label, a state and its texts; then a shown view is given inputs and mouse events.
 * The Tab helper connects the view to a board model, a pointed-line value, tooltips and a small
 * opening list, and records the moves passed to its callbacks. The view remembers the lines it
 * last showed, so within a test the order in which inputs are given is part of what is checked.
 */
#include "app/inspector/EngineTabView.h"
#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/session/GameViewModel.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace corvane {
namespace {

using State = EngineTabView::ContentState;

// Makes a line with a centipawn score for the side to move and leaves the third field unset.
EngineLine line(QStringList moves, std::optional<double> cp = 20) {
    return EngineLine{std::move(moves), cp, std::nullopt};
}

// Makes one-move lines, which is enough where only the first moves are compared.
std::vector<EngineLine> lines(std::initializer_list<const char*> firsts) {
    std::vector<EngineLine> out;
    for (const char* m : firsts)
        out.push_back(line({QString::fromLatin1(m)}));
    return out;
}

// Enriched lines can be missing or present but empty, and the rules below have a case for each. An
// empty bestLines stands for a move without full-game lines.
MoveAnnotation annotationWith(std::vector<EngineLine> best,
                              std::optional<std::vector<EngineLine>> enriched = {},
                              std::optional<int> enrichedDepth = {}) {
    MoveAnnotation a;
    a.bestLines = std::move(best);
    a.enrichedLines = std::move(enriched);
    a.enrichedDepth = enrichedDepth;
    return a;
}

TEST(EngineTabRules, LinesAndDepthLabelBySource) {
    struct Case {
        const char* name;
        std::optional<MoveAnnotation> annotation;
        std::optional<std::vector<EngineLine>> live;
        std::optional<int> depth;
        // The number of lines, a bar, then the first move of each line. Later moves and scores do
        // not appear in it, so deeper results with the same first moves have the same signature.
        QString signature;
        std::optional<QString> label;
    };
    // Full-game lines come first, then live ones, then enriched ones, and the label follows the
    // source in use. So live lines at 9 beat enriched ones at 18 and the label says 9. Enriched
    // lines without a depth get no label, even with a live depth of 5 at hand, whereas an empty
    // enriched list falls back to the live depth.
    const Case cases[] = {
        {"full-game lines win over live ones", annotationWith(lines({"e4"})), lines({"d4", "c4"}), 14, "1|e4",
         QStringLiteral("analyse complète")},
        {"live lines at depth 14", std::nullopt, lines({"e4", "d4"}), 14, "2|e4,d4",
         QStringLiteral("profondeur 14")},
        {"enriched lines at depth 18 without live lines", annotationWith({}, lines({"Nf3"}), 18),
         std::nullopt, 9, "1|Nf3", QStringLiteral("profondeur 18")},
        {"live lines win over enriched ones", annotationWith({}, lines({"Nf3"}), 18), lines({"c4"}), 9,
         "1|c4", QStringLiteral("profondeur 9")},
        {"empty enriched lines read the live depth", annotationWith({}, std::vector<EngineLine>{}, 18),
         std::nullopt, 7, "0|", QStringLiteral("profondeur 7")},
        {"no depth, no label", std::nullopt, std::nullopt, std::nullopt, "0|", std::nullopt},
        {"enriched without a depth", annotationWith({}, lines({"Nf3"})), std::nullopt, 5, "1|Nf3",
         std::nullopt},
    };
    for (const Case& c : cases) {
        EngineTabInputs in;
        in.annotation = c.annotation;
        in.liveLines = c.live;
        in.enrichmentDepth = c.depth;
        EXPECT_EQ(EngineTabView::linesSignature(EngineTabView::displayedLines(in)), c.signature) << c.name;
        EXPECT_EQ(EngineTabView::depthLabel(in), c.label) << c.name;
    }
    // A line without moves still counts and holds its place with a question mark.
    EXPECT_EQ(EngineTabView::linesSignature({line({}), line({"d4"})}), QStringLiteral("2|?,d4"));
}

TEST(EngineTabRules, ContentStateAndItsTexts) {
    struct Case {
        const char* name;
        bool hasLines;
        // Whether the view showed lines before; the rule gets this as an argument, since the
        // inputs alone cannot tell.
        bool previous;
        std::optional<int> depth;
        bool live;
        bool analyzing;
        State state;
    };
    // Lines to show win outright. Failing that, live analysis or a mere depth counts as a search,
    // which dims the old lines if there were some and otherwise shows the searching text. Without
    // a search old lines are dropped: a running game analysis then leaves the tab blank, and
    // nothing at all gives the hint.
    const Case cases[] = {
        {"lines", true, true, std::nullopt, false, false, State::lines},
        {"new search keeps old lines dimmed", false, true, std::nullopt, true, false, State::dimmedPrevious},
        {"a depth alone counts as searching", false, true, 4, false, false, State::dimmedPrevious},
        {"searching with nothing shown before", false, false, 0, true, false, State::searching},
        {"old lines without a search are gone", false, true, std::nullopt, false, true, State::blank},
        {"nothing at all", false, false, std::nullopt, false, false, State::hint},
    };
    for (const Case& c : cases) {
        EngineTabInputs in;
        if (c.hasLines)
            in.liveLines = lines({"e4"});
        in.enrichmentDepth = c.depth;
        in.liveAnalysisEnabled = c.live;
        in.isAnalyzing = c.analyzing;
        EXPECT_EQ(EngineTabView::contentState(in, c.previous), c.state) << c.name;
    }
    // A missing depth and a depth of 0 read the same; the number appears once there is a real
    // depth.
    EXPECT_EQ(EngineTabView::searchingText(std::nullopt), QStringLiteral("Analyse en cours…"));
    EXPECT_EQ(EngineTabView::searchingText(0), QStringLiteral("Analyse en cours…"));
    EXPECT_EQ(EngineTabView::searchingText(3), QStringLiteral("Recherche en cours… profondeur 3"));
}

TEST(EngineTabRules, PlayedCountChipTextsAndPreviewMoves) {
    using H = EngineTabView::HoverTarget;
    // Pointing at move index 2 of the same row counts three moves, 2 + 1. A pointer on another
    // row, or none, leaves this row at its full six.
    EXPECT_EQ(EngineTabView::playedMoveCount(H{1, 2}, 1, 6), 3);
    EXPECT_EQ(EngineTabView::playedMoveCount(H{0, 2}, 1, 6), 6);
    EXPECT_EQ(EngineTabView::playedMoveCount(std::nullopt, 1, 6), 6);
    EXPECT_EQ(EngineTabView::playedMoveCount(std::nullopt, 0, 0), 0);
    EXPECT_EQ(EngineTabView::chipText(QStringLiteral("Nf3"), NotationStyle::Style::french),
              QStringLiteral("Cf3"));
    EXPECT_EQ(EngineTabView::chipText(QStringLiteral("Nf3"), NotationStyle::Style::english),
              QStringLiteral("Nf3"));
    // The promotion piece is translated as well, Q to D, while the file letters and the check sign
    // stay.
    EXPECT_EQ(EngineTabView::chipText(QStringLiteral("exd8=Q+"), NotationStyle::Style::french),
              QStringLiteral("exd8=D+"));
    // The index is that of the last move included, so 2 takes three of the four moves.
    EXPECT_EQ(EngineTabView::previewMovesText({"e4", "e5", "Nf3", "Nc6"}, 2, NotationStyle::Style::french),
              QStringLiteral("e4 e5 Cf3"));
}

// A shown tab with its own settings, board model and pointed-line value.
struct Tab {
    // The view is declared after the board model, the pointed line, the tooltips and the openings
    // because it is given their addresses: members are destroyed in reverse order, so it goes
    // before they do.
    test::ScopedSettings scoped;
    Settings settings;
    GameDocument document{chess::Position::standard(), GameTags()};
    GameViewModel vm{document, &settings};
    HoveredLineIndex hovered;
    AppTooltips tooltips{settings};
    // Two openings where one path extends the other, so a test can tell whether the longer match
    // was found.
    ECODatabase openings = *ECODatabase::parse("eco\tname\tpgn\n"
                                               "C20\tKing's Pawn Game\t1. e4 e5\n"
                                               "C40\tKing's Knight Opening\t1. e4 e5 2. Nf3\n");
    EngineTabView view{settings};
    std::vector<QStringList> movesTapped;
    std::vector<QStringList> linesTapped;

    Tab() {
        view.setGameViewModel(&vm);
        view.setHoveredLineIndex(&hovered);
        view.setTooltips(&tooltips);
        view.setOpenings(&openings);
        // The two callbacks record into separate lists, which lets a test see which one a click
        // used as well as the moves it got.
        view.setOnEngineMovesTapped([this](const QStringList& m) { movesTapped.push_back(m); });
        view.setOnEngineLineTapped([this](const QStringList& m) { linesTapped.push_back(m); });
        view.resize(420, 500);
        view.show();
    }
    // Sets no base position, so successive calls are about the same one; that is what allows
    // earlier lines to stay dimmed. The defaults stand for a live search at depth 12, and an empty
    // optional has to be passed to have no depth.
    void show(std::vector<EngineLine> live, bool liveOn = true, std::optional<int> depth = 12) {
        EngineTabInputs in;
        in.liveLines = std::move(live);
        in.liveAnalysisEnabled = liveOn;
        in.enrichmentDepth = depth;
        view.setInputs(in);
        layOut();
    }
    // Grows the view to what its rows need, at least 500 high, and lets pending events run so that
    // rows and chips have their final places before a click.
    void layOut() {
        view.adjustSize();
        view.resize(420, std::max(500, view.sizeHint().height()));
        QCoreApplication::processEvents();
    }
    // Row and move both count from 0. at() throws when the row or chip does not exist, instead of
    // reading past the end.
    PVMoveChip& chip(int row, int move) {
        return *view.rows().at(std::size_t(row))->chips().at(std::size_t(move));
    }
};

// Sends the event straight to the widget. No real pointer moves, so a test decides the exact order
// of entries and exits.
void enter(QWidget& w) {
    const QPointF inside(2, 2);
    QEnterEvent event(inside, inside, w.mapToGlobal(inside));
    QCoreApplication::sendEvent(&w, &event);
}

void leave(QWidget& w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

const std::vector<EngineLine> threeLines = {
    line({"e4", "e5", "Nf3", "Nc6", "Bb5"}, 35),
    line({"d4", "d5", "c4", "e6"}, 20),
    line({"Nf3", "d5", "g3"}, 10),
};

TEST(EngineTabView, StatesShowTheirTexts) {
    Tab tab;
    // No lines, no depth and no analysis of either kind: the hint state.
    tab.view.setInputs({});
    EXPECT_EQ(tab.view.shownState(), State::hint);
    EXPECT_TRUE(tab.view.statusLabel().isVisible());
    EXPECT_EQ(tab.view.statusLabel().text(), EngineTabView::hintText);
    EXPECT_FALSE(tab.view.depthLabelView().isVisible());
    EXPECT_FALSE(tab.view.spinner().isVisible());

    tab.show({}, true, std::nullopt);
    EXPECT_EQ(tab.view.statusLabel().text(), QStringLiteral("Analyse en cours…"));
    tab.show({}, true, 3);
    EXPECT_EQ(tab.view.statusLabel().text(), QStringLiteral("Recherche en cours… profondeur 3"));
    EXPECT_EQ(tab.view.depthLabelView().text(), QStringLiteral("profondeur 3"));

    // Fresh inputs, so live analysis and depth are off again and just the game analysis is
    // running. That state shows neither a text nor lines.
    EngineTabInputs batch;
    batch.isAnalyzing = true;
    tab.view.setInputs(batch);
    EXPECT_EQ(tab.view.shownState(), State::blank);
    EXPECT_FALSE(tab.view.statusLabel().isVisible());
    EXPECT_FALSE(tab.view.linesBox().isVisible());
}

TEST(EngineTabView, ShowsAtMostFiveNumberedRowsFromWhitesSide) {
    Tab tab;
    std::vector<EngineLine> seven;
    // Seven lines, a3 to g3, two more than the tab shows. The moves do not suit the black side set
    // below, but the rows are expected all the same.
    for (int i = 0; i < 7; ++i)
        seven.push_back(line({QString(QChar(u'a' + i)) + QStringLiteral("3")}, 50));
    EngineTabInputs in;
    in.liveLines = seven;
    in.basePosition = *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    tab.view.setInputs(in);
    const auto rows = tab.view.rows();
    // Checked with an assert because the loop below indexes five rows.
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[std::size_t(i)]->numberLabel().text(), QString::number(i + 1));
    // Black to move and +50 for the side to move reads from White's side.
    EXPECT_EQ(rows[0]->evalLabel().text(), QStringLiteral("-0.50"));
    // The first row's tint: the accent at 6 %.
    QColor tint = Palette::accent.resolve(rows[0]);
    // Only the alpha is replaced, so the tint follows the accent of the current colour scheme. The
    // next checks also pin the accent's light value.
    tint.setAlphaF(0.06f);
    EXPECT_EQ(rows[0]->backgroundColor(), tint);
    EXPECT_EQ(Palette::accent.light, 0x2A6FCCu);
}

TEST(EngineTabView, ANewSearchDimsTheLastLinesUntilItsOwnArrive) {
    Tab tab;
    tab.show(threeLines);
    ASSERT_EQ(tab.view.rows().size(), 3u);
    // Deeper lines with the same first moves keep the stored ones.
    std::vector<EngineLine> deeper = threeLines;
    // Only the score changes, from 35 to 80, so the signature stays the same and the remembered
    // lines must still be the ones with 35.
    deeper[0].evalCentipawns = 80;
    tab.show(deeper);
    EXPECT_EQ(tab.view.previousLines(), threeLines);

    // A new search of the same position: nothing yet from it.
    tab.show({}, true, std::nullopt);
    EXPECT_EQ(tab.view.shownState(), State::dimmedPrevious);
    ASSERT_EQ(tab.view.rows().size(), 3u);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tab.view.linesBox().graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.35);
    EXPECT_TRUE(tab.view.linesBox().testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(tab.view.spinner().isVisible());
    // Dimmed rows take no click.
    QTest::mouseClick(tab.view.rows()[0], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(tab.movesTapped.empty());
    // Calls the hover handler directly, past the box that ignores the mouse, so the view itself
    // has to refuse the preview. The preview may not exist yet or may be hidden, and the check
    // accepts both.
    tab.view.moveHoverChanged(0, 1, true);
    EXPECT_TRUE(!tab.view.popover() || !tab.view.popover()->isVisible());

    tab.show(lines({"c4"}));
    EXPECT_EQ(tab.view.shownState(), State::lines);
    // The dimming effect is taken off altogether, not just set back to full opacity.
    EXPECT_EQ(tab.view.linesBox().graphicsEffect(), nullptr);
    EXPECT_FALSE(tab.view.spinner().isVisible());
    EXPECT_EQ(tab.view.rows().size(), 1u);
}

// Lines are only ever shown over the position they start from: another
// position waits for its own, and one with no legal move shows its result.
TEST(EngineTabView, AnotherPositionNeverShowsTheLastLinesAndAFinishedOneShowsItsResult) {
    Tab tab;
    tab.show(threeLines);
    ASSERT_EQ(tab.view.rows().size(), 3u);

    EngineTabInputs next;
    // The position after 1.e4, while the remembered lines start from the initial one. With the
    // same position this search would have dimmed them; here it starts from nothing.
    next.basePosition =
        *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    next.liveAnalysisEnabled = true;
    tab.view.setInputs(next);
    EXPECT_EQ(tab.view.shownState(), State::searching);
    EXPECT_TRUE(tab.view.rows().empty());
    EXPECT_FALSE(tab.view.linesBox().isVisible());

    struct Case {
        const char* fen;
        const char* text;
    };
    for (const Case& c :
         {Case{"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "Mat — les Noirs gagnent"},
          Case{"R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1", "Mat — les Blancs gagnent"},
          Case{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "Pat — partie nulle"}}) {
        SCOPED_TRACE(c.text);
        // Puts lines on screen before each case, so that there is something the finished position
        // has to clear.
        tab.show(threeLines);
        EngineTabInputs in;
        in.basePosition = *chess::Position::fromFen(c.fen);
        // What an engine says of such a position: a score and no move.
        in.liveLines = std::vector<EngineLine>{EngineLine{{}, std::nullopt, 0}};
        // Live analysis, a depth and a line without moves would each point to another state. The
        // position having no legal move must win over all three.
        in.enrichmentDepth = 0;
        in.liveAnalysisEnabled = true;
        tab.view.setInputs(in);
        tab.layOut();
        EXPECT_EQ(tab.view.shownState(), State::finished);
        EXPECT_TRUE(tab.view.rows().empty());
        EXPECT_FALSE(tab.view.linesBox().isVisible());
        EXPECT_FALSE(tab.view.spinner().isVisible());
        // This spinner is found by its object name. The assert turns a missing widget into a
        // failure instead of a null dereference.
        const auto* searching = tab.view.findChild<QWidget*>(QStringLiteral("corvane.engineSearchSpinner"));
        ASSERT_TRUE(searching);
        EXPECT_FALSE(searching->isVisible());
        EXPECT_TRUE(tab.view.statusLabel().isVisible());
        EXPECT_EQ(tab.view.statusLabel().text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(tab.view.depthLabelView().isVisible());
    }
}

TEST(EngineTabView, PointingAndClickingPlaysUpToThePointedMove) {
    Tab tab;
    tab.show(threeLines);
    // The third move of the second line, c4: a click on it has to give d4 d5 c4 and leave out the
    // e6 that follows.
    PVMoveChip& third = tab.chip(1, 2);
    enter(third);
    // The pointed line is published as a row index from 0, so the second line reads 1.
    EXPECT_EQ(tab.hovered.value(), 1);
    EXPECT_TRUE(third.isHovered());
    QTest::mouseClick(&third, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(tab.movesTapped.size(), 1u);
    EXPECT_EQ(tab.movesTapped[0], (QStringList{"d4", "d5", "c4"}));

    // The next chip's entry comes before the old chip's exit: the new target holds.
    enter(tab.chip(1, 3));
    leave(third);
    ASSERT_TRUE(tab.view.hover());
    EXPECT_EQ(*tab.view.hover(), (EngineTabView::HoverTarget{1, 3}));
    leave(tab.chip(1, 3));
    EXPECT_FALSE(tab.view.hover());
    EXPECT_EQ(tab.hovered.value(), std::nullopt);

    // Beside the chips, the whole line.
    EngineLineRow* row = tab.view.rows()[2];
    // Three pixels from the right edge, past the last chip of this short line, so the row itself
    // takes the click.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, row->height() / 2));
    ASSERT_EQ(tab.movesTapped.size(), 2u);
    EXPECT_EQ(tab.movesTapped[1], threeLines[2].moves);
    EXPECT_TRUE(tab.linesTapped.empty());

    // Without the moves callback, the line callback gets the whole line.
    tab.view.setOnEngineMovesTapped(nullptr);
    enter(tab.chip(0, 1));
    QTest::mouseClick(&tab.chip(0, 1), Qt::LeftButton, {}, QPoint(2, 2));
    // A click on the second chip now yields all five moves: the line callback does not cut at the
    // pointed move.
    ASSERT_EQ(tab.linesTapped.size(), 1u);
    EXPECT_EQ(tab.linesTapped[0], threeLines[0].moves);
}

TEST(EngineTabView, ArrowsToggleSetsTheEngineZoneAndHasItsTooltip) {
    Tab tab;
    // Starts in another zone, so that the switch to the engine zone is visible. Turning the toggle
    // on sets that zone; turning it off, as below, leaves the zone as it is.
    tab.vm.setGhostZone(QStringLiteral("book"));
    EXPECT_FALSE(tab.view.engineArrowsAll());
    EXPECT_EQ(tab.view.arrowsToggle().toolTip(), EngineTabView::arrowsTooltip);
    QTest::mouseClick(&tab.view.arrowsToggle(), Qt::LeftButton);
    EXPECT_TRUE(tab.settings.boolean(EngineTabView::engineArrowsAllKey, false));
    EXPECT_EQ(tab.vm.ghostZone(), QStringLiteral("engine"));
    EXPECT_EQ(tab.view.arrowsToggle().property("symbolName").toString(),
              QStringLiteral("arrow.up.right.circle.fill"));

    tab.vm.setGhostZone(QStringLiteral("book"));
    QTest::mouseClick(&tab.view.arrowsToggle(), Qt::LeftButton);
    EXPECT_FALSE(tab.view.engineArrowsAll());
    EXPECT_EQ(tab.vm.ghostZone(), QStringLiteral("book"));

    // The toggle listens to the settings for its tooltip, so the text goes without new inputs.
    tab.settings.setValue(AppTooltip::enabledKey, false);
    EXPECT_TRUE(tab.view.arrowsToggle().toolTip().isEmpty());
}

TEST(EngineTabView, PreviewShowsTheReplayedPositionAndItsOpening) {
    Tab tab;
    EngineTabInputs in;
    // The queen cannot reach h8 after e4 e5, which makes the third move of this line unplayable.
    in.liveLines = {line({"e4", "e5", "Qh8", "Nc6"}), line({"Nf3", "d5"})};
    in.liveAnalysisEnabled = true;
    in.notationStyle = NotationStyle::Style::english;
    tab.view.setInputs(in);
    tab.layOut();
    EXPECT_EQ(tab.chip(1, 0).text(), QStringLiteral("Nf3"));

    // The third move does not parse: the position after two, the second marked.
    enter(tab.chip(0, 2));
    EnginePreviewPopover* preview = tab.view.popover();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    const auto afterTwo =
        *chess::Position::fromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(preview->board().inputs().position.fen(), afterTwo.fen());
    ASSERT_TRUE(preview->board().inputs().lastMove);
    // The first of the pair is the square the move left, so e7 identifies 1...e5 as the last move
    // replayed.
    EXPECT_EQ(preview->board().inputs().lastMove->first, *chess::parseSquare("e7"));
    EXPECT_EQ(preview->board().inputs().size, 180);
    // The text keeps the pointed move even though the board could not play it.
    EXPECT_EQ(preview->movesLabel().text(), QStringLiteral("e4 e5 Qh8"));
    // The path e4 e5 Qh8 begins the King's Pawn Game only.
    EXPECT_EQ(preview->codeLabel().text(), QStringLiteral("C20"));

    // The base path counts: after 1.e4, the line e5 Nf3 names the King's Knight Opening.
    in.basePathSANs = {"e4"};
    // The position has to match the base path of e4, since the line's moves are replayed from it.
    in.basePosition = *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    in.liveLines = {line({"e5", "Nf3"}), line({"a6", "Nc3"})};
    in.notationStyle = NotationStyle::Style::french;
    tab.view.setInputs(in);
    enter(tab.chip(0, 1));
    EXPECT_EQ(tab.chip(0, 1).text(), QStringLiteral("Cf3"));
    EXPECT_FALSE(preview->openingRow().isHidden());
    EXPECT_EQ(preview->codeLabel().text(), QStringLiteral("C40"));
    EXPECT_EQ(preview->nameLabel().text(), QStringLiteral("King's Knight Opening"));
    EXPECT_EQ(preview->movesLabel().text(), QStringLiteral("e5 Cf3"));
    // The path e4 a6 Nc3 fits neither known opening, so the row is hidden instead of keeping the
    // name from the line before. The pointer taken earlier is still used here, as the view keeps
    // one preview across new inputs.
    enter(tab.chip(1, 1));
    EXPECT_TRUE(preview->openingRow().isHidden());

    // The pointer leaves: the preview goes.
    leave(tab.chip(1, 1));
    EXPECT_FALSE(preview->isVisible());
}

} // namespace
} // namespace corvane
