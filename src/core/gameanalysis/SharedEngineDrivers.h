#pragma once

#include "core/engine/EngineDriver.h"

namespace corvane {

// The application's two engines, each behind its own driver, both on the
// shared evaluation cache. Created on first use from any thread; they live
// until shutdown.
namespace SharedEngineDrivers {

inline constexpr int interactiveHashMB = 128;
inline constexpr int batchHashMB = 512;

// Live analysis, enrichment, ghost lines and training.
EngineDriver& interactive();
// Batch analysis, study trees and exercises.
EngineDriver& batch();

// At quit, once every coordinator over them is shut down: ends each driver's
// streams and searches, stops its engine, joins its threads and destroys it.
// A later use makes a new driver.
void shutdown();

} // namespace SharedEngineDrivers
} // namespace corvane
