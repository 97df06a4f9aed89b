#pragma once

#include "core/library/BrowserPlace.h"

#include <QList>
#include <QString>

namespace corvane {

// What the games browser shows in place of a table with no row.
enum class BrowserEmptyState {
    noActiveAccount,
    emptyFolder,
    untaggedTag,
    allFiled,
    emptySavedView,
    filteredOut,
    noOnlineGames,
    emptyLibrary,
    positionNotFound,
    indexBuilding,
    offline,
    onlineLoadFailed,
};

QString emptyStateSymbol(BrowserEmptyState state);
QString emptyStateTitle(BrowserEmptyState state);
QString emptyStateMessage(BrowserEmptyState state);

// What the choice of an empty state reads of the browser.
struct EmptyStateInputs {
    BrowserPlace::Kind place = BrowserPlace::Kind::all;
    bool hasActiveAccount = false;
    // The position search found at least one library game.
    bool hasPositionTargets = false;
    bool libraryIndexBuilding = false;
    bool studiesIndexReady = true;
    bool studiesIndexBuilding = false;
    // The toolbar's filters or the search narrow the list.
    bool hasActiveFilters = false;
    bool hasExternalPrefilter = false;
    bool isLoading = false;
    bool isOnline = true;
    bool reachedEndOfOnlineHistory = false;
    // The last online load brought nothing from an account.
    bool onlineLoadFailed = false;
    bool onlineUnreachable = false;
    QString onlineErrorDetail = {};
};

BrowserEmptyState emptyState(const EmptyStateInputs& inputs);
// The state's sentence, or the failed load's own error; offline, the accounts it left out follow.
QString emptyStateMessage(BrowserEmptyState state, const EmptyStateInputs& inputs);

// A way out of an empty state, as its button shows it.
struct EmptyStateAction {
    enum class Kind {
        connectAccount,
        consultPseudo,
        importPGN,
        showAllGames,
        editSavedView,
        resetFilters,
        clearStatisticsFilter,
        refreshOnline,
        loadMore,
        editPosition,
        leavePositionSearch,
    };
    Kind kind;
    QString title;
    bool prominent = false;
    bool enabled = true;
    bool operator==(const EmptyStateAction&) const = default;
};

// Left to right; none for `indexBuilding`, which shows a spinner instead.
QList<EmptyStateAction> emptyStateActions(BrowserEmptyState state, const EmptyStateInputs& inputs);

} // namespace corvane
