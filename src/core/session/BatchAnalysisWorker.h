#pragma once

#include "core/session/BatchAnalysisQueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace corvane {

class AnalysisViewModel;

// Empties its queue one game at a time: each game gets a model of its own
// over the queue's engine, which runs the usual whole-game analysis and
// stores the result; the worker polls that model, publishes its progress and
// records the outcome. A state machine on the main thread whose waits are one
// timer, so that a cancellation wakes it. It deletes itself once it ends.
class BatchAnalysisWorker : public QObject {
    Q_OBJECT
  public:
    BatchAnalysisWorker(BatchAnalysisQueue& queue, int generation);
    ~BatchAnalysisWorker() override;

    int generation() const { return generation_; }
    bool isCancelled() const { return cancelled_; }
    // Starts the engine, then the first game.
    void begin();
    // The worker leaves its game at its next step, which comes at once.
    void cancel();

  private:
    using Step = void (BatchAnalysisWorker::*)();
    void schedule(int ms, Step step);
    void fire();
    void loopHead();
    void analyzeOne();
    void recordGameEvent(DiagnosticJournal::Kind kind) const;
    void poll();
    void finishGame(const BatchAnalysisQueue::GameOutcome& outcome);
    BatchAnalysisQueue::GameOutcome successOutcome();
    void end();

    QPointer<BatchAnalysisQueue> queue_;
    const int generation_;
    bool cancelled_ = false;
    bool ended_ = false;
    QTimer timer_;
    Step next_ = nullptr;

    // The game at the head of the queue.
    BatchAnalysisQueue::DocumentPtr game_;
    QString title_;
    QString spokenName_;
    std::optional<QString> source_;
    QString key_;
    QUuid operation_;
    qint64 moveCount_ = 0;
    QPointer<AnalysisViewModel> vm_;
    std::optional<QElapsedTimer> idleSince_;
};

} // namespace corvane
