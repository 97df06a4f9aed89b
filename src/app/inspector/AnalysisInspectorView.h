#pragma once

#include "app/explorer/PositionExplorerView.h"
#include "app/inspector/AnalysisPanelView.h"
#include "app/inspector/GhostLinesPanel.h"
#include "app/inspector/ReviewStripView.h"
#include "core/session/GhostLine.h"
#include "core/session/GhostWiring.h"
#include "core/session/MoveListActions.h"
#include "core/session/ReviewLine.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QParallelAnimationGroup;

namespace corvane {

class AnalysisSplitView;
class BatchAnalysisQueue;
class BranchNameDialog;
class BranchesPanelView;
class GameSession;
class HoveredLineIndex;
class MoveListScrollView;
class NavigationBar;
class NotesPanelView;
class NotationToolbar;
class ReviewStripView;
class Settings;

// The previewed line and step in one source's lines, as the game window reads them.
using GhostIndices = GhostWiring::Indices;

// What the game window hands its inspector.
struct AnalysisInspectorInputs {
    QPointer<BatchAnalysisQueue> batchQueue{};
    AnalysisPanelServices panels{};
    // Owned by the window, read by the board.
    QPointer<HoveredLineIndex> hoveredLineIndex{};
    std::function<GhostIndices()> ghostIndices{};
    std::function<GhostIndices()> ghostTreeIndices{};
    std::function<std::optional<GhostInspectorInfo>()> ghostInfoProvider{};
    GhostLinesPanelServices ghostLines{};
    // Where the move list's edit requests write a study and tell the outcome.
    MoveListActionPorts actions{};
    // Editing a note ended: the board takes the keys back.
    std::function<void()> onNotesEndEditing{};
    // Opens a game the explorer lists; without it nothing opens.
    PositionExplorerView::OpenLibraryGame onOpenLibraryGame{};
    // Shows a study the explorer lists, as the application state does.
    PositionExplorerView::OpenStudy openStudy{};
    // The stores and the Lichess client the explorer reads.
    PositionExplorerServices explorer{};
    // The analysis split keeps its dividers in the settings.
    bool splitAutosave = true;
};

// The 10-point grip between the inspector's columns: a drag reports the
// pointer's x in the inspector, a double click asks for the default width.
class InspectorResizeHandle : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 10;
    explicit InspectorResizeHandle(QWidget* parent = nullptr);

  signals:
    void dragged(double x);
    void resetRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    std::optional<QPointF> press_;
    bool dragging_ = false;
};

// The column beside a game's board: the moves column (the move list over
// the branches panel) and, unless hidden, the analysis column (a banner
// while the analysis is partial, the header panel, then a split of the
// content panel with the review strip, the ghost lines and the explorer),
// with a handle between them that sets the moves column's width for every
// window.
class AnalysisInspectorView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* movesColumnWidthKey = "ui.movesColumnWidth";
    static constexpr const char* movesTextScaleKey = "ui.movesTextScale";
    static constexpr double defaultMovesColumnWidth = 400;
    static constexpr int movesColumnMinimumWidth = 240;
    // Room for the analysis column's tab titles, verdict and explorer header, whole.
    static constexpr int analysisColumnMinimumWidth = 260;
    static constexpr int transitionMs = 200;

    AnalysisInspectorView(GameSession& session, Settings& settings, AnalysisInspectorInputs inputs,
                          QWidget* parent = nullptr);

    // The moves column's width for the inspector's total width, the analysis
    // column keeping `analysisLeast` when there is room for both.
    static double movesColumnWidth(double total, double stored,
                                   int analysisLeast = analysisColumnMinimumWidth);
    // The analysis column's least width: its texts' own, or 260.
    int analysisColumnLeastWidth() const;
    // The least width that leaves both columns whole, or the moves column alone.
    int leastWidth() const;
    // What a drag of the handle to `x` stores, or none for a change under a point.
    static std::optional<int> dragWidthToStore(double x, double total, double stored);

    GameSession& session() const { return session_; }
    QWidget& movesColumn() const { return *movesColumn_; }
    QWidget& analysisColumn() const { return *analysisColumn_; }
    InspectorResizeHandle& resizeHandle() const { return *handle_; }
    MoveListScrollView* moveList() const { return moveList_; }
    NotationToolbar& notationToolbar() const { return *toolbar_; }
    NavigationBar& navigationBar() const { return *navigation_; }
    ReviewStripView& reviewStrip() const { return *reviewStrip_; }
    NotesPanelView& notesPanel() const { return *notes_; }
    // The branch-name dialog, while open.
    BranchNameDialog* branchNameDialog() const;
    void beginBranchRename(const MoveNode::Ptr& node);
    // What "Enregistrer" does with the field's text.
    void commitBranchRename(const QString& draft);
    // The recommendation of the current move, in the stored notation.
    std::optional<ReviewInfo> reviewInfo() const;
    void performContextAction(const MoveNode::Ptr& node, MoveListView::ContextAction action);
    BranchesPanelView* branchesPanel() const { return branches_; }
    AnalysisPanelView& headerPanel() const { return *header_; }
    AnalysisPanelView& contentPanel() const { return *content_; }
    // Shown while the provider gives ghost lines.
    GhostLinesPanel& ghostLinesPanel() const { return *ghostLines_; }
    QLabel& partialLabel() const { return *partialText_; }
    QWidget& partialBanner() const { return *partialRow_; }
    AnalysisSplitView& splitView() const { return *split_; }
    PositionExplorerView& explorer() const { return *explorer_; }

    // What the split view is told may change each pane's minimum height.
    static int topContentToken(const std::optional<ReviewInfo>& review);
    static int bottomContentToken(bool explorerCollapsed, bool hasOpeningStats);
    // The panes' minimum heights at a width, measured on fresh copies.
    double measureTopMinimum(double width) const;
    double measureBottomMinimum(double width) const;
    // The content panel's actions: engine moves played from the current
    // move, a main-line ply (0 is the start) selected.
    static void playEngineMoves(GameSession& session, const QStringList& sans);
    static void selectMainLinePly(GameSession& session, int ply);
    void openStudyFromExplorer(const StudyEntry& entry, std::optional<qint64> ply,
                               const std::optional<QString>& variationPath);
    bool isTransitionRunning() const;

    // Reads the session into both panels; signals bring it here once per turn of the event loop.
    void build();
    int buildCount() const { return buildCount_; }
    int ghostInfoQueries() const { return ghostInfoQueries_; }
    const std::optional<GhostInspectorInfo>& ghostInfo() const { return ghostInfo_; }
    AnalysisPanelInputs headerInputs() const;
    AnalysisPanelInputs contentInputs() const;
    PositionExplorerInputs explorerInputs() const;
    // The drag and the double click of the handle.
    void dragHandle(double x);
    void resetMovesColumnWidth();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildMovesColumn();
    void buildAnalysisColumn();
    void refreshReviewStrip(const std::optional<ReviewInfo>& info);
    ReviewStripInputs reviewStripInputs(const ReviewInfo& info) const;
    void refreshMovesColumn();
    void scheduleBuild();
    void layoutColumns();
    void toggleAnalysisColumn();
    void publishTextScale();
    double storedWidth() const;

    GameSession& session_;
    Settings& settings_;
    AnalysisInspectorInputs inputs_;
    // Queued work may arrive after the session closed.
    QPointer<QObject> alive_;
    QTimer buildTimer_;
    int buildCount_ = 0;
    int ghostInfoQueries_ = 0;
    std::optional<GhostInspectorInfo> ghostInfo_;
    QWidget* movesColumn_ = nullptr;
    MoveListScrollView* moveList_ = nullptr;
    BranchesPanelView* branches_ = nullptr;
    InspectorResizeHandle* handle_ = nullptr;
    QWidget* analysisColumn_ = nullptr;
    QWidget* partialRow_ = nullptr;
    QLabel* partialIcon_ = nullptr;
    QLabel* partialText_ = nullptr;
    AnalysisPanelView* header_ = nullptr;
    AnalysisPanelView* content_ = nullptr;
    GhostLinesPanel* ghostLines_ = nullptr;
    AnalysisSplitView* split_ = nullptr;
    PositionExplorerView* explorer_ = nullptr;
    QWidget* reviewDivider_ = nullptr;
    ReviewStripView* reviewStrip_ = nullptr;
    NotationToolbar* toolbar_ = nullptr;
    NavigationBar* navigation_ = nullptr;
    NotesPanelView* notes_ = nullptr;
    QLabel* movesTitle_ = nullptr;
    MoveNode::Ptr renamingBranch_;
    QPointer<BranchNameDialog> branchDialog_;
    QPointer<QParallelAnimationGroup> transition_;
};

} // namespace corvane
