#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace corvane {

class BatchAnalysisQueue;

class AnalysisViewModel;
class GameMoveTableModel;
class GameSession;

// The right pane of a game window. For now: the state of the game's analysis,
// the button that starts it and the main line with each move's class; a
// click on a move goes to it.
class AnalysisInspectorView : public QWidget {
    Q_OBJECT
  public:
    // `queue` runs the game's whole analysis; without one the button does nothing.
    AnalysisInspectorView(GameSession& session, BatchAnalysisQueue* queue, QWidget* parent = nullptr);

    // One line on where the analysis stands, in French.
    static QString stateText(AnalysisViewModel& analysis, const BatchAnalysisQueue* queue);

    GameMoveTableModel& moves() const { return *model_; }
    QTableView& table() const { return *table_; }
    QLabel& stateLabel() const { return *state_; }
    QPushButton& analyzeButton() const { return *analyze_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refreshState();
    void followCurrentNode();
    void applyScheme();

    GameSession& session_;
    QPointer<BatchAnalysisQueue> queue_;
    // Queued signals may arrive after the session closed.
    QPointer<QObject> alive_;
    GameMoveTableModel* model_;
    QLabel* state_;
    QPushButton* analyze_;
    QTableView* table_;
};

} // namespace corvane
