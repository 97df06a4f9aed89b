/*
 * Checks the deeper search of a single move: which moves accept it, what is sent to the engine,
 * and how the answer changes the annotation, the evaluation history, the stored result and the
 * toasts. A scripted coordinator keeps each request, and the test answers it by calling its
 * completion with a result, with nothing or with an error. Only one deepening runs at a time, so a
 * request has to be answered before the next is made. The last test follows live analysis, which
 * restarts when a deepening ends.
 */
#include "core/session/AnalysisViewModel.h"

#include "AnalysisTestSupport.h"
#include "core/analysisstore/AnalysisCache.h"

#include <gtest/gtest.h>

#include <QFile>

namespace corvane {
namespace {

using test::ScriptedCoordinator;

// Win percentages here are those of the side that moved, while the history is always from White's
// side. A value of 40 after Black's move is therefore 60 in the history.
MoveAnnotation annotated(MoveClassification c, double before, double after) {
    MoveAnnotation a;
    a.classification = c;
    a.winPercentBefore = before;
    a.winPercentAfter = after;
    a.accuracy = 80;
    return a;
}

BatchMoveResult deeper(MoveClassification c, double after) {
    BatchMoveResult r;
    r.classification = c;
    r.winPercentBefore = 55;
    r.winPercentAfter = after;
    r.accuracy = 97;
    // The line starts with g1f3, so the best move's origin is g1, square 6 when a1 is 0 and
    // squares are counted rank by rank.
    r.bestPVMovesLAN = {"g1f3"};
    return r;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 1.e4 e5 2.Nf3, analysed and stored, with a variation 1...c5 the analysis never saw.
class Deepening : public ::testing::Test {
  protected:
    Deepening() {
        env.serve(vm);
        vm.rebuildNodeMaps(*document);
        // Index 0 is e4, 1 is e5 and 2 is Nf3.
        const auto& line = document->mainLine();
        vm.setAnnotations({
            {line[0]->id(), annotated(MoveClassification::best, 52, 52)},
            {line[1]->id(), annotated(MoveClassification::good, 48, 40)},
            {line[2]->id(), annotated(MoveClassification::mistake, 60, 45)},
        });
        // Point 0 is the starting position and point i + 1 follows move i. After e5 the value is
        // 100 - 40 = 60, and after Nf3 it is White's own 45.
        vm.setEvalHistory({52, 52, 60, 45});
        AnalysisCache::save(vm.annotations(), vm.evalHistory(), *document);
        // Square 50 is c7 and 34 is c5, so this is c5 played as an alternative to e5. It is added
        // after the analysis was saved, which is why it has no annotation.
        variation = document->addMove(chess::Move(50, 34), line[0]);
    }
    const MoveNode::Ptr& move(int i) const { return document->mainLine()[std::size_t(i)]; }
    QString resultPath() const { return AnalysisCache::resultPath(AnalysisCache::cacheKey(*document)); }

    test::AnalysisTestEnvironment env;
    std::shared_ptr<ScriptedCoordinator> engine = std::make_shared<ScriptedCoordinator>();
    // Built from the engine declared just above, so the two must stay in this order.
    AnalysisViewModel vm{engine};
    std::unique_ptr<GameDocument> document = test::gameWithMoves({"e4", "e5", "Nf3"});
    MoveNode::Ptr variation;
};

TEST_F(Deepening, VerdictsAndWhatTheyChange) {
    enum class Outcome { result, none, failure };
    struct Case {
        const char* name;
        std::optional<MoveClassification> before; // Nf3's class before; none: no annotation
        Outcome outcome;
        MoveClassification found;
        QString toast; // empty: no toast
        ToastLevel level;
        QString icon;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"confirmed", MoveClassification::mistake, Outcome::result, MoveClassification::mistake,
         QStringLiteral("Nf3 confirmé « Erreur » à la profondeur 20"), ToastLevel::info,
         QStringLiteral("plus.magnifyingglass"), 3},
        {"found best", MoveClassification::mistake, Outcome::result, MoveClassification::best,
         QStringLiteral("Nf3 reclassé « Meilleur » à la profondeur 20"), ToastLevel::success,
         QStringLiteral("plus.magnifyingglass"), 3},
        {"no annotation before", std::nullopt, Outcome::result, MoveClassification::good,
         QStringLiteral("Nf3 reclassé « Bon » à la profondeur 20"), ToastLevel::success,
         QStringLiteral("plus.magnifyingglass"), 3},
        {"failure", MoveClassification::mistake, Outcome::failure, MoveClassification::best,
         QStringLiteral("Approfondissement impossible : Le moteur a cessé de répondre."), ToastLevel::error,
         QStringLiteral("xmark.octagon.fill"), 5},
        {"no result", MoveClassification::mistake, Outcome::none, MoveClassification::best, QString(),
         ToastLevel::info, QString(), 0},
    };
    const QUuid nf3 = move(2)->id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same toasts, annotations, history and stored file, since the
        // model and the environment are shared by the whole loop.
        env.toasts.clear();
        auto annotations = vm.annotations();
        if (c.before)
            annotations[nf3] = annotated(*c.before, 60, 45);
        else
            annotations.remove(nf3);
        vm.setAnnotations(annotations);
        vm.setEvalHistory({52, 52, 60, 45});
        AnalysisCache::save(vm.annotations(), vm.evalHistory(), *document);
        // Read after the save, so that a case without a result can be compared byte for byte with
        // what was on disk.
        const QByteArray stored = readAll(resultPath());
        const auto before = vm.annotations();
        const int told = env.queueRefreshes(*document);

        ASSERT_TRUE(vm.canDeepen(*move(2)));
        vm.deepenMove(move(2));
        ASSERT_TRUE(vm.isDeepeningMove());
        auto& request = engine->deepenings.back();
        // Nf3 is White's half of move 2, though its index in the main line is also 2.
        EXPECT_EQ(request.index, (chess::MoveIndex{2, chess::Color::white, 0}));
        EXPECT_EQ(request.depth, 20);
        EXPECT_DOUBLE_EQ(request.previousLoss, 0.08); // e5's (48 - 40) / 100
        switch (c.outcome) {
        case Outcome::result:
            request.done(deeper(c.found, 62), {});
            break;
        case Outcome::none:
            request.done(std::nullopt, {});
            break;
        case Outcome::failure:
            request.done(std::nullopt, QStringLiteral("Le moteur a cessé de répondre."));
            break;
        }

        // Whatever the outcome, the model must be free again, or no other move could be deepened.
        EXPECT_FALSE(vm.isDeepeningMove());
        EXPECT_TRUE(vm.canDeepen(*move(2)));
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(env.toasts.empty());
        } else {
            ASSERT_EQ(env.toasts.size(), 1u);
            EXPECT_EQ(env.toasts[0].message, c.toast);
            EXPECT_EQ(env.toasts[0].level, c.level);
            EXPECT_EQ(env.toasts[0].icon, c.icon);
            EXPECT_EQ(env.toasts[0].seconds, c.seconds);
        }
        if (c.outcome == Outcome::result) {
            EXPECT_EQ(vm.annotations().value(nf3).classification, c.found);
            EXPECT_EQ(vm.annotations().value(nf3).bestMoveFromSquare, 6);
            // Only the last point changes, from 45 to 62. Nf3 is White's move, so its value is
            // taken as it is.
            EXPECT_EQ(vm.evalHistory(), (std::vector<double>{52, 52, 60, 62}));
            const auto reloaded = AnalysisCache::loadAnalysis(*document);
            ASSERT_TRUE(reloaded);
            EXPECT_EQ(reloaded->annotations.value(nf3).classification, c.found);
            // Holds even for the case that began without an annotation for Nf3, because the
            // deepening supplies the missing one.
            EXPECT_TRUE(reloaded->complete);
            // A new result must make the queue refresh this game's status exactly once, and a
            // failed search not at all.
            EXPECT_EQ(env.queueRefreshes(*document), told + 1);
            EXPECT_EQ(env.library.games().size(), 1);
        } else {
            // Without a result nothing may move: annotations, history, stored bytes and refresh
            // count are as before the request.
            EXPECT_EQ(vm.annotations(), before);
            EXPECT_EQ(vm.evalHistory(), (std::vector<double>{52, 52, 60, 45}));
            EXPECT_EQ(readAll(resultPath()), stored);
            EXPECT_EQ(env.queueRefreshes(*document), told);
        }
    }
}

TEST_F(Deepening, WhoCanBeDeepened) {
    EXPECT_FALSE(vm.canDeepen(*document->root()));
    EXPECT_FALSE(vm.canDeepen(*variation)) << "outside the analysed game";
    // The same moves in another document give other nodes, so a move is accepted by its identity
    // and not by its notation.
    auto other = test::gameWithMoves({"e4", "e5", "Nf3"});
    EXPECT_FALSE(vm.canDeepen(*other->mainLine()[0])) << "another document's node";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(vm.canDeepen(*move(i)));

    vm.setPhase(AnalysisPhase::batch(0.4));
    EXPECT_FALSE(vm.canDeepen(*move(1)));
    // The call is made despite the refusal, to show that it checks for itself and sends nothing to
    // the engine.
    vm.deepenMove(move(1));
    EXPECT_TRUE(engine->deepenings.empty());
    vm.setPhase(AnalysisPhase::complete());

    vm.deepenMove(move(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(vm.canDeepen(*move(i))) << "while one runs";
    // Ignored rather than queued: the number of requests stays at one.
    vm.deepenMove(move(2));
    ASSERT_EQ(engine->deepenings.size(), 1u);
    // Ends the running request, so that the two refusals below come from the nodes themselves and
    // not from a search in progress.
    engine->deepenings[0].done(std::nullopt, {});

    vm.deepenMove(document->root());
    vm.deepenMove(variation);
    EXPECT_EQ(engine->deepenings.size(), 1u);

    // Without the analysed game, nothing can be deepened.
    vm.setAnalysisGame(std::nullopt);
    EXPECT_FALSE(vm.canDeepen(*move(1)));
    vm.deepenMove(move(1));
    EXPECT_EQ(engine->deepenings.size(), 1u);
    // A model that was never given a game knows none of these nodes.
    AnalysisViewModel fresh(std::make_shared<ScriptedCoordinator>());
    EXPECT_FALSE(fresh.canDeepen(*move(1)));
}

TEST_F(Deepening, PreviousLossAndTheHistoryPoint) {
    // White's first move: the root has no annotation.
    vm.deepenMove(move(0));
    // The previous loss comes from the move before, and the first move has none, so it is 0.
    EXPECT_DOUBLE_EQ(engine->deepenings.back().previousLoss, 0);
    engine->deepenings.back().done(deeper(MoveClassification::best, 57), {});
    EXPECT_EQ(vm.evalHistory(), (std::vector<double>{52, 57, 60, 45}));

    // Black's move: White's side of its 30 %, in place; enriched lines survive.
    MoveAnnotation e5 = vm.annotations().value(move(1)->id());
    e5.enrichedLines = std::vector<EngineLine>{{{"Nf3"}, 15.0, std::nullopt}};
    e5.enrichedDepth = 22;
    vm.setAnnotation(move(1)->id(), e5);
    vm.deepenMove(move(1));
    // The deeper result took e4 from 55 to 57, so the loss is -0.02. A gain stays negative and is
    // not raised to 0.
    EXPECT_DOUBLE_EQ(engine->deepenings.back().previousLoss, (55.0 - 57.0) / 100); // e4's new annotation
    engine->deepenings.back().done(deeper(MoveClassification::good, 30), {});
    // Black's 30 becomes 100 - 30 = 70 at point 2, and the points around it keep their values.
    EXPECT_EQ(vm.evalHistory(), (std::vector<double>{52, 57, 70, 45}));
    // The new verdict is merged into the annotation: the lines and depth found by live analysis
    // are not part of the result and must not be lost.
    EXPECT_EQ(vm.annotations().value(move(1)->id()).enrichedDepth, 22);
    EXPECT_EQ(vm.annotations().value(move(1)->id()).enrichedLines, e5.enrichedLines);

    // A ply past the end of the history: the annotation only.
    vm.setEvalHistory({52, 57});
    vm.deepenMove(move(2));
    engine->deepenings.back().done(deeper(MoveClassification::brilliant, 80), {});
    // Nf3 belongs at point 3, but the history ends at point 1. It is not extended, since point 2
    // would have no value.
    EXPECT_EQ(vm.evalHistory(), (std::vector<double>{52, 57}));
    EXPECT_EQ(vm.annotations().value(move(2)->id()).classification, MoveClassification::brilliant);
}

TEST_F(Deepening, LiveAnalysisRestartsOnTheCurrentNode) {
    document->goTo(move(1));
    vm.setLiveAnalysis(true, move(1));
    ASSERT_EQ(engine->enrichments.size(), 1u);
    // Gives the node some lines first, to show that a node already enriched is still searched
    // again.
    engine->enrichments[0].onUpdate({{{"Nf3"}, 20.0, std::nullopt}}, 12);

    // The node it showed before gets a new search.
    vm.deepenMove(move(2));
    engine->deepenings.back().done(deeper(MoveClassification::best, 55), {});
    ASSERT_EQ(engine->enrichments.size(), 2u);
    EXPECT_EQ(vm.enrichedNodeID(), move(1)->id());
    EXPECT_EQ(engine->enrichments[1].position, move(1)->position());

    // After any outcome, on the node selected at that moment.
    vm.deepenMove(move(2));
    // The selection moves while the deepening runs. The restart must follow the document's current
    // node, here e4, and not the one shown when the request was made.
    document->goTo(move(0));
    engine->deepenings.back().done(std::nullopt, QStringLiteral("Échec"));
    ASSERT_EQ(engine->enrichments.size(), 3u);
    EXPECT_EQ(vm.enrichedNodeID(), move(0)->id());

    // With live analysis off nothing starts.
    vm.setLiveAnalysis(false, move(0));
    vm.deepenMove(move(2));
    engine->deepenings.back().done(std::nullopt, {});
    // The count is still 3, since the end of a deepening restarts live analysis only if it is
    // switched on.
    EXPECT_EQ(engine->enrichments.size(), 3u);
}

} // namespace
} // namespace corvane
