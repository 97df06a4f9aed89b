/*
 * Works through a list of exercises one at a time, waiting for the engine's answer on each before
 * taking the next. Starting a run queues the first step on the event loop; each answer records its
 * outcome, publishes the progress and queues another step, until the list is used up or a stop was
 * asked. The run then shuts its engine down, clears the progress and reports by toast. Everything
 * a run knows sits in one heap object, and its presence is what refuses a second run or a change
 * of engine.
 */
#include "app/exercises/ExerciseSolvingRun.h"
#include "core/util/CountText.h"

#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/studies/StudiesStore.h"
#include "core/util/ToastSink.h"

#include <QTimer>

namespace corvane {

struct ExerciseSolvingRun::Run {
    QList<StudyEntry> exercises;
    std::shared_ptr<AnalysisCoordinating> coordinator;
    // Both the index of the exercise to take and the number handled so far, which is why it is
    // published as the done count.
    int next = 0;
    int solved = 0;
    QStringList missing;
    std::stop_source stop;
    // True from handing an exercise over until its answer; it keeps next from handing out a second
    // one and makes a repeated answer count for nothing.
    bool waiting = false;
};

ExerciseSolvingRun::Engine ExerciseSolvingRun::applicationEngine() {
    return {.makeCoordinator = [] { return makeAnalysisCoordinator(AnalysisEngineRole::batch); },
            .solve =
                [](const StudyEntry& entry, StudiesStore& store, AnalysisCoordinating& coordinator,
                   ExerciseSolver::Done done, std::stop_token stop) {
                    ExerciseSolver::solve(entry, store, coordinator, std::move(done), std::move(stop));
                }};
}

ExerciseSolvingRun::ExerciseSolvingRun(StudiesStore& store, Engine engine, QObject* parent)
    : QObject(parent), store_(&store), engine_(std::move(engine)) {}

ExerciseSolvingRun::~ExerciseSolvingRun() {
    // A query still running answers nobody: its handler holds this weakly.
    if (run_ && run_->coordinator)
        run_->coordinator->shutdown();
}

void ExerciseSolvingRun::setEngine(Engine engine) {
    if (!run_)
        engine_ = std::move(engine);
}

QString ExerciseSolvingRun::solvedMessage(int solved) {
    return countText(solved, u"exercice résolu", u"exercices résolus");
}

bool ExerciseSolvingRun::start(const QList<StudyEntry>& exercises) {
    if (exercises.isEmpty() || run_)
        return false;
    run_ = std::make_unique<Run>();
    run_->exercises = exercises;
    setProgress(Progress{0, int(exercises.size())});
    QTimer::singleShot(0, this, &ExerciseSolvingRun::next);
    return true;
}

void ExerciseSolvingRun::stop() {
    if (!run_ || run_->stop.stop_requested())
        return;
    run_->stop.request_stop();
    setProgress(Progress{run_->next, int(run_->exercises.size()), true});
    // The query still waits for its job; the job ends because its search is stopped.
    if (run_->waiting && run_->coordinator)
        run_->coordinator->stopLiveAnalysis();
}

void ExerciseSolvingRun::next() {
    if (!run_ || run_->waiting)
        return;
    // A stop asked between two exercises is noticed here, as is a store destroyed in the meantime,
    // which empties the QPointer.
    if (run_->stop.stop_requested() || run_->next >= run_->exercises.size() || !store_) {
        finish();
        return;
    }
    if (!run_->coordinator && engine_.makeCoordinator)
        run_->coordinator = engine_.makeCoordinator();
    const StudyEntry entry = run_->exercises.at(run_->next);
    // With no engine to ask, the exercise is listed as missing and the run goes on, so a list of 3
    // still ends with 3 titles in the error toast.
    if (!run_->coordinator || !engine_.solve) {
        run_->missing.append(entry.title);
        ++run_->next;
        setProgress(Progress{run_->next, int(run_->exercises.size())});
        QTimer::singleShot(0, this, &ExerciseSolvingRun::next);
        return;
    }
    run_->waiting = true;
    // Serves to recognise the run: the handler compares it with the current one before reading
    // through it, so an answer that comes after finish touches no freed memory.
    Run* const run = run_.get();
    engine_.solve(
        entry, *store_, *run_->coordinator,
        [self = QPointer(this), run, title = entry.title](ExerciseSolver::Outcome outcome, const QString&) {
            if (!self || self->run_.get() != run || !run->waiting)
                return;
            run->waiting = false;
            // An exercise whose search was stopped was not handled: it stays to solve.
            if (outcome != ExerciseSolver::Outcome::stopped) {
                if (outcome == ExerciseSolver::Outcome::solved)
                    ++run->solved;
                else
                    run->missing.append(title);
                ++run->next;
            }
            self->setProgress(Progress{run->next, int(run->exercises.size()), run->stop.stop_requested()});
            // A later turn: an answer given at once must not nest the next exercise.
            QTimer::singleShot(0, self, &ExerciseSolvingRun::next);
        },
        run_->stop.get_token());
}

void ExerciseSolvingRun::finish() {
    // Taking the run out first leaves run_ empty before the progress signal goes out, so a
    // listener may start another run from it.
    const std::unique_ptr<Run> run = std::move(run_);
    if (run->coordinator)
        run->coordinator->shutdown();
    setProgress(std::nullopt);
    if (run->solved > 0)
        showToast(solvedMessage(run->solved), ToastLevel::success, QStringLiteral("wand.and.stars"), 3);
    if (!run->missing.isEmpty())
        showToast(QStringLiteral("Sans solution trouvée : ") + run->missing.join(QStringLiteral(", ")),
                  ToastLevel::error, QStringLiteral("xmark.octagon.fill"), 5);
}

void ExerciseSolvingRun::setProgress(std::optional<Progress> progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    emit progressChanged();
}

} // namespace corvane
