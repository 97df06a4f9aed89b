/*
 * Draws a floating card of continuations by hand: a header, one row per choice and a line of key
 * hints, with a real button only for closing. The geometry is worked out from font heights on
 * demand, so rowRect() serves painting and hit testing alike. setChoices() replaces the list and
 * the highlight, and resizes the card when the count changes. Pointer events become row numbers
 * through rowAt() and leave as signals. The pointer never moves the highlight by itself: the owner
 * answers hovered() by calling setChoices().
 */
#include "app/movelist/ForkChoicePickerView.h"

#include "app/look/AppTooltip.h"
#include "app/look/BranchColor.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/MoveLabels.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace corvane {

namespace {

constexpr int padX = 10;
constexpr int headerPadY = 6;
constexpr int rowPadY = 5;
constexpr int hintPadY = 5;
constexpr double radius = 8;

QFont headerFont() {
    return systemFont(10, QFont::DemiBold);
}
QFont hintFont() {
    return systemFont(9, QFont::Medium);
}
QFont moveFont(bool first) {
    return systemFont(12, first ? QFont::DemiBold : QFont::Medium, true);
}

int lineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

} // namespace

ForkChoicePickerView::ForkChoicePickerView(QWidget* parent) : QWidget(parent), close_(new QToolButton(this)) {
    setObjectName(QStringLiteral("corvane.game.forkChoice"));
    // Without tracking, move events would come only while a button is held, and hovered() would
    // stay silent on plain pointer movement.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(cardWidth);
    close_->setObjectName(QStringLiteral("corvane.game.forkChoice.close"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    connect(close_, &QToolButton::clicked, this, &ForkChoicePickerView::dismissed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(0.35 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
    restyle();
    hide();
}

// The index is clamped to the list: with 3 choices, 7 becomes 2 and -4 becomes 0. An empty list
// also gives 0, so selected_ then names no row.
void ForkChoicePickerView::setChoices(std::vector<MoveNode::Ptr> choices, int selectedIndex) {
    const int clamped = std::max(0, std::min(selectedIndex, int(choices.size()) - 1));
    if (choices == choices_ && clamped == selected_)
        return;
    // Compared before the move below empties `choices`. The height depends on the count alone, and
    // a pointer row noted under the old count may no longer exist.
    const bool resized = choices.size() != choices_.size();
    choices_ = std::move(choices);
    selected_ = clamped;
    setAccessibleName(headerText());
    if (resized) {
        pointerRow_ = -1;
        resize(sizeHint());
    }
    update();
}

void ForkChoicePickerView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    const QString text = QCoreApplication::translate("Corvane", "Fermer (Échap)");
    if (tooltips)
        tooltips->give(close_, text);
    else
        close_->setAccessibleName(text);
}

QString ForkChoicePickerView::headerText() const {
    return QString::number(choices_.size()) + QCoreApplication::translate("Corvane", " suites possibles");
}

QString ForkChoicePickerView::hintText() {
    return QCoreApplication::translate("Corvane", "↑↓ choisir · ↩ ou → jouer · Échap passer");
}

// The content is at least 16 pixels high, the side resizeEvent() gives the close button, so a
// small font cannot make the header too low for it.
int ForkChoicePickerView::headerHeight() const {
    return std::max(lineHeight(headerFont()), 16) + 2 * headerPadY;
}

int ForkChoicePickerView::rowHeight() const {
    return lineHeight(moveFont(true)) + 2 * rowPadY;
}

// With a header of 28 and rows of 25, row 0 starts at 29 and row 2 at 79. The index is not
// checked: paintEvent() asks for the row one past the last to find where the hint's divider goes.
QRect ForkChoicePickerView::rowRect(int index) const {
    // A divider of one pixel under the header.
    return {0, headerHeight() + 1 + index * rowHeight(), width(), rowHeight()};
}

// Adds up the pieces paintEvent() draws from top to bottom, both one-pixel dividers included; a
// part added there needs its height here.
QSize ForkChoicePickerView::sizeHint() const {
    const int rows = int(choices_.size()) * rowHeight();
    return {cardWidth, headerHeight() + 1 + rows + 1 + lineHeight(hintFont()) + 2 * hintPadY};
}

PaintedItem ForkChoicePickerView::rowLead(int index) const {
    const MoveNode& node = *choices_[std::size_t(index)];
    std::vector<PaintedPart> parts{dotPart(6, branchColor(index).resolve(this)),
                                   textPart(moveLabel(node, notationStyle(this)), moveFont(index == 0),
                                            Palette::textPrimary.resolve(this))};
    if (const auto& name = node.name(); name && !name->isEmpty())
        parts.push_back(
            textPart(*name, systemFont(10, QFont::DemiBold, false, true), Palette::accent.resolve(this)));
    return rowItem(std::move(parts), 7);
}

int ForkChoicePickerView::rowAt(QPoint point) const {
    for (int i = 0; i < int(choices_.size()); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

void ForkChoicePickerView::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // pointerRow_ also becomes -1 outside the rows, so coming back to the same row from the header
    // reports it again, while moves within one row report nothing.
    if (row != pointerRow_) {
        pointerRow_ = row;
        if (row >= 0)
            emit hovered(row);
    }
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void ForkChoicePickerView::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0) {
        // A copy of the pointer, since a slot may call setChoices() and replace the vector while
        // the signal is still being delivered.
        const MoveNode::Ptr node = choices_[std::size_t(row)];
        emit selected(node);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ForkChoicePickerView::leaveEvent(QEvent* event) {
    // Leaving keeps the highlight and the designation where they are.
    pointerRow_ = -1;
    QWidget::leaveEvent(event);
}

void ForkChoicePickerView::resizeEvent(QResizeEvent* event) {
    const int side = 16;
    // At the card's width of 340 the button starts at x = 340 - 10 - 16 = 314.
    close_->setGeometry(width() - padX - side, (headerHeight() - side) / 2, side, side);
    QWidget::resizeEvent(event);
}

void ForkChoicePickerView::changeEvent(QEvent* event) {
    // The button's icon is a pixmap with its colour already in it, so it has to be made again; the
    // painted parts resolve their colours at each paint.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void ForkChoicePickerView::restyle() {
    close_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 14,
                                              Palette::strokeMuted.resolve(this), devicePixelRatioF())));
    close_->setIconSize({14, 14});
}

void ForkChoicePickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on pixel centres, inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.fillPath(shape, withAlpha(Palette::surfaceRaised.resolve(this), 0.96));
    painter.save();
    // Keeps the square row tints inside the rounded corners. The restore() before the outline
    // lifts the clip, which would otherwise cut the outer half of the stroke.
    painter.setClipPath(shape);

    const QColor accent = Palette::accent.resolve(this);
    const QColor muted = Palette::strokeMuted.resolve(this);
    const QColor tertiary = Palette::textTertiary.resolve(this);
    const QColor divider = withAlpha(Palette::border.resolve(this), 0.5);

    PaintedItem header = rowItem({symbolPart(QStringLiteral("signpost.right.fill"), headerFont(), accent),
                                  textPart(headerText(), headerFont(), muted)},
                                 6);
    header.moveTo({double(padX), (headerHeight() - header.rect.height()) / 2});
    header.paint(painter);
    painter.fillRect(QRectF(0, headerHeight(), width(), 1), divider);

    const NotationStyle::Style style = notationStyle(this);
    for (int i = 0; i < int(choices_.size()); ++i) {
        const QRect row = rowRect(i);
        if (i == selected_)
            painter.fillRect(row, withAlpha(accent, 0.18));
        PaintedItem lead = rowLead(i);
        lead.moveTo({double(padX), row.top() + (row.height() - lead.rect.height()) / 2});
        lead.paint(painter);
        // The preview takes what is left of the row, cut at its end.
        const QFont previewFont = systemFont(10, QFont::Normal, true);
        const double left = lead.rect.right() + 7;
        // With `left` at 150, a row 340 wide leaves 339 - 10 - 150 = 179 pixels, QRect::right()
        // being the last pixel inside. At 8 or less the preview is dropped.
        const int room = int(row.right() - padX - left);
        if (room > 8) {
            const QString preview =
                QFontMetrics(previewFont)
                    .elidedText(linePreview(*choices_[std::size_t(i)], 4, style), Qt::ElideRight, room);
            PaintedItem tail = rowItem({textPart(preview, previewFont, tertiary)}, 0);
            tail.moveTo({left, row.top() + (row.height() - tail.rect.height()) / 2});
            tail.paint(painter);
        }
    }

    const int hintTop = rowRect(int(choices_.size())).top();
    painter.fillRect(QRectF(0, hintTop, width(), 1), divider);
    PaintedItem hint = rowItem({textPart(hintText(), hintFont(), tertiary)}, 0);
    hint.moveTo({double(padX), double(hintTop + 1 + hintPadY)});
    hint.paint(painter);
    painter.restore();

    painter.setPen(QPen(Palette::border.resolve(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace corvane
