#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/positionsearch/PositionSearch.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/BrowserPlace.h"
#include "core/library/LibraryGame.h"
#include "core/library/LibraryQuery.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/online/OnlinePlatform.h"
#include "core/positions/PositionQuery.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// What narrows the merged list to the rows of a sidebar place.
struct PlaceFilter {
    BrowserPlace place = BrowserPlace::all();
    // "analyzed", "notAnalyzed"; anything else keeps every row.
    QString analysisFilterID = QStringLiteral("all");
    // The statistics' filter, on top of the place.
    std::optional<SmartFolderCriteria> externalPrefilter;
    const PositionSearchResult* positionResult = nullptr;
    // The saved view of a saved-view place; none when it no longer exists.
    std::optional<SmartFolder> smartFolder;
    // The user's names, for the criteria that read the player's side.
    QSet<QString> myNames;
    QSet<QUuid> analyzedLibraryIDs;
    QSet<QString> analyzedSourceIDs;
};

// What a saved view's criteria read of a row; a library game brings its tags.
LibraryQuery::MatchSubject matchSubjectOf(const UnifiedGameList::RowRef& row, bool analyzed);

// The source keys of the library's games: what "not imported" compares with.
QSet<QString> librarySourceKeys(const QList<LibraryGame>& games);

// What the place draws from: the merged list under the toolbar's filters and
// search, not narrowed to a folder, tag or saved view; a position search keeps
// its matches. Selections are resolved against it, so that a selected game
// moved out of the place is still acted on.
UnifiedGameList placeCorpus(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                            qint64 libraryRevision, const PlaceFilter& filter);
// The place's rows, in the merged list's order.
UnifiedGameList placeItems(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                           qint64 libraryRevision, const PlaceFilter& filter);

struct DisplayedItems {
    UnifiedGameList items;
    // The rows before the position's cap.
    qsizetype total = 0;
};
DisplayedItems displayedItems(AllGamesBrowserViewModel& vm, const QList<LibraryGame>& games,
                              qint64 libraryRevision, const PlaceFilter& filter);

// "500 parties affichées sur 1 200", else "1 200 parties"; "1 partie".
QString footerCountText(qsizetype shown, qsizetype total);
// The same on a place that lists online games: an empty list that waits for
// them says it loads, and a list missing an account's games says it is partial.
QString onlineFooterCountText(qsizetype shown, qsizetype total, bool loading, bool partial);
// The places whose list takes the online accounts' games.
bool listsOnlineGames(BrowserPlace::Kind kind);
// The tooltip of "Charger plus": the month the next page goes back from.
QString loadMoreTooltip(const std::optional<YearMonth>& oldestLoadedMonth);
// The prefilter's openings and side ("B20, C50 · Blancs"), else "toutes".
QString prefilterSummary(const std::optional<SmartFolderCriteria>& criteria);
// "Lichess dans 42s · Chess.com dans 3s", in the order given.
QString rateLimitText(const std::vector<std::pair<OnlinePlatform, double>>& limits);

} // namespace corvane
