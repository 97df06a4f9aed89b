#pragma once

#include <QWidget>

namespace corvane {

class GameSession;

// The board of a training session; its drills come later.
class TrainingBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit TrainingBoardView(GameSession& session, QWidget* parent = nullptr);
};

} // namespace corvane
