/*
 * Counts the names in a hash, copies the pairs into a vector and sorts only as many as the caller
 * asked for.
 */
#include "core/library/CollectionPlayers.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace corvane {

QStringList mostFrequentPlayers(const QList<LibraryGame>& games, const std::optional<QUuid>& folderID,
                                int limit) {
    QHash<QString, int> counts;
    // With a folder given, a game in no folder never matches.
    for (const LibraryGame& game : games)
        if (!folderID || game.folderID == folderID)
            for (const QString* name : {&game.white, &game.black})
                if (!name->isEmpty() && *name != QLatin1String("?"))
                    ++counts[*name];
    std::vector<std::pair<QString, int>> ranked(counts.keyValueBegin(), counts.keyValueEnd());
    // Names are unique here, so no two entries tie and the hash's own order never shows: Cid 5,
    // Bob 3, Ann 3 rank as Cid, Ann, Bob.
    const auto before = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    // A negative limit becomes 0 before the unsigned conversion; -1 would otherwise turn into a
    // huge count.
    const std::size_t kept = std::min(ranked.size(), std::size_t(std::max(0, limit)));
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(kept), ranked.end(), before);
    QStringList names;
    names.reserve(qsizetype(kept));
    for (std::size_t i = 0; i < kept; ++i)
        names << ranked[i].first;
    return names;
}

} // namespace corvane
