#pragma once

#include "concurrency/Hook.h"
#include "core/library/LibraryGame.h"

#include <QList>

namespace corvane {

// Start-up and quit call services that arrive with the stored analyses and
// the shared engine drivers. Each is a hook their owner installs; until then
// the step does nothing.
namespace LaterServices {

// Deletes every stored game analysis when the cache's version stamp is not
// current. Runs before the application state is built, so that no start-up
// step reads results it would then delete.
Hook<void()>& analysisCacheMigrateIfNeeded();
// Fills the analysed-games table from the stored analyses when it is behind.
Hook<void(const QList<LibraryGame>&)>& backfillAnalyzedGames();
// Writes the analysis index now when it changed, dropping its pending save.
Hook<void()>& flushAnalysisIndex();
// Starts the engine of the shared 128 MB driver in the background.
Hook<void()>& warmUpSharedEngine();
// Ends every live evaluation on both shared engine drivers.
Hook<void()>& cancelAllLiveJobs();

} // namespace LaterServices

} // namespace corvane
