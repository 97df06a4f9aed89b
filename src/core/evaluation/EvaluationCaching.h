#pragma once

#include "core/evaluation/CachedEvaluation.h"

#include <future>
#include <optional>

namespace corvane {

namespace chess {
class Position;
}

// How an engine driver reaches its evaluation cache. Neither call fails or
// throws; both are made from outside the cache's own thread.
class EvaluationCaching {
  public:
    virtual ~EvaluationCaching() = default;

    // A stored evaluation of the position made by the cache's engine version,
    // at least as deep and with at least as many lines as asked; none otherwise.
    virtual std::future<std::optional<CachedEvaluation>> read(const chess::Position& position,
                                                              int minimumDepth, int multiPV) = 0;

    // Keeps, replaces or ignores the record as the cache decides.
    virtual std::future<void> write(CachedEvaluation evaluation) = 0;
};

} // namespace corvane
