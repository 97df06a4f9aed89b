/*
 * Places widgets in wrapping rows or on one line cut at whole items, and paints the text chips
 * such rows can hold. Two free functions do the arithmetic on plain sizes; the layouts feed them
 * measured size hints and turn the results into item geometry. Each layout keeps its sizes in an
 * optional filled on first use and emptied by invalidate(), so a widget whose size changes must
 * call updateGeometry() to be measured again. WholeMovesLine adds its ellipsis last, because its
 * layout takes the last item for it.
 */
#include "app/widgets/MoveFlowLayout.h"

#include "app/look/MovesTextScale.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, double spacing,
                            std::optional<double> lineSpacing, std::optional<double> width) {
    double proposed = 0;
    if (width)
        proposed = *width;
    else
        for (const QSizeF& s : sizes)
            proposed = std::max(proposed, s.width());
    // Zero or less lifts the limit; sizeHint() passes 0 to get everything in a single row.
    const double limit = proposed > 0 ? proposed : std::numeric_limits<double>::max();
    const double between = lineSpacing.value_or(spacing);

    FlowArrangement out;
    out.origins.reserve(sizes.size());
    double x = 0;
    double top = 0;
    double rowHeight = 0;
    for (const QSizeF& s : sizes) {
        // x is 0 at the start of a row, so an item wider than the limit stays in the row it opens.
        // With widths 30, 30, 30, spacing 4 and limit 70, the second item ends at 64 and stays,
        // while the third would end at 98 and wraps.
        if (x > 0 && x + spacing + s.width() > limit) {
            top += between + rowHeight;
            x = 0;
            rowHeight = 0;
        }
        // A zero-width item opening a row leaves x at 0, so the next one gets no gap before it.
        const double left = x > 0 ? x + spacing : 0;
        out.origins.emplace_back(left, top);
        x = left + s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    // A row's height joins top only when the next row opens, so the last row's is added here.
    out.size = QSizeF(proposed, top + rowHeight);
    return out;
}

int wholeMovesShown(const std::vector<double>& moveWidths, double ellipsisWidth, double spacing,
                    double width) {
    const int b = int(moveWidths.size());
    if (b == 0)
        return 0;
    // The bare row is tried first, since no room is needed for an ellipsis when nothing is left
    // out.
    double all = spacing * (b - 1);
    for (double w : moveWidths)
        all += w;
    if (all <= width)
        return b;
    int shown = 0;
    double used = 0;
    for (int j = 1; j <= b; ++j) {
        used += moveWidths[std::size_t(j - 1)] + (j > 1 ? spacing : 0);
        // With widths 30, 30, 30, spacing 4, ellipsis 10 and width 80, two moves need 64 + 4 + 10
        // = 78 and fit; a third needs 112, so the result is 2.
        if (used + spacing + ellipsisWidth > width)
            break;
        shown = j;
    }
    return shown;
}

namespace {

// An empty item counts as 0 × 0 but keeps its entry, so that sizes and items share their indices.
std::vector<QSizeF> measure(const QList<QLayoutItem*>& items) {
    std::vector<QSizeF> sizes;
    sizes.reserve(std::size_t(items.size()));
    for (QLayoutItem* item : items)
        sizes.emplace_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

// Rounds up, so a fractional size never loses its last partial pixel.
QSize ceilSize(const QSizeF& s) {
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

} // namespace

MoveFlowLayout::MoveFlowLayout(double spacing, std::optional<double> lineSpacing, QWidget* parent)
    : ItemListLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

void MoveFlowLayout::invalidate() {
    // The cache must go along with Qt's own: a stale list could differ in length from items_,
    // which setGeometry() indexes in step with it.
    sizes_.reset();
    QLayout::invalidate();
}

const std::vector<QSizeF>& MoveFlowLayout::sizes() const {
    if (!sizes_)
        sizes_ = measure(items_);
    return *sizes_;
}

FlowArrangement MoveFlowLayout::arrange(std::optional<double> width) const {
    return arrangeFlow(sizes(), spacing_, lineSpacing_, width);
}

QSize MoveFlowLayout::sizeHint() const {
    // Everything on one line: the width the flow would like to have.
    const FlowArrangement line = arrange(0);
    double width = 0;
    // For a proposal of 0 the reported width is 0 too, so the real one is taken from the rightmost
    // item edge.
    for (std::size_t i = 0; i < line.origins.size(); ++i)
        width = std::max(width, line.origins[i].x() + sizes()[i].width());
    const QMargins m = contentsMargins();
    return ceilSize(QSizeF(width, line.size.height())) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize MoveFlowLayout::minimumSize() const {
    QSizeF widest;
    for (const QSizeF& s : sizes())
        widest = widest.expandedTo(s);
    const QMargins m = contentsMargins();
    return ceilSize(widest) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int MoveFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The floor of 1 matters: 0 would mean "never wrap" to arrangeFlow() and give a one-row height
    // to a layout with no room.
    const double inner = std::max(1, width - m.left() - m.right());
    return int(std::ceil(arrange(inner).size.height())) + m.top() + m.bottom();
}

void MoveFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // Same floor and same arrangement as heightForWidth(), so the rows fill the height it reported
    // for this width.
    const FlowArrangement placed = arrange(std::max(1, inner.width()));
    const std::vector<QSizeF>& s = sizes();
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const QPointF origin = placed.origins[std::size_t(i)] + QPointF(inner.topLeft());
        items_[i]->setGeometry(QRect(origin.toPoint(), ceilSize(s[std::size_t(i)])));
    }
}

WholeMovesLayout::WholeMovesLayout(double spacing, QWidget* parent)
    : ItemListLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

void WholeMovesLayout::invalidate() {
    sizes_.reset();
    QLayout::invalidate();
}

const std::vector<QSizeF>& WholeMovesLayout::sizes() const {
    if (!sizes_) {
        sizes_.emplace();
        for (QLayoutItem* item : items_)
            sizes_->emplace_back(item->sizeHint());
    }
    return *sizes_;
}

// The width covers the moves and their gaps without the ellipsis, which is not shown when they all
// fit: three moves of 30 with spacing 4 ask for 98. The height does count the ellipsis.
QSize WholeMovesLayout::sizeHint() const {
    const std::vector<QSizeF>& s = sizes();
    double height = 0;
    for (const QSizeF& size : s)
        height = std::max(height, size.height());
    const std::size_t moves = s.empty() ? 0 : s.size() - 1;
    double width = moves > 1 ? spacing_ * double(moves - 1) : 0;
    for (std::size_t i = 0; i < moves; ++i)
        width += s[i].width();
    return ceilSize(QSizeF(width, height));
}

// A width of 0 lets the line be squeezed to any width; setGeometry() then drops moves instead of
// clipping them.
QSize WholeMovesLayout::minimumSize() const {
    return QSize(0, sizeHint().height());
}

void WholeMovesLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QSizeF>& s = sizes();
    // Without this return, the unsigned size() - 1 below would wrap around to a huge count.
    if (s.empty()) {
        shown_ = 0;
        return;
    }
    const std::size_t moves = s.size() - 1;
    std::vector<double> widths;
    for (std::size_t i = 0; i < moves; ++i)
        widths.push_back(s[i].width());
    shown_ = wholeMovesShown(widths, s.back().width(), spacing_, rect.width());
    const bool ellipsis = shown_ < int(moves);
    double x = rect.left();
    const double middle = rect.top() + rect.height() / 2.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The last index belongs to the ellipsis; those before it are moves, shown while below
        // shown_.
        const bool isEllipsis = i == moves;
        const bool shown = isEllipsis ? ellipsis : int(i) < shown_;
        if (!shown) {
            // Skipped moves do not advance x, so the ellipsis lands one gap after the last move
            // shown.
            items_[qsizetype(i)]->setGeometry(QRect(rect.right() + 10000, rect.top(), 0, 0));
            continue;
        }
        // Centres each item on the line: 14 high in a rect 20 high starts 3 below its top.
        const QPointF origin(x, middle - s[i].height() / 2);
        items_[qsizetype(i)]->setGeometry(QRect(origin.toPoint(), ceilSize(s[i])));
        x += s[i].width() + spacing_;
    }
}

// Calls `move` once per index, in order, during construction. It must return a widget each time,
// as the result is used at once; this line becomes its parent and so its owner.
WholeMovesLine::WholeMovesLine(int count, const std::function<QWidget*(int)>& move, QWidget* parent)
    : QWidget(parent), layout_(new WholeMovesLayout(4, this)) {
    for (int i = 0; i < count; ++i) {
        QWidget* w = move(i);
        w->setParent(this);
        layout_->addWidget(w);
    }
    auto* dots = new QLabel(QStringLiteral("…"), this);
    dots->setTextFormat(Qt::PlainText);
    ellipsis_ = dots;
    layout_->addWidget(dots);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PVMoveChip::PVMoveChip(const QString& text, bool isCurrentStep, bool isHovered, QWidget* parent)
    : QWidget(parent), text_(text), currentStep_(isCurrentStep), hovered_(isHovered) {
    // Makes Qt repaint the chip when the pointer enters or leaves; hovered_ itself changes only
    // through setHovered().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void PVMoveChip::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    changed(true);
}

void PVMoveChip::setCurrentStep(bool current) {
    if (current == currentStep_)
        return;
    currentStep_ = current;
    // The current step adds insets to sizeHint(), so the layout has to measure again; hover and
    // tone change only the colour and need just a repaint.
    changed(true);
}

void PVMoveChip::setHovered(bool hovered) {
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    changed(false);
}

void PVMoveChip::setTextTone(std::optional<AdaptiveColor> tone) {
    // Once both agree on having a value, an empty `tone` means tone_ is empty too, so neither is
    // read without one.
    if (tone.has_value() == tone_.has_value() &&
        (!tone || (tone->light == tone_->light && tone->dark == tone_->dark)))
        return;
    tone_ = tone;
    changed(false);
}

// updateGeometry() invalidates the parent's layout, which is what empties the sizes cached there.
void PVMoveChip::changed(bool geometry) {
    if (geometry)
        updateGeometry();
    update();
}

// Built anew on each call, and shared by sizeHint() and paintEvent() so that the measured text is
// the drawn one.
QFont PVMoveChip::chipFont() const {
    return Typography::sized(12 * movesTextScale(this), QFont::Normal, true);
}

// The first match wins: an explicit tone, then the current step, then hover. A hovered current
// step therefore keeps the title colour.
QColor PVMoveChip::textColor() const {
    if (tone_)
        return tone_->resolve(this);
    if (currentStep_)
        return Palette::textTitle.resolve(this);
    if (hovered_)
        return Palette::accent.resolve(this);
    return Palette::textSecondary.resolve(this);
}

QSize PVMoveChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    QSizeF size(metrics.horizontalAdvance(text_), metrics.height());
    // Room for the insets of 4 at each side and 1 above and below that paintEvent() takes off
    // again; the two must change together.
    if (currentStep_)
        size += QSizeF(8, 2);
    return ceilSize(size);
}

void PVMoveChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (currentStep_) {
        QColor fill = Palette::accent.resolve(this);
        fill.setAlphaF(0.55f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(path, fill);
    }
    painter.setFont(chipFont());
    painter.setPen(textColor());
    const QRectF textRect = currentStep_ ? QRectF(rect()).adjusted(4, 1, -4, -1) : QRectF(rect());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// Colours are resolved while painting, so a palette change needs a repaint; a font change may
// alter the metrics as well.
void PVMoveChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        changed(true);
    QWidget::changeEvent(event);
}

} // namespace corvane
