/*
 * Runs whole games through the coordinator, with an engine behind the driver, and checks what is
 * reported, in which order, and how many searches it took. A result can come from the rules, the
 * opening table, the tablebase, the disk cache or a search; the tests choose games that bring out
 * one of these and tell the source from the depth, the score or the search count. The recorder
 * keeps the callbacks in order and offers a hook from which a test can stop the run. Several tests
 * also check that the driver's batch lock is free again afterwards.
 */
#include "core/gameanalysis/AnalysisCoordinator.h"

#include "chess/San.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysis/FastEvalResult.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>

namespace corvane::test {
namespace {

constexpr int depth = 8; // the cache keeps nothing below 6

// Builds a game of one line by playing the moves from start. SAN has a meaning only in a given
// position, so each move is parsed in the position the one before led to, and the index of the
// last move says where to append the next. Each text must name a legal move there.
chess::GameRecord gameOf(const std::vector<std::string>& sans,
                         const chess::Position& start = chess::Position::standard()) {
    chess::GameRecord game(start);
    chess::MoveIndex at = game.startIndex();
    chess::Position position = start;
    for (const std::string& san : sans) {
        const auto move = chess::parseSan(position, san);
        EXPECT_TRUE(move) << san;
        at = *game.append(*move, at);
        position = *game.position(at);
    }
    return game;
}

// What a run reported, in order.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<double> progress;
    std::vector<std::pair<chess::MoveIndex, BatchMoveResult>> results;
    std::optional<double> initial;
    // Two layers: the outer one is empty until the callback has run, the inner one is empty if the
    // run ended without a known opening.
    std::optional<std::optional<ECOEntry>> opening;
    // Called from onProgress with the number of results so far. In the runs tested here progress
    // follows the move's result, so that result is already in the count.
    std::function<void(std::size_t)> afterResult;

    GameAnalysisCallbacks callbacks() {
        GameAnalysisCallbacks c;
        c.onInitialWinPercent = [this](double w) {
            calls.push_back("initial");
            initial = w;
        };
        c.onMoveResult = [this](const chess::MoveIndex& index, const BatchMoveResult& result) {
            calls.push_back("move");
            results.emplace_back(index, result);
        };
        c.onProgress = [this](double fraction) {
            calls.push_back("progress");
            progress.push_back(fraction);
            if (afterResult)
                afterResult(results.size());
        };
        c.onTablebaseResult = [this](const chess::MoveIndex&, const TablebaseResult&) {
            calls.push_back("tablebase");
        };
        c.onSkippedMove = [this](double) { calls.push_back("skipped"); };
        c.onOpening = [this](const std::optional<ECOEntry>& entry) {
            calls.push_back("opening");
            opening = entry;
        };
        return c;
    }
};

class AnalysisCoordinatorTest : public DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        useStockfish();
        cache_ = std::make_shared<SQLiteEvaluationCache>(cacheDir_.filePath("positions.sqlite"));
        driver_ = &makeDriver(cache_);
    }
    // Counts the search commands in the engine log over all runs of a test, so the cost of a
    // second run shows as an increase.
    int searches() const { return log_->count("go "); }

    TempDir cacheDir_;
    std::shared_ptr<SQLiteEvaluationCache> cache_;
    EngineDriver* driver_ = nullptr;
};

const std::vector<std::string> foolsMate{"f3", "e5", "g4", "Qh4#"};
// Loyd's ten-move stalemate.
const std::vector<std::string> stalemateGame{"e3",   "a5",   "Qh5",  "Ra6",   "Qxa5", "h5",   "h4",
                                             "Rah6", "Qxc7", "f6",   "Qxd7+", "Kf7",  "Qxb7", "Qd3",
                                             "Qxb8", "Qh7",  "Qxc8", "Kg6",   "Qe6"};

TEST_F(AnalysisCoordinatorTest, FoolsMateReportsInOrderAndJudgesTheMate) {
    // Without book nor opening table: the shipped table names this very line.
    AnalysisCoordinator coordinator(*driver_, depth, {}, nullptr, nullptr);
    Recorder recorder;
    coordinator.analyzeGame(gameOf(foolsMate), false, {}, recorder.callbacks());

    // The start comes first, then a result and its progress for each half-move, and the opening
    // last.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"initial", "move", "progress", "move", "progress",
                                                        "move", "progress", "move", "progress", "opening"}));
    EXPECT_EQ(recorder.progress, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    ASSERT_EQ(recorder.results.size(), 4u);
    EXPECT_EQ(recorder.results[2].second.classification, MoveClassification::blunder);
    const BatchMoveResult& mate = recorder.results[3].second;
    // White is mated and to move, hence -1, while winPercentAfter belongs to the player who made
    // the move, hence 100. Depth 0 and an empty line of moves show that no search gave this
    // verdict.
    EXPECT_EQ(mate.evalMate, -1);
    EXPECT_FALSE(mate.evalCentipawns);
    EXPECT_EQ(mate.depth, 0);
    EXPECT_TRUE(mate.pvMovesLAN.isEmpty());
    EXPECT_DOUBLE_EQ(mate.winPercentAfter, 100);
    EXPECT_EQ(mate.classification, MoveClassification::best);
    EXPECT_EQ(recorder.results[3].first, (chess::MoveIndex{2, chess::Color::black, 0}));
    // Start, then after each move but the mate: the positions before are cache hits.
    EXPECT_EQ(searches(), 4);
    EXPECT_FALSE(driver_->batchOwner());
    // Reported, though empty: without a table the callback still runs and passes no entry.
    ASSERT_TRUE(recorder.opening);
    EXPECT_FALSE(*recorder.opening);
}

TEST_F(AnalysisCoordinatorTest, FoolsMateIsABookLineOfTheOpeningTable) {
    // Without the last two arguments the coordinator falls back on its own opening data, where all
    // four moves are found.
    AnalysisCoordinator coordinator(*driver_, depth, {});
    Recorder recorder;
    coordinator.analyzeGame(gameOf(foolsMate), false, {}, recorder.callbacks());
    ASSERT_EQ(recorder.results.size(), 4u);
    for (const auto& [index, result] : recorder.results)
        EXPECT_EQ(result.classification, MoveClassification::book);
    // The book label replaces the judgement of the move and leaves the mate score in place.
    EXPECT_EQ(recorder.results[3].second.evalMate, -1);
    ASSERT_TRUE(recorder.opening && *recorder.opening);
    EXPECT_EQ((*recorder.opening)->code, "A00");
    EXPECT_EQ((*recorder.opening)->name, "Barnes Opening: Fool's Mate");
}

TEST_F(AnalysisCoordinatorTest, StalemateIsScoredByTheRulesWithoutASearch) {
    AnalysisCoordinator coordinator(*driver_, depth, {});
    Recorder recorder;
    coordinator.analyzeGame(gameOf(stalemateGame), false, {}, recorder.callbacks());

    ASSERT_EQ(recorder.results.size(), stalemateGame.size());
    const BatchMoveResult& last = recorder.results.back().second;
    EXPECT_EQ(last.evalCentipawns, 0.0);
    EXPECT_FALSE(last.evalMate);
    EXPECT_EQ(last.depth, 0);
    // 19 half-moves make 20 positions, of which 19 are searched.
    EXPECT_EQ(searches(), int(stalemateGame.size())); // the start and every position but the last
    // Checks beyond the count that the stalemate position does not appear in any logged text.
    const std::string stalemateFEN = gameOf(stalemateGame).position(recorder.results.back().first)->fen();
    for (const std::string& text : log_->texts())
        EXPECT_EQ(text.find(stalemateFEN), std::string::npos);
}

TEST_F(AnalysisCoordinatorTest, TablebaseDecidesSmallPositionsAndIsReportedFirst) {
    std::mutex mutex;
    std::vector<int> askedPieces;
    // The probe may be called on another thread than the test's, so the mutex guards the list of
    // what it was asked.
    TablebaseLookup probe = [&](const QString& fen, std::stop_token) -> std::optional<TablebaseResult> {
        const auto position = chess::Position::fromFen(fen.toStdString());
        std::lock_guard lock(mutex);
        askedPieces.push_back(std::popcount(position->occupied()));
        return TablebaseResult{TablebaseCategory::win, 20, 12, QStringLiteral("e1e2")};
    };
    AnalysisCoordinator coordinator(*driver_, depth, probe);
    Recorder recorder;
    // Eight pieces, then seven after the capture, then six.
    const auto start = *chess::Position::fromFen("4k3/1p6/8/8/2p5/1P6/P6P/4K2R w K - 0 1");
    coordinator.analyzeGame(gameOf({"Kf2", "cxb3", "axb3"}, start), false, {}, recorder.callbacks());

    // The tablebase line comes ahead of the result it decides. Neither the start nor the position
    // after Kf2, both with eight pieces, brings one.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"initial", "move", "progress", "tablebase", "move", "progress",
                                        "tablebase", "move", "progress", "opening"}));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(askedPieces, (std::vector<int>{7, 6}));
    }
    ASSERT_EQ(recorder.results.size(), 3u);
    const BatchMoveResult& decided = recorder.results[1].second;
    // A depth of 99 marks a verdict of the tablebase. The 12 is taken over from the probe's
    // answer, and the win gives 2000 centipawns.
    EXPECT_EQ(decided.depth, 99);
    EXPECT_EQ(decided.evalCentipawns, 2000.0);
    EXPECT_EQ(decided.evalMate, 12);
    EXPECT_TRUE(decided.pvMovesLAN.isEmpty());
    // The start, after Kf2, and after cxb3 as the position before axb3:
    // never the decided positions as positions after a move.
    EXPECT_EQ(searches(), 3);
}

// The application's route: verdicts come from the Lichess tablebase through
// the prefetcher, and a position still unanswered after the budget is searched.
TEST_F(AnalysisCoordinatorTest, AnEndgameTakesItsVerdictsFromTheTablebaseServer) {
    ScopedSettings settings;
    TempDir cacheRoot;
    // Gives the response cache a fresh folder, so the answers come from the server below and not
    // from an earlier run. The provider is reset at the end of the test.
    LichessCache::rootDirectoryProvider().install(
        [root = cacheRoot.path()] { return std::optional<QString>(root); });
    LichessCache cache;
    LoopbackHttpServer server;
    FakeClock clock;
    NetworkThread network;
    Settings::shared().setValue(settingsKey(OnlineHost::lichessTablebase), server.url().toString());
    LichessService lichess(
        {.network = &network, .clock = &clock, .settings = &Settings::shared(), .cache = &cache});

    const auto start = *chess::Position::fromFen("8/4P3/8/8/8/8/k6K/8 w - - 0 57");
    const chess::GameRecord game = gameOf({"e8=Q", "Ka3", "Kg3", "Kb2", "Qb5+"}, start);
    const std::string lastFen = game.position(game.node(game.mainLine().back()).index)->fen();
    // The first matching route answers: the late position's comes first.
    HttpAnswer late = HttpAnswer::withStatus(200, "{}");
    late.delay = std::chrono::milliseconds(3000);
    // Limited to requests whose query holds the last position's FEN, encoded the way the service
    // encodes it.
    server.route("GET", "/standard", {late},
                 "fen=" + LichessService::encodedFEN(QString::fromStdString(lastFen)).toLatin1());
    server.route("GET", "/standard",
                 {HttpAnswer::withStatus(
                     200, R"({"checkmate":false,"stalemate":false,"insufficient_material":false,"dtz":3,)"
                          R"("dtm":11,"category":"win","moves":[]})")});

    AnalysisCoordinator coordinator(*driver_, depth, [&](const QString& fen, std::stop_token stop) {
        return lichess.tablebase(fen, stop);
    });
    Recorder recorder;
    coordinator.analyzeGame(game, false, {}, recorder.callbacks());

    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "tablebase"), 4);
    ASSERT_EQ(recorder.results.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.results[i].second.depth, 99) << i;
        EXPECT_EQ(recorder.results[i].second.evalMate, 11) << i;
    }
    EXPECT_NE(recorder.results[4].second.depth, 99) << "the late answer is past the budget: searched";
    LichessCache::rootDirectoryProvider().reset();
}

TEST_F(AnalysisCoordinatorTest, SecondRunReadsTheCacheAndForceRefreshSearchesAgain) {
    AnalysisCoordinator coordinator(*driver_, depth, {});
    const chess::GameRecord game = gameOf(foolsMate);
    Recorder first;
    coordinator.analyzeGame(game, false, {}, first.callbacks());
    ASSERT_EQ(searches(), 4);

    Recorder second;
    coordinator.analyzeGame(game, false, {}, second.callbacks());
    // Still 4, since the count covers both runs: the second took everything from the cache.
    EXPECT_EQ(searches(), 4);
    ASSERT_EQ(second.results.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(second.results[i].second.classification, first.results[i].second.classification);
        EXPECT_EQ(second.results[i].second.bestMoveLAN, first.results[i].second.bestMoveLAN);
    }

    Recorder forced;
    coordinator.analyzeGame(game, true, {}, forced.callbacks());
    // 4 from the first run and 4 more, as the refresh flag passes over the stored results.
    EXPECT_EQ(searches(), 8);
    EXPECT_EQ(forced.results.size(), 4u);
}

TEST_F(AnalysisCoordinatorTest, CancelReleasesTheLockAndTheNextRunCompletes) {
    AnalysisCoordinator coordinator(*driver_, depth, {});
    const chess::GameRecord game = gameOf(stalemateGame);
    Recorder cancelled;
    // Cancels from inside a callback, that is before analyzeGame has returned. The run must not
    // report a third result.
    cancelled.afterResult = [&](std::size_t count) {
        if (count == 2)
            coordinator.cancelBatch();
    };
    EXPECT_THROW(coordinator.analyzeGame(game, false, {}, cancelled.callbacks()), CancelledError);
    EXPECT_EQ(cancelled.results.size(), 2u);
    // A cancelled run stops without reporting the opening, unlike one that the host ends.
    EXPECT_FALSE(cancelled.opening);
    EXPECT_FALSE(driver_->batchOwner());

    // The same coordinator is used again: the cancellation applies to the run it hit and not to
    // the next one.
    Recorder next;
    coordinator.analyzeGame(game, false, {}, next.callbacks());
    EXPECT_EQ(next.results.size(), stalemateGame.size());
    EXPECT_EQ(next.calls.back(), "opening");
}

TEST_F(AnalysisCoordinatorTest, HostStopEndsTheRunNormallyWithFewerResults) {
    AnalysisCoordinator coordinator(*driver_, depth, {});
    Recorder recorder;
    std::atomic<std::size_t> analysed = 0; // also read on the driver's thread
    recorder.afterResult = [&](std::size_t count) { analysed = count; };
    // The predicate is true for as long as the host wants to go on. At the third result it turns
    // false, and the run ends with 3 of 19 results but no exception.
    coordinator.analyzeGame(
        gameOf(stalemateGame), false, [&] { return analysed < 3; }, recorder.callbacks());
    EXPECT_EQ(recorder.results.size(), 3u);
    EXPECT_EQ(recorder.calls.back(), "opening");
    EXPECT_FALSE(driver_->batchOwner());
}

TEST_F(AnalysisCoordinatorTest, BlackToMoveReportsTheStartFromWhitesSide) {
    AnalysisCoordinator coordinator(*driver_, depth, {});
    Recorder recorder;
    // Black to move, a clean pawn up.
    const auto start = *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
    coordinator.analyzeGame(gameOf({"e5", "e4"}, start), false, {}, recorder.callbacks());

    // Reads back the record the run stored for the start, asking for three lines, to have a figure
    // to compare with.
    const auto stored = cache_->lookup(start, depth, 3).get();
    ASSERT_TRUE(stored);
    const double blackWin = fastEval(*stored).winPercent();
    EXPECT_GT(blackWin, 50);
    ASSERT_TRUE(recorder.initial);
    // The stored figure is for the side to move, Black. The initial report is for White: if Black
    // had 60, it would be 40.
    EXPECT_DOUBLE_EQ(*recorder.initial, 100 - blackWin);
    ASSERT_EQ(recorder.results.size(), 2u);
    // A move's own figures stay with the player who moves, so Black's value appears here unturned.
    EXPECT_DOUBLE_EQ(recorder.results[0].second.winPercentBefore, blackWin);
    EXPECT_EQ(recorder.results[0].first.color, chess::Color::black);
}

TEST(AnalysisCoordinatorStatic, TablebaseEvaluationByCategory) {
    struct Case {
        TablebaseCategory category;
        std::optional<double> cp;
        std::optional<int> mate;
    };
    for (const Case& c : {Case{TablebaseCategory::win, 2000, 12}, Case{TablebaseCategory::loss, -2000, 12},
                          Case{TablebaseCategory::cursedWin, 300, std::nullopt},
                          Case{TablebaseCategory::blessedLoss, -300, std::nullopt},
                          Case{TablebaseCategory::draw, 0, std::nullopt},
                          Case{TablebaseCategory::unknown, 0, std::nullopt}}) {
        // The same distances go in for all six categories. The mate is kept for a win and a loss
        // alone, and without a sign: a loss shows in the -2000 and not in the 12.
        const FastEvalResult e = AnalysisCoordinator::tablebaseEvaluation({c.category, 3, 12, std::nullopt});
        EXPECT_EQ(e.evalCentipawns, c.cp) << rawText(c.category).toStdString();
        EXPECT_EQ(e.evalMate, c.mate) << rawText(c.category).toStdString();
        EXPECT_EQ(e.depth, 99);
        EXPECT_TRUE(e.bestMoveLAN.isEmpty());
    }
}

TEST(AnalysisCoordinatorStatic, SanMovesThroughAnIndex) {
    const chess::GameRecord game = gameOf(foolsMate);
    // White's move number 2 is the third half-move, so the list ends with g4.
    EXPECT_EQ(AnalysisCoordinator::sanMovesThrough({2, chess::Color::white, 0}, game),
              (QStringList{"f3", "e5", "g4"}));
    // An index that is not in the game gives the whole main line.
    EXPECT_EQ(AnalysisCoordinator::sanMovesThrough({9, chess::Color::white, 4}, game),
              (QStringList{"f3", "e5", "g4", "Qh4#"}));
    EXPECT_TRUE(
        AnalysisCoordinator::sanMovesThrough({1, chess::Color::white, 0}, chess::GameRecord()).isEmpty());
}

} // namespace
} // namespace corvane::test
