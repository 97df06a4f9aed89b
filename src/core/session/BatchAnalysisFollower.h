#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace corvane {

class AnalysisViewModel;
class BatchAnalysisQueue;
class GameSession;

// Lets a game window follow the batch analysis of its own game: every half
// second the session's model takes over what the batch model has found so
// far, and once the batch is done with the game it takes the batch's last
// word, then the stored result afresh when there is one.
class BatchAnalysisFollower : public QObject {
    Q_OBJECT
  public:
    static constexpr int adoptionIntervalMs = 500;

    BatchAnalysisFollower(GameSession& session, BatchAnalysisQueue& queue, QObject* parent = nullptr);

    // One adoption step, as the timer runs it.
    void adopt();

  private:
    void followQueue();

    QPointer<GameSession> session_;
    QPointer<BatchAnalysisQueue> queue_;
    QTimer timer_;
    bool analysing_ = false;
    // The batch model last followed; alive until the event loop next runs.
    QPointer<AnalysisViewModel> followed_;
};

} // namespace corvane
