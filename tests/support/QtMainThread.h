#pragma once

#include "concurrency/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

namespace corvane::test {

// While it lives, the UI thread's work comes back through Qt's event loop as
// in the application, never inline on the worker that posts it. Whoever holds
// it turns the loop before it goes, so nothing posted outlives its fixture.
class ScopedQtMainThread {
  public:
    ScopedQtMainThread() {
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
    }
    ~ScopedQtMainThread() { mainThreadPoster().reset(); }
    ScopedQtMainThread(const ScopedQtMainThread&) = delete;
    ScopedQtMainThread& operator=(const ScopedQtMainThread&) = delete;
};

} // namespace corvane::test
