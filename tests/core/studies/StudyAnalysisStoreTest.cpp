/*
 * Runs engine analyses and cache refreshes of study documents through the store, with a scripted
 * engine in place of a real one, and checks the phases, running key, entries and toasts that come
 * out. The fixture connects to the store's signals and to the toast sink, so a test can compare
 * whole histories as well as end states. Work happens away from the test's thread and its reports
 * come back through the event loop, so a test waits for a condition before it looks at results.
 * Where timing matters, a gate holds the first search until the test has cancelled the run,
 * started another or edited the tree.
 */
#include "core/studies/StudyAnalysisStore.h"

#include "ScriptedBatchEngine.h"
#include "StudyTreeFixtures.h"
#include "core/util/ToastSink.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace corvane {
// Beside the type, where GoogleTest looks for it.
static void PrintTo(const StudyAnalysisStore::Phase& phase, std::ostream* out) {
    // GoogleTest calls this when a comparison of phases fails, so a mismatch in a phase history
    // shows the counts of each step.
    if (phase.isRunning())
        *out << "running(" << phase.done() << ", " << phase.total() << ")";
    else
        *out << "idle";
}
} // namespace corvane

namespace corvane::test {
namespace {

using Phase = StudyAnalysisStore::Phase;
using Step = ScriptedBatchEngine::Step;

const QString fiveMoves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 *");

// The defaulted equality compares all four fields, so a test can match the whole toast list at
// once and an extra toast fails it as surely as a wrong one.
struct Toast {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
    bool operator==(const Toast&) const = default;
};

// A store over a scripted engine, its reports delivered through the event
// loop and its toasts collected.
class StudyStore : public ::testing::Test {
  protected:
    // Both connections record the store's value at the moment of the signal, which gives the
    // histories the tests compare. The sink's lambda captures the fixture, so it has to be removed
    // again in TearDown.
    void SetUp() override {
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts_.push_back({message, level, icon, seconds});
            });
        QObject::connect(store_.get(), &StudyAnalysisStore::phaseChanged,
                         [this] { phases_.push_back(store_->phase()); });
        QObject::connect(store_.get(), &StudyAnalysisStore::runningKeyChanged,
                         [this] { runningKeys_.push_back(store_->runningKey()); });
    }
    // The order matters. Opening the gate first releases a search still held there, for instance
    // after a failed assertion. The store goes next, while the vectors its signal handlers write
    // to are still alive: they are declared after it and would otherwise be destroyed before it.
    // The sink is reset last, so a toast raised until then still finds its receiver.
    void TearDown() override {
        gate_.open();
        store_.reset();
        toastSink().reset();
    }

    // Holds the engine's first search until the gate opens.
    void holdFirstSearch() {
        // Calls are counted from zero, so later searches, including those of a second run, pass
        // without waiting.
        engine_.duringSearch = [this](int call) {
            if (call == 0)
                gate_.wait();
        };
    }
    // A null task alone would also fit a run that ended before it took the engine, hence the check
    // that the engine was acquired at least once and that its use is balanced again.
    bool finished() {
        return waitUntil([&] { return !store_->task() && engine_.acquired() > 0 && engine_.balanced(); },
                         60000);
    }
    // Waits for the lane's work to end and delivers what it posted.
    void settle() {
        // A test that expects nothing to happen needs this: once the lane has stopped and the
        // posted events are processed, no late report can arrive after the checks.
        store_->shutdown();
        QCoreApplication::processEvents();
    }
    // Starts a cache refresh and waits for its callback. A true result means that the callback
    // came, not that an entry was stored.
    bool refresh(GameDocument& document, const std::optional<StudyEntry>& study = std::nullopt) {
        bool done = false;
        store_->run(document, study, cache_, [&] { done = true; });
        return waitUntil([&] { return done; }, 60000);
    }

    // The declaration order is part of the setup: the event delivery, the engine, the cache and
    // the gate exist before the store is built on the engine, and are destroyed after it.
    QueuedMainThread mainThread_;
    ScriptedBatchEngine engine_;
    TableCache cache_;
    Gate gate_;
    std::unique_ptr<StudyAnalysisStore> store_ = std::make_unique<StudyAnalysisStore>(engine_);
    std::vector<Toast> toasts_;
    std::vector<Phase> phases_;
    std::vector<std::optional<QString>> runningKeys_;
};

// The key, phase and task are checked straight after start, before any event is processed, so they
// must be set by the call itself.
TEST_F(StudyStore, AStartRunsThroughItsPhasesAndStoresACompleteAnalysisSilently) {
    const auto study = studyOf(fiveMoves);
    store_->start(*study, std::nullopt, false);
    EXPECT_EQ(store_->runningKey(), StudyAnalysisStore::storageKey(*study));
    EXPECT_EQ(store_->phase(), Phase::running(0, 0));
    ASSERT_TRUE(store_->task());

    ASSERT_TRUE(finished());
    // The total is 0 until the positions are known. Four half-moves plus the starting position
    // make five, so the counter goes from (0, 5) to (5, 5) and then the phase turns idle. Verdicts
    // belong to moves, hence four of them below.
    EXPECT_EQ(phases_, (std::vector<Phase>{Phase::running(0, 0), Phase::running(0, 5), Phase::running(1, 5),
                                           Phase::running(2, 5), Phase::running(3, 5), Phase::running(4, 5),
                                           Phase::running(5, 5), Phase::idle()}));
    EXPECT_FALSE(store_->runningKey());
    const auto analysis = store_->currentAnalysis(*study);
    ASSERT_TRUE(analysis);
    EXPECT_TRUE(analysis->isComplete());
    EXPECT_EQ(analysis->moveVerdicts.size(), 4);
    EXPECT_FALSE(store_->staleAnalysis(*study));
    EXPECT_TRUE(toasts_.empty());
    EXPECT_FALSE(engine_.requests().front().skipCache);
}

TEST_F(StudyStore, MissingPositionsAndFailuresEndInToasts) {
    const auto study = studyOf(fiveMoves);
    // One step for each of the five positions: two succeed and three give no evaluation in
    // different ways. The run still ends normally and stores its analysis, with 3 missing
    // positions and an information toast.
    engine_.script = {Step::ok, Step::ok, Step::noLine, Step::timedOut, Step::illegal};
    store_->start(*study, std::nullopt, true);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(store_->currentAnalysis(*study));
    EXPECT_EQ(store_->currentAnalysis(*study)->missingPositions, 3);
    EXPECT_TRUE(engine_.requests().front().skipCache);
    EXPECT_EQ(toasts_, (std::vector<Toast>{{QStringLiteral("Étude analysée — 3 position(s) non évaluée(s)"),
                                            ToastLevel::info, QStringLiteral("info.circle.fill"), 3}}));

    // A lock that cannot be taken: the error's description, nothing stored.
    toasts_.clear();
    const auto other = studyOf(fiveMoves);
    // Acquisitions count from zero: the first run used numbers 0 and 1, so number 2 is the next
    // one, made by the run started below.
    engine_.failingAcquire = 2; // the first run took it twice
    store_->start(*other, std::nullopt, false);
    // finished() would not do here, because its engine counters also cover the first run. The end
    // of the task is what matters.
    ASSERT_TRUE(waitUntil([&] { return !store_->task(); }, 60000));
    EXPECT_EQ(toasts_,
              (std::vector<Toast>{
                  {QStringLiteral("Analyse de l'étude interrompue : le moteur d'analyse a été arrêté."),
                   ToastLevel::error, QStringLiteral("xmark.octagon.fill"), 5}}));
    EXPECT_FALSE(store_->entry(*other));
    EXPECT_EQ(store_->phase(), Phase::idle());
}

TEST_F(StudyStore, CancelIsIdleAtOnceAndLeavesNoEntryNorToast) {
    const auto study = studyOf(fiveMoves);
    holdFirstSearch();
    store_->start(*study, std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return gate_.waiting() == 1; }, 60000));
    // The gate shows that the worker has reached its search, but the phase travels through the
    // event loop. Waiting for (0, 5) makes sure the cancel interrupts a phase that was already
    // delivered.
    ASSERT_TRUE(waitUntil([&] { return store_->phase() == Phase::running(0, 5); }, 60000));

    // No event is processed between the cancel and the three checks, so the store must reset
    // itself within the call and not wait for the worker.
    store_->cancel();
    EXPECT_EQ(store_->phase(), Phase::idle());
    EXPECT_FALSE(store_->runningKey());
    EXPECT_FALSE(store_->task());

    // The search under way still succeeds: its progress must not revive the phase.
    gate_.open();
    settle();
    // The count stays at the one search that was held: the other four positions are never sent to
    // the engine.
    EXPECT_EQ(engine_.searches(), 1);
    EXPECT_TRUE(engine_.balanced());
    EXPECT_EQ(phases_.back(), Phase::idle());
    EXPECT_TRUE(store_->entries().isEmpty());
    EXPECT_TRUE(toasts_.empty());

    // Unchanged values notify nobody.
    const auto seen = phases_.size();
    store_->cancel();
    EXPECT_EQ(phases_.size(), seen);
}

TEST_F(StudyStore, ASecondStartKeepsItsKeyAndTaskWhenTheFirstRunEnds) {
    const auto first = studyOf(fiveMoves);
    const auto second = studyOf(QStringLiteral("1. d4 d5 *"));
    holdFirstSearch();
    store_->start(*first, std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return gate_.waiting() == 1; }, 60000));
    // Kept here because the next start replaces the store's task, and the test must still see that
    // the old one was cancelled.
    const auto firstTask = store_->task();

    store_->start(*second, std::nullopt, false);
    EXPECT_TRUE(firstTask->isCancelled());
    const auto secondTask = store_->task();
    EXPECT_NE(secondTask, firstTask);
    gate_.open();
    ASSERT_TRUE(finished());

    const QString firstKey = StudyAnalysisStore::storageKey(*first);
    const QString secondKey = StudyAnalysisStore::storageKey(*second);
    // The key passes straight from the first study to the second, with no empty value between
    // them. An empty value in the middle would mean that the end of the cancelled run had cleared
    // the key of its successor.
    EXPECT_EQ(runningKeys_, (std::vector<std::optional<QString>>{firstKey, secondKey, std::nullopt}));
    EXPECT_EQ(phases_.back(), Phase::idle());
    EXPECT_EQ(std::count(phases_.begin(), phases_.end(), Phase::idle()), 1)
        << "idle only once the second ends";
    EXPECT_FALSE(store_->entry(*first)) << "the first run was cancelled";
    EXPECT_TRUE(store_->currentAnalysis(*second));
    EXPECT_TRUE(engine_.balanced());
}

TEST_F(StudyStore, ARefreshSkipsTheDocumentUnderAnalysisOnly) {
    const auto analysed = studyOf(fiveMoves);
    const auto other = studyOf(QStringLiteral("1. c4 *"));
    holdFirstSearch();
    store_->start(*analysed, std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return gate_.waiting() == 1; }, 60000));

    ASSERT_TRUE(refresh(*analysed));
    // The callback still comes, but the cache is not read, so a caller waiting for the refresh is
    // not left hanging.
    EXPECT_EQ(cache_.reads(), 0);
    EXPECT_FALSE(store_->entry(*analysed));

    ASSERT_TRUE(refresh(*other));
    // One move gives two positions, the start and the one after c4, and each costs one read.
    EXPECT_EQ(cache_.reads(), 2);
    ASSERT_TRUE(store_->currentAnalysis(*other));
    EXPECT_EQ(store_->runningKey(), StudyAnalysisStore::storageKey(*analysed));
    EXPECT_EQ(store_->phase(), Phase::running(0, 5)) << "a refresh leaves the phase alone";
    gate_.open();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(store_->currentAnalysis(*analysed));
}

TEST_F(StudyStore, AnEmptyRefreshKeepsTheEntryInPlace) {
    const auto study = studyOf(fiveMoves);
    ASSERT_TRUE(refresh(*study));
    const auto before = store_->currentAnalysis(*study);
    ASSERT_TRUE(before);
    // From here on the cache has no evaluations to offer. The second refresh must leave the
    // verdicts of the first one alone instead of replacing them with an empty analysis.
    cache_.findsAll = false;
    ASSERT_TRUE(refresh(*study));
    EXPECT_EQ(store_->currentAnalysis(*study)->moveVerdicts, before->moveVerdicts);

    // Unless a line ends in mate: its verdict needs no evaluation.
    const auto mate = studyOf(QStringLiteral("1. f3 e5 2. g4 Qh4# *"));
    ASSERT_TRUE(refresh(*mate));
    ASSERT_TRUE(store_->currentAnalysis(*mate));
    // The study is one line without variations, so it has one line verdict, found although the
    // cache still answers nothing.
    EXPECT_EQ(store_->currentAnalysis(*mate)->lineVerdicts.size(), 1);
}

TEST_F(StudyStore, AnAnalysisTurnsStaleWhenTheTreeChangesShape) {
    const auto study = studyOf(fiveMoves);
    ASSERT_TRUE(refresh(*study));
    const auto analysis = store_->currentAnalysis(*study);
    ASSERT_TRUE(analysis);

    study->setComment(QStringLiteral("Une note"), nodeAt(*study, {"e4"}));
    EXPECT_TRUE(store_->currentAnalysis(*study)) << "a comment leaves the structure alone";

    // A new move changes the structure: the analysis stops being current but stays available as
    // stale, with the verdicts it had before.
    ASSERT_TRUE(study->addMoves({QStringLiteral("Bb5")}, nodeAt(*study, {"e4", "e5", "Nf3", "Nc6"})));
    EXPECT_FALSE(store_->currentAnalysis(*study));
    ASSERT_TRUE(store_->staleAnalysis(*study));
    EXPECT_EQ(store_->staleAnalysis(*study)->moveVerdicts, analysis->moveVerdicts);

    // An engine run is stored even when the tree changed during it, as stale.
    holdFirstSearch();
    store_->start(*study, std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return gate_.waiting() == 1; }, 60000));
    // The run began on a tree of five moves, the four original ones and Bb5. The sixth move
    // arrives while the search is held, so the stored analysis has five verdicts and is stale at
    // once.
    study->addMoves({QStringLiteral("a6")}, nodeAt(*study, {"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    gate_.open();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(store_->staleAnalysis(*study));
    EXPECT_EQ(store_->staleAnalysis(*study)->moveVerdicts.size(), 5);

    // A refresh made for a tree that changed meanwhile is not kept.
    const auto refreshed = studyOf(fiveMoves);
    bool done = false;
    // The refresh() helper would wait for the end. Calling run directly lets the move be added
    // before the result is delivered through the event loop, so the tree no longer matches by
    // then.
    store_->run(*refreshed, std::nullopt, cache_, [&] { done = true; });
    refreshed->addMoves({QStringLiteral("Bc4")}, nodeAt(*refreshed, {"e4", "e5", "Nf3", "Nc6"}));
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_FALSE(store_->entry(*refreshed));
}

TEST_F(StudyStore, DocumentsWithoutAFileNeverShareAnEntry) {
    const auto withFile = studyOf(fiveMoves);
    withFile->setFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/Études/Ouverture.pgn")));
    EXPECT_EQ(StudyAnalysisStore::storageKey(*withFile), QStringLiteral("/tmp/Études/Ouverture.pgn"));

    // The second document is built where the first one lived: the same key.
    alignas(GameDocument) unsigned char storage[sizeof(GameDocument)];
    auto* first = new (storage) GameDocument(chess::Position::standard(), GameTags{});
    first->addMoves({QStringLiteral("e4")}, first->root());
    const QString key = StudyAnalysisStore::storageKey(*first);
    EXPECT_TRUE(key.startsWith(QStringLiteral("mem-")));
    ASSERT_TRUE(refresh(*first));
    ASSERT_TRUE(store_->entry(*first));
    // This document exists at the same time as the first, so it has another address and therefore
    // another key, although both hold the same move.
    const auto living = studyOf(QStringLiteral("1. e4 *"));
    EXPECT_NE(StudyAnalysisStore::storageKey(*living), key);
    EXPECT_FALSE(store_->entry(*living));

    first->~GameDocument();
    auto* second = new (storage) GameDocument(chess::Position::standard(), GameTags{});
    EXPECT_EQ(StudyAnalysisStore::storageKey(*second), key);
    // The old record is still in the map under this very key, yet the three lookups below return
    // nothing for the new document. A match on the key is therefore not enough to claim an entry.
    EXPECT_TRUE(store_->entries().contains(key));
    EXPECT_FALSE(store_->entry(*second));
    EXPECT_FALSE(store_->currentAnalysis(*second));
    EXPECT_FALSE(store_->staleAnalysis(*second));
    second->~GameDocument();
}

TEST_F(StudyStore, TheStudyColourComesFromTheEntryElseTheMainLine) {
    const auto black = chess::Color::black;
    const auto white = chess::Color::white;
    StudyEntry colourless;
    StudyEntry forBlack;
    forBlack.studyColor = black;
    struct Case {
        QString moves;
        std::optional<StudyEntry> entry;
        chess::Color expected;
    };
    // The first and last cases have the same moves, so the change to black comes from the entry
    // alone. The second and third both have an entry without a colour and differ by White's
    // alternative 2. Nc3: with it the result is white, without it black.
    const std::vector<Case> cases = {
        {QStringLiteral("1. e4 e5 2. Nf3 *"), std::nullopt, white},
        {QStringLiteral("1. e4 e5 (1... c5) 2. Nf3 (2. Nc3) *"), colourless, white},
        {QStringLiteral("1. e4 e5 (1... c5) 2. Nf3 *"), colourless, black},
        {QStringLiteral("1. e4 e5 2. Nf3 *"), forBlack, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves.toStdString());
        const auto study = studyOf(c.moves);
        // The colour is checked twice, as computed directly and as stored by a refresh given the
        // same entry, so the two cannot drift apart.
        EXPECT_EQ(StudyAnalysisStore::studyColor(*study, c.entry), c.expected);
        ASSERT_TRUE(refresh(*study, c.entry));
        ASSERT_TRUE(store_->currentAnalysis(*study));
        EXPECT_EQ(store_->currentAnalysis(*study)->studyColor, c.expected);
    }
}

} // namespace
} // namespace corvane::test
