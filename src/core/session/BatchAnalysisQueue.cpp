/*
 * Keeps the list of games to analyse, the counters of the current run and the per-source tables of
 * stored results. Additions go through enqueue or enqueueMany, which call ensureWorker; the worker
 * then takes the front game, drops it when done and clears the counters once the list is empty.
 * Index 0 is therefore treated as the game in work, and nothing may be inserted ahead of it. The
 * setters store a new value before they emit, so that slots read the new state.
 */
#include "core/session/BatchAnalysisQueue.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/analysis/GameAccuracy.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisWorker.h"
#include "core/util/ToastSink.h"

#include <algorithm>

namespace corvane {

BatchAnalysisQueue::BatchAnalysisQueue(QObject* parent) : QObject(parent), engine_(batchEngine()) {}

BatchAnalysisQueue::~BatchAnalysisQueue() = default;

BatchAnalysisQueue::Engine BatchAnalysisQueue::batchEngine() {
    Engine engine;
    engine.makeCoordinator = [] { return makeAnalysisCoordinator(AnalysisEngineRole::batch); };
    engine.start = [](std::function<void()> done) {
        // Held by its own callback until the engine is up: dropped at once, it
        // would wait for the start before the caller goes on.
        auto coordinator = makeAnalysisCoordinator(AnalysisEngineRole::batch);
        coordinator->ensureEngineStarted([coordinator, done = std::move(done)] {
            if (done)
                done();
        });
    };
    return engine;
}

void BatchAnalysisQueue::setEngine(Engine engine) {
    engine_ = std::move(engine);
}

void BatchAnalysisQueue::setRunServices(AnalysisRunServices services) {
    runServices_ = std::move(services);
}

// Returns a copy with this queue filled in, so a batchQueue given to setRunServices has no effect.
AnalysisRunServices BatchAnalysisQueue::runServices() {
    AnalysisRunServices services = runServices_;
    services.batchQueue = this;
    return services;
}

void BatchAnalysisQueue::record(DiagnosticJournal::Kind kind, const std::optional<QUuid>& operation,
                                const DiagnosticJournal::Metrics& metrics) const {
    if (journal_)
        journal_->record(kind, operation, metrics);
}

QStringList BatchAnalysisQueue::pendingKeys() const {
    QStringList keys;
    for (const auto& document : pending_)
        keys << AnalysisCache::cacheKey(*document);
    return keys;
}

bool BatchAnalysisQueue::hasWorker() const {
    return !workerTask_.isNull();
}

void BatchAnalysisQueue::setTotal(int total) {
    if (total_ == total)
        return;
    total_ = total;
    emit totalChanged();
}

void BatchAnalysisQueue::setCurrentProgress(double progress) {
    if (currentProgress_ == progress)
        return;
    currentProgress_ = progress;
    emit currentProgressChanged();
}

// currentVM_ is a guarded pointer: if the model is destroyed first, it turns null without this
// signal.
void BatchAnalysisQueue::setCurrentVM(AnalysisViewModel* vm) {
    if (currentVM_.data() == vm)
        return;
    currentVM_ = vm;
    emit currentVMChanged();
}

void BatchAnalysisQueue::recordCounts(DiagnosticJournal::Kind kind) const {
    DiagnosticJournal::Metrics metrics;
    metrics.total = total_;
    metrics.pending = std::int64_t(pending_.size());
    metrics.completed = std::int64_t(completed_.size());
    record(kind, std::nullopt, metrics);
}

// The stored result stays until the new run completes and replaces it.
void BatchAnalysisQueue::markForced(const DocumentPtr& document) {
    forcedReanalysisKeys_.insert(AnalysisCache::cacheKey(*document));
}

void BatchAnalysisQueue::enqueue(const DocumentPtr& document, bool force) {
    if (!document)
        return;
    if (force)
        markForced(document);
    const QString key = AnalysisCache::cacheKey(*document);
    std::size_t at = 0;
    while (at < pending_.size() && AnalysisCache::cacheKey(*pending_[at]) != key)
        ++at;
    // Already pending: with A, B, C, D waiting, a request for D gives A, D, B, C, and the total
    // stays as it was.
    if (at < pending_.size()) {
        // Position 0 is the game in work and position 1 is already next, so neither moves.
        if (at <= 1)
            return;
        DocumentPtr moved = pending_[at];
        pending_.erase(pending_.begin() + qsizetype(at));
        pending_.insert(pending_.begin() + 1, std::move(moved));
        emit pendingChanged();
        return;
    }
    // Adding E to A, B, C gives A, E, B, C; in an empty queue it becomes the front.
    pending_.insert(pending_.empty() ? pending_.begin() : pending_.begin() + 1, document);
    emit pendingChanged();
    // total_ counts the games added since its last reset and does not fall as games finish, so it
    // can exceed the size of pending_.
    setTotal(total_ + 1);
    ensureWorker();
}

void BatchAnalysisQueue::requestAnalysis(const DocumentPtr& document) {
    if (!document)
        return;
    // Both tests are needed, since queuePosition gives nothing for the front game as well. They
    // test presence, so a progress of 0 still counts as being analysed.
    enqueue(document, !progressIfAnalyzing(*document) && !queuePosition(*document));
}

// Keys are marked before duplicates are dropped, so a waiting document that enqueueMany skips is
// still analysed afresh when its turn comes.
void BatchAnalysisQueue::enqueueAll(const std::vector<DocumentPtr>& documents, bool force) {
    if (force)
        for (const auto& document : documents)
            if (document)
                markForced(document);
    enqueueMany(documents);
}

void BatchAnalysisQueue::enqueueMany(const std::vector<DocumentPtr>& documents) {
    std::vector<DocumentPtr> added;
    for (const auto& document : documents) {
        if (!document)
            continue;
        // Objects are compared here, whereas enqueue compares cache keys. Looking through added as
        // well keeps a document listed twice from going in twice.
        const auto same = [&](const DocumentPtr& other) { return other.get() == document.get(); };
        if (std::none_of(pending_.begin(), pending_.end(), same) &&
            std::none_of(added.begin(), added.end(), same))
            added.push_back(document);
    }
    if (added.empty())
        return;
    pending_.insert(pending_.end(), added.begin(), added.end());
    emit pendingChanged();
    setTotal(total_ + int(added.size()));
    recordCounts(DiagnosticJournal::Kind::queueChanged);
    ensureWorker();
}

// Must run before completed_ is cleared, since names and reasons are read from there. With several
// failures, one message names all the games but carries the reason of the last.
void BatchAnalysisQueue::tellUnsavedGames() const {
    QStringList names;
    std::optional<QString> reason;
    for (const CompletedEntry& entry : completed_)
        if (entry.saveFailure) {
            names << QStringLiteral("« %1 »").arg(entry.spokenName.isEmpty() ? entry.name : entry.spokenName);
            reason = entry.saveFailure;
        }
    if (!reason)
        return;
    // One failure gives « A »; two give 2 parties (« A », « B »).
    const QString whose =
        names.size() == 1
            ? names.front()
            : QStringLiteral("%1 parties (%2)").arg(names.size()).arg(names.join(QStringLiteral(", ")));
    toastError(AnalysisViewModel::saveFailureText(*reason, whose),
               QStringLiteral("exclamationmark.triangle"));
}

void BatchAnalysisQueue::cancelAll() {
    recordCounts(DiagnosticJournal::Kind::analysisCancelled);
    if (BatchAnalysisWorker* worker = workerTask_.data()) {
        // Detached before it is cancelled, so that a game enqueued right after this call gets a
        // new worker while the old one winds down from its own timer.
        workerTask_ = nullptr;
        worker->cancel();
    }
    // Cancelling the worker only ends its polling; the run itself is cancelled on the coordinator.
    if (AnalysisViewModel* vm = currentVM_.data())
        vm->coordinator().cancelBatch();
    // Marks left behind would turn a later enqueue without force into a forced one.
    forcedReanalysisKeys_.clear();
    if (!pending_.empty()) {
        pending_.clear();
        emit pendingChanged();
    }
    setTotal(0);
    tellUnsavedGames();
    if (!completed_.empty()) {
        completed_.clear();
        emit completedChanged();
    }
    setCurrentProgress(0);
}

// The index doubles as the number of games ahead: with A, B, C pending, C gives 2.
std::optional<int> BatchAnalysisQueue::queuePosition(const GameDocument& document) const {
    const QString key = AnalysisCache::cacheKey(document);
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (AnalysisCache::cacheKey(*pending_[i]) == key)
            return i == 0 ? std::nullopt : std::optional<int>(int(i));
    return std::nullopt;
}

std::optional<double> BatchAnalysisQueue::progressIfAnalyzing(const GameDocument& document) const {
    if (pending_.empty() || AnalysisCache::cacheKey(*pending_.front()) != AnalysisCache::cacheKey(document))
        return std::nullopt;
    return currentProgress_;
}

BatchAnalysisQueue::RowState BatchAnalysisQueue::rowState(const QString& sourceID) const {
    RowState state;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // Rows are matched by source identifier and not by cache key; a document without a source
        // matches no row.
        const auto& source = pending_[i]->sourceIdentifier();
        if (!source || *source != sourceID)
            continue;
        if (i == 0) {
            state.kind = RowState::Kind::analyzing;
            state.progress = currentProgress_;
        } else {
            state.kind = RowState::Kind::queued;
            state.position = int(i);
        }
        return state;
    }
    if (analyzedSourceIDs_.contains(sourceID)) {
        state.kind = RowState::Kind::analyzed;
    } else if (const auto partial = partialBySourceID_.constFind(sourceID);
               partial != partialBySourceID_.cend()) {
        state.kind = RowState::Kind::partial;
        state.analyzed = partial->analyzed;
        state.expected = partial->expected;
    }
    return state;
}

// The tables of a complete analysis are emptied for this source because rowState looks at
// analyzedSourceIDs_ first and would go on reporting it as analysed.
void BatchAnalysisQueue::recordPartial(const QString& sourceID, qint64 analyzed, qint64 expected) {
    analyzedSourceIDs_.remove(sourceID);
    accuracyBySourceID_.remove(sourceID);
    specialCountsBySourceID_.remove(sourceID);
    partialBySourceID_.insert(sourceID, {analyzed, expected});
    emit statusChanged();
}

void BatchAnalysisQueue::forgetStatus(const QString& sourceID) {
    partialBySourceID_.remove(sourceID);
    accuracyBySourceID_.remove(sourceID);
    specialCountsBySourceID_.remove(sourceID);
    analyzedSourceIDs_.remove(sourceID);
    emit statusChanged();
}

// Emits even when the counts did not change. refreshSourceStatus and the worker rely on this to
// announce what they wrote to the other tables just before.
void BatchAnalysisQueue::setSpecialCounts(const QString& sourceID,
                                          const std::optional<AnalysisCache::SpecialCounts>& counts) {
    if (counts && (counts->brilliant != 0 || counts->excellent != 0))
        specialCountsBySourceID_.insert(sourceID, *counts);
    else
        specialCountsBySourceID_.remove(sourceID);
    emit statusChanged();
}

void BatchAnalysisQueue::markAnalyzed(const QStringList& sourceIDs) {
    for (const QString& id : sourceIDs) {
        partialBySourceID_.remove(id);
        analyzedSourceIDs_.insert(id);
    }
    emit statusChanged();
}

void BatchAnalysisQueue::setAccuracy(const QString& sourceID, const AccuracyPair& pair) {
    accuracyBySourceID_.insert(sourceID, pair);
    emit statusChanged();
}

void BatchAnalysisQueue::refreshStatus(const GameDocument& document) {
    const QString key = AnalysisCache::cacheKey(document);
    // A game without a source has no row to update, but statusRefreshed still goes out with its
    // key.
    if (const auto& source = document.sourceIdentifier())
        refreshSourceStatus(*source, key);
    emit statusRefreshed(key);
}

void BatchAnalysisQueue::refreshSourceStatus(const QString& source, const QString& key) {
    const AnalysisCache::CompletionState state = AnalysisCache::completionState(key);
    if (state.complete) {
        partialBySourceID_.remove(source);
        analyzedSourceIDs_.insert(source);
        // One read gives both the accuracies and the counts.
        std::optional<AnalysisCache::SpecialCounts> counts;
        // When no complete record can be read, counts stays empty and setSpecialCounts removes the
        // ones held before.
        if (const auto record = AnalysisCache::readResult(key); record && record->isComplete()) {
            const auto sides = GameAccuracy::fromCachedAnalysis(*record);
            accuracyBySourceID_.insert(source, {sides.white, sides.black});
            counts = AnalysisCache::specialCounts(*record);
        }
        setSpecialCounts(source, counts);
        return;
    }
    if (state.partial)
        partialBySourceID_.insert(source, *state.partial);
    else
        partialBySourceID_.remove(source);
    analyzedSourceIDs_.remove(source);
    accuracyBySourceID_.remove(source);
    specialCountsBySourceID_.remove(source);
    emit statusChanged();
}

void BatchAnalysisQueue::ensureWorker() {
    if (workerTask_)
        return;
    // The number lets an ending worker tell whether it is still the current one.
    ++workerGeneration_;
    auto* worker = new BatchAnalysisWorker(*this, workerGeneration_);
    // Set before begin, because an engine whose start calls back at once could take the worker to
    // its end inside begin. Storing the pointer afterwards would then keep an ended worker in
    // place, and no new one would start until it was deleted.
    workerTask_ = worker;
    worker->begin();
}

} // namespace corvane
