#include "core/session/BatchAnalysisQueue.h"

#include "core/analysisstore/AnalysisCache.h"

namespace corvane {

BatchAnalysisQueue& BatchAnalysisQueue::shared() {
    static BatchAnalysisQueue* queue = new BatchAnalysisQueue;
    return *queue;
}

void BatchAnalysisQueue::enqueue(const GameDocument& document, bool force) {
    if (force)
        AnalysisCache::deleteResult(document);
    const QString key = AnalysisCache::cacheKey(document);
    const qsizetype at = pending_.indexOf(key);
    if (at >= 2) {
        pending_.move(at, 1);
    } else if (at < 0) {
        pending_.insert(pending_.isEmpty() ? 0 : 1, key);
        ++total_;
    } else {
        return;
    }
    emit pendingChanged();
}

std::optional<int> BatchAnalysisQueue::queuePosition(const GameDocument& document) const {
    const qsizetype at = pending_.indexOf(AnalysisCache::cacheKey(document));
    if (at <= 0)
        return std::nullopt;
    return int(at);
}

void BatchAnalysisQueue::clear() {
    pending_.clear();
    total_ = 0;
    emit pendingChanged();
}

void BatchAnalysisQueue::refreshStatus(const GameDocument& document) {
    // No row tables yet: the rows that show the status only learn that it moved.
    emit statusRefreshed(AnalysisCache::cacheKey(document));
}

} // namespace corvane
