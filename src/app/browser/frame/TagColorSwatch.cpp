/*
 * Draws a round button in one tag colour, with a white ring and a check mark while it is selected.
 * A click only runs the owner's callback; the selection changes when the owner calls
 * `setSelected`, which repaints.
 */
#include "app/browser/frame/TagColorSwatch.h"

#include "app/look/AppTooltip.h"
#include "app/look/TagColorValues.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

TagColorSwatch::TagColorSwatch(TagColor color, bool isSelected, std::function<void()> onTap,
                               AppTooltips* tooltips, QWidget* parent)
    : QAbstractButton(parent), color_(color), selected_(isSelected), onTap_(std::move(onTap)) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the swatch, but a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    const QString label = TagColors::label(color);
    // The button shows no text, so without tooltips the name is set here for screen readers.
    if (tooltips)
        tooltips->give(this, label);
    else
        setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_)
            onTap_();
    });
}

void TagColorSwatch::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void TagColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TagColors::color(color_));
    painter.drawEllipse(circle);
    if (!selected_)
        return;
    // The ring lies inside the edge, so the swatch keeps its size.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    QPainterPath check;
    // Points are fractions of the side: at 24 the check starts at (7.68, 12.48).
    check.moveTo(side * 0.32, side * 0.52);
    check.lineTo(side * 0.45, side * 0.65);
    check.lineTo(side * 0.69, side * 0.37);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

} // namespace corvane
