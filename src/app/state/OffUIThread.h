#pragma once

#include "app/state/AppState.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"

#include <QMetaObject>
#include <QPointer>

namespace corvane {

// Runs `work` on the background executor and hands its result to `done` on
// the UI thread, unless the state has gone meanwhile. Without an executor the
// work runs here, and `done` still waits for the event loop: callers expect
// to return before it.
template <class Work, class Done> void offUIThread(AppState& state, Work work, Done done) {
    QPointer<AppState> guard(&state);
    SerialExecutor* background = state.services().background;
    if (!background) {
        QMetaObject::invokeMethod(
            &state,
            [guard, done = std::move(done), result = work()]() mutable {
                if (guard)
                    done(*guard, std::move(result));
            },
            Qt::QueuedConnection);
        return;
    }
    background->post([guard, work = std::move(work), done = std::move(done)]() mutable {
        postToMainThread([guard, done = std::move(done), result = work()]() mutable {
            if (guard)
                done(*guard, std::move(result));
        });
    });
}

} // namespace corvane
