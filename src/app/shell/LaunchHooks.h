#pragma once

namespace corvane {

// The evaluation cache's folder: the one hook that exists before launching
// finishes, so the cache opens in the data folder whoever uses it first.
void installEvaluationCacheStorageRoot();

// Installs the hooks through which core code reaches the application's
// settings, folders and toasts. Called once when launching has finished, on
// the UI thread, before any engine work.
void installLaunchHooks();

// The shared engines' part of the lifecycle, installed by installLaunchHooks:
// the interactive engine started in the background once the state is built,
// and every live evaluation of both engines ended when Corvane loses the
// focus. Both return at once; the work runs off the UI thread.
void installEngineLifecycleHooks();

// The stored analyses' part of start-up and quit: the version guard, the
// backfill of the analysed-games table and the index's forced write. Called
// once at launch, before the application state is built.
void installAnalysisStoreServices();

} // namespace corvane
