/*
 * Works out, by arithmetic alone, how a height is shared between two or three stacked panes and
 * how far each divider may travel. Results depend only on the arguments, so the caller carries the
 * wanted top height from one pass to the next. bottomReserve and topMinimum set the limits which
 * both the layout pass and the divider ranges use, so a drag and the pass after it follow the same
 * minimums.
 */
#include "app/inspector/AnalysisSplitLayout.h"

#include <algorithm>

namespace corvane::AnalysisSplitLayout {

// The 140 floor is applied last and beats the half-view cap: a total of 200 with a measured 120
// gives min(100, 120), then 140.
double bottomReserve(const Metrics& m) {
    if (m.collapsed)
        return m.collapsedStrip;
    return std::max(minBottomExpanded, std::min(m.total / 2, m.measuredBottomMin));
}

// In a short view the ceiling wins over the 300 minimum: a total of 400 with a reserve of 140 and
// no ghost gives 260.
double topMinimum(const Metrics& m) {
    const double ceiling = m.total - bottomReserve(m) - (m.hasGhost() ? ghostMin : 0);
    return std::max(0.0, std::min(std::max(m.measuredTopMin, minTop), ceiling));
}

std::optional<Frames> layoutPanes(const Pass& pass) {
    const Metrics& m = pass.metrics;
    const int n = m.paneCount;
    if (n <= 0 || m.total <= 0)
        return std::nullopt;
    const auto currentHeight = [&](int pane) {
        return pane < int(pass.current.size()) ? pass.current[std::size_t(pane)] : 0.0;
    };
    Frames frames;
    frames.desiredTop = pass.desiredTop;
    const double available = std::max(m.total - m.divider * (n - 1), 0.0);
    if (n == 1) {
        frames.heights = {available};
        frames.laidOutTop = available;
        return frames;
    }

    // Both minimums are cut to the available height, because bottomReserve and topMinimum work
    // from the total, dividers included.
    const double bottomMin = std::min(bottomReserve(m), available);
    const double room = std::max(available - bottomMin, 0.0);
    const double topMin = std::max(0.0, std::min(available - bottomMin, topMinimum(m)));
    double ghost =
        n == 2 ? 0 : std::max(ghostMin, pass.ghostFromCurrent ? currentHeight(1) : pass.ghostHeight);

    double target = 0;
    // A target leaves desiredTop as it came, so a one-off height does not replace the wanted one.
    if (pass.target) {
        target = *pass.target;
    } else if (pass.desiredTop) {
        target = *pass.desiredTop;
    } else {
        target = std::max(currentHeight(0), m.total * 0.65);
        frames.desiredTop = target;
    }

    double top = std::max(target, topMin);
    if (room < top + ghost) {
        // Too short for everything: the top gives way down to its minimum
        // first, so that lines shown under it keep a height that shows them;
        // then the ghost, never below 80 while there is room for it.
        const double squeezedGhost =
            n == 2 ? 0 : std::max(std::min(room, ghostMin), std::min(std::max(room - topMin, 0.0), ghost));
        // With room 458, topMin 300, ghost 180 and top 500, the ghost gets 158 and the top 300.
        const double topRoom = std::max(room - squeezedGhost, 0.0);
        top = std::min(topRoom, std::max(topMin, std::min(topRoom, top)));
        ghost = squeezedGhost;
    }
    if (m.collapsed) {
        // A collapsed bottom keeps exactly its strip.
        const double rest = std::max(room - top - ghost, 0.0);
        (n == 2 ? top : ghost) += rest;
    }

    frames.heights.push_back(top);
    if (n == 3)
        frames.heights.push_back(ghost);
    // The bottom takes the remainder, so heights and dividers add up to the total.
    frames.heights.push_back(std::max(available - top - ghost, 0.0));
    frames.laidOutTop = top;
    return frames;
}

double dividerMinimum(const Metrics& m, int divider, const std::vector<double>& heights) {
    // dividerMaximum returns the same value here, which leaves the divider above a collapsed
    // bottom no range.
    if (m.collapsed && divider == m.paneCount - 2)
        return m.total - m.collapsedStrip;
    if (divider != 0)
        return (heights.empty() ? 0 : heights.front()) + ghostMin;
    return topMinimum(m);
}

double dividerMaximum(const Metrics& m, int divider, const std::vector<double>& heights) {
    if (m.collapsed)
        return divider == m.paneCount - 2 ? m.total - m.collapsedStrip
                                          : m.total - ghostMin - m.collapsedStrip;
    const double reserve = bottomReserve(m);
    if (divider == 0)
        return m.total - reserve - (m.hasGhost() ? ghostMin : 0);
    const double top = heights.empty() ? 0 : heights.front();
    // The ghost may grow to about a third of the view, less if the bottom's reserve is reached
    // first.
    return std::min(m.total / 3 + top, m.total - reserve);
}

// With a total of 800, a saved position of 700 leaves 100, raised to 140, so the target is 660; a
// ghost of 180 lowers it to 480.
double expandedTopTarget(const Metrics& m, std::optional<double> savedBottomPos, double ghostHeight) {
    const double bottom = savedBottomPos ? m.total - *savedBottomPos : m.total * 0.4;
    double target = m.total - std::max(bottom, minBottomExpanded);
    if (m.hasGhost())
        target -= ghostHeight;
    return std::max(target, minTop);
}

} // namespace corvane::AnalysisSplitLayout
