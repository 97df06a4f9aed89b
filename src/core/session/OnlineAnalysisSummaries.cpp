/*
 * Runs a pass over a list of games in slices that go back and forth between two threads. runSlice
 * picks the games not yet analysed and posts them to the worker, which finds each cache key, reads
 * its completion state and sums up the complete ones. takeSlice adds the findings to the pass and
 * calls runSlice again; once no game is left, finish stores the derived keys, publishes the
 * summaries and emits passFinished. The worker only carries the pass pointer along, so the pass
 * needs no lock.
 */
#include "core/session/OnlineAnalysisSummaries.h"

#include "concurrency/MainThread.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QStringList>

namespace corvane {

// Shared by the slices of one pass. The index next points at the first game not yet looked at;
// keyPairs and results pile up until finish hands them over.
struct OnlineAnalysisSummaries::Pass {
    QList<OnlineGame> games;
    qsizetype next = 0;
    PassReport report;
    QList<std::pair<QString, QString>> keyPairs;
    std::vector<Summary> results;
};

// What the worker found for one game.
struct OnlineAnalysisSummaries::Worked {
    QString id;
    // Set when the key was derived from the PGN, to be remembered.
    std::optional<QString> derivedKey;
    AnalysisCache::CompletionState completion;
    std::optional<Summary> summary;
};

namespace {

// One game as handed to the worker: its stored key, else its PGN to parse.
struct Item {
    QString id;
    std::optional<QString> storedKey;
    QString pgn;
};

} // namespace

OnlineAnalysisSummaries::OnlineAnalysisSummaries(BatchAnalysisQueue* queue, OnlineCacheKeyStore* keys,
                                                 QObject* parent)
    : QObject(parent), queue_(queue), keys_(keys) {}

OnlineAnalysisSummaries::~OnlineAnalysisSummaries() {
    // Done before any member is destroyed. A result already posted to the main thread finds a null
    // self later and is dropped, so its pass never emits passFinished.
    worker_.shutdown();
}

void OnlineAnalysisSummaries::start(QList<OnlineGame> games) {
    auto pass = std::make_shared<Pass>();
    pass->games = std::move(games);
    ++runningPasses_;
    runSlice(pass);
}

OnlineAnalysisSummaries::Summary OnlineAnalysisSummaries::summaryOf(const QString& id, const QString& key) {
    Summary summary{id, std::nullopt, std::nullopt};
    if (const auto entry = AnalysisIndex::entry(key)) {
        summary.accuracy = BatchAnalysisQueue::AccuracyPair{entry->whiteAccuracy, entry->blackAccuracy};
        // When both counts are zero they stay absent instead of becoming a pair of zeros.
        if (entry->brilliant > 0 || entry->excellent > 0)
            summary.specialCounts = AnalysisCache::SpecialCounts{entry->brilliant, entry->excellent};
        return summary;
    }
    // Without an index entry the file is read. A missing or incomplete record leaves the accuracy
    // absent, while the counts are still looked up.
    if (const auto record = AnalysisCache::readResult(key); record && record->isComplete()) {
        const GameAccuracy::SideAccuracies sides = GameAccuracy::fromCachedAnalysis(*record);
        summary.accuracy = BatchAnalysisQueue::AccuracyPair{sides.white, sides.black};
    }
    summary.specialCounts = AnalysisCache::specialCounts(key);
    return summary;
}

void OnlineAnalysisSummaries::publish(BatchAnalysisQueue& queue, const std::vector<Summary>& results) {
    if (results.empty())
        return;
    QStringList ids;
    ids.reserve(qsizetype(results.size()));
    for (const Summary& result : results)
        ids << result.id;
    queue.markAnalyzed(ids);
    for (const Summary& result : results) {
        // An absent pair keeps what an earlier analysis left.
        if (result.accuracy)
            queue.setAccuracy(result.id, *result.accuracy);
        // Written even when absent, unlike the accuracy above.
        queue.setSpecialCounts(result.id, result.specialCounts);
    }
}

void OnlineAnalysisSummaries::runSlice(const std::shared_ptr<Pass>& pass) {
    // With the queue gone there is nothing to publish to, but finish still stores the keys derived
    // so far.
    if (!queue_) {
        finish(pass);
        return;
    }
    std::vector<Item> items;
    int parses = 0;
    bool full = false;
    while (pass->next < pass->games.size() && !full) {
        const OnlineGame& game = pass->games.at(pass->next++);
        // Asked again in each slice, so a game marked as analysed since the pass began is skipped.
        if (queue_->analyzedSourceIDs().contains(game.id))
            continue;
        Item item{game.id, std::nullopt, {}};
        if (keys_)
            if (const auto stored = keys_->keys().constFind(game.id); stored != keys_->keys().cend())
                item.storedKey = *stored;
        if (!item.storedKey) {
            item.pgn = game.pgn;
            // Only games without a stored key count towards the limit; those with one join the
            // slice freely. With 25 keyless games the slices hold 10, 10 and 5, and the report
            // ends with 25 parses and two yields, as the last slice is not full.
            full = ++parses == parsesPerSlice;
        }
        items.push_back(std::move(item));
    }
    // The loop stops early only after adding an item, so an empty slice means that the list is
    // used up.
    if (items.empty()) {
        finish(pass);
        return;
    }
    pass->report.parses += parses;
    if (full)
        ++pass->report.yields;
    // The worker never dereferences self: it calls static functions and passes the pointer on, and
    // the test for null happens on the main thread, where the object lives.
    QPointer<OnlineAnalysisSummaries> self(this);
    worker_.post([self, pass, items = std::move(items)] {
        std::vector<Worked> worked;
        worked.reserve(items.size());
        for (const Item& item : items) {
            Worked result{item.id, std::nullopt, {}, std::nullopt};
            QString key;
            if (item.storedKey) {
                key = *item.storedKey;
            } else {
                // A PGN that does not parse leaves no key and no result, so a later pass would
                // parse it again.
                const std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(item.pgn);
                if (!document)
                    continue;
                key = AnalysisCache::cacheKey(*document);
                result.derivedKey = key;
            }
            result.completion = AnalysisCache::completionState(key);
            if (result.completion.complete)
                result.summary = summaryOf(item.id, key);
            worked.push_back(std::move(result));
        }
        postToMainThread([self, pass, worked = std::move(worked)]() mutable {
            if (self)
                self->takeSlice(pass, std::move(worked));
        });
    });
}

void OnlineAnalysisSummaries::takeSlice(const std::shared_ptr<Pass>& pass, std::vector<Worked> worked) {
    for (Worked& result : worked) {
        if (result.derivedKey)
            pass->keyPairs.append({result.id, *result.derivedKey});
        // Partial states reach the queue after each slice, whereas summaries wait for the end of
        // the pass.
        if (result.completion.partial && queue_)
            queue_->recordPartial(result.id, result.completion.partial->analyzed,
                                  result.completion.partial->expected);
        if (result.summary)
            pass->results.push_back(std::move(*result.summary));
    }
    runSlice(pass);
}

void OnlineAnalysisSummaries::finish(const std::shared_ptr<Pass>& pass) {
    if (!pass->keyPairs.isEmpty() && keys_)
        keys_->merge(pass->keyPairs);
    if (queue_)
        publish(*queue_, pass->results);
    pass->report.summaries = int(pass->results.size());
    // Lowered before the signal, so a slot that reads runningPasses no longer counts this pass.
    --runningPasses_;
    emit passFinished(pass->report);
}

} // namespace corvane
