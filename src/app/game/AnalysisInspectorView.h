#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace corvane {

class BatchAnalysisQueue;

class AnalysisViewModel;
class AppTooltips;
class BranchesPanelView;
class ECODatabase;
class EngineTabView;
class EvalTabView;
class GameMoveTableModel;
class GameSession;
class HoveredLineIndex;
class InfoTabView;
class MoveListScrollView;
class Settings;
class StudyAnalysisStore;
class VariationLinesSectionView;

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

    static constexpr const char* analysisTabKey = "tessalt.analysis.tab";
    // Adds the engine lines' and the game information's tabs under the
    // moves, fed from the session; the pointed engine line goes to `hovered`.
    void showAnalysisTabs(Settings& settings, AppTooltips* tooltips, const ECODatabase* openings,
                          HoveredLineIndex* hovered);
    QTabWidget* analysisTabs() const { return tabs_; }
    EngineTabView* engineTab() const { return engineTab_; }
    InfoTabView* infoTab() const { return infoTab_; }
    EvalTabView* evalTab() const { return evalTab_; }
    // The continuations of the current move, under the engine lines.
    VariationLinesSectionView* variationLines() const { return variationLines_; }
    // Gives the engine tab the session's current lines, position and preview state.
    void refreshEngineTab();
    // Gives the evaluation tab the session's analysis, current move and clocks.
    void refreshEvalTab();

    // Puts the painted move list, fed from the session, in the place of the
    // plain table of moves; a click on a move goes to it.
    void showMoveList(Settings& settings, AppTooltips* tooltips, StudyAnalysisStore* studyAnalysis);
    MoveListScrollView* moveList() const { return moveList_; }
    // The branches around the current move, under the move list.
    BranchesPanelView* branchesPanel() const { return branches_; }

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
    QTabWidget* tabs_ = nullptr;
    EngineTabView* engineTab_ = nullptr;
    InfoTabView* infoTab_ = nullptr;
    EvalTabView* evalTab_ = nullptr;
    QPointer<Settings> settings_;
    MoveListScrollView* moveList_ = nullptr;
    VariationLinesSectionView* variationLines_ = nullptr;
    BranchesPanelView* branches_ = nullptr;
};

} // namespace corvane
