/*
 * Checks what an analysis view model shows as annotations, stored results and engine lines reach
 * it. Most tests follow one pattern: build a game, give the model a state through its setters,
 * then read back its phase, lines, suggestions or result. Where a search is involved, the scripted
 * engine records the request and the test answers through the recorded callbacks, so each step
 * happens at a known point without threads or waiting. The order of calls matters throughout,
 * since the model caches its result by a version number and decides by its current phase whether a
 * newly selected node gets a search. The restore tests also write to the analysis cache, inside a
 * private folder.
 */
#include "core/session/AnalysisViewModel.h"

#include "AnalysisTestSupport.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

namespace corvane {
namespace {

using test::ScriptedCoordinator;

// The engine is declared before the model that is built from it. The test keeps its own pointer of
// the scripted type, through which it reads the requests and answers them.
struct Model {
    std::shared_ptr<ScriptedCoordinator> engine = std::make_shared<ScriptedCoordinator>();
    AnalysisViewModel vm{engine};
};

// By default the move loses nothing, 50 before and 50 after. The accuracy is a fixed 90, not
// derived from the two percentages, so a different value in a test shows that the model worked it
// out.
MoveAnnotation annotated(MoveClassification c, double before = 50, double after = 50,
                         std::vector<EngineLine> lines = {}) {
    MoveAnnotation a;
    a.classification = c;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.bestLines = std::move(lines);
    a.accuracy = 90;
    return a;
}

EngineLine line(QStringList moves, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    return EngineLine{std::move(moves), cp, mate};
}

TEST(AnalysisViewModel, NotificationRule) {
    Model m;
    QSignalSpy live(&m.vm, &AnalysisViewModel::liveAnalysisEnabledChanged);
    QSignalSpy phase(&m.vm, &AnalysisViewModel::phaseChanged);
    QSignalSpy annotations(&m.vm, &AnalysisViewModel::annotationsChanged);
    m.vm.setLiveAnalysisEnabled(false);
    m.vm.setPhase(AnalysisPhase::idle());
    m.vm.setAnnotations({});
    EXPECT_EQ(live.count(), 0);
    // The phase is announced even when it equals the current one, unlike the live switch and the
    // annotations, which stay silent here.
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(annotations.count(), 0);
    // The silent setter still counts: the version moves although annotationsChanged was not
    // emitted.
    EXPECT_EQ(m.vm.resultSourceVersion(), 1);

    // The cached result follows the version, not the ply map.
    const QUuid id = QUuid::createUuid();
    m.vm.setAnnotations({{id, annotated(MoveClassification::best)}});
    // This read matters for what follows: it caches a result for the current version while the ply
    // map is still empty, so the move belongs to neither side yet.
    EXPECT_EQ(m.vm.result().whiteCounts.size(), 0u);
    m.vm.setPlyByID({{id, 1}});
    // Ply 1 is now known as White's, but the version has not moved, so the cached result is
    // returned as it was.
    EXPECT_EQ(m.vm.result().whiteCounts.size(), 0u);
    // The same annotations set again raise the version, and the next read counts the move with the
    // ply map in place.
    m.vm.setAnnotations(m.vm.annotations());
    EXPECT_EQ(m.vm.result().whiteCounts.at(MoveClassification::best), 1);
}

TEST(AnalysisViewModel, ResultOriginFollowsTheDocument) {
    Model m;
    EXPECT_EQ(m.vm.result().origin, DocumentPly::Origin::standard());
    // Black is to move at move 12, so the first move of this game is Black's and not White's.
    auto start = chess::Position::fromFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 12");
    ASSERT_TRUE(start);
    GameDocument document(*start, GameTags());
    document.addMoves({"Kd7"}, document.root());
    // The maps have to be in place before the annotations are set: a new ply map alone does not
    // renew a cached result, and the result read above is already cached.
    m.vm.rebuildNodeMaps(document);
    m.vm.setAnnotations({{document.mainLine()[0]->id(), annotated(MoveClassification::good)}});
    const AnalysisResult& result = m.vm.result();
    EXPECT_EQ(result.origin, DocumentPly::Origin(chess::Color::black, 12));
    // Ply 1 counts for Black here. With the standard origin the same ply would count for White, as
    // in the test above.
    EXPECT_EQ(result.blackCounts.at(MoveClassification::good), 1);
    EXPECT_TRUE(result.whiteCounts.empty());
}

TEST(AnalysisViewModel, GlyphsOverrideTheShownClass) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    const auto& moves = document->mainLine();
    MoveAnnotation engine = annotated(MoveClassification::best, 55, 52, {line({"e4", "e5"}, 30)});
    // Squares count from a1 = 0 along the rank, so 12 is e2 and 28 is e4.
    engine.bestMoveFromSquare = 12;
    engine.bestMoveToSquare = 28;
    m.vm.setAnnotations({{moves[2]->id(), engine}});

    moves[0]->setNag(NAG::good);
    // This move has no engine annotation. The glyph alone makes one up, with level percentages,
    // full accuracy and no lines.
    const auto madeUp = m.vm.annotation(*moves[0]);
    ASSERT_TRUE(madeUp);
    EXPECT_EQ(madeUp->classification, MoveClassification::excellent);
    EXPECT_EQ(madeUp->winPercentBefore, 50);
    EXPECT_EQ(madeUp->winPercentAfter, 50);
    EXPECT_EQ(madeUp->accuracy, 100);
    EXPECT_TRUE(madeUp->bestLines.empty());

    moves[1]->setNag(NAG::interesting);
    // Not each glyph has a class to stand for: this one, on a move without an annotation, makes
    // nothing.
    EXPECT_FALSE(m.vm.annotation(*moves[1]));

    moves[2]->setNag(NAG::blunder);
    const auto shown = m.vm.annotation(*moves[2]);
    ASSERT_TRUE(shown);
    // Just the class is replaced. The lines and percentages are still the engine's, and the stored
    // annotation is the source of the best move's squares.
    EXPECT_EQ(shown->classification, MoveClassification::blunder);
    EXPECT_EQ(shown->bestLines, engine.bestLines);
    EXPECT_EQ(shown->winPercentAfter, 52);
    EXPECT_EQ(m.vm.bestMoveSquares(*moves[2]), std::make_pair(12, 28));
    // A made-up annotation has no best move to point at.
    EXPECT_FALSE(m.vm.bestMoveSquares(*moves[0]));
}

// The last argument is the direction: true looks forward from the given node, false looks back.
// The node itself is not a candidate, and there is no wrap-around from one end of the game to the
// other.
TEST(AnalysisViewModel, NextMistakeNode) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"});
    const auto& moves = document->mainLine();
    m.vm.setAnnotations({
        {moves[1]->id(), annotated(MoveClassification::mistake)},
        {moves[3]->id(), annotated(MoveClassification::blunder)},
        {moves[4]->id(), annotated(MoveClassification::best)},
    });
    const auto& root = document->root();
    EXPECT_EQ(m.vm.nextMistakeNode(root, moves, true), moves[1]);
    // The root is not in the move list, so looking back from it begins at the end of the game and
    // meets the blunder on move index 3 first.
    EXPECT_EQ(m.vm.nextMistakeNode(root, moves, false), moves[3]);
    EXPECT_EQ(m.vm.nextMistakeNode(moves[1], moves, true), moves[3]);
    EXPECT_EQ(m.vm.nextMistakeNode(moves[5], moves, true), nullptr);
    // Looking back from index 1 leaves just index 0, which has no annotation. The blunder at index
    // 3 lies the other way.
    EXPECT_EQ(m.vm.nextMistakeNode(moves[1], moves, false), nullptr);
    EXPECT_EQ(m.vm.nextMistakeNode(root, {}, true), nullptr);

    // A good glyph hides the engine's mistake; a dubious glyph alone counts.
    moves[1]->setNag(NAG::good);
    moves[2]->setNag(NAG::dubious);
    // Index 1 is skipped because of its good glyph, and index 2 is found although the engine has
    // no annotation for it.
    EXPECT_EQ(m.vm.nextMistakeNode(root, moves, true), moves[2]);
}

TEST(AnalysisViewModel, UciMoveSquares) {
    using Pair = std::optional<std::pair<int, int>>;
    // A square is file plus eight times rank, both from 0: e2 is 4 + 8 * 1 = 12 and h7 is 7 + 8 *
    // 6 = 55. Files run from a to h and ranks from 1 to 8; a fifth letter, as in a1h8q, does not
    // change the squares.
    const std::vector<std::pair<QString, Pair>> cases = {
        {"e2e4", std::make_pair(12, 28)}, {"a1h8q", std::make_pair(0, 63)},
        {"h7h8", std::make_pair(55, 63)}, {"e9e4", std::nullopt},
        {"i2e4", std::nullopt},           {"e2e", std::nullopt},
        {"e0e4", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AnalysisViewModel::uciMoveSquares(text), expected) << text.toStdString();
}

TEST(AnalysisViewModel, SuggestionsFromTheLines) {
    Model m;
    const auto start = chess::Position::standard();
    EngineSuggestion knight{6, 21, 0};
    // The id joins both square names and the line's index: 6 is g1 and 21 is f3. The index keeps
    // ids of equal moves on different lines apart.
    EXPECT_EQ(knight.id(), "g1-f3-0");

    // Five lines, the second without a move, so that both the limit on lines and the handling of
    // an empty one show in the result.
    const std::vector<EngineLine> five = {line({"Nf3"}, 20), line({}, 18), line({"e4"}, 15), line({"d4"}, 10),
                                          line({"c4"}, 5)};
    const QUuid node = QUuid::createUuid();
    m.vm.setEnrichedNodeID(node);
    m.vm.setEnrichmentLines(five);
    m.vm.setEnrichmentDepth(9);
    m.vm.refreshSuggestions(start);
    // Depth 9 is one short of the depth from which suggestions appear.
    EXPECT_TRUE(m.vm.enrichmentSuggestions().empty());

    m.vm.setEnrichmentDepth(10);
    m.vm.refreshSuggestions(start);
    // The first three lines are considered. The empty one at index 1 is skipped without a
    // replacement from further down, and e4 keeps its own index 2 instead of moving up to 1.
    const std::vector<EngineSuggestion> expected = {{6, 21, 0}, {12, 28, 2}};
    EXPECT_EQ(m.vm.enrichmentSuggestions(), expected);

    QSignalSpy spy(&m.vm, &AnalysisViewModel::enrichmentSuggestionsChanged);
    // Setting equal lines leaves the suggestions alone and emits nothing.
    m.vm.setEnrichmentLines(five);
    EXPECT_EQ(m.vm.enrichmentSuggestions(), expected);
    // Different lines make the old suggestions stale, so they go at once, without waiting for a
    // refresh. This is the single signal counted below.
    m.vm.setEnrichmentLines(std::vector<EngineLine>{line({"d4"}, 3)});
    EXPECT_TRUE(m.vm.enrichmentSuggestions().empty());
    EXPECT_EQ(spy.count(), 1);
}

TEST(AnalysisViewModel, ProgressByPhase) {
    Model m;
    // A partial analysis reports 0 and not 3 / 9, and enriching reports 0 whatever its depth:
    // progress is for a running or finished batch.
    const std::vector<std::pair<AnalysisPhase, double>> cases = {
        {AnalysisPhase::idle(), 0},
        {AnalysisPhase::batch(0.4), 0.4},
        {AnalysisPhase::complete(), 1},
        {AnalysisPhase::partial(3, 9), 0},
        {AnalysisPhase::enriching(QUuid::createUuid(), 12), 0},
    };
    for (const auto& [phase, progress] : cases) {
        m.vm.setPhase(phase);
        EXPECT_DOUBLE_EQ(m.vm.progress(), progress);
    }
}

// Restoring a stored analysis.

class RestoreTest : public ::testing::Test {
  protected:
    // First among the members, so the folder override is in force before the model and the game
    // are built, and is lifted after both are gone.
    test::AnalysisTestEnvironment env;
    Model m;
    std::unique_ptr<GameDocument> document = test::gameWithMoves({"e4", "e5", "Nf3", "Nc6"});

    // Annotates the first count moves of the main line. The count must not exceed the four moves
    // there, because the index is not checked.
    AnalysisViewModel::Annotations annotationsFor(int count) const {
        AnalysisViewModel::Annotations all;
        for (int i = 0; i < count; ++i)
            all.insert(document->mainLine()[i]->id(), annotated(MoveClassification::good, 50, 48));
        return all;
    }
};

TEST_F(RestoreTest, CompleteFile) {
    // Four moves come with five evaluations: one for the start position and one after each move.
    AnalysisCache::save(annotationsFor(4), {50, 52, 49, 51, 50}, *document);
    // Another parse of the same game, with a variation the stored result never saw.
    auto reopened = test::gameWithMoves({"e4", "e5", "Nf3", "Nc6"});
    reopened->addMoves({"d4"}, reopened->mainLine()[0]);
    // Both versions are read just before the load, so the differences below belong to the load
    // alone.
    const qint64 version = m.vm.resultSourceVersion();
    const qint64 tree = reopened->treeVersion();
    m.vm.loadCachedAnalysis(*reopened, false);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Complete>());
    EXPECT_TRUE(m.vm.resultCompletion().as<AnalysisPhase::Complete>());
    EXPECT_EQ(m.vm.resultSourceVersion(), version + 3);
    EXPECT_EQ(reopened->treeVersion(), tree + 1);
    EXPECT_EQ(m.vm.annotations().size(), 4);
    // The annotations were saved under the node ids of another document. The load ties them to the
    // nodes of this one, or a lookup by its ids would find nothing.
    EXPECT_TRUE(m.vm.annotations().contains(reopened->mainLine()[3]->id()));
    EXPECT_EQ(m.vm.evalHistory().size(), 5u);
    EXPECT_EQ(m.vm.currentDocument(), reopened.get());
    // Plies count from 1 while the main line is indexed from 0, so ply 2 is the move at index 1.
    EXPECT_EQ(m.vm.idByPly().at(2), reopened->mainLine()[1]->id());
    EXPECT_EQ(m.vm.idByIndex().size(), 4u);
}

TEST_F(RestoreTest, PartialForceAndMissing) {
    // No stored result: nothing changes, not even the maps.
    m.vm.loadCachedAnalysis(*document, true);
    EXPECT_EQ(m.vm.currentDocument(), nullptr);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Idle>());

    // Two annotated moves out of the game's four make the restored phase partial, with 2 analyzed
    // and 4 expected.
    AnalysisCache::save(annotationsFor(2), {50, 52, 49}, *document);
    m.vm.loadCachedAnalysis(*document, false);
    const auto* partial = m.vm.phase().as<AnalysisPhase::Partial>();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->analyzed, 2);
    EXPECT_EQ(partial->expected, 4);
    EXPECT_TRUE(m.vm.resultCompletion().as<AnalysisPhase::Partial>());

    // Without force the shown analysis stays; with it the stored one replaces it.
    AnalysisCache::save(annotationsFor(4), {50, 52, 49, 51, 50}, *document);
    m.vm.loadCachedAnalysis(*document, false);
    // The stored file holds four annotations by now, so a count of 2 proves that the load left the
    // shown ones alone.
    EXPECT_EQ(m.vm.annotations().size(), 2);
    m.vm.loadCachedAnalysis(*document, true);
    EXPECT_EQ(m.vm.annotations().size(), 4);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Complete>());
}

// Enrichment of one position.

TEST(AnalysisViewModel, EnrichmentMakesAnAnnotationForAVariationMove) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5"});
    const auto e4 = document->mainLine()[0];
    const auto e5 = document->mainLine()[1];
    // 50 is c7 (2 + 8 * 6) and 34 is c5 (2 + 8 * 4).
    const auto c5 = document->addMove(chess::Move(50, 34), e4); // 1...c5, a variation
    ASSERT_TRUE(c5 && c5 != e4);

    // 1.e4 as a run and a visit leave it: the run's lines of the start
    // position, White's, and the search of the position after it, where c5
    // is Black's best reply.
    MoveAnnotation parent =
        annotated(MoveClassification::best, 50, 50, {line({"e4", "e5"}, 30), line({"d4", "d5"}, 25)});
    parent.enrichedLines = std::vector<EngineLine>{line({"c5", "Nf3"}, 0), line({"e5", "Nf3"}, -10)};
    parent.enrichedDepth = 20;
    m.vm.setAnnotation(e4->id(), parent);
    // The variation move has no annotation yet, so one is built from the parent's lines and the
    // new line. The move is compared with the parent's search of the position it was played from,
    // where c5 heads the list, and so it is rated best.
    m.vm.applyEnrichment(c5->id(), e4->id(), QStringLiteral("c5"), {line({"Nf3"}, 0)}, 14);
    const auto made = m.vm.annotations().value(c5->id());
    EXPECT_EQ(made.classification, MoveClassification::best);
    // The new lines belong to the position after the move, so they are kept as enriched lines. The
    // best lines, which would be alternatives to the move, stay empty.
    EXPECT_TRUE(made.bestLines.empty());
    // A move that loses nothing comes out a hair under 100, unlike the plain 100 of an annotation
    // made up from a glyph.
    EXPECT_NEAR(made.accuracy, 99.9999, 1e-9);
    EXPECT_EQ(made.enrichedDepth, 14);
    ASSERT_TRUE(made.enrichedLines);
    EXPECT_EQ(made.enrichedLines->size(), 1u);

    // A drop of 20 points: White's reply line gives White 70 %, Black 30 %.
    const double cp = -std::log(2 / 1.4 - 1) / 0.005;
    // The formula above turns 70 % into about 169.5 centipawns: 2 / 1.4 - 1 is 0.4286, its
    // logarithm is -0.8473, and dividing by -0.005 gives 169.5.
    m.vm.applyEnrichment(e5->id(), e4->id(), QStringLiteral("e5"), {line({"Nf3"}, cp)}, 14);
    // The percentage is the mover's. Black stood at 50 and has 30 left, and this drop of 20 points
    // gives an accuracy near 40.
    EXPECT_NEAR(m.vm.annotations().value(e5->id()).winPercentAfter, 30, 1e-6);
    EXPECT_NEAR(m.vm.annotations().value(e5->id()).accuracy, 40.02, 0.01);

    // An annotation of its own only takes the lines.
    m.vm.applyEnrichment(e4->id(), std::nullopt, QStringLiteral("e4"), {line({"c5"}, 25)}, 18);
    EXPECT_EQ(m.vm.annotations().value(e4->id()).enrichedDepth, 18);
    // Both lines of the earlier run are still there: the enrichment replaced the enriched lines
    // and their depth, not the best lines.
    EXPECT_EQ(m.vm.annotations().value(e4->id()).bestLines.size(), 2u);
}

TEST(AnalysisViewModel, EnrichmentWithoutUsableInputsMakesNothing) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    const auto& moves = document->mainLine();
    const qint64 version = m.vm.resultSourceVersion();
    // No parent annotation.
    m.vm.applyEnrichment(moves[1]->id(), moves[0]->id(), QStringLiteral("e5"), {line({"Nf3"}, 20)}, 12);
    // No finite first score.
    m.vm.setAnnotation(moves[1]->id(), annotated(MoveClassification::best, 50, 50, {line({"Nf3"}, 20)}));
    // From here on the parent is annotated, so it is the missing score, and in the next call the
    // missing line, that stops the annotation.
    m.vm.applyEnrichment(moves[2]->id(), moves[1]->id(), QStringLiteral("Nf3"), {line({"Nc6"}, std::nan(""))},
                         12);
    m.vm.applyEnrichment(moves[2]->id(), moves[1]->id(), QStringLiteral("Nf3"), {}, 12);
    EXPECT_EQ(m.vm.annotations().size(), 1);
    // The one step comes from the setAnnotation call. An enrichment that makes nothing must leave
    // the version alone.
    EXPECT_EQ(m.vm.resultSourceVersion(), version + 1);
}

// Live analysis.

TEST(AnalysisViewModel, LiveAnalysisAsksForTheRequestedLineCountAtItsNextSearch) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5"});
    const auto& moves = document->mainLine();
    m.vm.setLiveAnalysis(true, moves[0]);
    // Changing the number does not restart the running search. The first request keeps its 3 lines
    // and the next node asks for 1.
    m.vm.setRequestedMultiPV(1);
    m.vm.refreshLiveAnalysis(moves[1]);
    ASSERT_EQ(m.engine->enrichments.size(), 2u);
    EXPECT_EQ(m.engine->enrichments[0].multiPV, 3);
    EXPECT_EQ(m.engine->enrichments[1].multiPV, 1);
}

TEST(AnalysisViewModel, LiveAnalysisFollowsTheSelectedNode) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    const auto& moves = document->mainLine();
    m.vm.setResultCompletion(AnalysisPhase::partial(1, 3));
    m.vm.setPhase(AnalysisPhase::partial(1, 3));

    m.vm.setLiveAnalysis(true, moves[0]);
    ASSERT_EQ(m.engine->enrichments.size(), 1u);
    EXPECT_EQ(m.engine->enrichments[0].multiPV, 3);
    EXPECT_EQ(m.vm.enrichedNodeID(), moves[0]->id());
    // Selecting it again starts nothing once lines are shown.
    auto first = m.engine->enrichments[0];
    for (int depth : {8, 10, 11}) {
        // Four lines arrive each time. At depth 8 no suggestion is shown yet; from depth 10 on
        // there are three, as the fourth line is over the limit.
        first.onUpdate({line({"e5"}, -20), line({"c5"}, -25), line({"e6"}, -30), line({"d5"}, -40)}, depth);
        const auto* enriching = m.vm.phase().as<AnalysisPhase::Enriching>();
        ASSERT_TRUE(enriching);
        EXPECT_EQ(enriching->depth, depth);
        EXPECT_EQ(m.vm.suggestions(*moves[0]).size(), depth >= 10 ? 3u : 0u);
    }
    m.vm.refreshLiveAnalysis(moves[0]);
    EXPECT_EQ(m.engine->enrichments.size(), 1u);

    // An update of the node left behind is dropped.
    m.vm.refreshLiveAnalysis(moves[1]);
    ASSERT_EQ(m.engine->enrichments.size(), 2u);
    // The callbacks of the first search are called although the second node is selected. Neither
    // its lines nor its finish may touch the state of the new search.
    first.onUpdate({line({"d5"}, 100)}, 20);
    first.onFinish(false);
    EXPECT_EQ(m.vm.enrichedNodeID(), moves[1]->id());
    EXPECT_FALSE(m.vm.enrichmentLines());
    // The new search has reported nothing, so its depth is still 0 and not the 20 of the late
    // update.
    EXPECT_EQ(m.vm.phase().as<AnalysisPhase::Enriching>()->depth, 0);
    EXPECT_TRUE(m.vm.suggestions(*moves[0]).empty());

    // Off: enriching becomes idle, the lines go.
    m.engine->enrichments[1].onUpdate({line({"Nf3"}, 30)}, 12);
    m.vm.setLiveAnalysis(false, moves[1]);
    // The phase becomes idle even though a partial completion was set at the start of the test:
    // switching off does not bring it back.
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_FALSE(m.vm.enrichmentLines());
    EXPECT_FALSE(m.vm.enrichedNodeID());
    // One stop in all. Going from the first node to the second asked for a new search without
    // stopping the old one through this call.
    EXPECT_EQ(m.engine->stops, 1);

    // Off while partial keeps the phase; the same value twice does nothing.
    m.vm.setPhase(AnalysisPhase::partial(1, 3));
    m.vm.setLiveAnalysis(true, moves[2]);
    m.vm.setLiveAnalysis(true, moves[2]);
    EXPECT_EQ(m.engine->enrichments.size(), 3u);
    // The search begun above replaced the partial phase with enriching, so it is set again;
    // otherwise switching off would lead to idle.
    m.vm.setPhase(AnalysisPhase::partial(1, 3));
    m.vm.setLiveAnalysis(false, moves[2]);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Partial>());
    EXPECT_FALSE(m.vm.enrichedNodeID());
}

// A mate or a stalemate has a result, not an evaluation: the bar is full on
// the winner's side (level at a stalemate) and reads "Mat" or "Pat", no
// search is started for it, and the lines of the position before go.
TEST(AnalysisViewModel, AFinishedPositionHasAResultAndNoSearch) {
    struct Case {
        const char* name;
        QString pgn;
        double whiteWinPercent;
        const char* text;
    };
    // The three endings cover a win for each side and a draw. In two of them the final move is the
    // first one, so the position before it is the root.
    const Case cases[] = {
        {"White mated", QStringLiteral("1. f3 e5 2. g4 Qh4# 0-1"), 0, "Mat"},
        {"Black mated",
         QStringLiteral("[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Ra8# 1-0"), 100,
         "Mat"},
        {"stalemate",
         QStringLiteral("[SetUp \"1\"]\n[FEN \"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1\"]\n\n1. Qf7 1/2-1/2"), 50,
         "Pat"},
    };
    for (const Case& c : cases) {
        for (const bool analysed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (analysed ? ", analysed" : ", not analysed"));
            Model m;
            auto document = PGNDocumentImporter::parse(c.pgn);
            const auto& moves = document->mainLine();
            const MoveNode::Ptr end = moves.back();
            // The node whose search is running when the end is reached: the move before the last,
            // or the root in a game of one move.
            const MoveNode::Ptr before = moves.size() > 1 ? moves[moves.size() - 2] : document->root();
            if (analysed) {
                // In the analysed round the final move has a stored annotation and the phase is
                // complete, which with any other move could start a search. The finished position
                // must still get none.
                m.vm.setAnnotation(end->id(), annotated(MoveClassification::best, 70, c.whiteWinPercent));
                m.vm.setPhase(AnalysisPhase::complete());
                m.vm.setResultCompletion(AnalysisPhase::complete());
            }
            m.vm.setLiveAnalysis(true, before);
            // With live analysis on, the root is searched like any other node.
            ASSERT_EQ(m.engine->enrichments.size(), 1u);
            auto searchBefore = m.engine->enrichments[0];
            searchBefore.onUpdate({line({"Kh8"}, 34), line({"Kf8"}, 20)}, 14);
            // Read after the first search has begun, so the comparison below counts just the stop
            // caused by reaching the end.
            const int stops = m.engine->stops;

            m.vm.refreshLiveAnalysis(end);
            EXPECT_EQ(m.engine->enrichments.size(), 1u) << "no engine job for it";
            EXPECT_EQ(m.engine->stops, stops + 1) << "the search of the position before ends";
            EXPECT_FALSE(m.vm.enrichmentLines());
            EXPECT_FALSE(m.vm.enrichmentDepth());
            EXPECT_FALSE(m.vm.phase().as<AnalysisPhase::Enriching>()) << "nothing is searching";
            // The phase falls back to complete if the game was analysed, and to something else if
            // it was not.
            EXPECT_EQ(bool(m.vm.phase().as<AnalysisPhase::Complete>()), analysed);
            // The reading is the same in both rounds: it comes from the position and does not need
            // an annotation.
            EXPECT_EQ(m.vm.barReading(*end),
                      (AnalysisViewModel::BarReading{c.whiteWinPercent, QString::fromUtf8(c.text), true}));
            // A late word of the search before never reaches the finished position.
            searchBefore.onUpdate({line({"Kh8"}, 40)}, 15);
            searchBefore.onFinish(true);
            EXPECT_FALSE(m.vm.enrichmentLines());
            EXPECT_EQ(m.vm.barReading(*end).text, QString::fromUtf8(c.text));
            // Back on the position before, its search starts again.
            m.vm.refreshLiveAnalysis(before);
            // The lines of the position before were cleared on leaving it, so coming back needs a
            // new search.
            EXPECT_EQ(m.engine->enrichments.size(), 2u);
        }
    }
}

TEST(AnalysisViewModel, StopLiveAnalysisKeepsTheSwitch) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5"});
    const auto& moves = document->mainLine();
    m.vm.setLiveAnalysis(true, moves[0]);
    m.engine->enrichments[0].onUpdate({line({"e5"}, -20)}, 12);
    m.vm.stopLiveAnalysis();
    EXPECT_EQ(m.engine->stops, 1);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_FALSE(m.vm.enrichedNodeID());
    EXPECT_FALSE(m.vm.enrichmentLines());
    EXPECT_FALSE(m.vm.enrichmentDepth());
    // Stopping ends the search and clears its lines, but the switch is untouched, unlike with
    // setLiveAnalysis(false).
    EXPECT_TRUE(m.vm.liveAnalysisEnabled());
    // A late update of the stopped search is dropped; another phase stays.
    m.engine->enrichments[0].onUpdate({line({"e5"}, -20)}, 13);
    EXPECT_FALSE(m.vm.enrichmentLines());
    m.vm.setPhase(AnalysisPhase::partial(1, 2));
    // The phase is not enriching this time, so stopping leaves it as it is.
    m.vm.stopLiveAnalysis();
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Partial>());
}

TEST(AnalysisViewModel, SearchesAfterACompleteAnalysisWithLiveOff) {
    Model m;
    auto document = test::gameWithMoves({"e4", "e5"});
    const auto& moves = document->mainLine();
    m.vm.setAnnotation(moves[0]->id(), annotated(MoveClassification::best));
    m.vm.setPhase(AnalysisPhase::complete());
    m.vm.setResultCompletion(AnalysisPhase::complete());

    // The root with live analysis off only clears the lines.
    m.vm.setEnrichmentLines(std::vector<EngineLine>{line({"e4"}, 20)});
    m.vm.refreshLiveAnalysis(document->root());
    EXPECT_FALSE(m.vm.enrichmentLines());
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Complete>());
    EXPECT_TRUE(m.engine->enrichments.empty());

    // Live analysis is off, yet a move other than the root gets a search, because the phase is
    // complete.
    m.vm.refreshLiveAnalysis(moves[0]);
    ASSERT_EQ(m.engine->enrichments.size(), 1u);
    // Nothing came: back to the stored completion.
    m.engine->enrichments[0].onFinish(false);
    EXPECT_TRUE(m.vm.phase().as<AnalysisPhase::Complete>());

    m.vm.refreshLiveAnalysis(moves[1]);
    // This search delivers a line before it finishes, so the phase does not return to complete as
    // it did after the empty one. That is why the next node starts nothing.
    m.engine->enrichments[1].onUpdate({line({"Nf3"}, 30)}, 5);
    m.engine->enrichments[1].onFinish(true);
    // Enriching with live analysis off: another node starts nothing.
    m.vm.refreshLiveAnalysis(moves[0]);
    EXPECT_EQ(m.engine->enrichments.size(), 2u);
}

} // namespace
} // namespace corvane
