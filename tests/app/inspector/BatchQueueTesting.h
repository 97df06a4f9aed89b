#pragma once

#include "core/session/BatchAnalysisQueue.h"

#include <memory>
#include <vector>

namespace corvane {

// Sets the queue's published state as the worker would have it.
struct BatchAnalysisQueueTesting {
    static void fill(BatchAnalysisQueue& queue, std::vector<std::shared_ptr<GameDocument>> pending,
                     double progress) {
        queue.pending_ = std::move(pending);
        queue.currentProgress_ = progress;
        emit queue.pendingChanged();
        emit queue.currentProgressChanged();
    }
    static void setCurrent(BatchAnalysisQueue& queue, AnalysisViewModel* vm) { queue.setCurrentVM(vm); }
};

} // namespace corvane
