/*
 * Works out what a games table row shows of its analysis, and folds counts and tags into a stamp
 * that tells the table when to repaint. The row functions read the batch queue and the stored
 * library analyses, either of which may be null, and treat a row with a library game differently
 * from one without. AnalysisCounts::of takes a snapshot of both sources. The stamp joins a hash of
 * that snapshot with a hash of the tags, and TableRevisionCache keeps the second until its key
 * changes.
 */
#include "app/browser/GamesTableRows.h"

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/model/GameDocument.h"

#include <QHashFunctions>

namespace corvane {

namespace {

using RowState = BatchAnalysisQueue::RowState;

// Tells a missing key from a stored default value. The map's iterator must dereference to the
// value itself, as with QHash and QMap; a std::map iterator gives a pair.
template <typename Map, typename Key>
std::optional<typename Map::mapped_type> entry(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<typename Map::mapped_type>(*it);
}

// The seed differs per run, as the table only compares stamps within one.
size_t runSeed() {
    static const size_t seed = QHashSeed::globalSeed();
    return seed;
}

size_t countsPart(const AnalysisCounts& counts) {
    QtPrivate::QHashCombine combine;
    size_t h = runSeed();
    h = combine(h, counts.pending);
    h = combine(h, counts.firstPendingSource);
    // Truncation makes the steps: progress 0.52 and 0.54 both give 10, while 0.56 gives 11 and so
    // a new stamp.
    h = combine(h, qint64(counts.progress * 20));
    h = combine(h, counts.completed);
    h = combine(h, counts.analyzedSources);
    h = combine(h, counts.analyzedLibraryGames);
    return h;
}

size_t tagsPart(const UnifiedGameList& items, const QList<Tag>& tags) {
    QtPrivate::QHashCombine combine;
    size_t h = items.libraryTagsHash();
    for (const Tag& tag : tags) {
        h = combine(h, tag.id);
        // The flag goes in ahead of the colour, so that a tag without a colour and one with a
        // colour feed the hash different sequences.
        h = combine(h, tag.colorID ? 1 : 0);
        if (tag.colorID)
            h = combine(h, *tag.colorID);
    }
    return h;
}

} // namespace

RowState rowAnalysisState(const UnifiedGameItem& item, RowAnalysisSources sources) {
    const RowState queued = sources.queue ? sources.queue->rowState(item.sourceIdentifier()) : RowState();
    // Work under way wins over stored results, so a game being analysed again shows as running
    // even when a finished analysis exists.
    if (queued.kind == RowState::Kind::analyzing || queued.kind == RowState::Kind::queued)
        return queued;
    const LibraryGame* game = item.libraryGame();
    if (!game)
        return queued;
    // A library row waits for its stored analysis, whatever the queue says.
    if (!sources.status)
        return {};
    // Partial is tested before analysed: a game found in both reads as partial, for example 12
    // analysed out of 40 expected.
    if (const auto partial = entry(sources.status->partialByGameID(), game->id()))
        return {
            .kind = RowState::Kind::partial, .analyzed = partial->analyzed, .expected = partial->expected};
    if (sources.status->analyzedGameIDs().contains(game->id()))
        return {.kind = RowState::Kind::analyzed};
    return {};
}

std::optional<BatchAnalysisQueue::AccuracyPair> rowAccuracy(const UnifiedGameItem& item,
                                                            RowAnalysisSources sources) {
    // A library game without stored accuracy does not stop here; it falls through to the queue's
    // map below.
    if (const LibraryGame* game = item.libraryGame(); game && sources.status)
        if (const auto stored = entry(sources.status->accuracyByGameID(), game->id()))
            return BatchAnalysisQueue::AccuracyPair{stored->white, stored->black};
    if (!sources.queue)
        return std::nullopt;
    return entry(sources.queue->accuracyBySourceID(), item.sourceIdentifier());
}

std::optional<AnalysisCache::SpecialCounts> rowSpecialCounts(const UnifiedGameItem& item,
                                                             RowAnalysisSources sources) {
    // Unlike rowAccuracy, this returns in both cases: a library game without stored counts gives
    // none, even if the queue has some.
    if (const LibraryGame* game = item.libraryGame())
        return sources.status ? entry(sources.status->specialCountsByGameID(), game->id()) : std::nullopt;
    return sources.queue ? entry(sources.queue->specialCountsBySourceID(), item.sourceIdentifier())
                         : std::nullopt;
}

QStringList ownUsernames(std::optional<OnlinePlatform> platform, const OnlineAccountsStore* accounts) {
    if (!platform || !accounts)
        return {};
    return accounts->activeUsernames(*platform, true);
}

AnalysisCounts AnalysisCounts::of(RowAnalysisSources sources) {
    AnalysisCounts counts;
    if (const BatchAnalysisQueue* queue = sources.queue) {
        counts.pending = qsizetype(queue->pending().size());
        // The head is recorded besides the length, because one game leaving and another joining
        // keeps the length equal. A null head or one without an identifier leaves the string
        // empty.
        if (!queue->pending().empty() && queue->pending().front())
            counts.firstPendingSource = queue->pending().front()->sourceIdentifier().value_or(QString());
        counts.progress = queue->currentProgress();
        counts.completed = qsizetype(queue->completed().size());
        counts.analyzedSources = queue->analyzedSourceIDs().size();
    }
    if (sources.status)
        counts.analyzedLibraryGames = sources.status->analyzedGameIDs().size();
    return counts;
}

qint64 tableRevision(const AnalysisCounts& counts, const UnifiedGameList& items, const QList<Tag>& tags) {
    // TableRevisionCache::revision combines the same two parts in the same order; keep them alike,
    // or the two give different stamps for the same input.
    return qint64(QtPrivate::QHashCombine()(countsPart(counts), tagsPart(items, tags)));
}

struct TableRevisionCache::Key {
    qint64 libraryRevision = 0;
    UnifiedGameList items;
    qint64 tagsChange = 0;
};

// The tags themselves are not compared. The caller must pass another tagsChange whenever they
// change, or the old tag hash is used again.
qint64 TableRevisionCache::revision(const AnalysisCounts& counts, qint64 libraryRevision,
                                    const UnifiedGameList& items, const QList<Tag>& tags, qint64 tagsChange) {
    if (!key_ || key_->libraryRevision != libraryRevision || key_->tagsChange != tagsChange ||
        !key_->items.isSameAs(items)) {
        key_ = std::make_shared<Key>(Key{libraryRevision, items, tagsChange});
        tagsHash_ = tagsPart(items, tags);
    }
    return qint64(QtPrivate::QHashCombine()(countsPart(counts), tagsHash_));
}

} // namespace corvane
