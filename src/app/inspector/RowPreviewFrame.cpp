/*
 * Places a parentless preview window next to a rectangle given in screen coordinates and tells its
 * owner when something else hides it. Both public show methods size the frame, choose a corner and
 * go through showAtPlace, which also starts watching the owner's window. The dismissing_ flag
 * separates the owner's own dismiss from other hides.
 */
#include "app/inspector/RowPreviewFrame.h"

#include "app/look/Palette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace corvane {

RowPreviewFrame::RowPreviewFrame(QWidget* owner, const QString& objectName)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner) {
    setObjectName(objectName);
    // Showing the preview must not take activation from the owner's window, since its
    // WindowDeactivate event hides the preview.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace {

// A centre that lies on no screen gives a null screen; a 4000 by 4000 area around the rectangle
// then serves for the placing.
QRect screenAreaAround(const QRect& bounds) {
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    return screen ? screen->availableGeometry()
                  : QRect(bounds.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
}

} // namespace

void RowPreviewFrame::showBeside(const QRect& rowGlobalBounds) {
    // Must come first, because the placing below uses the new width and height.
    adjustSize();
    const QRect area = screenAreaAround(rowGlobalBounds);
    int x = rowGlobalBounds.left() - width() - 6;
    if (x < area.left())
        x = rowGlobalBounds.right() + 6;
    int y = rowGlobalBounds.center().y() - height() / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a frame taller than the screen starts at its top.
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height()));
    showAtPlace({x, y});
}

void RowPreviewFrame::showBelow(const QRect& anchorGlobalBounds) {
    adjustSize();
    const QRect area = screenAreaAround(anchorGlobalBounds);
    int x = anchorGlobalBounds.center().x() - width() / 2;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width()));
    int y = anchorGlobalBounds.bottom() + 6;
    if (y + height() > area.bottom())
        y = anchorGlobalBounds.top() - height() - 6;
    showAtPlace({x, y});
}

void RowPreviewFrame::showAtPlace(QPoint topLeft) {
    move(topLeft);
    dismissing_ = false;
    watchOwnerWindow();
    QFrame::show();
    update();
}

// A window brought forward from the keyboard or the Window menu leaves the
// pointer where it was: the row never hears it leave, so the preview would
// stay over the window now in front.
void RowPreviewFrame::watchOwnerWindow() {
    QWidget* window = owner_ ? owner_->window() : nullptr;
    // The owner may have moved to another window since the last show; the filter then moves along.
    if (window == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool RowPreviewFrame::eventFilter(QObject* watched, QEvent* event) {
    // Uses hide and not dismiss, so that hideEvent emits hiddenElsewhere and the owner learns of
    // it.
    if (watched == watchedWindow_ && isVisible() &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide))
        hide();
    return QFrame::eventFilter(watched, event);
}

void RowPreviewFrame::dismiss() {
    if (!isVisible())
        return;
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
    // smaller rectangle.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace corvane
