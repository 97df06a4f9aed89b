/*
 * Drives the batch queue with scripted coordinators, so each test decides when a run reports
 * progress, moves or its end. Every model the queue creates asks the fixture for an engine and
 * gets its own coordinator, kept in a list whose last element belongs to the newest game. A
 * typical test enqueues games, takes the newest run, feeds its handlers, then pumps the event loop
 * until the queue has moved on. Stored results go through the real analysis cache, and the journal
 * shared by the process is read back to check what was recorded.
 */
#include "core/session/BatchAnalysisQueue.h"

#include "AnalysisTestSupport.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/session/AnalysisRunServices.h"
#include "core/session/BatchAnalysisFollower.h"
#include "core/session/BatchProgressModel.h"
#include "core/session/GameSession.h"
#include "core/util/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <cerrno>

namespace corvane {
namespace {

using test::ScriptedCoordinator;
using Kind = DiagnosticJournal::Kind;

// The white player's name is the label by which tests recognise a game. Without a source
// identifier the queue has no row to record a status under.
std::shared_ptr<GameDocument> game(const QString& white, const QStringList& moves,
                                   std::optional<QString> source = std::nullopt) {
    std::shared_ptr<GameDocument> document = test::gameWithMoves(moves);
    GameTags tags = document->tags();
    tags.white = white;
    tags.black = QStringLiteral("X");
    document->setTags(tags);
    document->setSourceIdentifier(std::move(source));
    return document;
}

MoveAnnotation annotation(double accuracy) {
    MoveAnnotation a;
    a.classification = MoveClassification::best;
    a.winPercentBefore = 50;
    a.winPercentAfter = 50;
    a.accuracy = accuracy;
    return a;
}

// Stores a complete result for the document, every move at that accuracy.
void storeComplete(const GameDocument& document, double accuracy) {
    QHash<QUuid, MoveAnnotation> annotations;
    // The history holds one point more than there are moves: the starting position, then one after
    // each move. Three moves give four points.
    std::vector<double> history{50};
    for (const auto& node : document.mainLine()) {
        annotations.insert(node->id(), annotation(accuracy));
        history.push_back(50);
    }
    AnalysisCache::save(annotations, history, document);
}

BatchMoveResult moveResult() {
    BatchMoveResult r;
    r.classification = MoveClassification::best;
    r.winPercentBefore = 50;
    r.winPercentAfter = 50;
    r.accuracy = 90;
    return r;
}

class BatchQueue : public ::testing::Test {
  protected:
    BatchQueue() {
        static test::TempDir journalFolder;
        // The journal is one object for the whole process, so it is configured by the first
        // fixture only. The static folder outlives each fixture and stays valid for the later
        // tests.
        static bool configured = false;
        if (!configured) {
            DiagnosticJournal::shared().configure(journalFolder.path(), DiagnosticJournal::Role::macApp, 0);
            configured = true;
        }
        queue.setJournal(&DiagnosticJournal::shared());
        queue.setEngine({[this] {
                             engines.push_back(std::make_shared<ScriptedCoordinator>());
                             return engines.back();
                         },
                         [this](std::function<void()> done) {
                             // With the engine up, the callback is answered at once, inside the
                             // queue's own call. Otherwise it is kept unanswered, which holds the
                             // first game at the head of the queue.
                             if (engineUp)
                                 done();
                             else
                                 starts.push_back(std::move(done));
                         }});
    }

    // The run the newest model asked for, once its task reached the coordinator.
    ScriptedCoordinator::Run& lastRun() {
        // The model's request reaches its coordinator through posted work, so that work has to run
        // before the list of runs is read.
        test::runPostedWork();
        EXPECT_FALSE(engines.empty());
        EXPECT_FALSE(engines.back()->runs.empty());
        return engines.back()->runs.back();
    }
    // Reports every main-line move of the game being analysed, then the end.
    void finishRun(ScriptedCoordinator::Run& run, std::size_t moves, int reported = -1) {
        // Plays a whole run by hand: starting evaluation, move results in index order, then a
        // normal end. A negative count reports every move; 3 on a four-move game leaves the last
        // one unreported, which gives a partial result although the outcome says finished. The
        // game must still be the current one, since the indexes come from the current model.
        run.handlers.onInitialWinPercent(50);
        const auto& ids = queue.currentVM()->idByIndex();
        std::size_t sent = 0;
        for (const auto& [index, id] : ids)
            if (reported < 0 || int(sent) < reported) {
                run.handlers.onMoveResult(index, moveResult());
                ++sent;
            }
        EXPECT_EQ(ids.size(), moves);
        run.done(AnalysisCoordinating::GameOutcome::finished, {});
    }
    // Always pumps for the whole delay. It serves to show that something does not happen, where
    // there is no condition to wait for.
    void settle(int ms = 30) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    template <class Predicate> bool waitFor(Predicate done, int ms = 8000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    // The game events of the journal since `since`, in order.
    std::vector<DiagnosticJournal::Event> gameEvents(std::int64_t since) {
        // Events that carry an operation belong to the analysis of one game; those without are the
        // queue's own and are counted by the next helper. The time bound leaves out what earlier
        // tests wrote to the same journal.
        std::vector<DiagnosticJournal::Event> events;
        for (const auto& event : DiagnosticJournal::shared().snapshot().events)
            if (event.timestampMs >= since && event.operation)
                events.push_back(event);
        return events;
    }
    int journalCount(Kind kind, std::int64_t since) {
        int n = 0;
        for (const auto& event : DiagnosticJournal::shared().snapshot().events)
            n += event.timestampMs >= since && event.kind == kind && !event.operation ? 1 : 0;
        return n;
    }

    // The shared journal writes on a thread of its own into a folder removed
    // at exit: what the queue recorded, up to its end, is written before the
    // process ends rather than while it does.
    struct JournalWritten {
        ~JournalWritten() { DiagnosticJournal::shared().flush(); }
    } journalWritten;
    test::AnalysisTestEnvironment env;
    // Declared after the journal guard, so destroyed before it: the final flush then covers what
    // the queue records while it is being destroyed.
    BatchAnalysisQueue queue;
    std::vector<std::shared_ptr<ScriptedCoordinator>> engines;
    std::vector<std::function<void()>> starts;
    bool engineUp = false;
};

std::vector<QString> titles(const BatchAnalysisQueue& queue) {
    std::vector<QString> names;
    for (const auto& document : queue.pending())
        names.push_back(document->tags().white);
    return names;
}

// The engine stays down here, so no game finishes and the order of the waiting games can be read
// after each request.
TEST_F(BatchQueue, SingleGamesGoRightBehindTheOneBeingAnalysed) {
    const auto a = game("A", {"e4"}), b = game("B", {"d4"}), c = game("C", {"c4"}), d = game("D", {"Nf3"});
    queue.enqueue(a, false);
    EXPECT_EQ(queue.total(), 1);
    EXPECT_TRUE(queue.hasWorker());
    EXPECT_EQ(queue.workerGeneration(), 1);
    // A selection is appended in its own order, while a single game, as with D below, is inserted
    // at index 1, right behind the running one.
    queue.enqueueAll({b, c}, false);
    EXPECT_EQ(titles(queue), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(queue.workerGeneration(), 1) << "one worker however many games come";

    queue.enqueue(d, false);
    EXPECT_EQ(titles(queue), (std::vector<QString>{"A", "D", "B", "C"}));
    EXPECT_EQ(queue.total(), 4);
    // A single request finds the pending C although this is a different object. The total
    // therefore stays at 4 and C moves from index 3 to index 1.
    queue.enqueue(game("C", {"c4"}), false); // another object of the same game
    EXPECT_EQ(titles(queue), (std::vector<QString>{"A", "C", "D", "B"}));
    EXPECT_EQ(queue.total(), 4);
    queue.enqueue(c, false);
    EXPECT_EQ(titles(queue), (std::vector<QString>{"A", "C", "D", "B"}));
    // The running game has a progress but no queue position, and a waiting game has a position but
    // no progress, so a caller can tell the two apart.
    EXPECT_EQ(queue.queuePosition(*a), std::nullopt);
    EXPECT_EQ(queue.queuePosition(*c), 1);
    EXPECT_EQ(queue.progressIfAnalyzing(*a), 0.0);
    EXPECT_EQ(queue.progressIfAnalyzing(*c), std::nullopt);

    // The same objects again: nothing, not even a journal entry.
    const int before = journalCount(Kind::queueChanged, 0);
    queue.enqueueAll({a, b, c, d}, false);
    EXPECT_EQ(queue.total(), 4);
    EXPECT_EQ(journalCount(Kind::queueChanged, 0), before);
    // A second object of a pending game is appended by a selection.
    queue.enqueueAll({game("B", {"d4"})}, false);
    // A selection skips only objects that are already pending. This B is a new object, so it is
    // added as a fifth entry, where a single request would have moved the existing one.
    EXPECT_EQ(queue.total(), 5);
    EXPECT_EQ(journalCount(Kind::queueChanged, 0), before + 1);
}

TEST_F(BatchQueue, ForcedEnqueueOfTheRunningGameKeepsItsResultAndItsPlace) {
    const auto a = game("A", {"e4", "e5"}, QStringLiteral("lib:a")), b = game("B", {"d4"});
    storeComplete(*a, 90);
    queue.enqueue(a, false);
    queue.enqueue(b, false);
    // Loads the stored result into the status tables, so that the checks below would notice if the
    // forced request dropped it.
    queue.refreshStatus(*a);
    ASSERT_TRUE(queue.analyzedSourceIDs().contains("lib:a"));

    // Forcing a game only records its key for a fresh search. The stored result must survive,
    // because it is all there is if the new run never ends, and the running game must neither move
    // nor be counted twice.
    queue.enqueue(a, true);
    const auto kept = AnalysisCache::loadAnalysis(*a);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->complete);
    EXPECT_TRUE(queue.analyzedSourceIDs().contains("lib:a"));
    EXPECT_TRUE(queue.forcedReanalysisKeys().contains(AnalysisCache::cacheKey(*a)));
    EXPECT_EQ(titles(queue), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(queue.total(), 2);
}

// Covers where a row's state comes from: the queue first, then the status recorded under the
// source identifier, then nothing.
TEST_F(BatchQueue, RowStatesAndTheStatusTables) {
    using K = BatchAnalysisQueue::RowState::Kind;
    const auto a = game("A", {"e4"}, QStringLiteral("s:a")), b = game("B", {"d4"}, QStringLiteral("s:b")),
               c = game("C", {"c4"}, QStringLiteral("s:c"));
    storeComplete(*c, 80);
    queue.refreshStatus(*c);
    EXPECT_EQ(queue.rowState("s:c").kind, K::analyzed);
    ASSERT_TRUE(queue.accuracyBySourceID().contains("s:c"));
    EXPECT_GT(queue.accuracyBySourceID()["s:c"].white, 0);

    queue.enqueueAll({a, b, c}, false);
    EXPECT_EQ(queue.rowState("s:a").kind, K::analyzing);
    // C stands at index 2 of the pending list, with the running game at 0, and that index is the
    // position its row reports.
    EXPECT_EQ(queue.rowState("s:c"), (BatchAnalysisQueue::RowState{K::queued, 0, 2}))
        << "the queue wins over the stored status";

    // A partial status is recorded by identifier alone, without any document or queue entry. The
    // last two values are the moves analysed and the moves expected.
    queue.recordPartial("s:x", 3, 9);
    EXPECT_EQ(queue.rowState("s:x"), (BatchAnalysisQueue::RowState{K::partial, 0, 0, 3, 9}));
    queue.recordPartial("s:y", 1, 2);
    queue.forgetStatus("s:y");
    EXPECT_EQ(queue.rowState("s:y").kind, K::none);

    queue.setSpecialCounts("s:x", AnalysisCache::SpecialCounts{1, 0});
    EXPECT_TRUE(queue.specialCountsBySourceID().contains("s:x"));
    // Counts that are both zero remove the entry instead of storing it, so the presence of a key
    // means there is something to show.
    queue.setSpecialCounts("s:x", AnalysisCache::SpecialCounts{0, 0});
    EXPECT_FALSE(queue.specialCountsBySourceID().contains("s:x"));

    // No source identifier: nothing to record.
    const auto anonymous = game("N", {"e4"});
    storeComplete(*anonymous, 70);
    const auto analysed = queue.analyzedSourceIDs().size();
    queue.refreshStatus(*anonymous);
    EXPECT_EQ(queue.analyzedSourceIDs().size(), analysed);
}

// Two stored games and one without a result share a batch, to show that stored results are reused
// without a search and that the end of the batch resets all counters.
TEST_F(BatchQueue, AStoredResultSucceedsAtOnceAndTheBatchLeavesNothingBehind) {
    engineUp = true;
    const auto stored = game("S", {"e4", "e5", "Nf3"}, QStringLiteral("s:s"));
    const auto other = game("T", {"d4", "d5"});
    storeComplete(*stored, 90);
    storeComplete(*other, 85);
    const auto waiting = game("W", {"d4"});
    std::vector<BatchAnalysisQueue::CompletedEntry> seen;
    // The list is emptied at the end of the batch and that change is signalled too, so empty lists
    // are ignored to keep the last full one.
    QObject::connect(&queue, &BatchAnalysisQueue::completedChanged, [&] {
        if (!queue.completed().empty())
            seen = queue.completed();
    });

    queue.enqueueAll({stored, other, waiting}, false);
    // Both stored games are done before their models ever reach an engine.
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }, 1000));
    // Each game got a coordinator, but the stored ones must never have used theirs. The last
    // belongs to the game still waiting for a real run.
    for (const auto& engine : engines)
        if (engine != engines.back()) {
            EXPECT_TRUE(engine->runs.empty());
        }
    EXPECT_TRUE(seen[0].success);
    ASSERT_TRUE(seen[0].averageAccuracy);
    EXPECT_GT(*seen[0].averageAccuracy, 80);
    EXPECT_EQ(seen[0].name, QStringLiteral("S vs X"));
    EXPECT_TRUE(queue.accuracyBySourceID().contains("s:s"));
    // Without a source identifier no table changes.
    EXPECT_TRUE(seen[1].success);
    // Two games have succeeded, but only S carries a source identifier, so the table holds one
    // entry.
    EXPECT_EQ(queue.analyzedSourceIDs().size(), 1);

    // The third game has nothing stored, so its single move has to be reported by hand for the
    // batch to end.
    finishRun(lastRun(), 1);
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty(); }));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(queue.total(), 0);
    EXPECT_TRUE(queue.completed().empty());
    EXPECT_EQ(queue.currentProgress(), 0);
    EXPECT_FALSE(queue.hasWorker()) << "cleared in the step that found the queue empty";
    EXPECT_EQ(queue.currentVM(), nullptr);
}

TEST_F(BatchQueue, ProgressThenAPartialRunThenTheNextGame) {
    engineUp = true;
    const auto a = game("A", {"e4", "e5", "Nf3", "Nc6"}, QStringLiteral("s:a")), b = game("B", {"d4", "d5"});
    queue.enqueueAll({a, b}, false);
    auto& run = lastRun();
    // Progress is waited for rather than read straight away, since the queue may pick it up only
    // in a later turn of the event loop.
    run.handlers.onProgress(0.5);
    ASSERT_TRUE(waitFor([&] { return queue.currentProgress() == 0.5; }));
    EXPECT_EQ(queue.progressIfAnalyzing(*a), 0.5);
    // Three of the four moves are reported and the run still ends as finished. The queue must
    // judge by coverage, so the entry is a partial {3, 4} and not a success.
    finishRun(run, 4, 3);
    ASSERT_TRUE(waitFor([&] { return queue.completed().size() == 1; }));
    // B is still pending, so the batch is not over and the completed list can be read directly.
    const auto& entry = queue.completed().front();
    EXPECT_FALSE(entry.success);
    ASSERT_TRUE(entry.partial);
    EXPECT_EQ(*entry.partial, (AnalysisCache::PartialCoverage{3, 4}));
    EXPECT_EQ(queue.rowState("s:a"),
              (BatchAnalysisQueue::RowState{BatchAnalysisQueue::RowState::Kind::partial, 0, 0, 3, 4}))
        << "from the run's own completion report";
    // The progress of A must not carry over to B, which starts from zero on a second coordinator.
    EXPECT_EQ(queue.currentProgress(), 0);
    EXPECT_TRUE(waitFor([&] { return engines.size() == 2; }, 1000));
}

TEST_F(BatchQueue, ARunThatFailsWithSomeMovesAnnotatedIsNoSuccess) {
    engineUp = true;
    const auto a = game("A", {"e4", "e5", "Nf3"}, QStringLiteral("s:a")), b = game("B", {"d4"});
    // An earlier run stored two of the three moves.
    QHash<QUuid, MoveAnnotation> earlier;
    for (const auto& node : a->mainLine())
        if (earlier.size() < 2)
            earlier.insert(node->id(), annotation(90));
    // Three history points go with the two stored moves: the starting position and one after each.
    AnalysisCache::save(earlier, {50, 50, 50}, *a);
    queue.enqueueAll({a, b}, false);
    auto& run = lastRun();
    run.handlers.onInitialWinPercent(50);
    // The index map is ordered, so these are the first two moves, the same two that the earlier
    // run stored. Whether old and new results are merged or replaced, the coverage is 2 of 3.
    run.handlers.onMoveResult(queue.currentVM()->idByIndex().begin()->first, moveResult());
    run.handlers.onMoveResult(std::next(queue.currentVM()->idByIndex().begin())->first, moveResult());
    // The model goes idle holding two annotations, with an error.
    run.done(AnalysisCoordinating::GameOutcome::failed, QStringLiteral("Le moteur s'est arrêté"));
    ASSERT_TRUE(waitFor([&] { return queue.completed().size() == 1; }, 1000));

    const auto& entry = queue.completed().front();
    EXPECT_FALSE(entry.success);
    // No average is given for a game that failed, even though two moves have an accuracy, because
    // it would pass for the accuracy of the whole game.
    EXPECT_FALSE(entry.averageAccuracy);
    EXPECT_EQ(entry.partial, (AnalysisCache::PartialCoverage{2, 3}));
    EXPECT_FALSE(queue.analyzedSourceIDs().contains("s:a"));
    EXPECT_FALSE(queue.accuracyBySourceID().contains("s:a"));
    for (const auto& toast : env.toasts)
        EXPECT_NE(toast.level, ToastLevel::success) << toast.message.toStdString();
    EXPECT_EQ(queue.pending().front(), b);
}

// Games analysed in a batch whose results cannot be stored: each row says so,
// no game tells its own success, and the batch names them once at its end.
TEST_F(BatchQueue, GamesThatCannotBeStoredAreNamedOnceAtTheEnd) {
    engineUp = true;
    const auto a = game("A", {"e4", "e5"}), b = game("B", {"d4"});
    // Games of a file are named by their players, not by the file all share.
    a->setFileURL(QUrl::fromLocalFile(QDir::temp().filePath("trois-rois.pgn")));
    // Makes every data sync fail the way the system call does, with -1 and errno set. EACCES is
    // what ends up as the reason text checked below.
    fileDataSync().install([](int) {
        errno = EACCES;
        return -1;
    });
    // A's window follows its analysis.
    GameSession window(a);
    // The follower works on both the window and the queue, so it is declared after the window and
    // goes away before it.
    BatchAnalysisFollower follower(window, queue);
    queue.enqueueAll({a, b}, false);
    finishRun(lastRun(), 2);
    ASSERT_TRUE(waitFor([&] { return queue.completed().size() == 1; }));
    EXPECT_EQ(window.analysisVM().annotations().size(), 2) << "the window shows all the batch found";
    // Copied, because the list changes as the batch goes on and the entry is examined on its own.
    const auto entry = queue.completed().front();
    EXPECT_FALSE(entry.success);
    EXPECT_EQ(entry.saveFailure, QStringLiteral("permission refusée."));
    EXPECT_EQ(BatchProgressModel::finishedTrailing(entry), QStringLiteral("Non enregistrée"));
    EXPECT_TRUE(env.toasts.empty()) << "nothing said before the batch ends";

    ASSERT_TRUE(waitFor([&] { return engines.size() == 2; }));
    finishRun(lastRun(), 1);
    // Waits for the completed list to be emptied as well, since the message naming the games is
    // expected only once the whole batch has ended.
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty() && queue.completed().empty(); }));
    fileDataSync().reset();
    // Two failed games give one toast that lists both, not one each.
    ASSERT_EQ(env.toasts.size(), 1u);
    EXPECT_EQ(env.toasts[0].message,
              QStringLiteral("L'analyse de 2 parties (« A – X », « B – X ») n'a pas pu être enregistrée : "
                             "permission refusée."));
    EXPECT_EQ(env.toasts[0].level, ToastLevel::error);
}

TEST_F(BatchQueue, CancelAllMidGameJournalsOneOperation) {
    engineUp = true;
    const auto a = game("A", {"e4", "e5"}), b = game("B", {"d4"});
    // Taken before the first request, so that events of earlier tests in the shared journal fall
    // outside the window being read.
    const std::int64_t since = QDateTime::currentMSecsSinceEpoch();
    queue.enqueueAll({a, b}, false);
    lastRun();
    ASSERT_NE(queue.currentVM(), nullptr);
    queue.cancelAll();
    // The cancellation reaches the coordinator, empties the queue and drops the worker before the
    // call returns. Only the current model goes away later, through the event loop, hence the wait
    // below.
    EXPECT_EQ(engines.back()->cancels, 1);
    EXPECT_TRUE(queue.pending().empty());
    EXPECT_EQ(queue.total(), 0);
    EXPECT_FALSE(queue.hasWorker());
    ASSERT_TRUE(waitFor([&] { return queue.currentVM() == nullptr; }, 1000));
    // Leaves time for a wrongly started second game to show up as a second coordinator.
    settle();
    EXPECT_EQ(engines.size(), 1u) << "the next game never starts";

    // The journal writes on its own thread, so it is flushed before its events are read.
    DiagnosticJournal::shared().flush();
    const auto events = gameEvents(since);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::analysisStarted);
    EXPECT_EQ(events[1].kind, Kind::analysisCancelled);
    // Start and cancellation carry the same operation, which ties them together as one analysis.
    EXPECT_EQ(events[0].operation, events[1].operation);
    EXPECT_EQ(events[0].metrics.total, 2);
    // This helper skips events that carry an operation, so the game's own cancellation checked
    // above is not counted here.
    EXPECT_EQ(journalCount(Kind::analysisCancelled, since), 1) << "the queue's own event";
}

TEST_F(BatchQueue, AModelIdleWithNothingFailsAndTheWorkerGoesOn) {
    engineUp = true;
    const auto a = game("A", {"e4"}), b = game("B", {"d4"});
    queue.enqueueAll({a, b}, false);
    // Cancelled behind the queue's back: idle, no annotation, no error.
    lastRun().done(AnalysisCoordinating::GameOutcome::cancelled, {});
    // A model that is idle without any annotation or error gives no clear end, so the queue is
    // allowed its whole idle limit, plus three seconds of margin, to give the game up.
    ASSERT_TRUE(
        waitFor([&] { return queue.completed().size() == 1; }, BatchAnalysisQueue::idleGiveUpMs + 3000));
    EXPECT_FALSE(queue.completed().front().success);
    EXPECT_EQ(queue.pending().front(), b);
    EXPECT_TRUE(waitFor([&] { return engines.size() == 2; }, 1000)) << "the worker goes on";
}

TEST_F(BatchQueue, AGameEnqueuedAsTheWorkerEndsGetsAWorker) {
    engineUp = true;
    queue.enqueue(game("A", {"e4"}), false);
    finishRun(lastRun(), 1);
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty(); }));
    // The worker must already be gone when the queue is seen empty. If it still looked alive, the
    // next request would rely on a worker that takes no more games.
    EXPECT_FALSE(queue.hasWorker());
    const auto b = game("B", {"d4"});
    queue.enqueue(b, false);
    EXPECT_TRUE(queue.hasWorker());
    // The generation rises with each new worker, which shows that the second game did not reuse
    // the first one.
    EXPECT_EQ(queue.workerGeneration(), 2);
    finishRun(lastRun(), 1);
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty(); }));
    EXPECT_TRUE(AnalysisCache::completionState(AnalysisCache::cacheKey(*b)).complete);
}

TEST_F(BatchQueue, ALateEndingWorkerLeavesTheNewerModelInPlace) {
    engineUp = true;
    queue.enqueue(game("A", {"e4"}), false);
    lastRun();
    // No event is processed between this call and the next request, so the old worker has not
    // finished when the new one begins.
    queue.cancelAll();
    // Before the cancelled worker has wound down, a new game starts a new one.
    queue.enqueue(game("B", {"d4"}), false);
    AnalysisViewModel* newer = queue.currentVM();
    ASSERT_NE(newer, nullptr);
    settle();
    // The old worker ends during the pumping above. It must clear only the model it started, or
    // the new game would lose its own.
    EXPECT_EQ(queue.currentVM(), newer);
    queue.cancelAll();
    EXPECT_EQ(engines.back()->cancels, 1) << "the cancellation reaches the newer run";
}

TEST_F(BatchQueue, AForcedGameIsSearchedAfreshOnce) {
    engineUp = true;
    const auto a = game("A", {"e4"});
    storeComplete(*a, 90);
    queue.enqueue(a, true);
    auto& run = lastRun();
    EXPECT_TRUE(run.force);
    // The forced key is used up once the run has begun. If it stayed, each later request for this
    // game would search it again.
    EXPECT_TRUE(queue.forcedReanalysisKeys().isEmpty());
    finishRun(run, 1);
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty(); }));
    // A plain request later reuses what that run stored.
    queue.enqueue(a, false);
    ASSERT_TRUE(waitFor([&] { return queue.pending().empty(); }));
    // Runs any request still posted, so that an unwanted search would appear in the newest
    // coordinator's list before it is checked.
    test::runPostedWork();
    EXPECT_TRUE(engines.back()->runs.empty());
}

// A forced batch entry that fails or is cancelled leaves the stored result
// whole and counts as no success.
TEST_F(BatchQueue, AForcedRunThatEndsEarlyKeepsTheStoredResult) {
    engineUp = true;
    const auto a = game("A", {"e4", "e5", "Nf3"}, QStringLiteral("s:a")), b = game("B", {"d4"});
    storeComplete(*a, 90);
    queue.refreshStatus(*a);
    const QString key = AnalysisCache::cacheKey(*a);
    // The whole stored result is kept and compared as JSON, so a change to any saved field is
    // noticed, not just a lost move.
    const auto before = AnalysisCache::readResult(key);
    ASSERT_TRUE(before);

    queue.enqueueAll({a, b}, true);
    auto& failing = lastRun();
    EXPECT_TRUE(failing.force);
    failing.handlers.onInitialWinPercent(50);
    // One of three moves has a new result when the run fails. Saving it would replace a complete
    // analysis with a partial one.
    failing.handlers.onMoveResult(queue.currentVM()->idByIndex().begin()->first, moveResult());
    failing.done(AnalysisCoordinating::GameOutcome::failed, QStringLiteral("Le moteur s'est arrêté"));
    ASSERT_TRUE(waitFor([&] { return queue.completed().size() == 1; }, 1000));
    EXPECT_FALSE(queue.completed().front().success);
    EXPECT_EQ(AnalysisCache::readResult(key)->toJson(), before->toJson());
    EXPECT_TRUE(queue.analyzedSourceIDs().contains("s:a"));

    // Clears B, which follows the failed game, so that the next run taken is again the forced one
    // for A.
    queue.cancelAll();
    queue.enqueue(a, true);
    auto& cancelled = lastRun();
    cancelled.handlers.onInitialWinPercent(50);
    cancelled.handlers.onMoveResult(queue.currentVM()->idByIndex().begin()->first, moveResult());
    queue.cancelAll();
    ASSERT_TRUE(waitFor([&] { return queue.currentVM() == nullptr; }, 1000));
    EXPECT_EQ(AnalysisCache::readResult(key)->toJson(), before->toJson());
    EXPECT_TRUE(AnalysisCache::completionState(key).complete);
}

} // namespace
} // namespace corvane
