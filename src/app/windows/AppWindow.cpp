#include "app/windows/AppWindow.h"

#include "core/settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStringList>

namespace corvane {

AppWindow::AppWindow(Kind kind, QWidget* parent) : QMainWindow(parent), kind_(kind) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("corvane.panel", kind == Kind::panel);
}

void AppWindow::bringToFront() {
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

void AppWindow::closeEvent(QCloseEvent* event) {
    if (closingWithoutAsking_ || !shouldClose || shouldClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

void AppWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit becameKey();
}

void AppWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only the user's resizes come from the window system.
    if (event->spontaneous()) {
        emit userResized(size());
        saveFrame();
    }
}

void AppWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (event->spontaneous())
        saveFrame();
}

void AppWindow::saveFrame() {
    if (autosaveName_.isEmpty() || !frameSettings_ || !isVisible())
        return;
    const QRect f = geometry();
    frameSettings_->setValue(
        autosaveName_, QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
}

} // namespace corvane
