#pragma once

#include "concurrency/SerialExecutor.h"

namespace corvane {

struct AppServices;
class NetworkMonitor;
class Settings;
class SoundService;

// The evaluation cache's folder: the one hook that exists before launching
// finishes, so the cache opens in the data folder whoever uses it first.
void installEvaluationCacheStorageRoot();
// The drill states' folder, installed before the application state is built:
// its studies stores take the drill states, whose folder is fixed when made.
void installDrillStateStorageRoot();

// Installs the hooks through which core code reaches the application's
// settings, folders and toasts. Called once when launching has finished, on
// the UI thread, before any engine work. `settings` must outlive every engine
// search, which reads the quiet-analysis flag from it. The online clients'
// connectivity check reads `network` on its thread; without one, it is online.
void installLaunchHooks(Settings& settings, NetworkMonitor* network = nullptr);
// The position set-up sheet, presented for every caller with the
// application's piece set, tooltips and toasts.
void installPositionBuilder(const AppServices& services);

// Takes back what installLaunchHooks and installTrainingHooks installed, but
// the tablebase lookup.
void resetLaunchHooks();

// What the training board's controller reaches of the application: the move
// sounds of `sounds` (none without it), and a filter on the application
// object that hands right mouse-downs and key-downs to a sticky verdict.
void installTrainingHooks(SoundService* sounds);

// The online clients ask `network` whether the machine is online, on the
// monitor's thread; part of installLaunchHooks.
void installOnlineChecks(NetworkMonitor* network);

// The Lichess client's token and its cache's folder ("LichessCache" of the
// data folder); part of installLaunchHooks.
void installLichessHooks();

// The coordinators' tablebase lookup; part of installLaunchHooks.
void installTablebaseLookup();

// The shared engines' part of the lifecycle: the interactive engine started
// in the background once launching has finished, and every live evaluation of
// both engines ended when Corvane loses the focus. Both return at once: the
// drivers' calls block until the engine answers, so they run on two queues of
// their own (a cancel never waits behind a start), joined when this goes,
// before the drivers do.
class SharedEngineLifecycle {
  public:
    void warmUp();
    void cancelAllLiveJobs();

  private:
    SerialExecutor starts_{"engine-warm-up"};
    SerialExecutor cancels_{"engine-cancels"};
};

} // namespace corvane
