#pragma once

#include "app/look/PaletteFollower.h"
#include "app/training/TrainingCards.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QShortcut;
class QStackedWidget;

namespace corvane {

class AppState;
class BoardView;
class GameSession;
class TrainingController;
class TrainingDrillPanel;
class TrainingReviewBar;
class TrainingSetupPanel;
class TrainingSummaryPanel;

// The training screen of a game session: the header, the drill board, the
// bottom bar (verdict, line end or review) and the right-hand panel (set-up,
// drill or summary). It draws the session's training controller and hands it
// every click and key; it decides nothing itself.
class TrainingBoardView : public QWidget {
    Q_OBJECT
  public:
    TrainingBoardView(GameSession& session, AppState& appState, QWidget* parent = nullptr);
    ~TrainingBoardView() override;

    TrainingController* controller() const { return controller_.get(); }
    BoardView* board() const { return board_; }
    TrainingSetupPanel* setupPanel() const { return setup_; }
    FeedbackBanner* feedbackBanner() const { return banner_; }
    LineEndCard* lineEndCard() const { return lineEnd_; }
    // The bottom bar's panel shown, none when empty.
    QWidget* bottomPanel() const;
    // The right-hand panel's content shown.
    QWidget* rightPanel() const;
    QWidget* drillPanelSlot() const { return drillSlot_; }
    QWidget* summarySlot() const { return summarySlot_; }
    TrainingReviewBar* reviewBar() const { return reviewBar_; }
    TrainingDrillPanel* drillPanel() const { return drill_; }
    TrainingSummaryPanel* summaryPanel() const { return summary_; }
    QPushButton* quitButton() const { return quit_; }
    QLabel* countersLabel() const { return progress_; }
    QLabel* scoreLabel() const { return score_; }

    // Reads the controller and its session again.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void build(AppState& appState);
    QWidget* buildHeader();
    void watchSession();

    std::shared_ptr<TrainingController> controller_;
    ColorBook colors_;
    PaletteFollower follower_;
    QLabel* symbol_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* counters_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* score_ = nullptr;
    BoardView* board_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    FeedbackBanner* banner_ = nullptr;
    LineEndCard* lineEnd_ = nullptr;
    TrainingReviewBar* reviewBar_ = nullptr;
    QWidget* bottomEmpty_ = nullptr;
    QStackedWidget* right_ = nullptr;
    TrainingSetupPanel* setup_ = nullptr;
    QWidget* drillSlot_ = nullptr;
    QWidget* summarySlot_ = nullptr;
    TrainingDrillPanel* drill_ = nullptr;
    TrainingSummaryPanel* summary_ = nullptr;
    QPushButton* quit_ = nullptr;
    QShortcut* startKey_ = nullptr;
    QShortcut* continueKey_ = nullptr;
    QPointer<QObject> watchedSession_;
    QList<QMetaObject::Connection> sessionConnections_;
};

} // namespace corvane
