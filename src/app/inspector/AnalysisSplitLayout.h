#pragma once

#include <optional>
#include <vector>

namespace corvane::AnalysisSplitLayout {

// Heights in points, panes stacked top to bottom: the analysis (top), the
// ghost lines (middle, optional) and the explorer (bottom).
inline constexpr double minTop = 300;
inline constexpr double minBottomExpanded = 140;
inline constexpr double collapsedBottom = 44;
inline constexpr double ghostMin = 80;
inline constexpr double defaultGhost = 180;

// What every rule reads of the split view: its height, the panes' count and
// the minimum heights their contents asked for.
struct Metrics {
    double total = 0;
    double divider = 1;
    int paneCount = 2;
    bool collapsed = false;
    double measuredTopMin = 0;
    double measuredBottomMin = 0;
    // The collapsed bottom's height: more than 44 when a narrow pane puts
    // its header's controls under the title.
    double collapsedStrip = collapsedBottom;

    bool hasGhost() const { return paneCount == 3; }
};

// What the bottom pane keeps: its strip when collapsed, else its content's
// height within 140 and half the view.
double bottomReserve(const Metrics& m);
// The top's least height, leaving room for the bottom's reserve and a ghost's 80.
double topMinimum(const Metrics& m);

struct Pass {
    Metrics metrics;
    // The panes' present heights, top first.
    std::vector<double> current{};
    // Lays the top out at this height for this pass only.
    std::optional<double> target{};
    double ghostHeight = 0;
    bool ghostFromCurrent = true;
    std::optional<double> desiredTop{};
};

struct Frames {
    std::vector<double> heights;
    // The first pass settles the wanted top height; later ones keep it.
    std::optional<double> desiredTop;
    double laidOutTop = 0;
};

// None when there is nothing to lay out (no pane, no height).
std::optional<Frames> layoutPanes(const Pass& pass);

// The range a divider (0 at the top) may be dragged in, as the y of its top
// edge, given the panes' present heights.
double dividerMinimum(const Metrics& m, int divider, const std::vector<double>& heights);
double dividerMaximum(const Metrics& m, int divider, const std::vector<double>& heights);

// The top's height when the bottom pane opens again: its height at the last
// collapse (`savedBottomPos`, the y above it) or 40 % of the view.
double expandedTopTarget(const Metrics& m, std::optional<double> savedBottomPos, double ghostHeight);

} // namespace corvane::AnalysisSplitLayout
