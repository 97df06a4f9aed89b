/*
 * Places a title and its controls side by side, or stacked when the width is too small. wrapsAt()
 * makes that choice for both heightForWidth() and setGeometry(), so the height reported fits the
 * placement that follows. Items are looked up again at each call, so hiding one takes effect at
 * the next layout pass.
 */
#include "app/widgets/HeaderRowLayout.h"

#include <algorithm>

namespace corvane {

HeaderRowLayout::HeaderRowLayout(int spacing, QWidget* parent) : ItemListLayout(parent), spacing_(spacing) {}

void HeaderRowLayout::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

// A hidden or empty item counts as absent.
QLayoutItem* HeaderRowLayout::title() const {
    QLayoutItem* item = itemAt(0);
    return item && !item->isEmpty() ? item : nullptr;
}

QLayoutItem* HeaderRowLayout::controls() const {
    QLayoutItem* item = itemAt(1);
    return item && !item->isEmpty() ? item : nullptr;
}

int HeaderRowLayout::rowHeight() const {
    int height = 0;
    for (const QLayoutItem* item : {title(), controls()})
        if (item)
            height = std::max(height, item->sizeHint().height());
    return height;
}

bool HeaderRowLayout::wrapsAt(int width) const {
    if (!title() || !controls())
        return false;
    const QMargins margins = contentsMargins();
    const int inside = width - margins.left() - margins.right();
    // With no margins, spacing 8, a title minimum of 100 and controls of 200, the limit is 308: a
    // width of 308 keeps one row, 307 wraps.
    return inside < title()->minimumSize().width() + spacing_ + controls()->sizeHint().width();
}

QSize HeaderRowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    for (const QLayoutItem* item : {title(), controls()})
        if (item)
            width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
    return {width + margins.left() + margins.right(), rowHeight() + margins.top() + margins.bottom()};
}

QSize HeaderRowLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    // The wider of the two is enough, because they can be stacked. The height is still that of one
    // row; the stacked height comes from heightForWidth().
    for (const QLayoutItem* item : {title(), controls()})
        if (item)
            width = std::max(width, item->minimumSize().width());
    return {width + margins.left() + margins.right(), rowHeight() + margins.top() + margins.bottom()};
}

int HeaderRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    if (!wrapsAt(width))
        return rowHeight() + margins.top() + margins.bottom();
    // Both items exist here, since wrapsAt() is false when either is absent.
    return title()->sizeHint().height() + spacing_ + controls()->sizeHint().height() + margins.top() +
           margins.bottom();
}

void HeaderRowLayout::setGeometry(const QRect& rect) {
    // Must come first: contentsRect() is worked out from the geometry stored by this call.
    QLayout::setGeometry(rect);
    const QRect inside = contentsRect();
    QLayoutItem* lead = title();
    QLayoutItem* trail = controls();
    const auto place = [](QLayoutItem* item, int x, int top, int width, int height) {
        // Never taller than its hint, and centred in the rest: a hint of 20 in a height of 30
        // starts 5 pixels down.
        const int h = std::min(item->sizeHint().height(), height);
        item->setGeometry(QRect(x, top + (height - h) / 2, width, h));
    };
    const auto placeControls = [&](int top, int height, int room) {
        const QSize hint = trail->sizeHint();
        // The inner min keeps the lower bound within room, as std::clamp requires. With a hint of
        // 200, a minimum of 150 and a room of 120, the bounds are both 120 and so is the width.
        const int width = std::clamp(hint.width(), std::min(trail->minimumSize().width(), room), room);
        // QRect::right() is the last pixel inside, hence the added one.
        place(trail, inside.right() + 1 - width, top, width, height);
        return width;
    };
    if (!lead || !trail) {
        if (QLayoutItem* only = lead ? lead : trail)
            place(only, inside.left(), inside.top(), inside.width(), inside.height());
        return;
    }
    if (!wrapsAt(rect.width())) {
        // Not wrapping means room is at least the controls' hint, so they get their full width and
        // the title at least its minimum.
        const int room = inside.width() - spacing_ - lead->minimumSize().width();
        const int width = placeControls(inside.top(), inside.height(), room);
        place(lead, inside.left(), inside.top(), inside.width() - spacing_ - width, inside.height());
        return;
    }
    const int leadHeight = lead->sizeHint().height();
    place(lead, inside.left(), inside.top(), inside.width(), leadHeight);
    const int top = inside.top() + leadHeight + spacing_;
    placeControls(top, inside.bottom() + 1 - top, inside.width());
}

} // namespace corvane
