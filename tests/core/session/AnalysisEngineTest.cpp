/*
 * Runs the analysis view model against a real engine, from live search of one node to whole-game
 * runs and the deepening of a single move. Requests pass from the view model through the
 * coordinator to the driver, and reports come back through the Qt event loop, so each test has to
 * pump events to see them arrive. Results are checked both in the view model and where they are
 * stored: the JSON file, the index, the database and the library. The engine log shows which
 * searches really took place.
 */
#include "core/session/AnalysisViewModel.h"

#include "AnalysisTestSupport.h"
#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <set>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

const QString molinariPath =
    QStringLiteral(CORVANE_SHARED_DATA_DIR "/pgn/python-chess/molinari-bordais-1979.pgn");
// Names the stored result in the file system, the index, the database and the library. The
// whole-game test first asserts that the parsed game yields this key, so a change in how keys are
// made shows up there rather than as a missing file.
const QString molinariKey = QStringLiteral("9a6aee31bfa0815361255bddcb998e13");

// A file that cannot be opened and an empty one look the same to the caller, so a test that
// compares contents has to check for emptiness first.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The view model over a coordinator on the real engine, its reports
// delivered through the event loop as in the application.
class AnalysisEngine : public DriverFixture {
  protected:
    // Low enough to keep a whole-game run short.
    static constexpr int batchDepth = 8;

    void SetUp() override {
        DriverFixture::SetUp();
        useStockfish();
        // Posted functions are queued even when posted from the main thread. They run when a test
        // processes events, not inside the call that posted them.
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
        });
        // Kept in a temporary folder, so evaluations of one test cannot answer the searches of
        // another.
        cache_ = std::make_shared<SQLiteEvaluationCache>(cacheDir_.filePath("positions.sqlite"));
        driver_ = &makeDriver(cache_);
        coordinator_ = std::make_shared<AnalysisCoordinator>(*driver_, batchDepth, TablebaseLookup{});
    }
    // The order matters. The search is stopped and the driver has to come to rest before the
    // coordinator, which was built on a reference to it, is released. Events are processed once
    // more after the base teardown, so functions still queued get their turn before the poster is
    // removed.
    void TearDown() override {
        coordinator_->stopEnrichment({});
        EXPECT_TRUE(waitUntil([&] { return driver_->state() == DriverState::idle; }));
        coordinator_.reset();
        DriverFixture::TearDown();
        QCoreApplication::processEvents();
        mainThreadPoster().reset();
    }

    // The predicate is tested before the clock, so a condition that already holds succeeds at
    // once, whatever the limit. Each round handles events for up to 20 ms and then sleeps briefly;
    // without that, queued reports would never reach the view model. On timeout the result is
    // false, and it is up to the caller to assert on it.
    template <class P> static bool waitUntil(P predicate, std::chrono::seconds limit = 120s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Pumps for the whole span with no early exit. It serves checks that something does not
    // happen, where a late report needs a chance to arrive.
    static void pumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(2ms);
        }
    }
    // None, with a failure naming the file, when the shared data is missing:
    // the test that needs it stops there, the others run.
    static std::shared_ptr<GameDocument> molinari() {
        QFile file(molinariPath);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << molinariPath.toStdString();
            return nullptr;
        }
        return PGNDocumentImporter::parse(QString::fromUtf8(file.readAll()));
    }
    // Runs the whole game and waits for its end.
    bool analyse(AnalysisViewModel& vm, GameDocument& document, bool force = false) {
        // Relies on the call having entered the batch phase before it returns, or having finished
        // from a stored result; otherwise the wait would end at once. True means that the batch
        // phase is over, not that it succeeded, so callers check for Complete themselves.
        vm.analyzeFullGame(document, force);
        return waitUntil([&] { return !vm.phase().as<AnalysisPhase::Batch>(); });
    }

    // Declared before the cache, so the folder is destroyed after this fixture has let go of the
    // database inside it.
    TempDir cacheDir_;
    std::shared_ptr<SQLiteEvaluationCache> cache_;
    // Not owned here: it points at the driver that makeDriver returned by reference.
    EngineDriver* driver_ = nullptr;
    std::shared_ptr<AnalysisCoordinator> coordinator_;
};

TEST_F(AnalysisEngine, LiveAnalysisStreamsTheSelectedNode) {
    auto document = gameWithMoves({"e4", "e5"});
    const MoveNode::Ptr root = document->root();
    const MoveNode::Ptr e4 = document->mainLine()[0];
    AnalysisViewModel vm(coordinator_);
    struct Seen {
        QUuid node;
        int depth;
        std::size_t suggestions;
    };
    // One entry for each phase change while enriching, so the whole stream can be checked
    // afterwards and not just its last state.
    std::vector<Seen> seen;
    QObject::connect(&vm, &AnalysisViewModel::phaseChanged, [&] {
        if (const auto* enriching = vm.phase().as<AnalysisPhase::Enriching>())
            seen.push_back({enriching->nodeID, enriching->depth, vm.enrichmentSuggestions().size()});
    });

    vm.setLiveAnalysis(true, root);
    // Waits past depth 10, below which suggestions are held back, so the stream covers both sides
    // of that limit.
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentDepth().value_or(0) >= 12; }));
    ASSERT_GE(seen.size(), 2u);
    // The phase opens at depth 0, before the engine has reported anything.
    EXPECT_EQ(seen[0].depth, 0);
    std::set<int> depths;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].node, root->id());
        if (i > 0) {
            EXPECT_GE(seen[i].depth, seen[i - 1].depth);
        }
        EXPECT_LE(seen[i].suggestions, 3u);
        if (seen[i].depth < 10) {
            EXPECT_EQ(seen[i].suggestions, 0u) << "depth " << seen[i].depth;
        }
        depths.insert(seen[i].depth);
    }
    EXPECT_GE(depths.size(), 6u) << "rising depths";
    EXPECT_EQ(vm.suggestions(*root).size(), 3u);
    EXPECT_EQ(vm.enrichmentLines()->size(), 3u);

    // Another node: what still arrives for the start position is dropped.
    seen.clear();
    // The old search may still have reports in the queue. The list was cleared just before, so an
    // entry with the root's id would be one of those getting through.
    vm.refreshLiveAnalysis(e4);
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentDepth().value_or(0) >= 8; }));
    for (const Seen& s : seen)
        EXPECT_EQ(s.node, e4->id());
    // White's first moves end on the third or fourth rank and Black's replies on the fifth or
    // sixth, so no line of the start position can be read as a move here.
    for (const EngineLine& line : *vm.enrichmentLines())
        EXPECT_TRUE(chess::parseSan(e4->position(), line.moves.first().toStdString()))
            << "a line of the start position: " << line.moves.first().toStdString();
    // Suggestions belong to the node being enriched; those of the former node are gone.
    EXPECT_TRUE(vm.suggestions(*root).empty());

    // Off: enriching becomes idle and the lines go, for good.
    vm.setLiveAnalysis(false, e4);
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_FALSE(vm.enrichmentLines());
    // The phase is already idle when the call returns. The pause gives reports on their way a
    // chance to bring the lines back, which they must not do.
    pumpFor(300ms);
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Idle>());
    EXPECT_FALSE(vm.enrichmentLines());
    EXPECT_FALSE(vm.enrichedNodeID());

    // Off while a stored analysis is partial keeps it.
    vm.setLiveAnalysis(true, e4);
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentDepth().value_or(0) >= 4; }));
    // Set by hand to stand for a stored analysis of one move out of two. Switching off clears the
    // live lines but leaves this phase, where plain enriching would turn to idle.
    vm.setPhase(AnalysisPhase::partial(1, 2));
    vm.setLiveAnalysis(false, e4);
    pumpFor(300ms);
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Partial>());
    EXPECT_FALSE(vm.enrichmentLines());
    EXPECT_TRUE(vm.enrichmentSuggestions().empty());
}

// The position after 5...Nd3#: the engine is never asked about it, and what
// it said of the position before never stands for it.
TEST_F(AnalysisEngine, TheMolinariBordaisMateIsNeverSearched) {
    auto document = molinari();
    ASSERT_TRUE(document);
    const MoveNode::Ptr mate = document->mainLine().back();
    ASSERT_EQ(mate->san(), QStringLiteral("Nd3#"));
    AnalysisViewModel vm(coordinator_);
    // Starts on the position before the mate, so there are real lines and a depth that could
    // wrongly be carried over.
    vm.setLiveAnalysis(true, mate->parent());
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentDepth().value_or(0) >= 8; }));

    vm.refreshLiveAnalysis(mate);
    // The earlier search has to end before its commands are counted, or the comparison below would
    // start from a moving number.
    EXPECT_TRUE(waitUntil([&] { return driver_->state() == DriverState::idle; }));
    const int searches = log_->count("go ");
    pumpFor(300ms);
    EXPECT_EQ(log_->count("go "), searches) << "no search of the mated position";
    EXPECT_FALSE(vm.enrichmentLines());
    EXPECT_FALSE(vm.enrichmentDepth());
    // Black gives the mate, so White's share of the bar is 0.
    EXPECT_EQ(vm.barReading(*mate), (AnalysisViewModel::BarReading{0, QStringLiteral("Mat"), true}));
}

// "1 ligne" shows one line, also when the evaluation cache holds three for
// the position, as a search asked for three lines leaves it.
TEST_F(AnalysisEngine, OneLiveLineIsOneLineWhateverTheCacheHolds) {
    auto document = gameWithMoves({"e4"});
    const MoveNode::Ptr e4 = document->mainLine()[0];
    CachedEvaluation stored;
    stored.fenKey = EvaluationCacheKey::make(e4->position());
    stored.depth = 20;
    stored.multiPV = 3;
    stored.lines = {CachedLine{-31, std::nullopt, {"e7e5"}}, CachedLine{-35, std::nullopt, {"c7c5"}},
                    CachedLine{-40, std::nullopt, {"e7e6"}}};
    stored.timestamp = CachedEvaluation::now();
    stored.engineVersion = CachedEvaluation::currentEngineVersion;
    // The store runs asynchronously; without waiting, live analysis could start before the entry
    // is there and go to the engine instead.
    cache_->store(stored).wait();

    AnalysisViewModel vm(coordinator_);
    vm.setRequestedMultiPV(1);
    vm.setLiveAnalysis(true, e4);
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentLines().has_value(); }));
    EXPECT_EQ(vm.enrichmentDepth(), 20) << "the stored evaluation answered";
    ASSERT_EQ(vm.enrichmentLines()->size(), 1u);
    // The cache holds moves by their squares and the view model shows them in SAN: "e7e5" comes
    // out as "e5". The line kept is the first of the three stored.
    EXPECT_EQ(vm.enrichmentLines()->front().moves.first(), QStringLiteral("e5"));

    // A position searched afresh asks the engine for one line.
    vm.refreshLiveAnalysis(document->root());
    ASSERT_TRUE(waitUntil([&] { return vm.enrichmentDepth().value_or(0) >= 8; }));
    EXPECT_EQ(vm.enrichmentLines()->size(), 1u);
    // Cutting three lines down to one would satisfy the check above as well, so the log has to
    // show that the engine itself was asked for one.
    EXPECT_GE(log_->count("setoption name MultiPV value 1"), 1);
}

TEST_F(AnalysisEngine, MolinariBordaisWholeGame) {
    AnalysisTestEnvironment env;
    auto document = molinari();
    ASSERT_TRUE(document);
    ASSERT_EQ(AnalysisCache::cacheKey(*document), molinariKey);
    AnalysisViewModel vm(coordinator_);
    env.serve(vm);
    // With no searches following the run, Complete is the last phase recorded and the number of
    // "go " commands stays still afterwards.
    vm.setSkipsPostBatchEnrichment(true);
    std::vector<AnalysisPhase> phases;
    QObject::connect(&vm, &AnalysisViewModel::phaseChanged, [&] { phases.push_back(vm.phase()); });

    vm.analyzeFullGame(*document, false);
    ASSERT_TRUE(vm.phase().as<AnalysisPhase::Batch>());
    ASSERT_TRUE(waitUntil([&] { return !vm.phase().as<AnalysisPhase::Batch>(); }));
    // The opening phase, at least one report of progress, and the end; the loop below looks at
    // those in between.
    ASSERT_GE(phases.size(), 3u);
    ASSERT_TRUE(phases.front().as<AnalysisPhase::Batch>());
    EXPECT_EQ(phases.front().as<AnalysisPhase::Batch>()->progress, 0);
    double last = 0;
    for (std::size_t i = 1; i + 1 < phases.size(); ++i) {
        const auto* batch = phases[i].as<AnalysisPhase::Batch>();
        ASSERT_TRUE(batch);
        EXPECT_GE(batch->progress, last);
        last = batch->progress;
    }
    EXPECT_GT(last, 0);
    EXPECT_TRUE(phases.back().as<AnalysisPhase::Complete>());
    EXPECT_TRUE(vm.resultCompletion().as<AnalysisPhase::Complete>());
    EXPECT_EQ(vm.annotations().size(), 10);
    // One value for the start position and one after each of the ten moves.
    EXPECT_EQ(vm.evalHistory().size(), 11u);

    const QString file = AnalysisCache::resultPath(molinariKey);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("9a6aee31bfa0815361255bddcb998e13.json"));
    const auto record = CachedAnalysis::fromJson(readAll(file));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isComplete());
    // Recomputed from the file just written, so the index has to agree with the stored record and
    // not merely hold plausible numbers.
    const auto accuracy = GameAccuracy::fromCachedAnalysis(*record);
    const auto entry = AnalysisIndex::entry(molinariKey);
    ASSERT_TRUE(entry);
    EXPECT_DOUBLE_EQ(entry->whiteAccuracy, accuracy.white);
    EXPECT_DOUBLE_EQ(entry->blackAccuracy, accuracy.black);

    std::optional<AnalyzedGameRow> row;
    for (const auto& r : AnalysisDB::shared().fetchAll())
        if (r.cacheKey == molinariKey)
            row = r;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->white, QStringLiteral("Molinari"));
    EXPECT_EQ(row->black, QStringLiteral("Bordais"));
    EXPECT_EQ(row->result, QStringLiteral("0-1"));
    EXPECT_EQ(row->eco, QStringLiteral("B20"));
    EXPECT_EQ(row->opening, QStringLiteral("Sicilian Defense"));
    EXPECT_EQ(row->siteURL, QStringLiteral("cr"));

    ASSERT_EQ(env.library.games().size(), 1);
    const LibraryGame& filed = env.library.games()[0];
    EXPECT_EQ(filed.white, QStringLiteral("Molinari"));
    EXPECT_EQ(filed.analysisCacheKey, molinariKey);
    EXPECT_FALSE(filed.url) << "a bare site name is no address";
    EXPECT_TRUE(LibraryAnalysisStatus::shared().analyzedGameIDs().contains(filed.id()));
    EXPECT_EQ(env.queueRefreshes(*document), 1);
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message, QStringLiteral("Analyse terminée · 10 coups classifiés"));
    EXPECT_EQ(env.toasts[0].level, ToastLevel::success);
    EXPECT_EQ(env.toasts[0].icon, QStringLiteral("checkmark.circle.fill"));

    // A second model over a fresh parse takes the stored result at once.
    const int searches = log_->count("go ");
    auto reparsed = molinari();
    ASSERT_TRUE(reparsed);
    AnalysisViewModel second(coordinator_);
    env.serve(second);
    second.setSkipsPostBatchEnrichment(true);
    second.analyzeFullGame(*reparsed, false);
    // Checked before any events are pumped: a stored result is taken within the call itself.
    EXPECT_TRUE(second.phase().as<AnalysisPhase::Complete>());
    EXPECT_EQ(second.annotations().size(), 10);
    pumpFor(300ms);
    EXPECT_EQ(log_->count("go "), searches);
    // The game is already in the library and must not be filed a second time.
    EXPECT_EQ(env.library.games().size(), 1);

    // Force searches again, keeping the stored result until the new one is
    // complete; a call during that run changes nothing.
    second.analyzeFullGame(*reparsed, true);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(AnalysisIndex::entry(molinariKey));
    // The model drops its own result as the forced run begins, although file and index entry
    // remain.
    EXPECT_TRUE(second.annotations().isEmpty());
    // The same version after the next call shows that it neither loaded the stored result nor
    // started the run over.
    const qint64 version = second.resultSourceVersion();
    second.analyzeFullGame(*reparsed, false);
    EXPECT_EQ(second.resultSourceVersion(), version);
    EXPECT_TRUE(second.phase().as<AnalysisPhase::Batch>());
    ASSERT_TRUE(waitUntil([&] { return second.phase().as<AnalysisPhase::Complete>() != nullptr; }));
    EXPECT_GT(log_->count("go "), searches);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(AnalysisEngine, DeepeningTwoCFour) {
    AnalysisTestEnvironment env;
    auto document = molinari();
    ASSERT_TRUE(document);
    AnalysisViewModel vm(coordinator_);
    env.serve(vm);
    // No background searches of the critical moves after the run: the engine's
    // commands below are the deepening's alone.
    vm.setSkipsPostBatchEnrichment(true);
    ASSERT_TRUE(analyse(vm, *document));
    ASSERT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
    const QString file = AnalysisCache::resultPath(molinariKey);
    // Kept byte for byte, to prove later that deepening rewrote the file.
    const QByteArray stored = readAll(file);
    ASSERT_FALSE(stored.isEmpty());
    // The main line starts at index 0 with White's first move, so index 2 is White's second.
    const MoveNode::Ptr c4 = document->mainLine()[2];
    ASSERT_EQ(c4->san(), QStringLiteral("c4"));
    env.toasts.clear();
    // The run above has already caused refreshes, so the deepening is measured against this count.
    const int told = env.queueRefreshes(*document);
    // Decides the wording of the toast at the end: "confirmé" if the class stays the same,
    // "reclassé" if it changes.
    const MoveClassification before = vm.annotations().value(c4->id()).classification;
    log_->clear();

    ASSERT_TRUE(vm.canDeepen(*c4));
    vm.deepenMove(c4);
    EXPECT_TRUE(vm.isDeepeningMove());
    bool locked = false;
    // The lock exists only during the search, so it is sampled on every round of the wait; a
    // single look before or after could miss it.
    ASSERT_TRUE(waitUntil([&] {
        locked = locked || driver_->batchOwner().has_value();
        return !vm.isDeepeningMove();
    }));
    EXPECT_TRUE(locked) << "the batch lock is held while it searches";
    EXPECT_FALSE(driver_->batchOwner());
    EXPECT_GE(log_->count("go depth 20"), 1);
    // Equal counts mean that no search ran at another depth.
    EXPECT_EQ(log_->count("go "), log_->count("go depth 20"));

    const MoveAnnotation deepened = vm.annotations().value(c4->id());
    EXPECT_NE(readAll(file), stored);
    // Read back from disk, so the comparison covers what was saved and not just what the model
    // holds in memory.
    const auto reloaded = AnalysisCache::loadAnalysis(*document);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->complete);
    const MoveAnnotation saved = reloaded->annotations.value(c4->id());
    EXPECT_EQ(saved.classification, deepened.classification);
    EXPECT_DOUBLE_EQ(saved.winPercentAfter, deepened.winPercentAfter);
    // Index 0 is the start position, so the move at index 2 of the main line has its value at
    // index 3.
    EXPECT_DOUBLE_EQ(vm.evalHistory()[3], deepened.winPercentAfter) << "White's move, in place";
    EXPECT_TRUE(vm.phase().as<AnalysisPhase::Complete>());
    EXPECT_TRUE(AnalysisIndex::entry(molinariKey));
    EXPECT_TRUE(AnalysisDB::shared().contains(molinariKey));
    // Deepening updates the existing entries: still one game in the library, and one refresh more
    // than before.
    EXPECT_EQ(env.library.games().size(), 1);
    EXPECT_EQ(env.queueRefreshes(*document), told + 1);
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message,
              QStringLiteral("c4") +
                  (before == deepened.classification ? QStringLiteral(" confirmé « ")
                                                     : QStringLiteral(" reclassé « ")) +
                  MoveClassificationInfo::label(deepened.classification) +
                  QStringLiteral(" » à la profondeur 20"));
    EXPECT_EQ(env.toasts[0].icon, QStringLiteral("plus.magnifyingglass"));
}

} // namespace
} // namespace corvane::test
