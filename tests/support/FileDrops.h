#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace corvane::test {

// Files dragged from a file manager and released over the centre of
// `target`, delivered as Qt delivers the window system's drag: the events go
// to the window, which hands each to the widget under the pointer that takes
// drops (or its nearest parent that does). Returns once the drop event has
// returned, with whether the drop was taken. `target` must be on screen.
inline bool dropFiles(QWidget* target, const QList<QUrl>& files) {
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return false;
    QMimeData data;
    data.setUrls(files);
    const QPoint at = target->mapTo(top, target->rect().center());
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
    if (enter.isAccepted()) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, {});
    drop.setDropAction(move.dropAction());
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace corvane::test
