#pragma once

#include "concurrency/Hook.h"

#include <functional>

namespace corvane {

// Core code reaches the UI thread only through this hook. The application
// installs a poster onto Qt's event loop; tests install one that runs inline.
using MainThreadPosterFunction = void(std::function<void()>);
Hook<MainThreadPosterFunction>& mainThreadPoster();

// Runs fn on the main thread, later. Without a poster installed it runs inline.
void postToMainThread(std::function<void()> fn);

// For tests: queues posted work until drainMainThread() runs it on the caller's thread.
void installQueuedMainThreadForTests();
// Runs what was queued, including what that work posts; returns the count run.
int drainMainThread();

} // namespace corvane
