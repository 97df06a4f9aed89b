#pragma once

#include "app/state/AppState.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"

#include <QMetaObject>
#include <QPointer>

#include <stop_token>
#include <type_traits>

namespace corvane {

// Runs `work` on the background executor and hands its result to `done` on
// the UI thread, unless the state has gone meanwhile. Work that takes a
// std::stop_token is asked to stop when the executor shuts down, as Corvane
// quits. Without an executor the work runs here, and `done` still waits for
// the event loop: callers expect to return before it.
template <class Work, class Done> void offUIThread(AppState& state, Work work, Done done) {
    QPointer<AppState> guard(&state);
    SerialExecutor* background = state.services().background;
    const auto run = [](Work& w, std::stop_token stop) {
        if constexpr (std::is_invocable_v<Work&, std::stop_token>)
            return w(std::move(stop));
        else
            return w();
    };
    if (!background) {
        QMetaObject::invokeMethod(
            &state,
            [guard, done = std::move(done), result = run(work, {})]() mutable {
                if (guard)
                    done(*guard, std::move(result));
            },
            Qt::QueuedConnection);
        return;
    }
    background->submit(
        [guard, run, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
            postToMainThread([guard, done = std::move(done), result = run(work, std::move(stop))]() mutable {
                if (guard)
                    done(*guard, std::move(result));
            });
        });
}

} // namespace corvane
