/*
 * Drives a TrainingController and the session it builds the way the board screen would: squares go
 * in as drops, taps and drags, and the tests read back state, verdicts, titles and analysis.
 * Delayed steps land in Waits, whose clock moves when a test calls advance(), while engine jobs
 * land in FakeEngine, which the test answers and then awaits with until(). Rig ties these together
 * and also catches sounds, toasts and the dismiss monitor through process-wide sinks, which it
 * installs on construction and resets on destruction. The first half covers moves, hints, verdicts
 * and finishing; the second covers the line end, its analysis, the review and trial moves. The
 * last test puts a real engine behind the same controller.
 */
#include "core/session/TrainingController.h"

#include "chess/San.h"
#include "concurrency/Channel.h"
#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/EvaluationCacheKey.h"
#include "core/evaluation/EvaluationCaching.h"
#include "core/model/GameDocument.h"
#include "core/model/NotationStyle.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/ScriptedBatchEngine.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/StudyTreeFixtures.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using State = TrainingSession::State;
using Quality = TrainingSession::AlternativeQuality;
using Feedback = TrainingController::Feedback;
using Track = TrainingController::ReviewTrack;
using Input = TrainingController::DismissInput;

// The parse result is dereferenced unchecked, so the name has to be a valid square such as "e4".
chess::Square square(const char* name) {
    return *chess::parseSquare(name);
}

// Waits on a clock the test moves by hand; due steps run in order of their time.
struct Waits {
    // due is a time on the hand-moved clock, delay is what the caller asked for. With the clock at
    // 700 ms, a 1400 ms wait is stored as due 2100, delay 1400. Entries that ran are flagged
    // instead of erased, so delays() can still report them.
    struct Entry {
        std::chrono::milliseconds due;
        std::chrono::milliseconds delay;
        std::function<void()> step;
        bool ran = false;
    };
    std::chrono::milliseconds now{0};
    std::vector<Entry> entries;

    // Runs what falls due within the span, including waits that the steps themselves schedule. If
    // a 220 ms step schedules a 700 ms one, advance(1s) from zero runs the first at 220 and the
    // second at 920, then leaves the clock at 1000.
    void advance(std::chrono::milliseconds by) {
        const auto until = now + by;
        for (;;) {
            auto next = entries.end();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                // The strict comparison on due keeps the entry scheduled first when two fall due
                // at the same time.
                if (!it->ran && it->due <= until && (next == entries.end() || it->due < next->due))
                    next = it;
            }
            if (next == entries.end())
                break;
            // Flagged before the step runs: the step may add entries, after which this iterator
            // can no longer be used.
            next->ran = true;
            // The clock stops at the due time, so a wait scheduled by the step counts from that
            // moment and not from the end of the span.
            now = next->due;
            // A copy, because a step that schedules another wait grows the vector and may move or
            // destroy the stored function while it is running.
            auto step = next->step;
            step();
        }
        now = until;
    }
    // Lists the delays in the order they were requested, whether or not they have run. Cancelled
    // waits are listed too, since nothing here removes an entry.
    std::vector<std::chrono::milliseconds> delays() const {
        std::vector<std::chrono::milliseconds> all;
        for (const Entry& entry : entries)
            all.push_back(entry.delay);
        return all;
    }
};

// An engine the test answers by hand: every job is kept with the sending end of its stream.
struct FakeEngine {
    // jobs and senders grow together, so one index names a job and the stream that answers it;
    // index 0 is the first job submitted.
    std::vector<EngineJob> jobs;
    std::vector<Channel<EngineJobUpdate>::Sender> senders;

    // The receiving end goes to the caller and the sending end stays here, which leaves the stream
    // open until the test closes it or the caller lets go.
    EngineDriver::UpdateStream submit(EngineJob job) {
        auto [sender, receiver] = Channel<EngineJobUpdate>::make();
        jobs.push_back(std::move(job));
        senders.push_back(std::move(sender));
        return std::move(receiver);
    }
    // The update carries the id of the stored job, so it belongs to the stream it is sent on. The
    // controller sees it only once the main thread has handled it, so tests follow a send with
    // until(). An index without a job throws.
    void send(std::size_t job, std::vector<EngineLine> lines, int depth = 10) {
        senders.at(job).send({jobs.at(job).id, depth, std::move(lines), false});
    }
    // Closing without a previous send() stands for an engine that gave no answer at all.
    void finish(std::size_t job) { senders.at(job).close(); }
};

// The verdict of a right move, with the comment of the node it reached.
Feedback right(std::optional<QString> comment = std::nullopt) {
    // A default Feedback is a wrong verdict with no expected move and no comment, so a right one
    // differs in these two fields only.
    Feedback feedback;
    feedback.correct = true;
    feedback.comment = std::move(comment);
    return feedback;
}

// Fills in the document alone. Tests add mode, sources or analyses to the result before handing it
// to Rig::open(), which supplies the callbacks.
TrainingController::Setup setupOf(std::shared_ptr<GameDocument> document) {
    TrainingController::Setup setup;
    setup.document = std::move(document);
    return setup;
}

// A line carries a centipawn score or a mate distance; for a mate, pass std::nullopt as cp. Scores
// are for the side to move in the analysed position.
EngineLine scored(QStringList moves, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    return EngineLine{std::move(moves), cp, mate};
}

// A controller over a study or exercises, with every way out of it recorded:
// waits, engine jobs, sounds, toasts, the dismiss monitor and the callbacks.
struct Rig {
    test::TempDir dir;
    test::QueuedMainThread mainThread;
    // Built from the temporary directory, so dir has to stay declared above it.
    RepertoirePerformance performance{dir.path()};
    // Shared, because the service functions keep their own copies of this pointer and of the
    // engine's and do not depend on the Rig's address for them.
    std::shared_ptr<Waits> waits = std::make_shared<Waits>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    ECODatabase openings = ECODatabase::lazy();
    QStringList sounds;
    QStringList toasts;
    // The handler of the latest monitor. It is kept after that monitor is removed, so a test can
    // check what a late key or click does.
    TrainingController::DismissHandler dismiss;
    // A monitor is active while this count exceeds monitorsRemoved.
    int monitorsInstalled = 0;
    int monitorsRemoved = 0;
    int quits = 0;
    int finishes = 0;
    // One list of ids for each call of onReplayFailed, in call order.
    std::vector<QList<QUuid>> replays;
    std::unique_ptr<TrainingController> controller;

    // The sinks capture this Rig's address, so a Rig must stay where it was built. Tests that
    // create a second one read the sounds from the newer.
    Rig() {
        // Recorded as SAN from the position before the move, which makes the list of sounds double
        // as the list of moves that reached the board.
        TrainingController::moveSoundSink().install([this](const chess::Position& before, chess::Move move) {
            sounds.append(QString::fromStdString(chess::toSan(before, move)));
        });
        TrainingController::dismissMonitorInstaller().install(
            [this](TrainingController::DismissHandler handler) {
                dismiss = std::move(handler);
                ++monitorsInstalled;
                // The token's lifetime is the monitor's: when the controller drops its last copy,
                // the deleter runs and counts a removal. The int only gives the pointer something
                // non-null to own.
                return std::shared_ptr<void>(new int(0), [this](void* token) {
                    delete static_cast<int*>(token);
                    ++monitorsRemoved;
                });
            });
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                // Checked inside the sink, so each toast shown under a Rig has to be an info toast
                // with this icon and duration; tests then compare the text alone.
                EXPECT_EQ(level, ToastLevel::info);
                EXPECT_EQ(icon, "info.circle.fill");
                EXPECT_EQ(seconds, 3.0);
                toasts.append(message);
            });
    }
    ~Rig() {
        // The controller goes first, while the counters still exist: if it holds a monitor token,
        // releasing it runs the deleter that writes to monitorsRemoved.
        controller.reset();
        TrainingController::moveSoundSink().reset();
        TrainingController::dismissMonitorInstaller().reset();
        toastSink().reset();
    }

    // Builds the scheduler, the engine entry point and the openings pointer. The openings belong
    // to this Rig, so the Rig has to outlive a controller that uses them.
    TrainingController::Services
    services(std::function<EngineDriver::UpdateStream(EngineJob)> submit = {}) const {
        // An empty function selects the fake engine; the test on the real engine passes its own.
        if (!submit)
            submit = [engine = engine](EngineJob job) { return engine->submit(std::move(job)); };
        return {[waits = waits](std::chrono::milliseconds delay, std::function<void()> step) {
                    waits->entries.push_back({waits->now + delay, delay, std::move(step)});
                },
                std::move(submit), &openings};
    }

    // Overwrites the performance store and the three callbacks of the set-up, then replaces the
    // controller. References returned by an earlier call dangle from then on. Custom services are
    // used only if they carry a scheduler, so start from services() to change just the engine.
    TrainingController& open(TrainingController::Setup setup, TrainingController::Services with = {}) {
        setup.performance = &performance;
        setup.onQuit = [this] { ++quits; };
        setup.onFinish = [this](TrainingSession&) { ++finishes; };
        setup.onReplayFailed = [this](const QList<QUuid>& ids) { replays.push_back(ids); };
        controller = std::make_unique<TrainingController>(std::move(setup),
                                                          with.schedule ? std::move(with) : services());
        return *controller;
    }
    // One study drilled from its first line, as the given colour.
    TrainingController& drill(std::shared_ptr<GameDocument> document,
                              chess::Color color = chess::Color::white,
                              StudyAnalysisStore* analyses = nullptr) {
        // A fresh study id for each drill and lines taken in order keep the sequence of moves
        // predictable.
        TrainingController::Setup setup = setupOf(std::move(document));
        setup.studyID = QUuid::createUuid();
        setup.mode = TrainingMode::inOrder;
        setup.analyses = analyses;
        TrainingController& c = open(std::move(setup));
        // start() builds the session from the choices made so far, so the colour has to be set
        // before it.
        c.setChosenColor(color);
        c.start();
        // EXPECT and not ASSERT, because the fatal form returns without a value and this function
        // has to return a reference.
        EXPECT_TRUE(c.session());
        return c;
    }
    TrainingController& drill(const QString& moves, chess::Color color = chess::Color::white,
                              const QString& fen = {}) {
        return drill(test::studyOf(moves, fen), color);
    }
    // One exercise, White to play, trained as an exercise session.
    TrainingController& exercise(const QString& moves, const QString& fen = {}) {
        // The same document serves as the set-up's study and as its single source. No colour is
        // chosen, which leaves the default, White.
        auto document = test::studyOf(moves, fen);
        TrainingController::Setup setup = setupOf(document);
        setup.studyID = QUuid::createUuid();
        setup.mode = TrainingMode::inOrder;
        TrainingController::TrainingSource source;
        source.document = document;
        source.studyID = QUuid::createUuid();
        setup.sources = std::vector{source};
        // This flag is what gets a move other than the solution checked for mate or by the engine;
        // in a study drill the same move is wrong at once.
        setup.isExerciseSession = true;
        TrainingController& c = open(std::move(setup));
        c.start();
        EXPECT_TRUE(c.session());
        return c;
    }

    // Needs a started session: before start() or after resetToSetup() there is nothing to
    // dereference.
    TrainingSession& session() const { return *controller->session(); }
    // Leaves the clock alone, so the verdict and the pending waits can be inspected just after the
    // move.
    void drop(const char* from, const char* to) const { controller->handleDrop(square(from), square(to)); }
    // The user's move by its squares, then the replies due.
    void play(const char* from, const char* to) {
        drop(from, to);
        // One second lies between the 700 ms of a reply and the 1400 ms of the shortest verdict:
        // the opponent has answered, but the verdict's own timer has not cleared it.
        waits->advance(1s);
    }
    // Waits for the engine updates posted to the main thread.
    bool until(const std::function<bool()>& done) const { return test::waitUntil(done, 10000); }
};

TEST(TrainingControllerTest, StartsAtTheSetUpAndNotifiesOnlyChanges) {
    Rig rig;
    TrainingController& c = rig.open(setupOf(test::studyOf("1. e4 e5 *")));
    EXPECT_FALSE(c.session());
    EXPECT_EQ(c.chosenColor(), chess::Color::white);
    EXPECT_EQ(c.scope(), TrainingScope::everything);
    EXPECT_FALSE(c.includesUnsoundLines() || c.shufflesLines() || c.showTree() || c.verifyingMove());
    EXPECT_EQ(c.hintLevel(), 0);
    EXPECT_FALSE(c.feedback() || c.lineTransition() || c.lineReviewStep() || c.endOfLineAnalysis());
    EXPECT_TRUE(c.reviewTrack().isDrilled());
    EXPECT_FALSE(c.displayedNode()) << "no session, no node";
    EXPECT_FALSE(c.lineEndEvalText());
    EXPECT_EQ(c.title(), "Study");

    QSignalSpy colour(&c, &TrainingController::chosenColorChanged);
    // White is already chosen, so of the three calls only the first change to Black may emit.
    c.setChosenColor(chess::Color::white);
    c.setChosenColor(chess::Color::black);
    c.setChosenColor(chess::Color::black);
    EXPECT_EQ(colour.count(), 1);

    // A study without moves builds no session: the set-up stays.
    auto empty = test::studyOf("*");
    // This replaces the first controller, so c must not be used below this point.
    TrainingController& none = rig.open(setupOf(empty));
    none.start();
    EXPECT_FALSE(none.session());
}

TEST(TrainingControllerTest, TheOpponentMovesByItselfAndAnAnsweredMoveIsReplayedBriskly) {
    Rig rig;
    // As Black the first move is the board's: 0.7 s later it is played, with its sound.
    rig.drill("1. e4 e5 2. Nf3 *", chess::Color::black);
    EXPECT_EQ(rig.session().state(), State::opponentToMove);
    ASSERT_EQ(rig.waits->delays(), (std::vector<std::chrono::milliseconds>{700ms}));
    // Stopping 1 ms short and then completing the wait pins the delay at exactly 700 ms.
    rig.waits->advance(699ms);
    EXPECT_EQ(rig.session().state(), State::opponentToMove);
    rig.waits->advance(1ms);
    EXPECT_EQ(rig.session().state(), State::userToMove);
    EXPECT_EQ(rig.sounds, QStringList{"e4"});

    // As White: a miss sends the line back to the queue; on its retry the
    // move found the first time is replayed by the board after 0.22 s.
    Rig white;
    TrainingController& c = white.drill("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    white.play("e2", "e4");
    // A legal move that is not the study's. It leaves the line where it is, so Nf3 just below
    // corrects the miss and play goes on.
    white.drop("d2", "d4");
    EXPECT_FALSE(c.feedback()->correct);
    white.play("g1", "f3");
    white.play("f1", "b5");
    EXPECT_EQ(c.lineTransition(),
              (TrainingController::LineTransition{.willBeRetried = true, .wasLast = false}));
    EXPECT_FALSE(c.feedback()) << "the line-end card replaces the last verdict";
    EXPECT_EQ(white.sounds, (QStringList{"e4", "e5", "Nf3", "Nc6", "Bb5"})) << "a wrong move is silent";
    // Drops the waits of the first pass, so the next delays() shows only what the retry schedules.
    white.waits->entries.clear();
    c.continueAfterLineEnd();
    EXPECT_EQ(white.session().state(), State::opponentToMove);
    EXPECT_EQ(white.waits->delays(), (std::vector<std::chrono::milliseconds>{220ms}));
    // The 220 ms step puts e4 back on the board and schedules e5 in turn, which is why it is again
    // the opponent's move.
    white.waits->advance(220ms);
    EXPECT_EQ(white.session().state(), State::opponentToMove) << "e5 follows at the usual pace";
    EXPECT_EQ(white.waits->delays().back(), 700ms);
    EXPECT_EQ(white.finishes, 0);
}

TEST(TrainingControllerTest, PendingWorkStopsWithTheScreenAndResumes) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 2. Nf3 *", chess::Color::black);
    ASSERT_TRUE(c.opponentMoveTask());
    const auto first = c.opponentMoveTask();
    c.cancelPendingWork();
    EXPECT_FALSE(c.opponentMoveTask());
    // Cancelling does not take the entry out of Waits: its step is still called at 700 ms and has
    // to find out for itself that it was cancelled.
    rig.waits->advance(1s);
    EXPECT_EQ(rig.session().state(), State::opponentToMove) << "a cancelled wait plays nothing";
    c.resume();
    ASSERT_TRUE(c.opponentMoveTask());
    EXPECT_NE(c.opponentMoveTask(), first);
    // The new wait runs its full length from resume(): the clock stands at 1000 ms, so the move is
    // due at 1700.
    rig.waits->advance(700ms);
    EXPECT_EQ(rig.session().state(), State::userToMove);

    // Back to the set-up: the session goes, the choices stay.
    c.setScope(TrainingScope::repertoire);
    c.setShowTree(true);
    c.resetToSetup();
    EXPECT_FALSE(c.session());
    EXPECT_EQ(c.chosenColor(), chess::Color::black);
    EXPECT_EQ(c.scope(), TrainingScope::repertoire);
    EXPECT_TRUE(c.showTree());
    // Without a session there is no move to resume.
    c.resume();
    EXPECT_FALSE(c.opponentMoveTask());
}

// Evaluations by position, the rest level: the analysis the store keeps for a study.
class VerdictCache : public EvaluationCaching {
  public:
    QHash<QString, double> centipawns;
    // The future is ready when returned, so a reader does not block. Both int arguments are
    // ignored, and a position missing from the table reads as level, 0.0.
    std::future<std::optional<CachedEvaluation>> read(const chess::Position& position, int, int) override {
        CachedEvaluation found;
        found.fenKey = EvaluationCacheKey::make(position);
        found.depth = 13;
        found.multiPV = 1;
        found.lines = {CachedLine{centipawns.value(found.fenKey, 0.0), std::nullopt, {}}};
        std::promise<std::optional<CachedEvaluation>> answer;
        answer.set_value(found);
        return answer.get_future();
    }
    // Accepts the evaluation and drops it, so what read() returns depends on the table alone.
    std::future<void> write(CachedEvaluation) override {
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }
};

TEST(TrainingControllerTest, LinesTheAnalysisCondemnsAreSetAsideWithAToast) {
    Rig rig;
    test::ScriptedBatchEngine batch;
    StudyAnalysisStore analyses(batch);
    // Three lines for White, one for each second move: Nf3, Ke2 and Qh5.
    auto study = test::studyOf("1. e4 e5 2. Nf3 (2. Ke2 Nc6) (2. Qh5 Nc6) Nc6 *");
    VerdictCache cache;
    // Both blunders leave Black three pawns up.
    for (const char* blunder : {"Ke2", "Qh5"})
        cache.centipawns.insert(test::keyAt(*study, {"e4", "e5", blunder}), 300.0);
    StudyEntry entry;
    entry.studyColor = chess::Color::white;
    bool analysed = false;
    // The analysis finishes later and reports through the callback, hence the flag and the wait
    // before its result is read.
    analyses.run(*study, entry, cache, [&] { analysed = true; });
    ASSERT_TRUE(rig.until([&] { return analysed; }));
    ASSERT_EQ(analyses.currentAnalysis(*study)->condemnedLeafIDs().size(), 2);

    TrainingController& c = rig.drill(study, chess::Color::white, &analyses);
    EXPECT_TRUE(c.hasCurrentAnalysis());
    EXPECT_EQ(rig.toasts, QStringList{"2 ligne(s) écartée(s) — l'étude les montre pour les condamner"});
    // Three lines less the two condemned leaves only 2. Nf3.
    EXPECT_EQ(rig.session().allLines().size(), 1u);

    // Kept lines, or an analysis made for the other side: nothing set aside.
    c.setIncludesUnsoundLines(true);
    // A new start() rebuilds the session from the changed choices; a running one is not
    // refiltered.
    c.start();
    EXPECT_EQ(rig.session().allLines().size(), 3u);
    c.setIncludesUnsoundLines(false);
    c.setChosenColor(chess::Color::black);
    c.start();
    EXPECT_EQ(rig.session().allLines().size(), 3u);
    // Neither restart set a line aside, so the first toast is still the only one.
    EXPECT_EQ(rig.toasts.size(), 1);

    // An edit of the tree makes the analysis stale.
    study->addMoves({"Bc4"}, test::nodeAt(*study, {"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_FALSE(c.hasCurrentAnalysis());
}

TEST(TrainingControllerTest, AnalysingTheBranchesStartsTheAnalysisTheDrillWillUse) {
    Rig rig;
    test::ScriptedBatchEngine batch;
    StudyAnalysisStore analyses(batch);
    StudiesStore studies(rig.dir.path(), false);
    TrainingController::Setup setup = setupOf(test::studyOf("1. e4 e5 *"));
    setup.analyses = &analyses;
    TrainingController& c = rig.open(std::move(setup));
    EXPECT_FALSE(c.hasCurrentAnalysis());
    c.analyzeBranches(studies);
    // Checked before any waiting: the run is registered under the document's key as soon as the
    // call returns.
    EXPECT_EQ(analyses.runningKey(), StudyAnalysisStore::storageKey(c.document()));
    EXPECT_TRUE(rig.until([&] { return c.hasCurrentAnalysis(); }));
}

TEST(TrainingControllerTest, WhileDrillingTheTitleNamesTheLineAndItsOpening) {
    Rig rig;
    auto spanish = test::studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    auto unnamed = test::studyOf("1. Kb2 Kg6 *", "8/P5k1/8/8/8/8/8/K7 w - - 0 1");
    TrainingController::Setup setup = setupOf(spanish);
    setup.mode = TrainingMode::inOrder;
    setup.customTitle = QStringLiteral("Ouvertures / Ouvert");
    // The second source gets no title, so its line has to fall back on the custom title of the
    // whole set-up.
    std::vector<TrainingController::TrainingSource> sources(2);
    sources[0].document = spanish;
    sources[0].title = QStringLiteral("Espagnole");
    sources[1].document = unnamed;
    setup.sources = sources;
    TrainingController& c = rig.open(std::move(setup));
    EXPECT_EQ(c.title(), "Ouvertures / Ouvert");
    c.start();
    // Before the first move no opening: nothing names a line the board does not show yet.
    EXPECT_EQ(c.title(), "Espagnole");
    // Puts 1. e4 e5 on the board, since play() also waits for the reply; the title then joins the
    // source's own title and the opening reached.
    rig.play("e2", "e4");
    EXPECT_EQ(c.title(), "Espagnole — C20 · King's Pawn Game");
    rig.play("g1", "f3");
    rig.play("f1", "b5");
    c.continueAfterLineEnd();
    EXPECT_EQ(c.title(), "Ouvertures / Ouvert") << "no title and no known opening";
}

TEST(TrainingControllerTest, APromotionAsksForThePieceOnlyWhereTheStudyUnderpromotes) {
    const QString fen = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
    Rig knight;
    TrainingController& c = knight.drill("1. a8=N *", chess::Color::white, fen);
    knight.drop("a7", "a8");
    ASSERT_TRUE(c.pendingPromotion());
    // The move is held back until the piece is chosen, so the session has not advanced.
    EXPECT_EQ(knight.session().cursor(), 0);
    c.choosePromotion(chess::PieceKind::knight);
    EXPECT_FALSE(c.pendingPromotion());
    EXPECT_EQ(knight.session().state(), State::lineCompleted);
    EXPECT_EQ(knight.sounds, QStringList{"a8=N"});

    // A click anywhere abandons the choice; nothing was played.
    Rig again;
    TrainingController& abandoned = again.drill("1. a8=N *", chess::Color::white, fen);
    again.drop("a7", "a8");
    abandoned.handleSquareTap(square("h1"));
    EXPECT_FALSE(abandoned.pendingPromotion());
    EXPECT_EQ(again.session().cursor(), 0);

    Rig queen;
    TrainingController& q = queen.drill("1. a8=Q *", chess::Color::white, fen);
    // The study promotes to a queen here, so the drop is played without a question.
    queen.drop("a7", "a8");
    EXPECT_FALSE(q.pendingPromotion());
    EXPECT_EQ(queen.session().state(), State::lineCompleted);
}

TEST(TrainingControllerTest, AnExercisesLastMoveIsJudgedByMateOrByTheEngine) {
    // Another mate: right at once, no engine job.
    Rig mate;
    // Either rook mates on the back rank; the solution uses the a-rook and the test plays the
    // b-rook.
    TrainingController& m = mate.exercise("1. Ra8# *", "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1");
    mate.drop("b1", "b8");
    // The check of a move runs at background priority and the line-end analysis does not, so this
    // filter finds checks only.
    EXPECT_TRUE(std::none_of(mate.engine->jobs.begin(), mate.engine->jobs.end(), [](const EngineJob& job) {
        return job.priority == EngineJobPriority::background;
    })) << "the line end's analysis only";
    EXPECT_EQ(mate.session().state(), State::lineCompleted);
    EXPECT_EQ(mate.session().cardsCorrect(), 1);
    EXPECT_FALSE(m.feedback()) << "the line end follows at once";

    // Another move: the engine scores both positions for the side to move,
    // so 16 cp for Black after d4 is 2 points short of e4's level game.
    struct Case {
        // Black's view after 1. d4, so 16 here is minus 16 for White, against 0 after the solution
        // 1. e4. The first case is accepted and the second refused, which places the limit between
        // 16 and 34.
        double blackAfterPlayed;
        bool accepted;
    };
    for (const Case& check : {Case{16, true}, Case{34, false}}) {
        Rig rig;
        TrainingController& c = rig.exercise("1. e4 *");
        QSignalSpy verifying(&c, &TrainingController::verifyingMoveChanged);
        rig.drop("d2", "d4");
        EXPECT_TRUE(c.verifyingMove());
        // Dropped while the check is running: it must start no second check and must not be
        // judged.
        rig.drop("g1", "f3");
        ASSERT_EQ(rig.engine->jobs.size(), 1u) << "moves wait for the check";
        // A reference into the jobs vector, valid only until the next submit; it is not read once
        // the second job can arrive.
        const EngineJob& played = rig.engine->jobs[0];
        EXPECT_EQ(played.priority, EngineJobPriority::background);
        EXPECT_EQ(played.multiPV, 1);
        EXPECT_EQ(played.maxDepth, 12);
        EXPECT_FALSE(played.searchmoves);
        EXPECT_EQ(played.position.fen(), test::studyOf("1. d4 *")->root()->children()[0]->position().fen());
        // The last score before the close is the one that counts: 90 would refuse both cases, and
        // an update without lines must not end the check.
        rig.engine->send(0, {scored({"d5"}, 90)});
        rig.engine->send(0, {});
        rig.engine->send(0, {scored({"d5"}, check.blackAfterPlayed)});
        rig.engine->finish(0);
        // The solution's position is submitted only after the first stream has closed, so the two
        // jobs come one after the other.
        ASSERT_TRUE(rig.until([&] { return rig.engine->jobs.size() == 2; }));
        EXPECT_EQ(rig.engine->jobs[1].position.fen(), test::nodeAt(c.document(), {"e4"})->position().fen());
        rig.engine->send(1, {scored({"e5"}, 0)});
        rig.engine->finish(1);
        ASSERT_TRUE(rig.until([&] { return !c.verifyingMove(); }));
        // One change when the check starts and one when it ends; the ignored drop adds none.
        EXPECT_EQ(verifying.count(), 2);
        EXPECT_EQ(rig.session().cardsCorrect(), check.accepted ? 1 : 0) << check.blackAfterPlayed;
        // The solution is a single move, so accepting the alternative completes the line, while
        // refusing it leaves the user to move.
        EXPECT_EQ(rig.session().state(), check.accepted ? State::lineCompleted : State::userToMove);
    }

    // In a study drill the same move is simply wrong.
    Rig study;
    TrainingController& s = study.drill("1. e4 *");
    study.drop("d2", "d4");
    EXPECT_TRUE(study.engine->jobs.empty());
    EXPECT_FALSE(s.feedback()->correct);
}

TEST(TrainingControllerTest, AnEngineCheckWithoutAnswerJudgesTheMoveWrongAndACancelledOneNothing) {
    Rig rig;
    TrainingController& c = rig.exercise("1. e4 *");
    rig.drop("d2", "d4");
    // The first stream ends without a score, yet the second position is still asked for; the move
    // is judged after both.
    rig.engine->finish(0);
    ASSERT_TRUE(rig.until([&] { return rig.engine->jobs.size() == 2; }));
    rig.engine->finish(1);
    ASSERT_TRUE(rig.until([&] { return !c.verifyingMove(); }));
    EXPECT_TRUE(rig.session().awaitingCorrection());

    Rig cancelled;
    TrainingController& d = cancelled.exercise("1. e4 *");
    cancelled.drop("d2", "d4");
    const auto check = d.equivalenceTask();
    d.cancelPendingWork();
    EXPECT_FALSE(d.verifyingMove());
    EXPECT_EQ(d.equivalenceTask(), check) << "the handle stays";
    // Withdrawal reaches the sending end with a delay, so it is awaited, whereas verifyingMove()
    // drops at once.
    EXPECT_TRUE(cancelled.until([&] { return cancelled.engine->senders[0].isCancelled(); }));
    // Closing the stream and handling the pending events gives a check that was still alive its
    // chance to submit the second job; none may appear.
    cancelled.engine->finish(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.engine->jobs.size(), 1u);
    EXPECT_EQ(cancelled.session().cardsSeen(), 0);
}

TEST(TrainingControllerTest, AlternativeSentences) {
    struct Case {
        bool accepted;
        Quality quality;
        const char* sentence;
    };
    // The eight rows cover both values of accepted with the four qualities. An accepted move reads
    // the same whether inferior or unjudged; a refused one gets a different sentence for each.
    const Case cases[] = {
        {true, Quality::equallyGood, "Nc3 vaut Nf3 — on reprend la ligne de l'étude"},
        {true, Quality::playable, "Nc3 est jouable — Nf3 est un peu meilleur, on continue dessus"},
        {true, Quality::inferior, "Nc3 est retenu — on reprend la ligne de l'étude"},
        {true, Quality::unjudged, "Nc3 est retenu — on reprend la ligne de l'étude"},
        {false, Quality::equallyGood, "Nc3 vaut le coup de l'étude — mais c'est SA ligne qu'on révise"},
        {false, Quality::playable, "Nc3 est jouable, mais l'étude retient un autre coup"},
        {false, Quality::inferior, "Nc3 est dans l'étude, mais concède nettement"},
        {false, Quality::unjudged, "Nc3 est dans l'étude — analysez les branches pour savoir ce qu'il vaut"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrainingController::alternativeText({"Nc3", "Nf3", c.quality, c.accepted}), c.sentence);
}

TEST(TrainingControllerTest, VerdictsLastByTheirCommentAndAWrongOneWaitsToBeDismissed) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 2. Nf3 Nc6 3. Bc4 {Le développement} Bc5 4. c3 Nf6 5. d4 *");
    rig.drop("e2", "e4");
    EXPECT_EQ(c.feedback(), right());
    // The verdict's timer is scheduled before the opponent's reply, and delays() keeps that order.
    EXPECT_EQ(rig.waits->delays(), (std::vector<std::chrono::milliseconds>{1400ms, 700ms}));
    // Two right moves in quick succession: each verdict gets its full time.
    rig.waits->advance(700ms);
    // The clock stands at 700 ms. The first timer would fire at 1400, while the new verdict lasts
    // until 2100, so advancing by 1399 passes the old time and stops 1 ms short of the new one.
    rig.drop("g1", "f3");
    rig.waits->advance(1399ms);
    EXPECT_TRUE(c.feedback()) << "the first timer was replaced";
    rig.waits->advance(1ms);
    EXPECT_FALSE(c.feedback());
    rig.drop("f1", "c4");
    // A node's comment extends the verdict from 1400 to 3500 ms.
    EXPECT_EQ(c.feedback(), right("Le développement"));
    rig.waits->advance(3499ms);
    EXPECT_TRUE(c.feedback());
    rig.waits->advance(1ms);
    EXPECT_FALSE(c.feedback());
    EXPECT_EQ(rig.monitorsInstalled, 0);

    // A wrong move: no expected move shown, no timer, a monitor until dismissed.
    rig.drop("b1", "c3");
    EXPECT_EQ(c.feedback(), Feedback{});
    EXPECT_FALSE(c.feedbackClearTask());
    EXPECT_EQ(rig.monitorsInstalled, 1);
    // The handler's result says whether the input was consumed; false lets it travel on.
    EXPECT_FALSE(rig.dismiss(Input::otherKey)) << "other keys reach the application";
    EXPECT_TRUE(c.feedback());
    EXPECT_TRUE(rig.dismiss(Input::escapeKey));
    EXPECT_FALSE(c.feedback());
    EXPECT_EQ(rig.monitorsRemoved, 1);
    EXPECT_FALSE(c.hasFeedbackDismissMonitor());
    EXPECT_FALSE(rig.dismiss(Input::rightMouseDown)) << "nothing left to dismiss";

    // The session still awaits the correction, but another miss raises a new verdict with a
    // monitor of its own.
    rig.drop("b1", "c3");
    ASSERT_TRUE(rig.dismiss(Input::rightMouseDown));
    EXPECT_EQ(rig.monitorsRemoved, 2);
    // The correction replaces the sticky verdict; the monitor goes with the verdict.
    rig.drop("b1", "c3");
    rig.drop("c2", "c3");
    EXPECT_TRUE(c.feedback()->correct);
    EXPECT_EQ(rig.monitorsInstalled, 3);
    // The correction carries no comment, so its verdict clears after the short time, and by then
    // as many monitors are removed as were installed.
    rig.waits->advance(1400ms);
    EXPECT_FALSE(c.feedback());
    EXPECT_EQ(rig.monitorsRemoved, 3);
}

TEST(TrainingControllerTest, AStudyBranchIsNamedInTheVerdict) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 (1... c5) 2. Nf3 *", chess::Color::black);
    rig.waits->advance(700ms);
    rig.drop("c7", "c5");
    ASSERT_TRUE(c.feedback());
    // The fields are the move played, the move of the drilled line, its quality and whether it was
    // accepted. Without an analysis store the quality stays unjudged.
    EXPECT_EQ(c.feedback()->alternative, (Feedback::AlternativeInfo{"c5", "e5", Quality::unjudged, false}));
    EXPECT_FALSE(c.feedback()->correct);
}

TEST(TrainingControllerTest, HintsShowThePieceThenTheTargetThenTheSolution) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 {Le centre} e5 2. Nf3 *");
    const auto squares = [](std::initializer_list<const char*> names) {
        chess::SquareSet set;
        for (const char* name : names)
            set.insert(square(name));
        return set;
    };
    c.requestHint();
    EXPECT_EQ(c.hintLevel(), 1);
    EXPECT_EQ(c.selectedSquare(), square("e2"));
    // The first level gives away the piece alone, so no targets may show although a square is
    // selected.
    EXPECT_TRUE(c.legalTargets().empty());
    c.requestHint();
    EXPECT_EQ(c.legalTargets(), squares({"e4"}));
    EXPECT_EQ(rig.session().hint(), TrainingSession::HintLevel::target);
    c.requestHint();
    // A fourth request changes nothing: the level stops at 3.
    c.requestHint();
    EXPECT_EQ(c.hintLevel(), 3);
    EXPECT_EQ(c.feedback(), (Feedback{.correct = false,
                                      .expectedSAN = QString("e4"),
                                      .comment = QString("Le centre"),
                                      .requiresReplay = true,
                                      .assisted = false,
                                      .alternative = std::nullopt}));
    EXPECT_FALSE(c.feedbackClearTask()) << "the solution stays until played";

    // The next click clears the hint first: the target alone plays nothing.
    c.handleSquareTap(square("e4"));
    EXPECT_EQ(c.hintLevel(), 0);
    EXPECT_FALSE(c.selectedSquare());
    c.handleSquareTap(square("e2"));
    c.handleSquareTap(square("e4"));
    EXPECT_TRUE(c.feedback()->correct);
    // The session remembers the help: clearing the hint from the board reset the level to 0, but
    // the move still counts as assisted.
    EXPECT_TRUE(c.feedback()->assisted);

    // With the opponent to move there is nothing to hint.
    c.requestHint();
    EXPECT_EQ(c.hintLevel(), 0);

    // While a correction is awaited the board still helps, but the session records nothing.
    rig.waits->advance(2s);
    rig.drop("d2", "d4");
    c.requestHint();
    EXPECT_EQ(c.hintLevel(), 1);
    EXPECT_EQ(rig.session().hint(), TrainingSession::HintLevel::none);
}

TEST(TrainingControllerTest, BoardInputSelectsOnlyTheTrainedSidesPieces) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 *");
    c.handleSquareTap(square("e7"));
    EXPECT_FALSE(c.selectedSquare());
    c.handleSquareTap(square("g1"));
    EXPECT_EQ(c.selectedSquare(), square("g1"));
    // The knight can go to f3 and h3; e2 is held by its own pawn.
    EXPECT_EQ(c.legalTargets().size(), 2);
    c.handleSquareTap(square("e2"));
    EXPECT_EQ(c.selectedSquare(), square("e2")) << "another own piece takes the selection";
    // An empty square the pawn cannot reach in one move, so the tap drops the selection and plays
    // nothing.
    c.handleSquareTap(square("e5"));
    EXPECT_FALSE(c.selectedSquare());
    rig.drop("e2", "e5");
    EXPECT_EQ(rig.session().cardsSeen(), 0) << "an illegal drop never reaches the session";
    c.handleDragStart(square("e2"));
    EXPECT_EQ(c.selectedSquare(), square("e2"));
    rig.drop("e2", "e4");
    EXPECT_FALSE(c.selectedSquare());
    EXPECT_EQ(rig.session().cardsCorrect(), 1);
}

TEST(TrainingControllerTest, FinishIsReportedOnceASessionAndReplaysGoToTheCreator) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 2. Nf3 *");
    c.replayFailed();
    EXPECT_TRUE(rig.replays.empty()) << "nothing failed";
    EXPECT_FALSE(c.displayedNode()) << "nothing played yet";
    const TrainingSession::Line line = rig.session().currentLine();

    rig.drop("d2", "d4");
    rig.play("e2", "e4");
    // The line is indexed by single moves: 0 is e4, 1 is the reply e5.
    EXPECT_EQ(c.displayedNode(), line[1]);
    rig.play("g1", "f3");
    ASSERT_EQ(rig.session().state(), State::lineCompleted);
    // The miss at the first move is what brings the line back; the retry below has no miss and
    // ends the session.
    EXPECT_TRUE(c.lineTransition()->willBeRetried);
    c.continueAfterLineEnd();
    rig.play("e2", "e4");
    rig.play("g1", "f3");
    EXPECT_EQ(c.lineTransition(),
              (TrainingController::LineTransition{.willBeRetried = false, .wasLast = true}));
    c.continueAfterLineEnd();
    // Going on again and asking for the report again must not raise the count of finishes.
    c.continueAfterLineEnd();
    c.reportFinishIfNeeded();
    EXPECT_TRUE(rig.session().isFinished());
    EXPECT_EQ(rig.finishes, 1);

    // Without an argument the study's own id is sent, because it had a miss; with a list, that
    // list is passed on unchanged.
    c.replayFailed();
    const QUuid other = QUuid::createUuid();
    c.replayFailed(QList<QUuid>{other});
    EXPECT_EQ(rig.replays, (std::vector<QList<QUuid>>{{*c.studyID()}, {other}}));

    // Set up again and started: the next finish is reported too.
    c.resetToSetup();
    EXPECT_FALSE(c.finishReported());
    c.start();
    rig.play("e2", "e4");
    rig.play("g1", "f3");
    c.continueAfterLineEnd();
    EXPECT_EQ(rig.finishes, 2);
    c.quit();
    EXPECT_EQ(rig.quits, 1);
}

// ---- Line end and review ---------------------------------------------------------

TEST(TrainingControllerTest, TheLineEndIsAnalysedOnceWithThreeLinesToDepth18) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 2. Nf3 *");
    rig.play("e2", "e4");
    EXPECT_TRUE(rig.engine->jobs.empty());
    rig.play("g1", "f3");
    // An analysis is already running for this line end, so neither this call nor resume() may
    // submit a second job.
    c.startEndOfLineAnalysis();
    c.resume();
    ASSERT_EQ(rig.engine->jobs.size(), 1u) << "one analysis per line end";
    const EngineJob& job = rig.engine->jobs[0];
    EXPECT_EQ(job.priority, EngineJobPriority::currentPV);
    EXPECT_EQ(job.multiPV, 3);
    EXPECT_EQ(job.maxDepth, 18);
    EXPECT_FALSE(job.searchmoves);
    EXPECT_EQ(job.position, rig.session().currentPosition());

    // Created after the analysis started, so it counts only what the updates below publish.
    QSignalSpy published(&c, &TrainingController::endOfLineAnalysisChanged);
    const std::vector<EngineLine> lines{scored({"Nc6"}, 30), scored({"d6"}, 40), scored({"Nf6"}, 45)};
    rig.engine->send(0, {}, 5);
    rig.engine->send(0, lines, 10);
    rig.engine->send(0, lines, 10);
    rig.engine->send(0, lines, 11);
    // Updates arrive in order, so once depth 11 shows, the three before it have been handled and
    // the count is final.
    ASSERT_TRUE(rig.until([&] { return c.endOfLineAnalysis() && c.endOfLineAnalysis()->depth == 11; }));
    EXPECT_EQ(published.count(), 2) << "an update without lines or like the last is not published";
    EXPECT_EQ(c.endOfLineAnalysis()->lines, lines);

    // Away and back: the analysis is withdrawn, then started afresh.
    c.cancelPendingWork();
    EXPECT_FALSE(c.endOfLineTask());
    EXPECT_TRUE(rig.until([&] { return rig.engine->senders[0].isCancelled(); }));
    c.resume();
    EXPECT_EQ(rig.engine->jobs.size(), 2u);
    c.continueAfterLineEnd();
    EXPECT_FALSE(c.endOfLineTask() || c.endOfLineAnalysis() || c.lineTransition());
    EXPECT_TRUE(rig.until([&] { return rig.engine->senders[1].isCancelled(); }));
}

TEST(TrainingControllerTest, TheEvaluationReadsFromTheTraineesSide) {
    Rig rig;
    TrainingController& c = rig.drill("1. e4 e5 *", chess::Color::black);
    rig.waits->advance(700ms);
    rig.drop("e7", "e5");
    ASSERT_EQ(rig.session().state(), State::lineCompleted);
    EXPECT_FALSE(c.lineEndEvalText()) << "no analysis yet";
    struct Case {
        EngineLine whiteToMove;
        const char* text;
    };
    // Raised before each send, so the wait below recognises the new reading and cannot be
    // satisfied by the previous one.
    int depth = 1;
    for (const Case& reading :
         {Case{scored({"Nf3"}, 120), "-1.20"}, Case{scored({"Qh5"}, std::nullopt, 3), "-M3"},
          Case{scored({"Nf3"}, -45), "+0.45"}}) {
        rig.engine->send(0, {reading.whiteToMove}, ++depth);
        ASSERT_TRUE(
            rig.until([&] { return c.endOfLineAnalysis() && c.endOfLineAnalysis()->depth == depth; }));
        EXPECT_EQ(c.lineEndEvalText(), QString(reading.text));
    }
    // Trial moves need an open review, which selecting a track provides.
    c.selectReviewTrack(Track::drilled());
    c.handleTrialDrop(square("e2"), square("e4"));
    EXPECT_EQ(c.reviewProbeSANs(), QStringList{"e4"});
    EXPECT_FALSE(c.lineEndEvalText()) << "not while trial moves are on the board";
}

TEST(TrainingControllerTest, AMatedOrStalematedLineEndHasItsResultAndNoEngineJob) {
    using Result = TrainingController::LineEndResult;
    const QString scholar = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
    struct Case {
        const char* name;
        std::function<TrainingController&(Rig&)> open;
        // The trainee's moves only; play() lets the board answer, which is how the mated trainee's
        // line reaches Qh4#.
        std::vector<std::pair<const char*, const char*>> moves;
        Result result;
    };
    const Case cases[] = {
        {"mated trainee",
         [](Rig& r) -> TrainingController& { return r.drill("1. f3 e5 2. g4 Qh4# *"); },
         {{"f2", "f3"}, {"g2", "g4"}},
         Result::traineeIsMated},
        {"mating Black",
         [](Rig& r) -> TrainingController& { return r.drill("1. f3 e5 2. g4 Qh4# *", chess::Color::black); },
         {{"e7", "e5"}, {"d8", "h4"}},
         Result::traineeMates},
        {"exercise",
         [&](Rig& r) -> TrainingController& { return r.exercise("4. Qxf7# *", scholar); },
         {{"h5", "f7"}},
         Result::traineeMates},
        {"stalemate",
         [](Rig& r) -> TrainingController& {
             // With the queen on b6 and the king on c6, Black's king on a8 is not in check, but
             // a7, b7 and b8 are covered.
             return r.exercise("1. Qb6 *", "k7/8/2K5/8/8/8/8/1Q6 w - - 0 1");
         },
         {{"b1", "b6"}},
         Result::stalemate},
    };
    for (const Case& line : cases) {
        SCOPED_TRACE(line.name);
        Rig rig;
        TrainingController& c = line.open(rig);
        // Lets the board play the first move when the trainee is Black; as White nothing is
        // pending yet.
        rig.waits->advance(1s);
        for (const auto& [from, to] : line.moves)
            rig.play(from, to);
        ASSERT_EQ(rig.session().state(), State::lineCompleted);
        EXPECT_EQ(c.lineEndResult(), line.result);
        // Returning to the screen normally starts a missing analysis, but not in a position where
        // the game is over.
        c.resume();
        EXPECT_TRUE(rig.engine->jobs.empty());
        EXPECT_FALSE(c.endOfLineTask());
        EXPECT_FALSE(c.endOfLineAnalysis());
    }

    // A line that goes on: none, until a trial move mates, which no job follows either.
    Rig rig;
    TrainingController& c = rig.drill("1. f3 e5 *");
    rig.play("f2", "f3");
    ASSERT_EQ(rig.session().state(), State::lineCompleted);
    EXPECT_FALSE(c.lineEndResult());
    ASSERT_EQ(rig.engine->jobs.size(), 1u);
    c.selectReviewTrack(Track::drilled());
    // The review begins before the first move, so two steps reach the position after e5, the end
    // of the line.
    c.stepReview(2);
    c.playTrialMove(square("g2"), square("g4"));
    ASSERT_EQ(rig.engine->jobs.size(), 2u);
    // The mating trial move submits nothing, and the job for the position after g4 is withdrawn,
    // as the last wait on its sender shows.
    c.playTrialMove(square("d8"), square("h4"));
    EXPECT_EQ(c.reviewProbeSANs(), (QStringList{"g4", "Qh4#"}));
    EXPECT_EQ(rig.engine->jobs.size(), 2u);
    EXPECT_FALSE(c.endOfLineTask());
    EXPECT_FALSE(c.lineEndResult()) << "the line itself did not end in mate";
    EXPECT_TRUE(rig.until([&] { return rig.engine->senders[1].isCancelled(); }));

    // A move other than an exercise's mate is wrong without asking the engine.
    Rig other;
    TrainingController& e = other.exercise("4. Qxf7# *", scholar);
    other.drop("h5", "h7");
    EXPECT_TRUE(other.engine->jobs.empty());
    ASSERT_TRUE(e.feedback());
    EXPECT_FALSE(e.feedback()->correct);
}

TEST(TrainingControllerTest, TheOpeningCountsTheMovesBeforeTheLineAndNoneFromASetUpPosition) {
    Rig rig;
    // Made at 3...e5 of 1.d4 d6 2.e4 Nf6 3.Bd3 e5: the file does not say how the game got there.
    TrainingController& c =
        rig.exercise("4. Nf3 *", "rnbqkb1r/ppp2ppp/3p1n2/4p3/3PP3/3B4/PPP2PPP/RNBQK1NR w KQkq e6 0 4");
    // The solution's move alone does match an opening, so a title built from it would name a wrong
    // one; this makes the next check meaningful.
    ASSERT_TRUE(rig.openings.lookup({"Nf3"})) << "what the solution alone would name";
    EXPECT_EQ(c.title(), c.name());

    Rig deep;
    auto spanish = test::studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    TrainingController::Setup setup = setupOf(spanish);
    setup.mode = TrainingMode::inOrder;
    // The drill starts from 2. Nf3, so the moves leading there come from the tree above that node
    // and not from the session.
    setup.startNodeID = test::nodeAt(*spanish, {"e4", "e5", "Nf3"})->id();
    TrainingController& d = deep.open(std::move(setup));
    d.start();
    ASSERT_TRUE(d.session());
    // The board shows the position before the line's first move: 1.e4 e5, played before it.
    const auto reached = deep.openings.lookup({"e4", "e5"});
    ASSERT_TRUE(reached);
    EXPECT_EQ(d.title(), reached->code + " · " + reached->name) << "1.e4 e5 come before the drilled line";
}

TEST(TrainingControllerTest, ASecondSessionOpensOnItsOwnHeaderNotTheLastLinesOpening) {
    Rig rig;
    auto spanish = test::studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *");
    TrainingController& black = rig.drill(spanish, chess::Color::black);
    // The board opens with e4; after that play() covers each White move that follows a Black one.
    rig.waits->advance(1s);
    for (const auto& [from, to] : {std::pair("e7", "e5"), std::pair("b8", "c6"), std::pair("a7", "a6")})
        rig.play(from, to);
    ASSERT_EQ(black.session()->state(), TrainingSession::State::lineCompleted);
    const auto morphy = rig.openings.lookup({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"});
    ASSERT_TRUE(morphy);
    EXPECT_EQ(black.title(), morphy->code + " · " + morphy->name);

    // "Fermer", then a drill of the same study as White: at the start position, no opening yet.
    TrainingController& white = rig.drill(spanish, chess::Color::white);
    EXPECT_EQ(white.session()->cursor(), 0);
    EXPECT_EQ(white.title(), white.name());
    rig.play("e2", "e4");
    ASSERT_EQ(white.session()->cursor(), 2) << "1.e4 e5 on the board";
    const auto open = rig.openings.lookup({"e4", "e5"});
    ASSERT_TRUE(open);
    EXPECT_EQ(white.title(), open->code + " · " + open->name);
}

// A line played to its end as White, with an analysis of three lines.
struct ReviewedLine : Rig {
    TrainingController& c;
    // The Rig base is complete before this initialiser runs, so drill() can be called here. The
    // reference holds as long as no test opens another controller on the same rig.
    ReviewedLine() : c(drill("1. e4 e5 2. Nf3 Nc6 *")) {
        play("e2", "e4");
        play("g1", "f3");
        // Three lines of 3, 2 and 1 moves, starting with White, who is to move after Nc6. The
        // differing lengths let tests see where stepping stops.
        engine->send(0, {scored({"Bb5", "a6", "Ba4"}, 30), scored({"Bc4", "Bc5"}, 25), scored({"d4"}, 20)});
        // A constructor cannot use the fatal assertions, so a missing analysis is recorded here
        // and the test goes on.
        EXPECT_TRUE(until([&] { return c.endOfLineAnalysis().has_value(); }));
    }
};

TEST(TrainingControllerTest, EngineLinesCycleAndStepsStayWithinTheLine) {
    ReviewedLine rig;
    TrainingController& c = rig.c;
    c.cycleEngineLine(1);
    EXPECT_TRUE(c.reviewTrack().isDrilled()) << "no review yet";

    struct Case {
        Track from;
        int delta;
        int to;
    };
    // The drilled track behaves as position -1 before the engine lines: one forward gives 0, one
    // back gives -2, which wraps to 1 among three lines. From 2 forward wraps to 0, and from 0
    // back to 2.
    for (const Case& step : {Case{Track::drilled(), 1, 0}, Case{Track::drilled(), -1, 1},
                             Case{Track::engine(2), 1, 0}, Case{Track::engine(0), -1, 2}}) {
        c.selectReviewTrack(step.from);
        c.cycleEngineLine(step.delta);
        EXPECT_EQ(c.reviewTrack(), Track::engine(step.to)) << step.delta;
        // Changing the line starts it from its beginning, whatever step was shown before.
        EXPECT_EQ(c.lineReviewStep(), 0);
    }

    c.selectEngineLine({"Bc4", "Bc5"});
    EXPECT_EQ(c.reviewTrack(), Track::engine(1));
    c.selectEngineLine({"Bc4"});
    EXPECT_EQ(c.reviewTrack(), Track::engine(1)) << "only the exact moves";
    EXPECT_EQ(c.reviewBasePosition(), rig.session().currentPosition());
    c.stepReview(-1);
    EXPECT_EQ(c.lineReviewStep(), 0);
    // Steps are clamped to the line: Bc4 Bc5 has two moves, so five forward ends at step 2, whose
    // move has index 1.
    c.stepReview(5);
    EXPECT_EQ(c.lineReviewStep(), 2);
    EXPECT_EQ(c.activeEngineStepIndex(), 1);
    EXPECT_EQ(c.highlightedMove(), std::pair(square("f8"), square("c5")));
    // A line past the last one does nothing, so nothing reads beyond the analysis.
    c.selectReviewTrack(Track::engine(3));
    EXPECT_EQ(c.reviewTrack(), Track::engine(1));
    EXPECT_EQ(c.lineReviewStep(), 2);

    // The drilled line from its first position; quitting leaves the board on the reviewed move.
    c.selectReviewTrack(Track::drilled());
    EXPECT_EQ(c.reviewBasePosition(), chess::Position::standard());
    // Three steps from the start position show Nf3, which has index 2 in the line.
    c.stepReview(3);
    EXPECT_EQ(c.displayedNode(), rig.session().currentLine()[2]);
    EXPECT_EQ(c.reviewPosition(), rig.session().currentLine()[2]->position());
    EXPECT_FALSE(c.activeEngineStepIndex());
    c.endLineReview();
    EXPECT_FALSE(c.lineReviewStep());
    EXPECT_EQ(c.displayedPosition(), rig.session().currentPosition());

    // With a single engine line there is nothing to cycle.
    rig.engine->send(0, {scored({"Bb5"}, 30)}, 12);
    ASSERT_TRUE(rig.until([&] { return c.endOfLineAnalysis()->lines.size() == 1; }));
    c.selectReviewTrack(Track::drilled());
    c.cycleEngineLine(1);
    EXPECT_TRUE(c.reviewTrack().isDrilled());
}

TEST(TrainingControllerTest, AnUpdateWithFewerLinesThanTheReviewedTrackShowsNoLine) {
    // Deeper, the engine sees fewer lines: the third is gone, not read past
    // the end, whether it was the last one kept or one beyond.
    for (const std::size_t left : {2u, 1u}) {
        ReviewedLine rig;
        TrainingController& c = rig.c;
        c.selectReviewTrack(Track::engine(2));
        c.stepReview(1);
        ASSERT_EQ(c.reviewSANs(), QStringList{"d4"});
        const chess::Position end = rig.session().currentPosition();
        std::vector<EngineLine> lines{scored({"Bb5", "a6", "Ba4"}, 35), scored({"Bc4", "Bc5"}, 28)};
        lines.resize(left);
        rig.engine->send(0, lines, 16);
        ASSERT_TRUE(rig.until([&] { return c.endOfLineAnalysis()->lines.size() == left; }));
        // The chosen track is kept though no such line exists now; what is read through it falls
        // back to no moves and the line's end position.
        EXPECT_EQ(c.reviewTrack(), Track::engine(2)) << left;
        EXPECT_TRUE(c.reviewSANs().isEmpty()) << left;
        EXPECT_EQ(c.reviewPosition(), end) << left;
        EXPECT_FALSE(c.highlightedMove()) << left;
        // An empty line has length zero, so the step is clamped to 0.
        c.stepReview(1);
        EXPECT_EQ(c.lineReviewStep(), 0) << "no line to step through, " << left << " left";
    }
}

TEST(TrainingControllerTest, TrialMovesPlayFromTheReviewedLineAndAreTakenBackFirst) {
    // The test changes the shared notation setting further down; declared first, this object
    // outlives the rig and its controller.
    test::ScopedSettings settings;
    ReviewedLine rig;
    TrainingController& c = rig.c;
    c.selectEngineLine({"Bb5", "a6", "Ba4"});
    // Shows the position after Bb5, where Black is to move, so the trial tap picks up a Black
    // pawn.
    c.stepReview(1);
    c.handleTrialSquareTap(square("a7"));
    EXPECT_EQ(c.probeSelectedSquare(), square("a7")) << "the side to move there plays";
    c.handleTrialSquareTap(square("a6"));
    EXPECT_EQ(c.reviewProbeSANs(), QStringList{"a6"});
    EXPECT_EQ(c.reviewTrack(), Track::engine(0)) << "the review stays on the engine line";
    EXPECT_EQ(c.lineReviewStep(), 1);
    ASSERT_EQ(rig.engine->jobs.size(), 2u) << "the analysis follows the trial position";
    EXPECT_EQ(rig.engine->jobs[1].position, *c.displayedPosition());
    EXPECT_TRUE(rig.until([&] { return rig.engine->senders[0].isCancelled(); }));

    // The analysis of the trial position does not move the reviewed line.
    rig.engine->send(1, {scored({"Bxc6"}, 50), scored({"Ba4"}, 30)});
    ASSERT_TRUE(rig.until([&] { return c.endOfLineAnalysis().has_value(); }));
    c.handleTrialDrop(square("b5"), square("c6"));
    EXPECT_EQ(c.reviewProbeSANs(), (QStringList{"a6", "Bxc6"}));
    EXPECT_EQ(c.highlightedMove(), std::pair(square("b5"), square("c6")));
    // The review keeps the moves it was opened with, although the current analysis now holds the
    // lines of the trial position.
    EXPECT_EQ(c.reviewSANs(), (QStringList{"Bb5", "a6", "Ba4"}));
    EXPECT_FALSE(c.activeEngineStepIndex());
    EXPECT_EQ(rig.engine->jobs.size(), 3u);

    // Stepping back takes off trial moves one at a time, and moves along the line only when none
    // is left: Bxc6 goes, then a6 with the step still 1, then the step falls to 0.
    c.stepReview(-1);
    EXPECT_EQ(c.reviewProbeSANs(), QStringList{"a6"});
    c.stepReview(-1);
    EXPECT_TRUE(c.reviewProbeSANs().isEmpty());
    EXPECT_EQ(c.lineReviewStep(), 1);
    EXPECT_EQ(rig.engine->jobs.back().position, rig.session().currentPosition())
        << "without trial moves the line end is analysed again";
    c.stepReview(-1);
    EXPECT_EQ(c.lineReviewStep(), 0);

    // Forward clears the trial moves.
    c.handleTrialDrop(square("f1"), square("c4"));
    EXPECT_EQ(c.reviewProbeSANs(), QStringList{"Bc4"});
    c.stepReview(1);
    EXPECT_TRUE(c.reviewProbeSANs().isEmpty());
    EXPECT_EQ(c.lineReviewStep(), 1);
    c.handleTrialDrop(square("a7"), square("a5"));
    // Picks English piece letters for trialMovesText(); the next test leaves the setting alone and
    // gets French ones.
    Settings::shared().setValue(NotationStyle::settingsKey, QStringLiteral("english"));
    c.handleTrialDrop(square("b5"), square("c6"));
    EXPECT_EQ(c.trialMovesText(), "a5 Bxc6");
}

TEST(TrainingControllerTest, ATrialPawnReachingTheLastRankBecomesAQueenAndLettersFollowTheStyle) {
    test::ScopedSettings settings;
    Rig rig;
    TrainingController& c = rig.drill("1. Kb2 Kg6 *", chess::Color::white, "8/P5k1/8/8/8/8/8/K7 w - - 0 1");
    rig.play("a1", "b2");
    ASSERT_EQ(rig.session().state(), State::lineCompleted);
    c.selectReviewTrack(Track::drilled());
    // Both moves of the line are shown, so White is to move with the pawn still on a7.
    c.stepReview(2);
    c.handleTrialDragStart(square("a7"));
    c.handleTrialDrop(square("a7"), square("a8"));
    // A trial move asks for no piece. The stored moves keep English letters; the notation style is
    // applied when trialMovesText() builds its string.
    EXPECT_EQ(c.reviewProbeSANs(), QStringList{"a8=Q"});
    c.handleTrialDrop(square("g6"), square("g5"));
    c.handleTrialDrop(square("a8"), square("a1"));
    EXPECT_EQ(c.trialMovesText(), "a8=D Rg5 Da1");
    EXPECT_EQ(c.displayedPosition()->pieceAt(square("a1"))->kind, chess::PieceKind::queen);
}

// The line end on the real engine, in a position White wins.
class TrainingOnStockfish : public test::DriverFixture {};

TEST_F(TrainingOnStockfish, TheLineEndAnalysisDeepensWithThreeLines) {
    useStockfish();
    // Created before the rig, so the controller that submits to it by reference is destroyed
    // first.
    EngineDriver& driver = makeDriver();
    Rig rig;
    TrainingController& c =
        rig.open(setupOf(test::studyOf("1. e3 Kd7 *", "4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1")),
                 rig.services([&driver](EngineJob job) { return driver.submit(std::move(job)); }));
    c.start();
    // Also brings the reply Kd7, which ends the line and starts the analysis on the real engine.
    rig.play("e2", "e3");
    ASSERT_EQ(rig.session().state(), State::lineCompleted);
    std::vector<int> depths;
    QObject::connect(&c, &TrainingController::endOfLineAnalysisChanged, [&] {
        // Updates with fewer than three lines, or a withdrawn analysis, do not count as progress.
        if (c.endOfLineAnalysis() && c.endOfLineAnalysis()->lines.size() == 3)
            depths.push_back(c.endOfLineAnalysis()->depth);
    });
    ASSERT_TRUE(test::waitUntil([&] { return depths.size() >= 2; }, 60000));
    // Equal neighbouring depths are allowed by the sort check, so this one makes sure the search
    // got deeper.
    EXPECT_LT(depths.front(), depths.back());
    EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
    // White trains and is a queen up, so the text has to be a plus score or a mate without a minus
    // sign.
    EXPECT_TRUE(c.lineEndEvalText()->startsWith(u'+') || c.lineEndEvalText()->startsWith(u'M'));
}

} // namespace
} // namespace corvane
