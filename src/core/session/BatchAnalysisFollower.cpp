/*
 * Copies the results of a running batch analysis into the session's own model while the batch
 * works on the same game. Queue signals run followQueue, which starts or stops the timer and
 * notices when the batch leaves the game; in between, the timer runs adopt. Games are matched by
 * cache key and not by object, so two documents with equal keys count as the same game.
 */
#include "core/session/BatchAnalysisFollower.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"

namespace corvane {

BatchAnalysisFollower::BatchAnalysisFollower(GameSession& session, BatchAnalysisQueue& queue, QObject* parent)
    : QObject(parent), session_(&session), queue_(&queue) {
    timer_.setInterval(adoptionIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &BatchAnalysisFollower::adopt);
    for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentVMChanged,
                        &BatchAnalysisQueue::currentProgressChanged})
        connect(&queue, signal, this, &BatchAnalysisFollower::followQueue);
    followQueue();
}

void BatchAnalysisFollower::adopt() {
    if (!session_ || !queue_)
        return;
    AnalysisViewModel* batch = queue_->currentVM();
    if (!batch || queue_->pending().empty())
        return;
    GameDocument& document = session_->document();
    AnalysisViewModel& ours = session_->analysisVM();
    if (&ours == batch ||
        AnalysisCache::cacheKey(*queue_->pending().front()) != AnalysisCache::cacheKey(document))
        return;
    ours.adoptResults(*batch, document);
}

void BatchAnalysisFollower::followQueue() {
    if (!session_ || !queue_)
        return;
    if (queue_->currentVM()) {
        // Each progress change comes through here. Restarting an active timer would begin its 500
        // ms again and could put off adoption for as long as progress keeps changing.
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
    }
    const bool analysing = queue_->progressIfAnalyzing(session_->document()).has_value();
    // The worker clears currentVM before it removes the game from pending. In that gap the game
    // still counts as being analysed, so the last model is remembered here for the final adoption.
    if (analysing && queue_->currentVM())
        followed_ = queue_->currentVM();
    if (analysing == analysing_)
        return;
    analysing_ = analysing;
    if (analysing)
        return;
    // The batch is done with this game: all it found is shown, even when it
    // could not be stored, and what it stored replaces that.
    GameDocument& document = session_->document();
    if (followed_ && followed_ != &session_->analysisVM() && followed_->currentDocument() &&
        AnalysisCache::cacheKey(*followed_->currentDocument()) == AnalysisCache::cacheKey(document))
        session_->analysisVM().adoptResults(*followed_, document);
    followed_ = nullptr;
    session_->analysisVM().loadCachedAnalysis(document, true);
}

} // namespace corvane
