/*
 * Analyses the queue's front game, publishes the outcome and goes on to the next until the list is
 * empty or the worker is cancelled. The work is cut into steps, mostly run from a single-shot
 * timer: loopHead picks a game, analyzeOne creates a model for it, poll watches that model, and
 * finishGame records the result and schedules loopHead again. The worker writes straight into the
 * queue's private state and emits the queue's signals itself. Its life closes in end, which gives
 * up its place in the queue and deletes it.
 */
#include "core/session/BatchAnalysisWorker.h"

#include "core/session/AnalysisViewModel.h"

#include <algorithm>

namespace corvane {

BatchAnalysisWorker::BatchAnalysisWorker(BatchAnalysisQueue& queue, int generation)
    : QObject(&queue), queue_(&queue), generation_(generation) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BatchAnalysisWorker::fire);
}

BatchAnalysisWorker::~BatchAnalysisWorker() = default;

void BatchAnalysisWorker::begin() {
    // The engine may come up after the worker is gone, so the callback holds a guarded pointer.
    QPointer<BatchAnalysisWorker> self(this);
    queue_->engine_.start([self] {
        if (self && !self->ended_)
            self->loopHead();
    });
}

// A waiting step is brought forward instead of ending the game here, so the cleanup runs from the
// timer and not inside the caller's cancelAll.
void BatchAnalysisWorker::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    // A worker still waiting for its engine sees the cancellation once it is up.
    if (next_)
        schedule(0, next_);
}

// One step waits at a time: a new call replaces the step and restarts the timer.
void BatchAnalysisWorker::schedule(int ms, Step step) {
    next_ = step;
    timer_.start(ms);
}

void BatchAnalysisWorker::fire() {
    const Step step = next_;
    // Cleared before the step runs, because the step may store its successor in next_.
    next_ = nullptr;
    if (step && !ended_)
        (this->*step)();
}

void BatchAnalysisWorker::loopHead() {
    BatchAnalysisQueue* queue = queue_.data();
    if (!queue || cancelled_ || queue->pending_.empty()) {
        end();
        return;
    }
    // Shares ownership of the document for the whole run, even if cancelAll empties pending_
    // meanwhile.
    game_ = queue->pending_.front();
    title_ = game_->title();
    spokenName_ = game_->playersName().value_or(title_);
    source_ = game_->sourceIdentifier();
    moveCount_ = qint64(game_->mainLine().size());
    operation_ = QUuid::createUuid();
    recordGameEvent(DiagnosticJournal::Kind::analysisStarted);
    analyzeOne();
}

void BatchAnalysisWorker::recordGameEvent(DiagnosticJournal::Kind kind) const {
    if (!queue_)
        return;
    DiagnosticJournal::Metrics metrics;
    metrics.total = moveCount_;
    queue_->record(kind, operation_, metrics);
}

void BatchAnalysisWorker::analyzeOne() {
    BatchAnalysisQueue* queue = queue_.data();
    auto* vm = new AnalysisViewModel(queue->engine_.makeCoordinator(), this);
    vm->setSkipsPostBatchEnrichment(true);
    // The batch names every game it could not store, once, at its end.
    vm->setTellsSaveFailure(false);
    vm->setRunServices(queue->runServices());
    vm_ = vm;
    queue->setCurrentVM(vm);
    key_ = AnalysisCache::cacheKey(*game_);
    // The mark is used up by this run; remove tells whether it was there.
    const bool forced = queue->forcedReanalysisKeys_.remove(key_);
    // A run that ends between two polls is seen at once.
    connect(vm, &AnalysisViewModel::phaseChanged, this, [this, vm] {
        if (next_ == &BatchAnalysisWorker::poll && !vm->phase().as<AnalysisPhase::Batch>())
            schedule(0, &BatchAnalysisWorker::poll);
    });
    idleSince_.reset();
    vm->analyzeFullGame(*game_, forced);
    // A cancel arriving during analyzeFullGame finds no waiting step to bring forward, so it is
    // checked here.
    if (cancelled_) {
        finishGame({});
        return;
    }
    poll();
}

void BatchAnalysisWorker::poll() {
    AnalysisViewModel* vm = vm_.data();
    if (cancelled_ || !vm || !queue_) {
        finishGame({});
        return;
    }
    // Looked at before the phase, so that a run that could not be stored is not taken for a
    // success even when its phase is Complete.
    if (vm->saveFailure()) {
        BatchAnalysisQueue::GameOutcome unsaved;
        unsaved.saveFailure = vm->saveFailure();
        finishGame(unsaved);
        return;
    }
    if (vm->keptPreviousResult()) {
        finishGame({});
        return;
    }
    const AnalysisPhase& phase = vm->phase();
    if (const auto* batch = phase.as<AnalysisPhase::Batch>()) {
        queue_->setCurrentProgress(batch->progress);
        idleSince_.reset();
        schedule(BatchAnalysisQueue::runningPollMs, &BatchAnalysisWorker::poll);
        return;
    }
    if (phase.as<AnalysisPhase::Enriching>()) {
        idleSince_.reset();
        schedule(BatchAnalysisQueue::runningPollMs, &BatchAnalysisWorker::poll);
        return;
    }
    if (phase.as<AnalysisPhase::Partial>()) {
        finishGame({});
        return;
    }
    if (phase.as<AnalysisPhase::Complete>()) {
        finishGame(successOutcome());
        return;
    }
    // Idle: the run ended without a verdict of its own.
    if (!vm->annotations().isEmpty() && AnalysisCache::completionState(key_).complete) {
        // Annotations alone do not count as success: the cache must also hold a complete result
        // for key_.
        finishGame(successOutcome());
        return;
    }
    if (vm->error()) {
        finishGame({});
        return;
    }
    // Nothing will come any more from a model that stays idle with nothing.
    if (!idleSince_) {
        // The first idle poll only starts the clock, and a running or enriching phase resets it,
        // so the 5000 ms are counted from the latest stretch of idling. At 120 ms a poll, that is
        // about 42 more polls.
        idleSince_.emplace();
        idleSince_->start();
    } else if (idleSince_->elapsed() >= BatchAnalysisQueue::idleGiveUpMs) {
        finishGame({});
        return;
    }
    schedule(BatchAnalysisQueue::idlePollMs, &BatchAnalysisWorker::poll);
}

BatchAnalysisQueue::GameOutcome BatchAnalysisWorker::successOutcome() {
    const AnalysisResult& result = vm_->result();
    BatchAnalysisQueue::GameOutcome outcome;
    outcome.success = true;
    outcome.whiteAccuracy = result.whiteAccuracy;
    outcome.blackAccuracy = result.blackAccuracy;
    // Accuracies of 80 and 90 average to 85. Two zeros leave the average unset instead of
    // reporting 0.
    if (std::max(result.whiteAccuracy, result.blackAccuracy) > 0)
        outcome.averageAccuracy = (result.whiteAccuracy + result.blackAccuracy) * 0.5;
    return outcome;
}

void BatchAnalysisWorker::finishGame(const BatchAnalysisQueue::GameOutcome& outcome) {
    // With next_ null, a late phaseChanged cannot schedule another poll.
    next_ = nullptr;
    timer_.stop();
    BatchAnalysisQueue* queue = queue_.data();
    // A newer worker may already run its own model: leave that one in place.
    if (queue && vm_ && queue->currentVM() == vm_.data())
        queue->setCurrentVM(nullptr);
    // Deletion is deferred because BatchAnalysisFollower still adopts from this model when
    // pendingChanged is emitted below.
    if (vm_)
        vm_->deleteLater();
    vm_ = nullptr;

    // Cancellation wins over the outcome; analysisPartial stands for everything else that is not a
    // success, failed runs included.
    const auto kind = cancelled_        ? DiagnosticJournal::Kind::analysisCancelled
                      : outcome.success ? DiagnosticJournal::Kind::analysisCompleted
                                        : DiagnosticJournal::Kind::analysisPartial;
    recordGameEvent(kind);
    if (cancelled_ || !queue) {
        end();
        return;
    }

    if (!queue->pending_.empty() && queue->pending_.front() == game_) {
        queue->pending_.erase(queue->pending_.begin());
        emit queue->pendingChanged();
    }
    BatchAnalysisQueue::CompletedEntry entry;
    entry.id = QUuid::createUuid();
    entry.name = title_;
    entry.averageAccuracy = outcome.averageAccuracy;
    entry.success = outcome.success;
    entry.partial = AnalysisCache::completionState(key_).partial;
    entry.saveFailure = outcome.saveFailure;
    entry.spokenName = spokenName_;
    queue->completed_.push_back(entry);
    emit queue->completedChanged();

    if (outcome.success && source_) {
        // Written without a signal of its own; setSpecialCounts below emits statusChanged for this
        // table and for the accuracies.
        queue->analyzedSourceIDs_.insert(*source_);
        if (outcome.whiteAccuracy && outcome.blackAccuracy &&
            std::max(*outcome.whiteAccuracy, *outcome.blackAccuracy) > 0)
            queue->accuracyBySourceID_.insert(*source_, {*outcome.whiteAccuracy, *outcome.blackAccuracy});
        queue->setSpecialCounts(*source_, AnalysisCache::specialCounts(key_));
    }
    queue->setCurrentProgress(0);
    game_.reset();
    // The next game starts from the timer and not by a nested call, so the stack does not grow
    // with the number of games.
    if (queue->pending_.empty())
        end();
    else
        schedule(0, &BatchAnalysisWorker::loopHead);
}

void BatchAnalysisWorker::end() {
    if (ended_)
        return;
    ended_ = true;
    next_ = nullptr;
    timer_.stop();
    if (BatchAnalysisQueue* queue = queue_.data()) {
        // A cancelled worker may end after new games were queued. The counters then belong to the
        // next worker and are left alone.
        if (queue->pending_.empty()) {
            queue->tellUnsavedGames();
            queue->setTotal(0);
            if (!queue->completed_.empty()) {
                queue->completed_.clear();
                emit queue->completedChanged();
            }
            queue->setCurrentProgress(0);
        }
        // Cleared in this same step, so that a game enqueued from now on gets a worker.
        if (queue->workerTask_.data() == this && queue->workerGeneration_ == generation_)
            queue->workerTask_ = nullptr;
    }
    // Deferred because callers up the stack, such as finishGame or fire, are still running in this
    // object.
    deleteLater();
}

} // namespace corvane
