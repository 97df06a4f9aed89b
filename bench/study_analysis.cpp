// Times the verdicts over a generated study of 10,000 moves: listing its
// positions and judging every move and line over a table of evaluations
// (goal < 100 ms), then the silent refresh over a warm evaluation cache that
// holds every position (goal < 1 s).
#include "chess/MoveGen.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/model/MoveNode.h"
#include "core/studies/StudyAnalysisRunner.h"
#include "core/studies/StudyTreeAnalysis.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace corvane;
using bench::median;
using bench::msOf;

namespace {

constexpr int nodeCount = 10000;
constexpr int mainLinePlies = 120;
constexpr int rounds = 15;
constexpr int cachedRounds = 5;

// Appends up to `plies` random legal moves below `node`; returns how many.
int growLine(MoveNode::Ptr node, int plies, std::mt19937& random) {
    // `node` is a copy of the caller's pointer and moves down to the new child at each step, so
    // the moves form one line. The count falls short of `plies` when the line reaches mate or
    // stalemate, where there is no legal move.
    int added = 0;
    for (; added < plies; ++added) {
        const chess::Position position = node->position();
        const chess::MoveList moves = chess::legalMoves(position);
        if (moves.empty())
            break;
        const chess::Move move = moves[int(random() % unsigned(moves.size()))];
        auto child = MoveNode::makeChild(QUuid::createUuid(), move, position.after(move), node);
        node->appendChild(child);
        node = std::move(child);
    }
    return added;
}

// A main line, then variations of 1 to 12 moves from random nodes, until the
// tree holds `nodeCount` moves.
MoveNode::Ptr generatedStudy() {
    // A fixed seed gives the same moves on every run, so the timings of two runs can be compared.
    std::mt19937 random(66);
    auto root = MoveNode::makeRoot(chess::Position::standard());
    std::vector<MoveNode::Ptr> nodes{root};
    int count = growLine(root, mainLinePlies, random);
    // The main line's nodes go into `nodes` after the root, so that a variation can start anywhere
    // along it.
    for (MoveNode::Ptr n = root; !n->children().empty();) {
        n = n->children().front();
        nodes.push_back(n);
    }
    while (count < nodeCount) {
        MoveNode::Ptr from = nodes[random() % nodes.size()];
        const std::size_t before = from->children().size();
        // The cap makes the tree end at exactly `nodeCount`: with 9,995 moves present and a draw
        // of 12, the line gets 5.
        count += growLine(from, std::min(1 + int(random() % 12), nodeCount - count), random);
        // A start node with no legal move gains no child, and its last child, if it had one, would
        // then belong to an older line already listed. When a child was added it is the last one,
        // and following first children from it visits just the new line.
        if (from->children().size() > before)
            for (MoveNode::Ptr n = from->children().back();; n = n->children().front()) {
                nodes.push_back(n);
                if (n->children().empty())
                    break;
            }
    }
    return root;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before runCached, whose result is awaited further down by running the event loop
    // of `app`.
    bench::postToEventLoop();
    const MoveNode::Ptr root = generatedStudy();

    // Every listed position gets a score.
    std::mt19937 random(19);
    QHash<QString, StudyPositionEval> table;
    const auto listed = StudyTreeAnalyzer::positionsToEvaluate(*root);
    // Scores run from -300 to 299, and depth 13 matches the depth asked of analyze and runCached
    // below.
    for (const auto& p : listed)
        table.insert(p.key, StudyPositionEval{double(int(random() % 600) - 300), std::nullopt, 13});
    const StudyTreeAnalyzer::EvaluationLookup lookup = [&table](const QString& key) {
        const auto it = table.constFind(key);
        return it == table.constEnd() ? std::nullopt : std::optional(*it);
    };

    std::vector<double> lists, judges;
    StudyTreeAnalysis analysis;
    for (int round = 0; round < rounds; ++round) {
        lists.push_back(msOf([&] { StudyTreeAnalyzer::positionsToEvaluate(*root); }));
        // The result of the last round is kept: the cached refresh is compared with it at the end.
        judges.push_back(
            msOf([&] { analysis = StudyTreeAnalyzer::analyze(*root, chess::Color::white, 13, lookup); }));
    }
    // Adding the two times round by round makes the worst total one that a single round really
    // took, not the worst of one step added to the worst of the other.
    std::vector<double> totals;
    for (std::size_t i = 0; i < lists.size(); ++i)
        totals.push_back(lists[i] + judges[i]);

    std::printf("%d moves, %zu positions to evaluate, %lld move verdicts, %lld lines, %d missing\n",
                nodeCount, listed.size(), qlonglong(analysis.moveVerdicts.size()),
                qlonglong(analysis.lineVerdicts.size()), analysis.missingPositions);
    std::printf("positionsToEvaluate: median %.1f ms; analyze: median %.1f ms\n", median(lists),
                median(judges));
    std::printf("both: median %.1f ms, worst %.1f ms (goal < 100)\n", median(totals),
                *std::max_element(totals.begin(), totals.end()));

    // The cache holds every position at the depth asked.
    QTemporaryDir dir;
    SQLiteEvaluationCache cache(dir.filePath(QStringLiteral("positions.sqlite")));
    std::future<void> written;
    for (const auto& p : listed) {
        CachedEvaluation evaluation;
        evaluation.fenKey = p.key;
        evaluation.depth = 13;
        evaluation.multiPV = 1;
        // The score comes from the same table that `lookup` reads, so both ways of judging start
        // from equal evaluations and must reach equal verdicts.
        evaluation.lines = {CachedLine{table.value(p.key).cp, std::nullopt, {QStringLiteral("e2e4")}}};
        evaluation.timestamp = CachedEvaluation::now();
        evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
        // Assigning drops the future of the write before, so the get() after the loop waits on the
        // last write.
        written = cache.write(evaluation);
    }
    written.get();

    SerialExecutor lane("study-cache");
    std::vector<double> refreshes;
    StudyTreeAnalysis cached;
    // The first round warms the database's pages and is not counted.
    for (int round = 0; round <= cachedRounds; ++round) {
        const double ms = msOf([&] {
            // A plain bool with no lock: the callback has to run on this thread, from inside
            // processEvents, for the loop below to see it change.
            bool done = false;
            StudyAnalysisRunner::runCached({root, chess::Color::white, 13, false}, cache, lane,
                                           [&](StudyTreeAnalysis a) {
                                               cached = std::move(a);
                                               done = true;
                                           });
            // WaitForMoreEvents sleeps until something arrives, so the wait does not spin while
            // the lane works.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        // With `cachedRounds` at 5 the loop runs six times and keeps five times.
        if (round > 0)
            refreshes.push_back(ms);
    }
    // The times mean something only if the cache served the whole tree, so a missing position or a
    // differing move verdict ends the bench with exit code 1 before the refresh times are printed.
    if (cached.missingPositions != 0 || cached.moveVerdicts != analysis.moveVerdicts) {
        std::printf("the cache did not give back every evaluation (%d missing)\n", cached.missingPositions);
        return 1;
    }
    std::printf("runCached over a warm cache: median %.1f ms, worst %.1f ms (goal < 1000)\n",
                median(refreshes), *std::max_element(refreshes.begin(), refreshes.end()));
    lane.shutdown();
    // The installed poster sends work to the application object, which is destroyed when main
    // returns, so it is removed while that object still exists.
    mainThreadPoster().reset();
    return 0;
}
