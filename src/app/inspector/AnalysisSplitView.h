#pragma once

#include "app/inspector/AnalysisSplitLayout.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class Settings;

// What the column hands its split view at each build. A token changes
// whenever its pane's minimum height may have changed; the functions give
// that minimum for a width.
struct AnalysisSplitInputs {
    bool explorerCollapsed = false;
    int topContentToken = 0;
    std::function<double(double)> measureTopMin;
    int bottomContentToken = 0;
    // The collapsed bottom's height at a width; none keeps it at 44.
    std::function<double(double)> measureCollapsedStrip = nullptr;
    std::function<double(double)> measureBottomMin;
};

// The grab area over a one-point divider: a drag reports the y the divider
// is asked to move to, in the split view.
class SplitDivider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int grabHeight = 7;
    explicit SplitDivider(QWidget* parent = nullptr);

  signals:
    void dragged(double y);
    void released();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<double> grabOffset_;
};

// The analysis column's panes stacked with horizontal dividers: the top
// (the engine's view), an optional ghost pane and the bottom (the explorer),
// laid out by AnalysisSplitLayout. The top keeps the height the user last
// dragged it to, the bottom can collapse to a strip, and the dividers'
// positions are kept in the settings when an autosave store is given.
class AnalysisSplitView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* autosaveKey = "corvane.analysisInspector.splitV2";
    static constexpr int dividerThickness = 1;
    static constexpr int remeasureDelayMs = 120;

    // The ghost pane is shown only once `setGhostPresent(true)`; without an
    // autosave store nothing is read or written.
    AnalysisSplitView(QWidget* top, QWidget* ghost, QWidget* bottom, Settings* autosave,
                      QWidget* parent = nullptr);

    void setInputs(AnalysisSplitInputs inputs);
    void setGhostPresent(bool present);
    void setExplorerCollapsed(bool collapsed);

    bool hasGhost() const { return hasGhost_; }
    bool explorerCollapsed() const { return explorerCollapsed_; }
    std::vector<QWidget*> panes() const;
    std::vector<double> paneHeights() const;
    // The divider under pane `index`; hidden when unused.
    SplitDivider& divider(int index) const { return *dividers_[std::size_t(index)]; }
    std::optional<double> desiredTop() const { return desiredTop_; }
    std::optional<double> savedBottomPos() const { return savedBottomPos_; }
    double measuredTopMin() const { return top_.measured; }
    double measuredBottomMin() const { return bottom_.measured; }
    int topMeasureCount() const { return top_.count; }
    int bottomMeasureCount() const { return bottom_.count; }
    AnalysisSplitLayout::Metrics metrics() const;

    // What a drag of divider `index` to `y` does, within its limits.
    void dragDivider(int index, double y);
    // Writes the panes' heights under the autosave key.
    void savePositions();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // A pane's measured minimum, kept with the token and width it was made for.
    struct Measure {
        std::function<double(double)> function;
        int token = 0;
        int measuredToken = INT_MIN;
        double measuredWidth = -1;
        double measured = 0;
        int count = 0;
        QTimer work;

        void take(double width) {
            measuredToken = token;
            measuredWidth = width;
            measured = function ? function(width) : 0;
            ++count;
        }
    };

    void measureIfNeeded(Measure& measure);
    void remeasure(Measure& measure);
    // One layout pass, never inside another.
    void guardedPass(std::optional<double> target, double ghostHeight, bool ghostFromCurrent);
    void layoutPanes(std::optional<double> target, double ghostHeight, bool ghostFromCurrent);
    void applyHeights(const std::vector<double>& heights);
    void afterUserResize();
    void restorePositions();

    QWidget* topPane_;
    QWidget* ghostPane_;
    QWidget* bottomPane_;
    QPointer<Settings> autosave_;
    std::array<SplitDivider*, 2> dividers_{};
    bool hasGhost_ = false;
    bool explorerCollapsed_ = false;
    std::optional<double> savedBottomPos_;
    std::optional<double> desiredTop_;
    std::optional<double> restoredGhost_;
    double lastLaidOutTop_ = 0;
    bool normalizing_ = false;
    Measure top_;
    Measure bottom_;
    std::function<double(double)> measureStrip_;
};

} // namespace corvane
