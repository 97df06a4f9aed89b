#pragma once

#include "core/positions/PositionalSignals.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace corvane {

class AnalysisViewModel;
class AppState;
class AppTooltips;
class BatchAnalysisQueue;
class GameSession;

// What the status bar says, from the state it is given.
namespace StatusBarPresenter {

// "Stockfish", "Analyse globale · 42 %" or "Stockfish · profondeur 22";
// `analysis` is the focused game's, none without one. A game under training
// shows the training's board, not the position its live search is about.
QString engineStatusText(const AnalysisViewModel* analysis, bool training = false);
// The focused game's current position when it is a dead draw.
std::optional<PositionalSignals::DeadPosition> deadPositionKind(const GameSession* focused);
QString deadPositionNote(PositionalSignals::DeadPosition kind);
// Done over total, the game under way counting for its share; 0 to 1.
double batchProgress(qsizetype completed, int total, double currentProgress, bool hasPending);
// "3/5".
QString queueCountText(qsizetype completed, int total);
// "1 partie ouverte", "2 parties ouvertes"; empty with no game open.
QString openGamesText(qsizetype sessions);

} // namespace StatusBarPresenter

// The capsule of the batch queue: its count, the game under way and its progress.
class BatchQueueButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int titleMaxWidth = 160;
    static constexpr int progressWidth = 80;

    explicit BatchQueueButton(QWidget* parent = nullptr);
    void setState(const QString& count, const QString& title, double progress);
    const QString& countText() const { return count_; }
    const QString& title() const { return title_; }
    // The title as drawn, cut in the middle.
    QString shownTitle() const;
    double progress() const { return progress_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString count_;
    QString title_;
    double progress_ = 0;
};

// The thin bar at the foot of a game window: what the engine does for the
// focused game, the batch queue, a dead-draw note, the open games and the
// library's size. Every bar follows the focused session, not its own window's.
class StatusBarView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int barHeight = 22;

    // The queue comes from the state's services.
    explicit StatusBarView(AppState& appState, QWidget* parent = nullptr);
    // The queue button opens the queue's progress over the given window.
    void setOnShowBatchQueue(std::function<void(QWidget* from)> show) { showBatchQueue_ = std::move(show); }

    QString engineStatus() const;
    // Empty when the position is no dead draw.
    QString deadPositionNote() const;
    QString openGamesText() const;
    // Empty with an empty library.
    QString libraryCountText() const;
    bool queueShown() const;
    BatchQueueButton& queueButton() const { return *queueButton_; }
    QWidget& libraryGroup() const { return *libraryGroup_; }

    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void followFocusedSession();
    void restyle();

    AppState& appState_;
    QPointer<BatchAnalysisQueue> queue_;
    std::function<void(QWidget*)> showBatchQueue_;
    QPointer<GameSession> watched_;
    QList<QMetaObject::Connection> sessionConnections_;
    QLabel* cpuIcon_;
    QLabel* status_;
    QWidget* queueGroup_;
    BatchQueueButton* queueButton_;
    QWidget* deadGroup_;
    QLabel* deadIcon_;
    QLabel* deadNote_;
    QLabel* openGames_;
    QWidget* libraryGroup_;
    QLabel* booksIcon_;
    QLabel* libraryCount_;
    QList<QLabel*> separators_;
};

} // namespace corvane
