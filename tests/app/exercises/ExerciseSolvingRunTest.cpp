/*
 * Checks a solving run from its start to its toasts, alone and through the exercises browser. In
 * most tests the engine given to the run parks the completion of each solve call in pending, so
 * the test plays the solver and decides when and how an exercise ends. The run signals its
 * progress after each answer, asks for the next exercise, and clears its progress before the
 * toasts are compared. One test puts the real solver on an idle coordinator, and the last two let
 * Stockfish search.
 */
#include "app/exercises/ExerciseSolvingRun.h"
#include "ExerciseFixture.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/model/GameDocument.h"

#include <QFile>
#include <QSignalSpy>

namespace corvane {
namespace {

using Outcome = ExerciseSolver::Outcome;

// Never searches: the runs below answer through their own solver.
class IdleCoordinator : public AnalysisCoordinating {
  public:
    void ensureEngineStarted(std::function<void()>) override {}
    // Counts the request and calls neither callback, so a search started here would get no answer.
    void startLiveAnalysis(const chess::Position&, int, std::optional<int>, std::optional<QStringList>,
                           LiveUpdate, std::function<void(bool)>) override {
        ++searches;
    }
    void stopEnrichment(std::function<void()>) override {}
    void stopLiveAnalysis() override { ++liveStops; }
    void analyzeGame(const chess::GameRecord&, bool, GameAnalysisCallbacks, GameDone) override {}
    void cancelBatch() override {}
    void startBackgroundEnrichment(std::vector<EnrichmentItem>, EnrichmentResult) override {}
    void deepenMove(const chess::MoveIndex&, const chess::GameRecord&, std::optional<int>, double,
                    DeepenDone) override {}
    void shutdown() override { ++shutdowns; }
    // Read by the tests to see which requests reached the coordinator.
    int searches = 0;
    int shutdowns = 0;
    int liveStops = 0;
};

// Holds what the engines and watch() record. Their lambdas capture the fixture, so a run has to be
// destroyed before it, which the tests ensure by keeping runs and models local.
class ExerciseSolvingRunTest : public test::ExerciseFixture {
  protected:
    // The solver keeps each call's answer for the test to give.
    ExerciseSolvingRun::Engine heldEngine() {
        return {.makeCoordinator =
                    [this] {
                        // Counted to show that a run makes its coordinator once and not once per
                        // exercise.
                        ++coordinatorsMade;
                        return coordinator;
                    },
                .solve =
                    [this](const StudyEntry& entry, StudiesStore&, AnalysisCoordinating&,
                           ExerciseSolver::Done done, std::stop_token stop) {
                        // The title is copied because the entry is only borrowed for the call,
                        // while done is called much later, from answer().
                        pending.push_back({entry.title, std::move(done)});
                        stops.push_back(std::move(stop));
                    }};
    }
    // The real solver, on a coordinator that never searches.
    ExerciseSolvingRun::Engine idleEngine() {
        // Only the coordinator is replaced, so solve remains the one the application uses.
        ExerciseSolvingRun::Engine engine = ExerciseSolvingRun::applicationEngine();
        engine.makeCoordinator = [this] { return coordinator; };
        return engine;
    }
    // Answers the exercise being solved once the run has asked for it.
    void answer(Outcome outcome) {
        // The next solve call may come only after the previous callback has returned, hence the
        // wait. On a timeout the helper leaves before it touches the empty list.
        ASSERT_TRUE(test::waitUntil([&] { return !pending.empty(); }));
        auto [title, done] = std::move(pending.front());
        // Removed before done is called, since done may lead to another solve call, which appends
        // to this same vector.
        pending.erase(pending.begin());
        done(outcome, {});
    }
    // "*" alone is a PGN game without moves, so these exercises have no solution yet.
    QList<StudyEntry> exercises(int count) {
        QList<StudyEntry> made;
        for (int i = 1; i <= count; ++i)
            made << exercise(QStringLiteral("Ex %1").arg(i), std::nullopt, "*");
        return made;
    }
    // Writes down the progress at each signal, as in "1/5", "1/5 arrêt" while stopping and "fin"
    // once there is none. It has to be connected before start(), or the first "0/n" is missed.
    void watch(ExerciseSolvingRun& run) {
        QObject::connect(&run, &ExerciseSolvingRun::progressChanged, [this, &run] {
            seen << (run.progress() ? QStringLiteral("%1/%2%3")
                                          .arg(run.progress()->done)
                                          .arg(run.progress()->total)
                                          .arg(run.progress()->stopping ? " arrêt" : "")
                                    : QStringLiteral("fin"));
        });
    }
    bool finished(const ExerciseSolvingRun& run) {
        return test::waitUntil([&] { return !run.isRunning(); });
    }
    static test::RecordedToast solvedToast(const QString& message) {
        return {message, ToastLevel::success, "wand.and.stars", 3};
    }

    std::shared_ptr<IdleCoordinator> coordinator = std::make_shared<IdleCoordinator>();
    int coordinatorsMade = 0;
    std::vector<std::pair<QString, ExerciseSolver::Done>> pending;
    // Unlike pending, this list is not shortened by answer(), so its last token belongs to the
    // latest solve call.
    std::vector<std::stop_token> stops;
    QStringList seen;
};

TEST_F(ExerciseSolvingRunTest, ARunCountsUpOneExerciseAtATimeAndReportsBoth) {
    ExerciseSolvingRun run(store(), heldEngine());
    watch(run);
    const QList<StudyEntry> three = exercises(3);
    ASSERT_TRUE(run.start(three));
    // Compared without waiting: start() itself has to signal the first count.
    EXPECT_EQ(seen, QStringList{"0/3"});
    // A second start while one runs is dropped, not queued.
    EXPECT_FALSE(run.start(three));
    answer(Outcome::solved);
    // The next exercise is not asked for from inside the callback of the one before, so nothing is
    // pending until the next wait.
    EXPECT_EQ(pending.size(), 0u) << "one at a time";
    answer(Outcome::solved);
    answer(Outcome::notFound);
    ASSERT_TRUE(finished(run));
    // The count is of exercises handled, not solved: Ex 3 was not found and still brings it to
    // 3/3.
    EXPECT_EQ(seen, QStringList({"0/3", "1/3", "2/3", "3/3", "fin"}));
    EXPECT_EQ(coordinatorsMade, 1) << "one coordinator serves the whole run";
    EXPECT_EQ(coordinator->shutdowns, 1);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{solvedToast("2 exercices résolus"),
                                                        test::failure("Sans solution trouvée : Ex 3")}));
    // An empty list is refused and leaves the run idle.
    EXPECT_FALSE(run.start({}));
    EXPECT_FALSE(run.isRunning());
}

TEST_F(ExerciseSolvingRunTest, OnlyTheToastsThatApply) {
    struct Case {
        const char* what;
        std::vector<Outcome> outcomes;
        std::vector<test::RecordedToast> toasts;
    };
    // notFound and failed share one toast that lists the titles, and a run without any success
    // shows no success toast.
    const Case cases[] = {
        {"one solved", {Outcome::solved}, {solvedToast("1 exercice résolu")}},
        {"all solved", {Outcome::solved, Outcome::solved}, {solvedToast("2 exercices résolus")}},
        {"none solved, a failure among them",
         {Outcome::notFound, Outcome::failed},
         {test::failure("Sans solution trouvée : Ex 1, Ex 2")}},
    };
    // The same exercises can serve every case because the held solver writes nothing to their
    // files.
    const QList<StudyEntry> two = exercises(2);
    for (const Case& c : cases) {
        toasts.clear();
        ExerciseSolvingRun run(store(), heldEngine());
        run.start(two.mid(0, qsizetype(c.outcomes.size())));
        for (Outcome outcome : c.outcomes)
            answer(outcome);
        ASSERT_TRUE(finished(run)) << c.what;
        EXPECT_EQ(toasts, c.toasts) << c.what;
    }
}

TEST_F(ExerciseSolvingRunTest, StopIsShownAtOnceAndStopsTheSearchUnderWay) {
    ExerciseSolvingRun run(store(), heldEngine());
    watch(run);
    run.start(exercises(5));
    answer(Outcome::solved);
    // Waits until the second exercise has been handed to the solver, so that the stop meets a
    // search under way.
    ASSERT_TRUE(test::waitUntil([&] { return pending.size() == 1; }));
    run.stop();
    EXPECT_EQ(seen.back(), "1/5 arrêt") << "the stop is shown before the search has ended";
    EXPECT_EQ(coordinator->liveStops, 1);
    EXPECT_TRUE(stops.back().stop_requested());
    run.stop();
    EXPECT_EQ(coordinator->liveStops, 1) << "a second press asks nothing more";
    EXPECT_TRUE(run.isRunning()) << "the run waits for the search to end";
    // The run ends on the solver's own answer. A stopped exercise adds nothing to the count, so
    // "2/5" is not seen, and the three left are not asked for.
    answer(Outcome::stopped);
    ASSERT_TRUE(finished(run));
    EXPECT_EQ(seen, QStringList({"0/5", "1/5", "1/5 arrêt", "fin"}));
    EXPECT_TRUE(pending.empty());
    // The stopped exercise was not handled: it is neither solved nor listed.
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{solvedToast("1 exercice résolu")}));
}

TEST_F(ExerciseSolvingRunTest, TheRealSolverCountsStoredSolutionsAndNamesUnreadableFiles) {
    const StudyEntry stored = exercise("Déjà résolu");
    const StudyEntry gone = exercise("Illisible", std::nullopt, "*");
    // Removed once the entry is in hand, so the run finds out only when it tries to read the file.
    QFile::remove(gone.fileURL);
    ExerciseSolvingRun run(store(), idleEngine());
    run.start({stored, gone});
    ASSERT_TRUE(finished(run));
    // Neither exercise needs the engine: one already holds its solution and the other cannot be
    // read.
    EXPECT_EQ(coordinator->searches, 0);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{solvedToast("1 exercice résolu"),
                                                        test::failure("Sans solution trouvée : Illisible")}));
}

TEST_F(ExerciseSolvingRunTest, TheBrowserSolvesItsFolderAndOneExerciseOnlyWhileIdle) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    exercise("Avec", lot);
    const StudyEntry first = exercise("Sans 1", lot, "*");
    exercise("Sans 2", lot, "*");
    ExercisesBrowserModel model(state, &log);
    model.browserDidAppear();
    // Set before solving starts, so that the held solver answers instead of Stockfish.
    model.setSolvingEngine(heldEngine());
    QSignalSpy changed(&model, &ExercisesBrowserModel::solvingChanged);
    model.solveShownFolder();
    ASSERT_TRUE(model.solving());
    // Two of the folder's three exercises: "Avec" already has its solution and is left out.
    EXPECT_EQ(*model.solving(), (ExerciseSolvingRun::Progress{0, 2}));
    // "Résoudre avec le moteur" while a run is going does nothing.
    const ExerciseMenus::Item solveItem = model.rowMenu({first.id}).at(1);
    EXPECT_EQ(solveItem.title, "Résoudre avec le moteur");
    EXPECT_FALSE(solveItem.enabled);
    // Both ways in are tried, the disabled item and the direct call. Neither may start or queue a
    // run, which the empty pending list confirms after two answers.
    model.perform(solveItem);
    model.solveOneExercise(first);
    answer(Outcome::solved);
    answer(Outcome::solved);
    ASSERT_TRUE(test::waitUntil([&] { return !model.solving(); }));
    EXPECT_TRUE(pending.empty());
    // One signal each for 0/2, 1/2, 2/2 and the end; the two refused requests add none.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{solvedToast("2 exercices résolus")}));

    // Once idle, the menu's item starts a run of its one exercise.
    model.solveOneExercise(first);
    ASSERT_TRUE(model.solving());
    EXPECT_EQ(model.solving()->total, 1);
    answer(Outcome::solved);
    ASSERT_TRUE(test::waitUntil([&] { return !model.solving(); }));
}

TEST_F(ExerciseSolvingRunTest, StockfishSolvesAMateInTwoFromTheBrowser) {
    const StudyEntry ladder =
        exercise("Escalier", std::nullopt, "*", QStringLiteral("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1"));
    {
        // The inner scope destroys the model before the shared engines are shut down below.
        ExercisesBrowserModel model(state, &log);
        model.browserDidAppear();
        model.solveOneExercise(ladder);
        ASSERT_TRUE(test::waitUntil([&] { return !model.solving(); }, 120000));
    }
    SharedEngineDrivers::shutdown();
    EXPECT_EQ(messages(), QStringList{"1 exercice résolu"});
    // Parsed again from the file, so the check is on what was written to it.
    const std::shared_ptr<GameDocument> document =
        store().parseStudyFile(store().entryForFile(ladder.fileURL));
    // A mate in two is three half-moves: White, Black, then the mating move.
    EXPECT_EQ(document->mainLine().size(), 3u);
    EXPECT_EQ(document->tags().other.value("Theme"), "mat en 2");
    EXPECT_TRUE(document->tags().other.contains("Uniqueness"));
}

TEST_F(ExerciseSolvingRunTest, StopEndsStockfishsLongSearchAndLeavesItsExerciseUnsolved) {
    const QString ladder = QStringLiteral("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
    // Two quick mates come first, so the run reaches the long search with two successes to report.
    const QList<StudyEntry> three{
        exercise("Escalier 1", std::nullopt, "*", ladder), exercise("Escalier 2", std::nullopt, "*", ladder),
        exercise("Longue", std::nullopt, "*", QStringLiteral("2kr4/ppp5/8/8/8/8/5PPP/3Q2K1 w - - 0 1"))};
    {
        ExerciseSolvingRun run(store(), ExerciseSolvingRun::applicationEngine());
        watch(run);
        ASSERT_TRUE(run.start(three));
        // Both conditions are needed: two exercises done does not yet mean that the third search
        // has begun, and the stop has to interrupt a running job.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return run.progress() && run.progress()->done == 2 &&
                       SharedEngineDrivers::batch().runningJobID();
            },
            120000));
        run.stop();
        EXPECT_TRUE(run.progress() && run.progress()->stopping) << "the stop is shown at once";
        // The search alone would run for minutes at its depth.
        EXPECT_TRUE(test::waitUntil([&] { return !run.isRunning(); }, 10000))
            << "the run ends with the search it stopped";
    }
    SharedEngineDrivers::shutdown();
    EXPECT_EQ(seen.back(), "fin");
    EXPECT_EQ(messages(), QStringList{"2 exercices résolus"});
    // The exercise has to stay as it was created, so that it still counts as unsolved.
    EXPECT_TRUE(store().parseStudyFile(store().entryForFile(three[2].fileURL))->mainLine().empty())
        << "nothing of the stopped search is written";
}

} // namespace
} // namespace corvane
