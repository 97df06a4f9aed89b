#pragma once

#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"

#include <memory>
#include <vector>

namespace corvane {

// Sets the queue's published state as the worker would have it.
struct BatchAnalysisQueueTesting {
    static void publish(BatchAnalysisQueue& queue, std::vector<BatchAnalysisQueue::CompletedEntry> completed,
                        std::vector<std::shared_ptr<GameDocument>> pending, int total, double progress) {
        queue.completed_ = std::move(completed);
        queue.pending_ = std::move(pending);
        queue.total_ = total;
        queue.currentProgress_ = progress;
        emit queue.completedChanged();
        emit queue.pendingChanged();
        emit queue.totalChanged();
        emit queue.currentProgressChanged();
    }
    // Only the counts of finished games matter here, not what they were.
    static void publish(BatchAnalysisQueue& queue, std::vector<std::shared_ptr<GameDocument>> pending,
                        int completed, int total, double progress) {
        publish(queue, std::vector<BatchAnalysisQueue::CompletedEntry>(std::size_t(completed)),
                std::move(pending), total, progress);
    }
    // What waits and how far the current game is; the counts stay.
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
