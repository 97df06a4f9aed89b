/*
 * Implements a top-level window that tells the user's moves and resizes from the program's own.
 * placeAt records the position and size the program asks for; resizeEvent and moveEvent skip
 * events that did not come from the window system, and compare the others with that record before
 * they emit userResized or userMoved. Both store the frame first, as the text savedFrame reads
 * back. Since the frame's borders are known only once the window is on screen, showEvent and a
 * confirming move event check the placing again through refitPlacing.
 */
#include "app/windows/AppWindow.h"

#include "core/settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {
// Counts up only, so a rank is not reused after a window is deleted; shownWindows sorts by it
// because topLevelWidgets promises no order.
quint64 madeWindows = 0;
} // namespace

AppWindow::AppWindow(Kind kind, QWidget* parent) : QMainWindow(parent), kind_(kind), order_(++madeWindows) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Kept as a property so that anyOtherOrdinaryWindowVisible can ask any QWidget: a dialog
    // without it reads as false and counts as ordinary.
    setProperty("corvane.panel", kind == Kind::panel);
}

void AppWindow::bringToFront() {
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void AppWindow::closeWithoutAsking() {
    closingWithoutAsking_ = true;
    close();
    closingWithoutAsking_ = false;
}

QRect AppWindow::savedFrame(const Settings& settings, const QString& key) {
    // "100 50 1200 760" gives the corner (100, 50) and the size 1200 × 760. An empty text splits
    // into one part, so it ends in the null rectangle like any malformed one.
    const QStringList parts = settings.string(key).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

bool AppWindow::anyOtherOrdinaryWindowVisible(const QWidget* except) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !w->isWindow())
            continue;
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        if (!w->property("corvane.panel").toBool())
            return true;
    }
    return false;
}

QList<AppWindow*> AppWindow::shownWindows() {
    QList<AppWindow*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<AppWindow*>(widget); window && window->isVisible())
            shown.push_back(window);
    std::sort(shown.begin(), shown.end(),
              [](const AppWindow* a, const AppWindow* b) { return a->order_ < b->order_; });
    return shown;
}

void AppWindow::placeAt(QPoint topLeft, QSize size) {
    placedAt_ = topLeft;
    placedSize_ = size;
    resize(size);
    move(topLeft);
}

QRect AppWindow::fitted(QPoint topLeft, QSize size, QSize minimum, const QRect& area, QMargins frame) {
    // The minimum is applied last and wins over the area. With a 1000 × 700 area at (0, 0), a
    // 30-pixel title bar and a 600 × 400 minimum, content of 1200 × 760 becomes 1000 × 670, and a
    // corner at (300, 100) moves to (0, 0).
    const QSize content = size.boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum);
    const QSize outer = content.grownBy(frame);
    // The right and bottom edges give way first: the top-left corner, where
    // the title bar is, stays on screen whatever the size.
    const int x = std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - outer.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - outer.height()));
    return {QPoint(x, y), content};
}

void AppWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    refitPlacing();
}

QMargins AppWindow::frameMargins() const {
    const QRect frame = frameGeometry();
    const QRect content = geometry();
    // QRect::right() is left + width - 1 for both rectangles, so the missing pixel cancels out;
    // bottom() likewise.
    return {content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
            frame.bottom() - content.bottom()};
}

void AppWindow::refitPlacing() {
    // Only a window still standing where placeAt put it is refitted; one the user has moved keeps
    // its place.
    if (!keepInside_ || !placedAt_ || *placedAt_ != pos())
        return;
    const QMargins margins = frameMargins();
    const QRect area = keepInside_(pos());
    if (margins.isNull() || area.contains(frameGeometry()))
        return;
    const QRect fit = fitted(pos(), size(), minimumSize(), area, margins);
    placeAt(fit.topLeft(), fit.size());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    // The flag is tested first, so closeWithoutAsking does not even run the callback.
    if (closingWithoutAsking_ || !shouldClose || shouldClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

void AppWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // This event comes when activation is lost as well as gained.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit becameKey();
}

void AppWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only the user's resizes come from the window system, but for its word on the program's own.
    if (!event->spontaneous())
        return;
    saveFrame();
    if (placedSize_ && *placedSize_ == size())
        return;
    // With the record dropped, a later resize by the user back to exactly that size is still
    // reported.
    placedSize_.reset();
    emit userResized(size());
}

void AppWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!event->spontaneous())
        return;
    saveFrame();
    // The window system confirming the program's own placement is not a move of the user's.
    if (placedAt_ && *placedAt_ == pos()) {
        refitPlacing();
        return;
    }
    placedAt_.reset();
    emit userMoved(pos());
}

void AppWindow::saveFrame() {
    if (autosaveName_.isEmpty() || !frameSettings_ || !isVisible())
        return;
    // Where the frame starts, as a window is placed, with the content's size:
    // the content's own corner would bring the window back lower by its title bar.
    const QRect f(pos(), size());
    frameSettings_->setValue(
        autosaveName_, QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
}

} // namespace corvane
