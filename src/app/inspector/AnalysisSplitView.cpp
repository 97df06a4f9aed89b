/*
 * Stacks the analysis, an optional ghost pane and the explorer in one widget and keeps their
 * heights within the limits of AnalysisSplitLayout. Changes of input, size, ghost or collapse
 * state and divider drags lead to guardedPass, which refreshes the measured minimums, computes the
 * heights and applies them to the panes and dividers. desiredTop_ holds the top height wanted
 * across passes, while lastLaidOutTop_ holds what the last pass could give, and comparing the two
 * worlds tells a user's drag from a squeeze. Heights are stored when a drag ends and read back at
 * construction, before the first pass.
 */
#include "app/inspector/AnalysisSplitView.h"

#include "app/look/Palette.h"
#include "core/settings/Settings.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace Layout = AnalysisSplitLayout;

namespace {

// The grab strip is centred on the thin line between panes, so this is the distance from the
// strip's top to that line.
constexpr int grabAbove = SplitDivider::grabHeight / 2;

} // namespace

// SplitDivider

SplitDivider::SplitDivider(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitVCursor);
    setFixedHeight(grabHeight);
}

void SplitDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Keeps the pointer's distance from the line, not from the strip's top, so that the line does
    // not jump to the pointer when the drag starts.
    grabOffset_ = event->position().y() - grabAbove;
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event) {
    // The position is mapped to the parent because the strip itself moves during the drag; its own
    // coordinates would shift under the pointer.
    if (grabOffset_)
        emit dragged(mapToParent(event->position()).y() - *grabOffset_);
}

void SplitDivider::mouseReleaseEvent(QMouseEvent*) {
    // Without a drag begun by a left press there is nothing to end, and no positions get stored.
    if (!grabOffset_)
        return;
    grabOffset_.reset();
    emit released();
}

// AnalysisSplitView

AnalysisSplitView::AnalysisSplitView(QWidget* top, QWidget* ghost, QWidget* bottom, Settings* autosave,
                                     QWidget* parent)
    : QWidget(parent), topPane_(top), ghostPane_(ghost), bottomPane_(bottom), autosave_(autosave) {
    setObjectName(QStringLiteral("corvane.analysisSplit"));
    for (QWidget* pane : {topPane_, ghostPane_, bottomPane_})
        if (pane)
            pane->setParent(this);
    // The ghost stays hidden and out of panes() until setGhostPresent(true).
    if (ghostPane_)
        ghostPane_->hide();
    for (std::size_t i = 0; i < dividers_.size(); ++i) {
        auto* divider = new SplitDivider(this);
        divider->setObjectName(QStringLiteral("corvane.analysisSplit.divider%1").arg(i));
        connect(divider, &SplitDivider::dragged, this, [this, i](double y) { dragDivider(int(i), y); });
        connect(divider, &SplitDivider::released, this, &AnalysisSplitView::savePositions);
        dividers_[i] = divider;
    }
    for (Measure* measure : {&top_, &bottom_}) {
        measure->work.setSingleShot(true);
        measure->work.setInterval(remeasureDelayMs);
        connect(&measure->work, &QTimer::timeout, this, [this, measure] { remeasure(*measure); });
    }
    // Comes before any layout pass, so a stored top height takes precedence over the default share
    // of 65 %.
    restorePositions();
}

// The order is top to bottom, and divider i lies between entries i and i + 1; a hidden ghost is
// left out, so the indices shift with it.
std::vector<QWidget*> AnalysisSplitView::panes() const {
    if (hasGhost_ && ghostPane_)
        return {topPane_, ghostPane_, bottomPane_};
    return {topPane_, bottomPane_};
}

std::vector<double> AnalysisSplitView::paneHeights() const {
    std::vector<double> heights;
    for (QWidget* pane : panes())
        heights.push_back(pane->height());
    return heights;
}

// The strip's height is asked for at the present width on each call while collapsed, and never
// falls below 44.
Layout::Metrics AnalysisSplitView::metrics() const {
    return {.total = double(height()),
            .divider = dividerThickness,
            .paneCount = int(panes().size()),
            .collapsed = explorerCollapsed_,
            .measuredTopMin = top_.measured,
            .measuredBottomMin = bottom_.measured,
            .collapsedStrip = explorerCollapsed_ && measureStrip_
                                  ? std::max(Layout::collapsedBottom, measureStrip_(width()))
                                  : Layout::collapsedBottom};
}

void AnalysisSplitView::setInputs(AnalysisSplitInputs inputs) {
    // The tokens must be compared before they are overwritten below.
    const bool tokensChanged =
        inputs.topContentToken != top_.token || inputs.bottomContentToken != bottom_.token;
    top_.token = inputs.topContentToken;
    top_.function = std::move(inputs.measureTopMin);
    bottom_.token = inputs.bottomContentToken;
    bottom_.function = std::move(inputs.measureBottomMin);
    measureStrip_ = std::move(inputs.measureCollapsedStrip);
    const bool collapsedChanged = inputs.explorerCollapsed != explorerCollapsed_;
    // Runs after the functions are stored, since its pass already measures with them. When the
    // state changes it lays out by itself, so the token check below skips a second pass.
    setExplorerCollapsed(inputs.explorerCollapsed);
    // New content may need other minimums: measured at once, laid out again.
    if (tokensChanged && !collapsedChanged)
        guardedPass(desiredTop_, 0, true);
}

void AnalysisSplitView::setGhostPresent(bool present) {
    if (!ghostPane_ || present == hasGhost_)
        return;
    // The top's present height becomes this pass's target, so the ghost's coming or going takes
    // from or gives to the bottom first.
    const double top = topPane_->height();
    double ghostHeight = Layout::defaultGhost;
    if (present) {
        // The stored ghost height serves once; later appearances start from the default 180.
        if (restoredGhost_)
            ghostHeight = std::exchange(restoredGhost_, std::nullopt).value();
        ghostPane_->setGeometry(0, top + dividerThickness, width(), int(std::lround(ghostHeight)));
    }
    hasGhost_ = present;
    ghostPane_->setVisible(present);
    guardedPass(top, ghostHeight, false);
}

void AnalysisSplitView::setExplorerCollapsed(bool collapsed) {
    if (collapsed == explorerCollapsed_) {
        // Still collapsed, yet the strip's height may have changed with the new inputs, so the
        // panes are laid out again.
        if (collapsed)
            guardedPass(std::nullopt, 0, true);
        return;
    }
    const std::vector<QWidget*> stack = panes();
    // Before the first layout the panes' frames mean nothing: only the state is kept.
    if (height() <= 0 || !isVisible() || stack.size() < 2) {
        explorerCollapsed_ = collapsed;
        return;
    }
    if (!collapsed) {
        // The flag is cleared before the pass, which would otherwise still hold the bottom to its
        // strip.
        explorerCollapsed_ = false;
        const double ghostHeight = hasGhost_ ? double(ghostPane_->height()) : 0;
        guardedPass(Layout::expandedTopTarget(metrics(), savedBottomPos_, ghostHeight), 0, true);
    } else {
        // Taken before the flag is set, because the pass then stretches the pane above down to the
        // strip. QRect's bottom() is the last row inside, hence the + 1.
        savedBottomPos_ = double(stack[stack.size() - 2]->geometry().bottom() + 1);
        explorerCollapsed_ = true;
        guardedPass(std::nullopt, 0, true);
    }
}

void AnalysisSplitView::measureIfNeeded(Measure& measure) {
    const double w = width();
    if (w <= 1)
        return;
    // A changed token is measured at once, since the old minimum belongs to other content. A
    // changed width alone only restarts the timer, so a continuous resize does not measure at
    // every step.
    if (measure.measuredToken != measure.token) {
        measure.take(w);
    } else if (std::abs(w - measure.measuredWidth) > 0.5) {
        // A width still changing is measured once it holds.
        measure.work.start();
    }
}

void AnalysisSplitView::remeasure(Measure& measure) {
    const double w = width();
    if (w <= 1)
        return;
    const double before = measure.measured;
    measure.take(w);
    // A minimum that moved by half a point or less does not change the layout enough to need
    // another pass.
    if (std::abs(measure.measured - before) > 0.5)
        guardedPass(desiredTop_, 0, true);
}

// Setting geometry or measuring can cause events that ask for another pass; such nested requests
// are dropped while one is running.
void AnalysisSplitView::guardedPass(std::optional<double> target, double ghostHeight, bool ghostFromCurrent) {
    if (normalizing_)
        return;
    normalizing_ = true;
    layoutPanes(target, ghostHeight, ghostFromCurrent);
    normalizing_ = false;
}

void AnalysisSplitView::layoutPanes(std::optional<double> target, double ghostHeight, bool ghostFromCurrent) {
    if (height() <= 0)
        return;
    // Both measurements come before metrics(), which copies the measured minimums into the pass.
    measureIfNeeded(top_);
    measureIfNeeded(bottom_);
    const auto frames = Layout::layoutPanes({.metrics = metrics(),
                                             .current = paneHeights(),
                                             .target = target,
                                             .ghostHeight = ghostHeight,
                                             .ghostFromCurrent = ghostFromCurrent,
                                             .desiredTop = desiredTop_});
    if (!frames)
        return;
    desiredTop_ = frames->desiredTop;
    lastLaidOutTop_ = frames->laidOutTop;
    applyHeights(frames->heights);
}

void AnalysisSplitView::applyHeights(const std::vector<double>& heights) {
    const std::vector<QWidget*> stack = panes();
    const int w = width();
    int y = 0;
    for (std::size_t i = 0; i < stack.size() && i < heights.size(); ++i) {
        const bool last = i + 1 == stack.size();
        // Each pane is rounded to whole pixels, and the last takes what is left, so rounding
        // errors leave no gap at the bottom.
        const int h = last ? std::max(0, height() - y) : std::max(0, int(std::lround(heights[i])));
        const QRect frame(0, y, w, h);
        if (stack[i]->geometry() != frame)
            stack[i]->setGeometry(frame);
        y += h + dividerThickness;
    }
    const Layout::Metrics m = metrics();
    // Read back after rounding, so the divider ranges match the heights really on screen.
    const std::vector<double> laid = paneHeights();
    for (std::size_t i = 0; i < dividers_.size(); ++i) {
        SplitDivider* divider = dividers_[i];
        const bool used = i + 1 < stack.size();
        divider->setVisible(used);
        if (!used)
            continue;
        divider->setGeometry(0, stack[i]->geometry().bottom() + 1 - grabAbove, w, SplitDivider::grabHeight);
        // The grab strip is taller than the gap and overlaps both panes, so it must lie above them
        // to receive the mouse.
        divider->raise();
        // A divider that cannot move shows no resize cursor.
        const bool fixed = Layout::dividerMaximum(m, int(i), laid) <= Layout::dividerMinimum(m, int(i), laid);
        divider->setCursor(fixed ? Qt::ArrowCursor : Qt::SplitVCursor);
    }
    update();
}

// Moves only the two panes beside the divider: the upper keeps its top edge and the lower its
// bottom edge. The pass in afterUserResize then applies the remaining limits.
void AnalysisSplitView::dragDivider(int index, double y) {
    const std::vector<QWidget*> stack = panes();
    if (index < 0 || index + 1 >= int(stack.size()))
        return;
    if (index == 0)
        measureIfNeeded(top_);
    measureIfNeeded(bottom_);
    const Layout::Metrics m = metrics();
    const std::vector<double> heights = paneHeights();
    const double lowest = Layout::dividerMinimum(m, index, heights);
    const double highest = Layout::dividerMaximum(m, index, heights);
    // A fixed divider (above a collapsed bottom) stays where the layout put it.
    if (highest <= lowest)
        return;
    const int position = int(std::lround(std::max(lowest, std::min(y, highest))));
    QWidget* above = stack[std::size_t(index)];
    QWidget* below = stack[std::size_t(index) + 1];
    const int belowEnd = below->geometry().bottom() + 1;
    above->setGeometry(0, above->y(), width(), std::max(0, position - above->y()));
    below->setGeometry(0, position + dividerThickness, width(),
                       std::max(0, belowEnd - position - dividerThickness));
    afterUserResize();
}

void AnalysisSplitView::afterUserResize() {
    if (normalizing_)
        return;
    // Dragging the lower divider leaves the top as laid out, so a top wanted at 520 but squeezed
    // to 400 keeps 520 as its wish. Half a point of tolerance covers the rounding in applyHeights.
    if (std::abs(topPane_->height() - lastLaidOutTop_) > 0.5)
        desiredTop_ = topPane_->height();
    guardedPass(desiredTop_, 0, true);
}

void AnalysisSplitView::savePositions() {
    if (!autosave_)
        return;
    QStringList heights;
    // Two entries without a ghost, three with one, top first; restorePositions tells them apart by
    // this count.
    for (double h : paneHeights())
        heights << QString::number(h);
    autosave_->setValue(QLatin1String(autosaveKey), heights);
}

void AnalysisSplitView::restorePositions() {
    if (!autosave_)
        return;
    const QStringList heights = autosave_->value(QLatin1String(autosaveKey)).toStringList();
    bool ok = false;
    // A missing or unreadable entry leaves ok false, and desiredTop_ then stays unset for the
    // first pass to settle.
    const double top = heights.value(0).toDouble(&ok);
    if (ok && top > 0)
        desiredTop_ = top;
    // Only a list of three has a ghost height. The bottom's entry is not read, as the layout gives
    // it the remainder.
    if (heights.size() == 3) {
        const double ghost = heights[1].toDouble(&ok);
        if (ok && ghost >= Layout::ghostMin)
            restoredGhost_ = ghost;
    }
}

void AnalysisSplitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Aims at the wanted height, not the present one, so a top squeezed by a small window grows
    // back when the window does.
    guardedPass(desiredTop_, 0, true);
}

void AnalysisSplitView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = Palette::border.resolve(this);
    const std::vector<QWidget*> stack = panes();
    // The lines are painted in the gaps that applyHeights leaves between panes, which is why it
    // ends with update().
    for (std::size_t i = 0; i + 1 < stack.size(); ++i)
        painter.fillRect(QRect(0, stack[i]->geometry().bottom() + 1, width(), dividerThickness), line);
}

} // namespace corvane
