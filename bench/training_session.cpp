// Times a training session over a generated study of 10,000 moves (about
// 2,000 lines) with a drill state on every position the user answers in:
// building the session with its scope filter and its queue in `all` order
// (goal < 100 ms), and one answer (goal < 1 ms), both without a study id and
// with one, its drill-state file rewritten at once or, as in the application,
// a second after the first unsaved answer. Then a move dropped on the
// training board's controller: the answer, its verdict and the verdict's
// sentence (goal < 1 ms), for right moves and for wrong ones.
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "concurrency/Channel.h"
#include "concurrency/MainThread.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveNode.h"
#include "core/session/TrainingController.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/TrainingSession.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace corvane;
using bench::median;
using bench::msOf;

namespace {

constexpr int nodeCount = 10000;
constexpr int branchPlies = 4;
constexpr int rounds = 15;
constexpr int answers = 300;

int leafCount(const MoveNode& node) {
    if (node.children().empty())
        return 1;
    int count = 0;
    for (const auto& child : node.children())
        count += leafCount(*child);
    return count;
}

// A verdict on every line, one in five punishing an opponent's mistake.
StudyTreeAnalysis lineVerdicts(const MoveNode& node, StudyTreeAnalysis analysis = {}) {
    if (node.children().empty())
        analysis.lineVerdicts.insert(
            node.id(), StudyLineVerdict{.worstOpponentLoss = (node.id().data1 % 5 == 0) ? 20.0 : 2.0});
    for (const auto& child : node.children())
        analysis = lineVerdicts(*child, std::move(analysis));
    return analysis;
}

// Every user position (White to move before the node's move) drilled, most of them in the last three weeks.
StudyDrillState drilled(const MoveNode& root, const QDateTime& now, std::mt19937& random) {
    StudyDrillState state;
    std::vector<const MoveNode*> stack{&root};
    while (!stack.empty()) {
        const MoveNode* node = stack.back();
        stack.pop_back();
        if (node->sideToMove() == chess::Color::white && !node->children().empty()) {
            PositionStats stats{.hits = std::int64_t(random() % 20),
                                .misses = std::int64_t(random() % 5),
                                .box = std::int64_t(1 + random() % 5)};
            stats.lastSeen = now.addSecs(-qint64(random() % (21 * 86400)));
            state.positions.insert(RepertoirePerformance::positionKey(node->position()), stats);
        }
        for (const auto& child : node->children())
            stack.push_back(child.get());
    }
    return state;
}

// Answers the expected move `count` times, letting the board play in between; the time of each answer.
std::vector<double> timeAnswers(TrainingSession& session, int count) {
    std::vector<double> times;
    while (int(times.size()) < count && !session.isFinished()) {
        switch (session.state()) {
        case TrainingSession::State::userToMove: {
            const QString san = session.expectedNode()->san().value_or(QString());
            times.push_back(msOf([&] { session.answer(san); }));
            break;
        }
        case TrainingSession::State::opponentToMove:
            session.opponentMovePlayed();
            break;
        case TrainingSession::State::lineCompleted:
            session.nextLine();
            break;
        case TrainingSession::State::finished:
            break;
        }
    }
    return times;
}

// A legal move that is neither the expected move nor another branch of the study.
std::optional<chess::Move> wrongMove(const MoveNode& expected) {
    const MoveNode::Ptr parent = expected.parent();
    const chess::Position position = parent->position();
    for (const chess::Move& move : chess::legalMoves(position)) {
        const bool inStudy = std::any_of(parent->children().begin(), parent->children().end(),
                                         [&](const MoveNode::Ptr& child) { return child->move() == move; });
        if (!inStudy && !move.promotion)
            return move;
    }
    return std::nullopt;
}

struct BoardTimes {
    std::vector<double> right;
    std::vector<double> wrong;
};

// Drops moves on the controller's board, every third position a wrong move
// before the right one; the board's replies and line ends run in between.
BoardTimes timeBoardMoves(TrainingController& controller, std::vector<std::function<void()>>& due,
                          int count) {
    BoardTimes times;
    TrainingSession* session = controller.session();
    const auto drop = [&](const chess::Move& move) {
        return msOf([&] {
            controller.handleDrop(move.from, move.to);
            if (controller.pendingPromotion() && move.promotion)
                controller.choosePromotion(*move.promotion);
            if (const auto& feedback = controller.feedback(); feedback && feedback->alternative)
                (void)TrainingController::alternativeText(*feedback->alternative);
        });
    };
    int position = 0;
    while (int(times.right.size()) < count && !session->isFinished()) {
        switch (session->state()) {
        case TrainingSession::State::userToMove: {
            const MoveNode::Ptr expected = session->expectedNode();
            if (++position % 3 == 0) {
                if (const auto wrong = wrongMove(*expected))
                    times.wrong.push_back(drop(*wrong));
            }
            times.right.push_back(drop(*expected->move()));
            break;
        }
        case TrainingSession::State::opponentToMove:
            for (auto steps = std::exchange(due, {}); auto& step : steps)
                step();
            break;
        case TrainingSession::State::lineCompleted:
            drainMainThread();
            controller.continueAfterLineEnd();
            break;
        case TrainingSession::State::finished:
            break;
        }
    }
    return times;
}

void report(const char* what, std::vector<double> times, double goal) {
    std::printf("%s: median %.3f ms, worst %.3f ms (goal < %g)\n", what, median(times),
                *std::max_element(times.begin(), times.end()), goal);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 random(84);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto document = bench::generatedStudy(random, nodeCount, branchPlies);
    const StudyTreeAnalysis analysis = lineVerdicts(*document->root());
    const StudyDrillState state = drilled(*document->root(), now, random);
    const QUuid study = QUuid::createUuid();
    RepertoirePerformance(dir.path()).save(state, study);

    RepertoirePerformance drills(dir.path(), [&] { return now; });
    drills.drillState(study);
    const auto build = [&](std::optional<QUuid> id) {
        return TrainingSession::create(document, chess::Color::white, id, &drills, TrainingMode::all, nullptr,
                                       {}, analysis, TrainingScope::repertoire, false);
    };

    std::vector<double> builds, cold;
    std::unique_ptr<TrainingSession> session;
    for (int round = 0; round < rounds; ++round) {
        builds.push_back(msOf([&] { session = build(study); }));
        RepertoirePerformance fresh(dir.path(), [&] { return now; });
        cold.push_back(msOf([&] {
            TrainingSession::create(document, chess::Color::white, study, &fresh, TrainingMode::all, nullptr,
                                    {}, analysis, TrainingScope::repertoire, false);
        }));
    }
    if (!session)
        return 1;
    std::printf("%d moves, %d lines, %d kept (%d set aside), %lld drilled positions\n", nodeCount,
                leafCount(*document->root()), session->totalLines(), session->excludedLines(),
                qlonglong(state.positions.size()));
    report("session built, scope and queue in `all` order, drill state in memory", builds, 100);
    report("the same with the drill-state file read first", cold, 150);

    const auto withoutID = build(std::nullopt);
    report("answer without a study id", timeAnswers(*withoutID, answers), 1);
    report("answer with a study id, its drill-state file rewritten at once", timeAnswers(*session, answers),
           1);

    installQueuedMainThreadForTests();
    drills.setSaveDelay(std::chrono::seconds(1));
    const auto deferred = build(study);
    report("answer with a study id, its file written a second later", timeAnswers(*deferred, answers), 1);
    std::printf("the pending write: %.3f ms\n", msOf([&] { drills.flush(); }));

    // The board waits on nothing and the line ends find no engine.
    std::vector<std::function<void()>> due;
    TrainingController::Setup setup;
    setup.document = document;
    setup.studyID = study;
    setup.performance = &drills;
    TrainingController controller(
        std::move(setup),
        {.schedule = [&](std::chrono::milliseconds,
                         std::function<void()> step) { due.push_back(std::move(step)); },
         .submitEngineJob = [](EngineJob) { return Channel<EngineJobUpdate>::make().receiver; }});
    controller.start();
    if (!controller.session())
        return 1;
    const BoardTimes board = timeBoardMoves(controller, due, answers);
    std::printf("%zu right and %zu wrong moves on the board\n", board.right.size(), board.wrong.size());
    report("a right move on the board: answer, verdict and sentence", board.right, 1);
    report("a wrong move on the board: answer, verdict and sentence", board.wrong, 1);
    drills.flush();
    drainMainThread();
    return 0;
}
