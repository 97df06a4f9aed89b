/*
 * Checks what the board and its surrounding widgets show for a given session state. Tests set up a
 * game tree, annotations and a preview, then read the result at one of two levels: the BoardInputs
 * that BoardOverlayAssembly::assemble computes, or the fork card, preview strip and board of a
 * live panel. The Overlay fixture serves the first level without a window; ForkPanel serves the
 * second with a window that is really shown. State lives partly in the session's view models and
 * partly in the inputs or key commands, so a test changes one of them and then assembles or
 * refreshes again before it reads.
 */
#include "app/board/BoardOverlayAssembly.h"
#include "app/board/BoardView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/PreviewStripView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BranchColor.h"
#include "app/movelist/ForkChoicePickerView.h"
#include "chess/San.h"
#include "core/model/ChessUtilities.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineProvider.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyTreeFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {
namespace {

using test::nodeAt;
using test::studyOf;

// The parse result is dereferenced unchecked, so the name must be a valid square such as "e4".
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// Splits on spaces and drops empty pieces, so "c5 Nf3 d6" gives three moves and "" gives none.
// Move numbers are not removed: the text must hold moves only.
QStringList sans(const char* moves) {
    return QString::fromUtf8(moves).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Every line made here carries the same 20 and an empty third field, so ghost lines differ only in
// their moves and their source.
GhostLine line(const GhostSource& source, const char* moves) {
    return {EngineLine{sans(moves), 20, std::nullopt}, source};
}

// The paths matter: PreviewStrip.Content stores an entry with the path of studyB and none for
// studyA, which gives it both forms of study label.
const GhostSource studyA = GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/études/Sicilienne.pgn")));
const GhostSource studyB = GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/études/Najdorf.pgn")));
const GhostSource studyC = GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/études/Française.pgn")));

// 1.e4 played and judged a blunder (1.e3 was better), with three replies.
struct Overlay {
    // Declared first, so it is in place before the session is built and is destroyed after it.
    test::ScopedSettings scoped;
    GameSession session;
    BoardOverlayInputs in;
    MoveNode::Ptr e4;

    // The replies are numbered in file order: 0 is 1...e5, 1 is 1...c5, 2 is 1...e6. The tests
    // rely on these indexes, so a new variation belongs at the end.
    explicit Overlay(const char* moves = "1. e4 e5 (1... c5 2. Nf3) (1... e6 2. d4) 2. Nf3")
        : session(studyOf(QString::fromUtf8(moves))) {
        // The inputs point at a member of this same object and are valid only as long as the
        // Overlay itself.
        in.session = &session;
        // The scheme is fixed so that arrow tints can be compared with branch colours resolved for
        // light.
        in.scheme = ColorScheme::light;
        e4 = session.document().root()->children().front();
        vm().goToNode(e4);
        // Done after the navigation, so a test starts without a preview until it calls preview().
        vm().exitGhostMode();
    }
    GameDocument& doc() { return session.document(); }
    GameViewModel& vm() { return session.gameVM(); }
    AnalysisViewModel& analysis() { return session.analysisVM(); }
    // The index is not checked: a negative one would become a huge size_t, so callers filter out
    // their -1 first.
    MoveNode::Ptr reply(int i) { return e4->children()[std::size_t(i)]; }
    // The annotation is filed under the node's id. Judging the same node again makes the new
    // verdict count, which ReviewArrowAndEngineSuggestions uses several times.
    void judge(const MoveNode::Ptr& node, MoveClassification c, const char* from, const char* to,
               const char* bestLine = "") {
        MoveAnnotation a;
        a.classification = c;
        a.bestMoveFromSquare = sq(from);
        a.bestMoveToSquare = sq(to);
        if (*bestLine)
            a.bestLines = {EngineLine{sans(bestLine), 30, std::nullopt}};
        analysis().setAnnotation(node->id(), a);
    }
    // Ghost mode on `source`'s zone, at `index` and `step`, over `lines`.
    void preview(const GhostSource& source, GhostLines lines, int index, int step = -1) {
        // The index counts over the whole list, all zones together, not within the source's own
        // lines. A step counts moves from 0, and -1 means that no step is chosen. These three go
        // to the view model while the lines go to the inputs, so both must be set for a preview to
        // show.
        vm().setGhostSource(source);
        vm().setGhostLineIndex(index);
        vm().setGhostStepIndex(step);
        in.previewLines = std::move(lines);
    }
    // Assembles from the current state at each call, so a test can change one input and compare
    // two results.
    BoardInputs build() { return BoardOverlayAssembly::assemble(in); }
};

// Keeps the order of the arrows and drops their tint, id and main flag, so a comparison fails on a
// wrong order as well as on a wrong square.
std::vector<std::pair<chess::Square, chess::Square>> squares(const std::vector<VariationArrow>& arrows) {
    std::vector<std::pair<chess::Square, chess::Square>> out;
    for (const VariationArrow& a : arrows)
        out.emplace_back(a.from, a.to);
    return out;
}

using Pairs = std::vector<std::pair<chess::Square, chess::Square>>;

TEST(BoardOverlay, ProjectedLineTakesTheBoardAlone) {
    Overlay o;
    // The judgement and the designated reply each give the board something to draw. Without them
    // the empty fields below would prove nothing about the projection.
    o.judge(o.e4, MoveClassification::blunder, "e2", "e3");
    o.vm().setDesignatedVariation(o.reply(1));
    o.preview(studyA, {line(GhostSource::tree(), "e5"), line(studyA, "c5 Nf3 d6")}, 1, 5);

    const BoardInputs projected = o.build();
    // The study line starts from the position after 1.e4. Its last move has index 2, so step 5
    // ends at 1.e4 c5 2.Nf3 d6.
    chess::Position expected = o.doc().currentPosition();
    for (const char* san : {"c5", "Nf3", "d6"})
        expected = expected.after(*chess::parseSan(expected, san));
    ASSERT_TRUE(projected.ghostPosition);
    EXPECT_EQ(projected.ghostPosition->fen(), expected.fen()); // a step beyond the line stops at its end
    EXPECT_TRUE(projected.hideEngineArrows);
    EXPECT_FALSE(projected.moveClassification);
    EXPECT_FALSE(projected.reviewArrowOriginGhost);
    EXPECT_FALSE(projected.variationPreviewGhost);
    EXPECT_TRUE(projected.variationArrows.empty());
    // The projection has its own field; the real position stays that of the current node.
    EXPECT_EQ(projected.position.fen(), o.doc().currentPosition().fen());

    // The same state without projection shows what the projection hid.
    o.in.projectOnBoard = false;
    const BoardInputs plain = o.build();
    EXPECT_FALSE(plain.ghostPosition);
    EXPECT_FALSE(plain.hideEngineArrows);
    EXPECT_EQ(plain.moveClassification, MoveClassification::blunder);
    EXPECT_EQ(plain.reviewArrowFrom, sq("e2"));
    // The pawn has left e2 for e4, so the arrow from e2 to e3 would start on an empty square: a
    // ghost pawn stands there.
    EXPECT_EQ(plain.reviewArrowOriginGhost,
              (chess::Piece{chess::Color::white, chess::PieceKind::pawn, sq("e2")}));
    EXPECT_EQ(plain.variationPreviewGhost,
              (chess::Piece{chess::Color::black, chess::PieceKind::pawn, sq("c5")}));
    EXPECT_EQ(squares(plain.variationArrows), (Pairs{{sq("c7"), sq("c5")}}));

    // A review line starts before the move played.
    o.in.projectOnBoard = true;
    // Step 0 is the line's first move, so the board shows 1.e3. After 1.e4 it is Black's turn and
    // e3 could not be played from there.
    o.preview(GhostSource::review(), {line(GhostSource::review(), "e3 e5")}, 0, 0);
    const BoardInputs review = o.build();
    ASSERT_TRUE(review.ghostPosition);
    EXPECT_EQ(review.ghostPosition->fen(),
              chess::Position::standard().after(*chess::parseSan(chess::Position::standard(), "e3")).fen());
    // The review line says what the badge would: it goes.
    EXPECT_FALSE(review.moveClassification);
}

TEST(BoardOverlay, PreviewArrowsOnePerFirstMoveByOrdinal) {
    Overlay o;
    // Ordinals count the study and book lines only: Sicilienne 0, Najdorf 1, Française 2, book 3.
    // The tree and engine lines at indexes 0 and 1 take none, although their first moves e5 and c5
    // come back in later lines.
    const GhostLines lines{line(GhostSource::tree(), "e5"), line(GhostSource::engine(), "c5"),
                           line(studyA, "c5 Nf3"),          line(studyB, "c5 Nc3"),
                           line(studyC, "e6 d4"),           line(GhostSource::book(), "e5 Nf3")};
    o.in.panelArrows = true;
    o.preview(studyA, lines, 2);
    const BoardInputs all = o.build();
    // Najdorf repeats 1…c5 and keeps its ordinal: the French is teal, the book orange.
    ASSERT_EQ(squares(all.variationArrows),
              (Pairs{{sq("c7"), sq("c5")}, {sq("e7"), sq("e6")}, {sq("e7"), sq("e5")}}));
    const auto tint = [](int k) { return branchColor(k).resolve(ColorScheme::light); };
    EXPECT_EQ(all.variationArrows[0].tint, tint(0));
    EXPECT_EQ(all.variationArrows[1].tint, tint(2));
    EXPECT_EQ(all.variationArrows[2].tint, tint(3));
    EXPECT_EQ(all.variationArrows[0].id, BoardOverlayAssembly::previewArrowID(0));
    EXPECT_EQ(all.variationArrows[2].id, BoardOverlayAssembly::previewArrowID(3));
    EXPECT_EQ(std::count_if(all.variationArrows.begin(), all.variationArrows.end(),
                            [](const VariationArrow& a) { return a.isMain; }),
              1);
    // The active index is 2, the Sicilienne line, whose ordinal is 0. Arrow ids are built from the
    // ordinal, not from the index in the list.
    EXPECT_EQ(all.highlightedVariationID, BoardOverlayAssembly::previewArrowID(0));
    // The ids hold for the whole run.
    EXPECT_EQ(o.build().variationArrows, all.variationArrows);

    // Without panel arrows only the active line has one; an engine or tree line none.
    o.in.panelArrows = false;
    // Index 4 is the French line. It keeps the tint of ordinal 2 although its arrow is now alone,
    // so a line's colour does not depend on which others are drawn.
    o.vm().setGhostLineIndex(4);
    const BoardInputs active = o.build();
    ASSERT_EQ(active.variationArrows.size(), 1u);
    EXPECT_EQ(active.variationArrows[0].tint, tint(2));
    EXPECT_TRUE(active.variationArrows[0].isMain);
    for (int index : {0, 1}) {
        o.vm().setGhostLineIndex(index);
        EXPECT_TRUE(o.build().variationArrows.empty()) << index;
    }
}

TEST(BoardOverlay, ContinuationArrows) {
    struct Case {
        const char* name;
        const char* moves;
        bool variationArrows;
        int designated; // -1: none
        int hovered;
        Pairs arrows;
        // Counts in the expected arrows, not in the replies: with the setting off and reply 1
        // designated, the single arrow has index 0.
        int highlighted; // index in `arrows`, -1: none
    };
    const char* three = "1. e4 e5 (1... c5) (1... e6)";
    // With the setting off, a fork still gets one arrow: the designated reply, else the hovered
    // one, else the first. With it on, every reply has its arrow, and a designated reply takes the
    // highlight from a hovered one. All replies on but none designated or hovered means no
    // highlight.
    const std::vector<Case> cases{
        {"all three",
         three,
         true,
         -1,
         -1,
         {{sq("e7"), sq("e5")}, {sq("c7"), sq("c5")}, {sq("e7"), sq("e6")}},
         -1},
        {"off: the main one", three, false, -1, -1, {{sq("e7"), sq("e5")}}, -1},
        {"off: the designated one", three, false, 1, -1, {{sq("c7"), sq("c5")}}, 0},
        {"off: the hovered one", three, false, -1, 2, {{sq("e7"), sq("e6")}}, 0},
        {"designated before hovered",
         three,
         true,
         2,
         1,
         {{sq("e7"), sq("e5")}, {sq("c7"), sq("c5")}, {sq("e7"), sq("e6")}},
         2},
        {"off: a lone one has none", "1. e4 e5", false, -1, -1, {}, -1},
        {"on: a lone one has its own", "1. e4 e5", true, -1, -1, {{sq("e7"), sq("e5")}}, -1},
    };
    for (const Case& c : cases) {
        // A new session for each case, so that no designation or hover carries over to the next.
        Overlay o(c.moves);
        o.in.variationArrows = c.variationArrows;
        if (c.designated >= 0)
            o.vm().setDesignatedVariation(o.reply(c.designated));
        if (c.hovered >= 0)
            o.vm().setHoveredVariation(o.reply(c.hovered), true);
        const BoardInputs in = o.build();
        EXPECT_EQ(squares(in.variationArrows), c.arrows) << c.name;
        // The comparison above does not stop the test when it fails, so the list is checked for
        // emptiness before it is indexed.
        if (c.highlighted >= 0 && !in.variationArrows.empty()) {
            EXPECT_EQ(in.highlightedVariationID, in.variationArrows[std::size_t(c.highlighted)].id) << c.name;
        } else {
            EXPECT_FALSE(in.highlightedVariationID) << c.name;
        }
        // The loop runs only with the setting on, when arrow i is reply i. With it off, the lone
        // arrow may be reply 1 or 2, and its index says nothing about its branch.
        for (std::size_t i = 0; i < in.variationArrows.size() && c.variationArrows; ++i) {
            EXPECT_EQ(in.variationArrows[i].tint, branchColor(int(i)).resolve(ColorScheme::light)) << c.name;
            EXPECT_EQ(in.variationArrows[i].isMain, i == 0) << c.name;
        }
    }

    // Live play draws none.
    Overlay live;
    live.vm().setMode(GameMode::live);
    EXPECT_TRUE(live.build().variationArrows.empty());
}

TEST(BoardOverlay, ReviewArrowAndEngineSuggestions) {
    Overlay o;
    // The better move was the one played: nothing to show.
    o.judge(o.e4, MoveClassification::blunder, "e2", "e4");
    EXPECT_FALSE(o.build().reviewArrowFrom);
    // A good move has no review arrow either.
    o.judge(o.e4, MoveClassification::good, "d2", "d4");
    EXPECT_FALSE(o.build().reviewArrowFrom);

    // The engine's best reply, recorded with the next move, unless it is the review arrow.
    o.judge(o.e4, MoveClassification::mistake, "d2", "d4");
    o.judge(o.reply(0), MoveClassification::best, "c7", "c5");
    BoardInputs in = o.build();
    EXPECT_EQ(in.reviewArrowFrom, sq("d2"));
    EXPECT_EQ(in.reviewArrowTo, sq("d4"));
    EXPECT_FALSE(in.reviewArrowOriginGhost); // the pawn is still on d2
    EXPECT_EQ(in.engineSuggestions, (std::vector<EngineSuggestion>{{sq("c7"), sq("c5"), 0}}));
    EXPECT_EQ(in.highlightedSuggestionRank, std::nullopt);
    // The same pair of squares as the review arrow, still set by the mistake recorded on e4.
    o.judge(o.reply(0), MoveClassification::best, "d2", "d4");
    EXPECT_TRUE(o.build().engineSuggestions.empty());

    // Five live lines: three arrows, the first highlighted unless another line is hovered or active.
    o.in.engineArrowsAll = true;
    std::vector<EngineLine> lines;
    for (const char* first : {"c5", "e5", "e6", "d5", "Nf6"})
        lines.push_back(EngineLine{{QString::fromUtf8(first)}, 10, std::nullopt});
    // The lines hold moves in SAN, which mean nothing without a position. So refreshSuggestions
    // comes last, with the node, depth and lines in place, and is given the position they start
    // from.
    o.analysis().setEnrichedNodeID(o.e4->id());
    o.analysis().setEnrichmentDepth(18);
    o.analysis().setEnrichmentLines(lines);
    o.analysis().refreshSuggestions(o.doc().currentPosition());
    in = o.build();
    EXPECT_EQ(in.engineSuggestions.size(), 3u);
    EXPECT_TRUE(in.showAllEngineSuggestions);
    EXPECT_EQ(in.highlightedSuggestionRank, 0);
    o.in.hoveredLineIndex = 2;
    EXPECT_EQ(o.build().highlightedSuggestionRank, 2);
    GhostLines ghost{line(GhostSource::tree(), "e5")};
    for (const EngineLine& l : lines)
        ghost.push_back({l, GhostSource::engine()});
    // The tree line takes index 0, so index 2 is the second engine line, of rank 1. The hovered
    // index is still 2, so the answer 1 also shows that the active preview wins over the hover.
    o.preview(GhostSource::engine(), ghost, 2);
    EXPECT_EQ(o.build().highlightedSuggestionRank, 1);

    // Engine arrows off: the previewed engine move alone, highlighted.
    o.in.engineArrowsAll = false;
    in = o.build();
    // The move e5 was second among the live lines, but alone on the board it takes rank 0.
    EXPECT_EQ(in.engineSuggestions, (std::vector<EngineSuggestion>{{sq("e7"), sq("e5"), 0}}));
    EXPECT_EQ(in.highlightedSuggestionRank, 0);
}

TEST(BoardOverlay, ArrowModeNoneKeepsOnlyTheUsersDrawings) {
    Overlay o;
    o.judge(o.e4, MoveClassification::blunder, "d2", "d4");
    o.judge(o.reply(0), MoveClassification::best, "c7", "c5");
    o.doc().toggleArrow(sq("g1"), sq("f3"), AnnotationColor::green, o.e4);
    o.doc().toggleSquare(sq("d5"), AnnotationColor::red, o.e4);
    o.vm().setArrowMode(ArrowMode::none);
    o.preview(GhostSource::engine(), {line(GhostSource::engine(), "c5")}, 0);
    // A projected line clears arrows by itself, so projection is off here to leave the arrow mode
    // as the cause of the empty lists.
    o.in.projectOnBoard = false;
    const BoardInputs in = o.build();
    EXPECT_TRUE(in.variationArrows.empty());
    EXPECT_TRUE(in.engineSuggestions.empty());
    EXPECT_FALSE(in.reviewArrowFrom);
    EXPECT_EQ(in.highlightedSuggestionRank, std::nullopt); // no engine ghost move either
    EXPECT_EQ(in.userArrows.size(), 1u);
    EXPECT_EQ(in.userCircles.size(), 1u);
}

TEST(BoardOverlay, ResignedKing) {
    struct Case {
        const char* name;
        const char* result;
        const char* termination;
        bool atEnd;
        // The losing side's king, on its starting square because neither king moves in these
        // games. Empty means that no king is marked.
        std::optional<const char*> king;
    };
    // A king is marked only at the last move of a decisive game that was not lost on time.
    // "Normal" counts like a resignation, and a draw marks nobody even if the termination names a
    // side.
    const std::vector<Case> cases{
        {"resigned at the end", "1-0", "Black resigned", true, "e8"},
        {"abandoned", "0-1", "White abandoned", true, "e1"},
        {"no reason given", "1-0", "Normal", true, "e8"},
        {"on time", "1-0", "Time forfeit", true, std::nullopt},
        {"not at the end", "1-0", "Black resigned", false, std::nullopt},
        {"draw", "1/2-1/2", "Black resigned", true, std::nullopt},
    };
    for (const Case& c : cases) {
        test::ScopedSettings scoped;
        // The result stands twice, in the tag and at the end of the moves; arg() fills both places
        // marked %1 with the same text.
        const QString pgn =
            QStringLiteral("[Result \"%1\"]\n[Termination \"%2\"]\n\n1. e4 e5 2. Nf3 Nc6 %1\n")
                .arg(QLatin1String(c.result), QLatin1String(c.termination));
        GameSession session(PGNDocumentImporter::parse(pgn));
        GameDocument& doc = session.document();
        session.gameVM().goToNode(c.atEnd ? doc.mainLine().back() : doc.mainLine().front());
        BoardOverlayInputs in;
        in.session = &session;
        const auto square = BoardOverlayAssembly::assemble(in).resignedKingSquare;
        EXPECT_EQ(square, c.king ? std::optional(sq(*c.king)) : std::nullopt) << c.name;
    }
}

TEST(BoardOverlay, SettingsAreReadWithTheirDefaults) {
    test::ScopedSettings scoped;
    Settings settings;
    BoardOverlayInputs in;
    // Each field is first set to the opposite of its default, so the expectations pass only if
    // readSettings overwrites all four even when nothing is stored.
    in.projectOnBoard = false;
    in.variationArrows = false;
    in.panelArrows = in.engineArrowsAll = true;
    in.readSettings(settings);
    EXPECT_TRUE(in.projectOnBoard && in.variationArrows);
    EXPECT_FALSE(in.panelArrows || in.engineArrowsAll);
    settings.setValue(BoardOverlayInputs::engineArrowsAllKey, true);
    in.readSettings(settings);
    EXPECT_TRUE(in.engineArrowsAll);
    EXPECT_TRUE(BoardOverlayInputs::isSettingKey(QStringLiteral("ghost.panelArrows")));
    EXPECT_FALSE(BoardOverlayInputs::isSettingKey(QStringLiteral("board.arrowMode")));
}

// The panel of a session at a three-way fork, with its fork state and tooltips.
struct ForkPanel {
    // The order of the members matters: the tooltips need the settings, and the commands and the
    // panel need the session.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    GameSession session{
        studyOf(QStringLiteral("1. e4 e5 (1... c5 2. Nf3 d6 3. d4) (1... e6 2. d4 d5) 2. Nf3"))};
    GameKeyCommands commands{session};
    QWidget window;
    // Owned by the window as its Qt parent, so it is not deleted here. The window is declared
    // after the session, commands and tooltips, hence destroyed before them, and the panel never
    // outlives what it uses.
    BoardCenterPanel* panel = new BoardCenterPanel(session, &window);
    MoveNode::Ptr e4;

    ForkPanel() {
        (new QVBoxLayout(&window))->addWidget(panel);
        panel->followSettings(settings);
        panel->setTooltips(&tooltips);
        panel->setKeyCommands(&commands);
        e4 = session.document().root()->children().front();
        session.gameVM().goToNode(e4);
        // Only the third reply gets a name, so the card has rows with and without one to compare.
        e4->children()[2]->setName(QStringLiteral("Française"));
        window.resize(560, 760);
        window.show();
        // A widget counts as visible only if its window is shown, so the isVisible() checks depend
        // on this. ASSERT_TRUE cannot be used in a constructor, because it returns from the
        // function.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ForkChoicePickerView& card() { return panel->forkCard(); }
    GameViewModel& vm() { return session.gameVM(); }
    // Sets the choice on the commands only; the card appears because the panel follows them. The
    // row is not checked here.
    void open(int selected) { commands.setForkChoice(ForkChoiceState{e4, selected}); }
};

TEST(ForkChoiceCard, ShowsTheContinuationsAndAnswersTheKeys) {
    ForkPanel p;
    EXPECT_FALSE(p.card().isVisible());
    p.open(7);
    ASSERT_TRUE(p.card().isVisible());
    EXPECT_EQ(p.card().headerText(), QStringLiteral("3 suites possibles"));
    EXPECT_EQ(p.card().width(), ForkChoicePickerView::cardWidth);
    EXPECT_EQ(p.card().selectedIndex(), 2); // beyond the list: the last row
    // Over the bottom of the board, inside it.
    const QRect board = p.panel->board().geometry();
    // The two rectangles are compared directly, which needs the card and the board to share one
    // parent's coordinates.
    EXPECT_EQ(p.card().geometry().bottom(), board.bottom() - 10);
    EXPECT_TRUE(board.contains(p.card().geometry()));
    // The branch name stands in italics between the move and the preview.
    const PaintedItem french = p.card().rowLead(2);
    // Stops the test here if the name is missing, before parts[2] is read.
    ASSERT_EQ(french.parts.size(), 3u);
    EXPECT_EQ(french.parts[2].text, QStringLiteral("Française"));
    EXPECT_TRUE(french.parts[2].font.italic());
    EXPECT_EQ(p.card().rowLead(0).parts.size(), 2u);

    // The key goes straight to the commands, whatever widget has the focus. It plays the row that
    // 7 was limited to, index 2, then clears the choice, which hides the card.
    EXPECT_EQ(p.commands.handleKeyPress(Qt::Key_Return, Qt::NoModifier), GameKeyCommands::KeyResult::handled);
    EXPECT_EQ(p.session.document().currentNode(), p.e4->children()[2]);
    EXPECT_FALSE(p.commands.forkChoice());
    EXPECT_FALSE(p.card().isVisible());
}

TEST(ForkChoiceCard, PointerHoversChoosesAndDismisses) {
    ForkPanel p;
    p.open(0);
    ASSERT_TRUE(p.card().isVisible());
    // Hovering moves the highlight and the board's designation, and plays nothing.
    QTest::mouseMove(&p.card(), p.card().rowRect(1).center());
    // The mouse move may arrive only once the event loop runs, so the selection is waited for. The
    // assertion after it ends the test if it never comes.
    test::waitUntil([&] { return p.card().selectedIndex() == 1; });
    ASSERT_EQ(p.card().selectedIndex(), 1);
    EXPECT_EQ(p.commands.forkChoice()->selectedIndex, 1);
    EXPECT_EQ(p.vm().designatedVariationNode(), p.e4->children()[1]);
    EXPECT_EQ(p.session.document().currentNode(), p.e4);
    // The board keeps the inputs it was last given, so they are assembled again before being read.
    // A continuation arrow's id is the id of its node, unlike that of a preview arrow.
    p.panel->refresh();
    EXPECT_EQ(p.panel->board().inputs().highlightedVariationID, p.e4->children()[1]->id());

    // The close button: the choice and the designation go, the game stays.
    QTest::mouseClick(&p.card().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(p.commands.forkChoice());
    EXPECT_FALSE(p.vm().designatedVariationNode());
    EXPECT_FALSE(p.card().isVisible());
    EXPECT_EQ(p.session.document().currentNode(), p.e4);

    // A click on a row plays it.
    p.open(0);
    // Row 0 is the selected one, so landing on reply 1 shows that a click plays the row under the
    // pointer, not the selection.
    QTest::mouseClick(&p.card(), Qt::LeftButton, {}, p.card().rowRect(1).center());
    EXPECT_EQ(p.session.document().currentNode(), p.e4->children()[1]);
    EXPECT_FALSE(p.commands.forkChoice());
}

TEST(ForkChoiceCard, HidesBelowTwoContinuationsAndFollowsTheTooltipSetting) {
    ForkPanel p;
    p.open(0);
    EXPECT_EQ(p.card().closeButton().toolTip(), QStringLiteral("Fermer (Échap)"));
    // No refresh follows: the tooltip has to react to the setting itself.
    p.settings.setValue(AppTooltip::enabledKey, false);
    EXPECT_TRUE(p.card().closeButton().toolTip().isEmpty());

    // The last reply goes first, so the index of the next one to delete does not shift. Two
    // replies are still a choice; one is not.
    p.session.document().deleteVariation(p.e4->children()[2]);
    EXPECT_TRUE(p.card().isVisible());
    EXPECT_EQ(p.card().headerText(), QStringLiteral("2 suites possibles"));
    p.session.document().deleteVariation(p.e4->children()[1]);
    EXPECT_FALSE(p.card().isVisible());
    EXPECT_TRUE(p.commands.forkChoice()); // held all the same
}

TEST(PreviewStrip, Content) {
    using Content = PreviewStripView::Content;
    GhostLineProvider provider;
    StudyEntry stored;
    // A plain path, whereas studyB holds a file URL. The two must still match for the strip to
    // show the stored title instead of the file name.
    stored.fileURL = QStringLiteral("/études/Najdorf.pgn");
    stored.title = QStringLiteral("Najdorf moderne");
    const QList<StudyEntry> studies{stored};
    // Zones by index: 0 review, 1 and 2 tree, 3 to 5 engine, 6 and 7 one study each. The counter
    // runs within a zone, so index 4 is "(2/3)", and each study is "(1/1)" since two studies are
    // two zones.
    const GhostLines lines{line(GhostSource::review(), "d4"),
                           line(GhostSource::tree(), "e5"),
                           line(GhostSource::tree(), "c5"),
                           line(GhostSource::engine(), "c5"),
                           line(GhostSource::engine(), "e5"),
                           line(GhostSource::engine(), "e6"),
                           line(studyA, "c5"),
                           line(studyB, "c5")};
    struct Case {
        const char* name;
        bool ghost;
        std::optional<GhostLines> lines;
        int index;
        int step;
        Content expected;
    };
    // Steps count from 0 but are shown from 1, so step 2 reads "pas 3", and -1 shows nothing.
    // Having no lines at all sets only the first flag, while an index past the end, 9 of 8 lines,
    // sets both and leaves every text empty, even with a step given.
    const std::vector<Case> cases{
        {"off", false, lines, 4, 0, {}},
        {"no lines", true, std::nullopt, 0, -1, {true, false, {}, {}, {}}},
        {"second engine line", true, lines, 4, -1, {true, true, "Moteur 2", "(2/3)", {}}},
        {"a step", true, lines, 4, 2, {true, true, "Moteur 2", "(2/3)", "pas 3"}},
        {"review", true, lines, 0, 0, {true, true, "Revue", "(1/1)", "pas 1"}},
        {"tree", true, lines, 2, -1, {true, true, "Suite B", "(2/2)", {}}},
        {"study not in the store", true, lines, 6, -1, {true, true, "Étude · Sicilienne", "(1/1)", {}}},
        {"study in the store", true, lines, 7, -1, {true, true, "Étude · Najdorf moderne", "(1/1)", {}}},
        {"out of range", true, lines, 9, 1, {true, true, {}, {}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewStripView::content(c.ghost, c.lines, c.index, c.step, provider, studies), c.expected)
            << c.name;
    // The letters run from A at index 0 to Z at index 25 and then stay there: index 28 is still
    // "Suite Z" and does not start over at C.
    GhostLines many;
    for (int i = 0; i < 30; ++i)
        many.push_back(line(GhostSource::tree(), "e5"));
    EXPECT_EQ(PreviewStripView::label(many, 28, provider, studies), QStringLiteral("Suite Z"));
    // Its keys written as Linux writes them.
    EXPECT_EQ(PreviewStripView::keyHint(), QStringLiteral("Tab : zone · ↓ : ligne · Maj+→"));
}

TEST(PreviewStrip, RowInAnalysisModeOnly) {
    ForkPanel p;
    PreviewStripView& strip = p.panel->previewStrip();
    // ForkPanel does not leave ghost mode as Overlay does, so it is done here before the untinted
    // row is checked.
    p.vm().exitGhostMode();
    p.panel->refresh();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.height(), PreviewStripView::rowHeight);
    EXPECT_FALSE(strip.shownContent().tinted);
    // The session's own lines: the tree's replies first.
    p.vm().setGhostSource(GhostSource::tree());
    p.vm().setGhostLineIndex(1);
    p.panel->refresh();
    // Index 1 is the second of the fork's three replies, hence B and "(2/3)".
    EXPECT_EQ(strip.shownContent(), (PreviewStripView::Content{true, true, "Suite B", "(2/3)", {}}));
    p.vm().setMode(GameMode::live);
    p.panel->refresh();
    EXPECT_FALSE(strip.isVisible());
}

// The centre column at a three-way fork after a blunder, the card open and a
// preview line named below, to be looked at in build/screenshots/.
TEST(BoardOverlay, ScreenshotOfTheBoardCentre) {
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    // Creates missing parent folders too, and succeeds if the folder is already there.
    QDir().mkpath(shots);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ForkPanel p;
        p.window.setProperty("corvane.colorScheme", int(scheme));
        p.window.setPalette(paletteFor(scheme));
        p.window.setAutoFillBackground(true);
        MoveAnnotation a;
        a.classification = MoveClassification::blunder;
        a.bestMoveFromSquare = sq("d2");
        a.bestMoveToSquare = sq("d4");
        p.session.analysisVM().setAnnotation(p.e4->id(), a);
        // The preview line, the selected row of the card and the designated reply are all reply 1,
        // so the picture shows the three in agreement.
        p.vm().setGhostSource(GhostSource::tree());
        p.vm().setGhostLineIndex(1);
        p.open(1);
        p.vm().setDesignatedVariation(p.e4->children()[1]);
        p.panel->refresh();
        ASSERT_FALSE(p.panel->board().inputs().variationArrows.empty());
        // Waits for the piece to finish sliding, or the picture would catch it between two
        // squares.
        ASSERT_TRUE(test::waitUntil([&] { return !p.panel->board().slidingSquare(); }));
        const QString name = scheme == ColorScheme::light ? QStringLiteral("board-overlay-light.png")
                                                          : QStringLiteral("board-overlay-dark.png");
        // The picture is compared with nothing: the test fails here only if the file cannot be
        // written.
        EXPECT_TRUE(p.window.grab().save(shots + QLatin1Char('/') + name));
    }
}

} // namespace
} // namespace corvane
