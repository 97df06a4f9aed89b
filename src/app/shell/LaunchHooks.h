#pragma once

namespace corvane {

// The evaluation cache's folder: the one hook that exists before launching
// finishes, so the cache opens in the data folder whoever uses it first.
void installEvaluationCacheStorageRoot();

// Installs the hooks through which core code reaches the application's
// settings, folders and toasts. Called once when launching has finished, on
// the UI thread, before any engine work.
void installLaunchHooks();

} // namespace corvane
