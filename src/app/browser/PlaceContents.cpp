/*
 * Decides which games a browser place lists, and words the texts shown around them. A request
 * first gets the view model's merged list of library and online games, then narrows it by the
 * place, the external prefilter and the analysis filter, and finally cuts it to what may be shown.
 * The narrowed rows are kept on the view model as a single entry, reused while both the merged
 * list and the filter stay the same. The text helpers at the end depend only on their arguments
 * and return French strings.
 */
#include "app/browser/PlaceContents.h"
#include "core/util/CountText.h"

#include "core/library/LibraryQuery.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace corvane {

namespace {

// Position results are compared by their targets and not by address, so a new result object with
// equal targets still reuses the rows. The separate presence test tells a missing result from one
// that found nothing, since both yield an empty target table.
bool sameFilter(const PlaceFilter& a, const PlaceFilter& b) {
    const auto targets = [](const PlaceFilter& f) {
        return f.positionResult ? f.positionResult->targets : QHash<QUuid, PositionTarget>();
    };
    return a.place == b.place && a.analysisFilterID == b.analysisFilterID &&
           a.externalPrefilter == b.externalPrefilter && a.smartFolder == b.smartFolder &&
           a.myNames == b.myNames && a.analyzedLibraryIDs == b.analyzedLibraryIDs &&
           a.analyzedSourceIDs == b.analyzedSourceIDs && bool(a.positionResult) == bool(b.positionResult) &&
           targets(a) == targets(b);
}

} // namespace

// Matching a saved view's criteria costs far more than a redraw may take.
struct AllGamesBrowserViewModel::PlaceRowsCache {
    // The list the rows were drawn from, kept to detect that the view model has since produced
    // another.
    UnifiedGameList merged;
    PlaceFilter filter;
    // The position's targets, kept: the filter only points at them.
    std::optional<PositionSearchResult> position;
    UnifiedGameList rows;
};

// A row needs at least one of its two games: without a library game the online one is dereferenced
// unchecked. The values fill the subject by position, so both lists must follow its field order.
// What one kind of game does not carry is passed as absent: the time class for a library game, the
// tags for an online one.
LibraryQuery::MatchSubject matchSubjectOf(const UnifiedGameList::RowRef& row, bool analyzed) {
    if (const LibraryGame* game = row.library)
        return {game->white,       game->black,  game->result, game->date,   game->ecoCode, game->ecoName,
                game->timeControl, std::nullopt, game->url,    game->tagIDs, analyzed,      std::nullopt};
    const OnlineGame& game = row.online->game;
    return {game.white,       game.black,     game.result, game.endDate, game.ecoCode, game.ecoName,
            game.timeControl, game.timeClass, game.url,    std::nullopt, analyzed,     std::nullopt};
}

QSet<QString> librarySourceKeys(const QList<LibraryGame>& games) {
    QSet<QString> keys;
    keys.reserve(games.size());
    for (const LibraryGame& game : games)
        keys.insert(game.sourceKey());
    return keys;
}

namespace {

UnifiedGameList mergedItems(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                            qint64 libraryRevision, BrowserPlace::Kind kind) {
    using Kind = BrowserPlace::Kind;
    // Gathering the keys visits every library game, so an empty set is passed when the filter that
    // needs them is off.
    const QSet<QString> importedKeys = vm.showOnlyNonImported() ? librarySourceKeys(games) : QSet<QString>();
    return vm.unifiedItems(games, libraryRevision, importedKeys, kind != Kind::online,
                           listsOnlineGames(kind));
}

} // namespace

// Only a position narrows the list here, to the library games among its targets; with no result
// yet that leaves no rows. For any other place the merged list comes back whole, with neither its
// folder or tag nor the prefilter and analysis filter applied.
UnifiedGameList placeCorpus(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                            qint64 libraryRevision, const PlaceFilter& filter) {
    UnifiedGameList merged = mergedItems(vm, games, libraryRevision, filter.place.kind());
    if (filter.place.kind() != BrowserPlace::Kind::position)
        return merged;
    return merged.filtered([&](const UnifiedGameList::RowRef& row) {
        return row.library && filter.positionResult &&
               filter.positionResult->targets.contains(row.library->id());
    });
}

UnifiedGameList placeItems(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                           qint64 libraryRevision, const PlaceFilter& filter) {
    using Kind = BrowserPlace::Kind;
    const Kind kind = filter.place.kind();
    UnifiedGameList merged = mergedItems(vm, games, libraryRevision, kind);

    // Stays null for a smart folder place whose definition is not at hand. Such a place then
    // excludes nothing by itself, and only the other filters narrow it.
    const SmartFolderCriteria* view =
        kind == Kind::smartFolder && filter.smartFolder ? &filter.smartFolder->criteria : nullptr;
    const bool byPlace = view || kind == Kind::folder || kind == Kind::tag || kind == Kind::position ||
                         kind == Kind::libraryRoot;
    // Any other identifier leaves both flags false, which means no filtering by analysis.
    const bool analyzedOnly = filter.analysisFilterID == u"analyzed";
    const bool notAnalyzedOnly = filter.analysisFilterID == u"notAnalyzed";
    // With nothing to narrow, the merged list is returned as it is and the cached entry is left
    // for the next filtered request.
    if (!byPlace && !filter.externalPrefilter && !analyzedOnly && !notAnalyzedOnly)
        return merged;

    const QUuid& placeID = filter.place.id();
    // Analyses are looked up by library identifier for library games and by source identifier for
    // online ones, so a row must be tested against the set of its own kind.
    const auto analyzed = [&](const UnifiedGameList::RowRef& row) {
        return row.library ? filter.analyzedLibraryIDs.contains(row.library->id())
                           : filter.analyzedSourceIDs.contains(row.sourceIdentifier);
    };
    const auto inPlace = [&](const UnifiedGameList::RowRef& row) {
        switch (kind) {
        case Kind::folder:
            return row.library && row.library->folderID == placeID;
        case Kind::tag:
            return row.library && row.library->tagIDs.contains(placeID);
        case Kind::position:
            return row.library && filter.positionResult &&
                   filter.positionResult->targets.contains(row.library->id());
        // The root holds the library games that have no folder, not the whole library.
        case Kind::libraryRoot:
            return row.library && !row.library->folderID;
        case Kind::smartFolder:
            return !view || LibraryQuery::matches(matchSubjectOf(row, analyzed(row)), *view, filter.myNames);
        case Kind::all:
        case Kind::online:
        case Kind::library:
            break;
        }
        return true;
    };
    // The merged list has to be obtained before this test because it is half of the key. One entry
    // is kept, so moving between two filtered places computes the rows again each time.
    if (const auto& cache = vm.placeRowsCache;
        cache && cache->merged.isSameAs(merged) && sameFilter(cache->filter, filter))
        return cache->rows;
    UnifiedGameList rows = merged.filtered([&](const UnifiedGameList::RowRef& row) {
        if (!inPlace(row))
            return false;
        if (filter.externalPrefilter && !LibraryQuery::matches(matchSubjectOf(row, analyzed(row)),
                                                               *filter.externalPrefilter, filter.myNames))
            return false;
        // One comparison serves both filters, which cannot be on together. For an analyzed row,
        // the first filter gives true == true and keeps it; the second gives true == false and
        // drops it.
        if (analyzedOnly || notAnalyzedOnly)
            return analyzed(row) == analyzedOnly;
        return true;
    });
    auto cache = std::make_shared<AllGamesBrowserViewModel::PlaceRowsCache>(
        AllGamesBrowserViewModel::PlaceRowsCache{merged, filter, std::nullopt, rows});
    // The caller's result may not outlive this call, so it is copied and the stored filter is
    // pointed at the copy. This must happen once the entry is in its final place on the heap:
    // moving the structure afterwards would leave the pointer aimed at the old copy.
    if (filter.positionResult) {
        cache->position = *filter.positionResult;
        cache->filter.positionResult = &*cache->position;
    }
    vm.placeRowsCache = std::move(cache);
    return rows;
}

DisplayedItems displayedItems(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                              qint64 libraryRevision, const PlaceFilter& filter) {
    UnifiedGameList items = placeItems(vm, games, libraryRevision, filter);
    // Taken before the cut, so the footer can tell how many games matched. If the limit were 500,
    // 1200 matches would give 500 rows and a total of 1200.
    const qsizetype total = items.size();
    if (filter.place.kind() == BrowserPlace::Kind::position && total > PositionSearchLimits::maxShown)
        items = items.first(PositionSearchLimits::maxShown);
    return {std::move(items), total};
}

QString footerCountText(qsizetype shown, qsizetype total) {
    if (shown < total)
        return countText(shown, u"partie affichée", u"parties affichées") + QStringLiteral(" sur ") +
               groupedNumber(total);
    return countText(total, u"partie", u"parties");
}

// The loading text appears only while there is nothing to count; once games are listed the count
// stays visible during a load.
QString onlineFooterCountText(qsizetype shown, qsizetype total, bool loading, bool partial) {
    if (loading && total == 0)
        return QStringLiteral("Chargement des parties en ligne…");
    const QString count = footerCountText(shown, total);
    return partial ? count + QStringLiteral(" · liste incomplète") : count;
}

bool listsOnlineGames(BrowserPlace::Kind kind) {
    using Kind = BrowserPlace::Kind;
    return kind == Kind::smartFolder || kind == Kind::all || kind == Kind::online;
}

QString loadMoreTooltip(const std::optional<YearMonth>& oldestLoadedMonth) {
    return QStringLiteral("Charger les parties en ligne d'avant ") +
           (oldestLoadedMonth ? oldestLoadedMonth->displayName(QLocale()) : QStringLiteral("maintenant"));
}

QString prefilterSummary(const std::optional<SmartFolderCriteria>& criteria) {
    if (!criteria)
        return {};
    QStringList parts;
    // Codes B20 and A04 with the white side give "A04, B20 · Blancs". Criteria holding neither
    // codes nor a side give "toutes", while absent criteria give an empty string.
    if (!criteria->ecoCodes.isEmpty()) {
        QStringList codes(criteria->ecoCodes.cbegin(), criteria->ecoCodes.cend());
        std::sort(codes.begin(), codes.end());
        parts << codes.join(QStringLiteral(", "));
    }
    if (criteria->playerColor == u"white")
        parts << QStringLiteral("Blancs");
    else if (criteria->playerColor == u"black")
        parts << QStringLiteral("Noirs");
    return parts.isEmpty() ? QStringLiteral("toutes") : parts.join(QStringLiteral(" · "));
}

// Seconds are truncated, not rounded: 59.9 is shown as 59. An empty list gives an empty string.
QString rateLimitText(const std::vector<std::pair<OnlinePlatform, double>>& limits) {
    QStringList entries;
    for (const auto& [platform, seconds] : limits)
        entries << QStringLiteral("%1 dans %2s").arg(displayName(platform)).arg(qint64(seconds));
    return entries.join(QStringLiteral(" · "));
}

} // namespace corvane
