#pragma once

#include <QWidget>

class QLabel;

namespace corvane {

class AppState;
class GameSession;

// The bar at the bottom of a game window. Until the batch queue exists it
// names the open games and the focused one.
class StatusBarView : public QWidget {
    Q_OBJECT
  public:
    explicit StatusBarView(AppState& appState, QWidget* parent = nullptr);
    QString text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    AppState& appState_;
    QLabel* label_;
};

// The board of a training session; its drills come later.
class TrainingBoardView : public QWidget {
    Q_OBJECT
  public:
    explicit TrainingBoardView(GameSession& session, QWidget* parent = nullptr);
};

} // namespace corvane
