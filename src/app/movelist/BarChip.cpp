/*
 * Draws a small capsule button for a move and sizes it to fit its content. The size hint and the
 * painting lay out the same parts from left to right, with the same fonts and gaps, so a change to
 * one has to be made in the other. Colours are resolved against the widget at each paint, and
 * clicks come from the base button class.
 */
#include "app/movelist/BarChip.h"

#include "app/widgets/PaintedItem.h"

#include <QEnterEvent>
#include <QPainter>

namespace corvane {

namespace {
constexpr int spacing = 3;
constexpr int dotSize = 5;

} // namespace

BarChip::BarChip(MoveNode::Ptr node, QString label, std::optional<QString> name, Style style, QWidget* parent)
    : QAbstractButton(parent), node_(std::move(node)), label_(std::move(label)), style_(std::move(style)) {
    // An empty name is stored as none, so the later tests need only ask whether there is one.
    if (name && !name->isEmpty())
        name_ = std::move(name);
    setCursor(Qt::PointingHandCursor);
    // Clicking a chip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setText(label_);
    setAttribute(Qt::WA_Hover);
}

QFont BarChip::nameFont() const {
    QFont font = style_.font;
    font.setItalic(true);
    return font;
}

// With the default padding, a dot, a label 20 wide and a name 30 wide give 8 + 20 + 3 + 30 + 14 =
// 75.
QSize BarChip::sizeHint() const {
    const QFontMetrics fm(style_.font);
    int width = fm.horizontalAdvance(label_);
    if (style_.dot)
        width += dotSize + spacing;
    if (name_)
        width += spacing + QFontMetrics(nameFont()).horizontalAdvance(*name_);
    return {width + 2 * style_.paddingH, fm.height() + 2 * style_.paddingV};
}

void BarChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(style_.fill.resolve(this), style_.fillOpacity));
    // A radius of half the height makes the ends full half circles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    // The left edge of the next part; each part drawn moves it on by its width and gap.
    double x = style_.paddingH;
    const double midY = height() / 2.0;
    if (style_.dot) {
        p.setBrush(style_.dot->resolve(this));
        p.drawEllipse(QRectF(x, midY - dotSize / 2.0, dotSize, dotSize));
        x += dotSize + spacing;
    }
    p.setFont(style_.font);
    p.setPen(withAlpha(style_.text.resolve(this), style_.textOpacity));
    const int labelWidth = QFontMetrics(style_.font).horizontalAdvance(label_);
    // One pixel of slack keeps rounding from clipping the label; x moves on without it, so the
    // layout still matches the size hint.
    p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    x += labelWidth;
    if (name_) {
        x += spacing;
        p.setFont(nameFont());
        p.setPen(style_.nameColor.resolve(this));
        // The name gets all the width that is left, right padding included.
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, *name_);
    }
}

// The base class updates its own state before listeners hear of the change.
void BarChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit hoverChanged(true);
}

void BarChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit hoverChanged(false);
}

} // namespace corvane
