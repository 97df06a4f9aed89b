/*
 * A tooltip-like frame that appears beside a row without taking activation or mouse input, and
 * reports when something other than its own dismissal hides it. Showing fits the size, places the
 * frame and then shows it; dismissing hides it under a flag that the hide event reads.
 */
#include "app/game/RowPreviewFrame.h"

#include "app/look/Palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace corvane {

RowPreviewFrame::RowPreviewFrame(QWidget* owner, const QString& objectName)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner) {
    setObjectName(objectName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowPreviewFrame::showBeside(const QRect& rowGlobalBounds) {
    // The position below depends on width() and height(), so the size must be settled first.
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(rowGlobalBounds.center());
    const QRect area = screen ? screen->availableGeometry()
                              : QRect(rowGlobalBounds.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
    int x = rowGlobalBounds.left() - width() - 6;
    if (x < area.left())
        x = rowGlobalBounds.right() + 6;
    int y = rowGlobalBounds.center().y() - height() / 2;
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height()));
    move(x, y);
    dismissing_ = false;
    QFrame::show();
    update();
}

void RowPreviewFrame::dismiss() {
    if (!isVisible())
        return;
    // hide() delivers the hide event before it returns, so the flag is up while hideEvent reads
    // it.
    dismissing_ = true;
    hide();
    dismissing_ = false;
}

void RowPreviewFrame::hideEvent(QHideEvent* event) {
    if (!dismissing_)
        emit hiddenElsewhere();
    QFrame::hideEvent(event);
}

void RowPreviewFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::surfaceRaised.resolve(owner_));
    painter.setPen(Palette::border.resolve(owner_));
    // A one-pixel outline extends one pixel past the rectangle's width and height, hence the
    // trimmed edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace corvane
