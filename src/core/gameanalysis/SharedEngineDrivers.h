#pragma once

#include "core/engine/EngineDriver.h"

namespace corvane {

// The application's two engines, each behind its own driver, both on the
// shared evaluation cache. Created on first use from any thread; they live
// until the process ends, and their engines end with it.
namespace SharedEngineDrivers {

inline constexpr int interactiveHashMB = 128;
inline constexpr int batchHashMB = 512;

// Live analysis, enrichment, ghost lines and training.
EngineDriver& interactive();
// Batch analysis, study trees and exercises.
EngineDriver& batch();

} // namespace SharedEngineDrivers
} // namespace corvane
