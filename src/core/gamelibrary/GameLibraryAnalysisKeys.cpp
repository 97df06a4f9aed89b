/*
 * Gives library games the key under which their analysis result is cached. Results that no game
 * claims are first matched to games by their moves, and a game left without a match gets the key
 * computed from its PGN. Only when some key really changed is the new list handed to setGames and
 * a save scheduled.
 */
#include "core/gamelibrary/GameLibrary.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"

namespace corvane {

void GameLibrary::reconcileAnalysisKeys() {
    QSet<QString> known;
    for (const LibraryGame& game : games_) {
        if (game.analysisCacheKey)
            known.insert(*game.analysisCacheKey);
    }
    const QSet<QString> orphans = AnalysisCache::cachedKeys() - known;
    const QString signature = orphanSignature(orphans);
    // Keyed games are looked at again only when the unclaimed results changed.
    const bool recheck = !orphans.isEmpty() && loadedOrphanSignature_ != signature;

    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const auto& key = games_[i].analysisCacheKey;
        // A keyed game whose result is complete is left alone. One whose result is not may own an
        // unclaimed result, so a recheck tries it again.
        if (!key || (recheck && !AnalysisCache::completionState(*key).complete))
            candidates.append(i);
    }
    if (recheck)
        storeOrphanSignature(signature);
    if (candidates.isEmpty())
        return;

    QList<std::pair<QUuid, QString>> pairs;
    pairs.reserve(candidates.size());
    for (const qsizetype i : candidates)
        pairs.append({games_[i].id(), games_[i].pgn});
    const QHash<QUuid, QString> matched = LibraryAnalysisStatus::recoverCacheKeys(pairs, orphans);

    QList<LibraryGame> updated = games_;
    bool changed = false;
    for (const qsizetype i : candidates) {
        LibraryGame& game = updated[i];
        // A match wins over the computed key, because its result was just read from the cache.
        if (const auto it = matched.constFind(game.id()); it != matched.cend()) {
            changed = changed || game.analysisCacheKey != *it;
            game.analysisCacheKey = *it;
            continue;
        }
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        // A PGN that does not parse leaves the game with the key it had, or with none.
        if (!document)
            continue;
        const QString key = AnalysisCache::cacheKey(*document);
        if (game.analysisCacheKey != key) {
            game.analysisCacheKey = key;
            changed = true;
        }
    }
    if (!changed)
        return;
    setGames(std::move(updated));
    scheduleSave();
}

} // namespace corvane
