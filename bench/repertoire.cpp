// Times the repertoire side of the studies: a follower made on a study of
// 10,000 moves (goal < 30 ms) and one applied move (goal < 0.1 ms); matching
// one library game against 50 studies of 400 moves (goal < 50 ms, the UI
// thread's budget); the statistics of a study whose drill state holds 10,000
// positions (goal < 20 ms).
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/library/LibraryGame.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoireFollower.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyEntry.h"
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

constexpr int bigStudyMoves = 10000;
constexpr int smallStudyMoves = 400;
constexpr int studyCount = 50;
// Odd, so the sorted times have a single middle one.
constexpr int rounds = 15;

// The deepest line of the study, following the first child.
std::vector<MoveNode::Ptr> mainLine(const GameDocument& document) {
    std::vector<MoveNode::Ptr> line;
    // The root holds no move and is left out, so a document without moves gives an empty line.
    for (MoveNode::Ptr node = document.root(); !node->children().empty();) {
        node = node->children().front();
        line.push_back(node);
    }
    return line;
}

// Needs at least one time, since the largest is dereferenced. The goal is only printed: missing it
// doesn't change the exit code.
void report(const char* what, std::vector<double> times, double goal) {
    std::printf("%s: median %.3f ms, worst %.3f ms (goal < %g)\n", what, median(times),
                *std::max_element(times.begin(), times.end()), goal);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock always answers the same instant, so results that depend on the time don't shift
    // while the rounds run.
    RepertoirePerformance drills(dir.path(), [&] { return now; });
    // One seeded generator feeds the studies, the game's extra moves and the drill figures in
    // turn; an added draw changes everything generated after it.
    std::mt19937 random(123);

    // The follower.
    const std::shared_ptr<GameDocument> big = bench::generatedStudy(random, bigStudyMoves, 4);
    const std::vector<MoveNode::Ptr> line = mainLine(*big);
    std::vector<double> builds, applies;
    // Applying moves advances the follower, so each round makes a new one. A round adds one build
    // time and as many apply times as the line has moves.
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<RepertoireFollower> follower;
        builds.push_back(
            msOf([&] { follower = std::make_unique<RepertoireFollower>(big, chess::Color::white); }));
        for (const MoveNode::Ptr& node : line)
            applies.push_back(msOf([&] { follower->apply(*node->move()); }));
        // The line comes from the study itself, so the follower must still be in book at its end;
        // otherwise the apply times would not be those of the in-book path, and the run stops.
        if (follower->state() != RepertoireFollower::BookState::inBook)
            return 1;
    }
    report("follower made on 10,000 moves", builds, 30);
    report("apply, in book, nothing recorded", applies, 0.1);

    // Matching: a game along the first study's main line.
    QList<StudyEntry> entries;
    QHash<QUuid, std::shared_ptr<GameDocument>> studies;
    for (int i = 0; i < studyCount; ++i) {
        const StudyEntry entry(QUuid::createUuid(), QStringLiteral("Étude %1").arg(i), QString(), now,
                               std::nullopt, {}, chess::Color::white);
        // Filed under the entry's own id, which is how the loader below finds the document again.
        studies.insert(entry.id, bench::generatedStudy(random, smallStudyMoves, 4));
        entries.push_back(entry);
    }
    // The first study's main line, then random moves up to 80 plies, as a played game leaves its book.
    QStringList sans;
    chess::Position position = chess::Position::standard();
    // Leaves position at the end of the line, where the random moves take over.
    for (const MoveNode::Ptr& node : mainLine(*studies.value(entries.front().id))) {
        sans << node->san().value_or(QString());
        position = node->position();
    }
    // Fills up to 80 plies: a main line of 50 gets 30 random moves, one of 80 or more gets none.
    // Mate or stalemate ends the game sooner.
    while (sans.size() < 80) {
        const chess::MoveList legal = chess::legalMoves(position);
        if (legal.empty())
            break;
        const chess::Move move = legal[int(random() % unsigned(legal.size()))];
        sans << QString::fromStdString(chess::toSan(position, move));
        position = position.after(move);
    }
    const LibraryGame game = bench::libraryGameOf(bench::pgnOf(sans));
    // Answers from memory, so the match times include no reading or parsing of study files.
    const RepertoireMatcher::StudyLoader loader = [&](const StudyEntry& entry) {
        return studies.value(entry.id);
    };
    std::vector<double> matches;
    std::size_t matched = 0;
    for (int round = 0; round < rounds; ++round)
        matches.push_back(msOf([&] {
            matched = RepertoireMatcher::matchGames(game, entries, loader, chess::Color::white).size();
        }));
    std::printf("a game of %lld plies against %d studies of %d moves: %zu matched\n", qlonglong(sans.size()),
                studyCount, smallStudyMoves, matched);
    report("matchGames, studies already loaded", matches, 50);

    // Statistics: every position of the big study drilled.
    const QUuid study = QUuid::createUuid();
    // Walks the whole tree, side lines and root included, with its own stack instead of recursion,
    // so a long line can't exhaust the call stack. This happens before the timing starts.
    drills.update(study, [&](StudyDrillState& state) {
        std::vector<const MoveNode*> stack{big->root().get()};
        while (!stack.empty()) {
            const MoveNode* node = stack.back();
            stack.pop_back();
            // Hits run from 0 to 19, misses from 0 to 4 and boxes from 1 to 5, which gives a mix
            // of well and poorly known positions.
            PositionStats stats{.hits = std::int64_t(random() % 20),
                                .misses = std::int64_t(random() % 5),
                                .box = std::int64_t(1 + random() % 5)};
            // Up to just under ten days before the fixed clock, and never after it.
            stats.lastSeen = now.addSecs(-qint64(random() % (10 * 86400)));
            // Nodes that reach the same position by different move orders can share a key and then
            // one entry, so the count printed below may be lower than the number of nodes walked.
            state.positions.insert(RepertoirePerformance::positionKey(node->position()), stats);
            for (const auto& child : node->children())
                stack.push_back(child.get());
        }
    });
    std::vector<double> stats;
    RepertoirePerformance::StudyStats result;
    for (int round = 0; round < rounds; ++round)
        stats.push_back(msOf([&] { result = drills.stats(study, *big); }));
    std::printf("%lld drilled positions, mastery %.1f %%, %zu weak branches, %zu priority positions\n",
                qlonglong(drills.drillState(study).positions.size()), result.masteryPercent,
                result.weakBranches.size(), result.priorityPositions.size());
    report("stats", stats, 20);
    return 0;
}
