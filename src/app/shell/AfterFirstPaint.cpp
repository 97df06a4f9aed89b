/*
 * Holds jobs until a widget's paint event, seen through an application-wide event filter, or a
 * single-shot timer leads to run(), whichever comes first.
 */
#include "app/shell/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace corvane {

AfterFirstPaint::AfterFirstPaint(std::chrono::milliseconds latest, QObject* parent) : QObject(parent) {
    latest_.setSingleShot(true);
    latest_.setInterval(latest);
    connect(&latest_, &QTimer::timeout, this, &AfterFirstPaint::run);
    latest_.start();
    QCoreApplication::instance()->installEventFilter(this);
}

void AfterFirstPaint::add(std::function<void()> job) {
    if (ran_)
        job();
    else
        jobs_.push_back(std::move(job));
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (!ran_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
        QCoreApplication::instance()->removeEventFilter(this);
        // After the paint has reached the screen, not inside it.
        QMetaObject::invokeMethod(this, &AfterFirstPaint::run, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::run() {
    // The timer can fire while the queued call is still pending; whichever arrives second stops
    // here.
    if (ran_)
        return;
    // Set before the loop, so a job that calls add() gets its new job run at once.
    ran_ = true;
    latest_.stop();
    // Still installed when the timer got here before any paint.
    QCoreApplication::instance()->removeEventFilter(this);
    for (auto& job : std::exchange(jobs_, {}))
        job();
}

} // namespace corvane
