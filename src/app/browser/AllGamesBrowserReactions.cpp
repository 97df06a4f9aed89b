/*
 * Drives the games browser by comparing a fresh snapshot of watched values from the port with the
 * last one acted on. A change signal reaches changed(), which loops over dispatch() until a pass
 * finds no difference; appear() does its start-up work first and then takes the baseline snapshot.
 * Two keyed tasks, the library position search and the online lookup, restart when their key
 * differs, and their callbacks write back through the port only while their run is current. Task
 * starts read the keys in last_, so a caller must record the new key there first.
 */
#include "app/browser/AllGamesBrowserReactions.h"

namespace corvane {

// The tasks' callbacks hold weak pointers to this box, so destroying the object expires them and a
// late result touches nothing.
AllGamesBrowserReactions::AllGamesBrowserReactions(AllGamesBrowserPort& port)
    : port_(port), self_(std::make_shared<AllGamesBrowserReactions*>(this)) {}

void AllGamesBrowserReactions::appear() {
    // Kept false during the steps below, so signals they cause only update last_, and
    // runPositionSearch() leaves starting the task to the end of this method.
    shown_ = false;
    port_.refreshLibraryAnalysisStatus();
    // A filter left while the screen was shown is taken here, not before.
    if (std::optional<SmartFolderCriteria> filter = port_.pendingAllGamesFilter()) {
        port_.setExternalPrefilter(*filter);
        port_.clearPendingAllGamesFilter();
    }
    // Goes before the pending search: that one marks the place as restored and, being the newer
    // request, must have the last word on the place.
    restorePositionPlace();
    if (std::optional<PositionQuery> pending = port_.watched().pendingPositionSearch) {
        runPositionSearch(*pending);
        port_.clearPendingPositionSearch();
    }
    port_.reloadOnlineGames();
    // What the steps changed is already acted on; later changes are reacted to.
    last_ = port_.watched();
    // Set before the tasks start, because a search may deliver its result inside the starting
    // call.
    shown_ = true;
    if (std::optional<KeyedTask::Run> run = positionSearch_.restart(last_.positionSearchTaskID))
        startPositionSearchTask(*run);
    if (std::optional<KeyedTask::Run> run = onlinePosition_.restart(last_.onlinePositionTaskID))
        startOnlinePositionTask(*run);
}

void AllGamesBrowserReactions::disappear() {
    // Also ends a loop running in changed(), which goes on only while the screen is shown.
    shown_ = false;
    positionSearch_.cancel();
    onlinePosition_.cancel();
}

void AllGamesBrowserReactions::changed() {
    if (!shown_) {
        last_ = port_.watched();
        return;
    }
    // A reaction that changes another value comes back here: the outer loop takes it.
    if (dispatching_) {
        // A nested call only leaves a note, so reactions never run inside one another.
        again_ = true;
        return;
    }
    dispatching_ = true;
    do {
        again_ = false;
        dispatch();
    } while (again_ && shown_);
    dispatching_ = false;
}

// One reaction per pass, in the order the screen lists them; the loop in
// changed() comes back for the others with fresh values.
void AllGamesBrowserReactions::dispatch() {
    // Each branch records its value in last_ before acting, so a reaction is not repeated for the
    // same change. If accounts and search text both differ, one pass reloads the games, the next
    // clears the selection, and a last pass without differences clears again_ and ends the loop.
    const AllGamesBrowserWatched now = port_.watched();
    again_ = true;
    if (now.accounts != last_.accounts) {
        last_.accounts = now.accounts;
        port_.reloadOnlineGames();
    } else if (now.onlineGameCount != last_.onlineGameCount) {
        last_.onlineGameCount = now.onlineGameCount;
        port_.startOnlineAnalysisSummaries();
    } else if (now.libraryGameCount != last_.libraryGameCount) {
        last_.libraryGameCount = now.libraryGameCount;
        port_.refreshLibraryAnalysisStatus();
    } else if (now.selectedMonth != last_.selectedMonth) {
        // Dropping the month also clears the selection, but loads nothing.
        last_.selectedMonth = now.selectedMonth;
        port_.clearSelection();
        if (now.selectedMonth)
            port_.loadMonth(*now.selectedMonth);
    } else if (now.pendingPositionSearch != last_.pendingPositionSearch) {
        // Clearing the request below makes it differ once more; the next pass records the empty
        // value and does nothing else.
        last_.pendingPositionSearch = now.pendingPositionSearch;
        if (now.pendingPositionSearch) {
            runPositionSearch(*now.pendingPositionSearch);
            port_.clearPendingPositionSearch();
        }
    } else if (now.positionSearchTaskID != last_.positionSearchTaskID) {
        last_.positionSearchTaskID = now.positionSearchTaskID;
        if (std::optional<KeyedTask::Run> run = positionSearch_.restart(now.positionSearchTaskID))
            startPositionSearchTask(*run);
    } else if (now.onlinePositionTaskID != last_.onlinePositionTaskID) {
        last_.onlinePositionTaskID = now.onlinePositionTaskID;
        if (std::optional<KeyedTask::Run> run = onlinePosition_.restart(now.onlinePositionTaskID))
            startOnlinePositionTask(*run);
    } else if (!(now.place == last_.place)) {
        last_.place = now.place;
        port_.clearSelection();
        syncPositionPlaceFlag(now.place);
    } else if (now.analysisFilterID != last_.analysisFilterID) {
        last_.analysisFilterID = now.analysisFilterID;
        port_.clearSelection();
    } else if (now.searchText != last_.searchText) {
        last_.searchText = now.searchText;
        port_.clearSelection();
    } else {
        again_ = false;
    }
}

void AllGamesBrowserReactions::runPositionSearch(const PositionQuery& query) {
    // The active query comes first because the task keys are derived from it.
    port_.setActivePositionSearch(query);
    port_.setPositionPlaceIsCurrent(true);
    port_.setPositionResult(std::nullopt);
    port_.clearSelection();
    port_.setPlace(BrowserPlace::position(query));
    port_.setPositionSearchRestored();
    // The same query again leaves the key as it was: the result just dropped
    // must come back all the same.
    positionSearch_.cancel();
    // Recording the key here keeps dispatch() from seeing it as a change and starting the same
    // search twice. While hidden, appear() starts the search instead. The online task is left to
    // its own key.
    if (shown_) {
        last_.positionSearchTaskID = port_.watched().positionSearchTaskID;
        if (std::optional<KeyedTask::Run> run = positionSearch_.restart(last_.positionSearchTaskID))
            startPositionSearchTask(*run);
    }
}

void AllGamesBrowserReactions::syncPositionPlaceFlag(const BrowserPlace& place) {
    const bool current = place.kind() == BrowserPlace::Kind::position;
    if (port_.positionPlaceIsCurrent() != current)
        port_.setPositionPlaceIsCurrent(current);
}

void AllGamesBrowserReactions::restorePositionPlace() {
    if (port_.positionSearchRestored())
        return;
    // Marked before the checks, so an attempt that finds nothing to restore is not repeated
    // either.
    port_.setPositionSearchRestored();
    const std::optional<PositionQuery> active = port_.activePositionSearch();
    if (!active || !port_.positionPlaceIsCurrent())
        return;
    port_.setPlace(BrowserPlace::position(*active));
    port_.clearSelection();
}

void AllGamesBrowserReactions::startPositionSearchTask(KeyedTask::Run run) {
    const std::optional<PositionQuery> query = port_.activePositionSearch();
    if (!query) {
        port_.setPositionResult(std::nullopt);
        return;
    }
    std::weak_ptr<AllGamesBrowserReactions*> self = self_;
    // The callback may run before this call returns or after a newer run began; the generation
    // check drops a result that belongs to an older run.
    port_.searchPosition(*query, run.stop, [self, generation = run.generation](PositionSearchResult result) {
        const auto alive = self.lock();
        if (!alive || !(*alive)->positionSearch_.isCurrent(generation))
            return;
        (*alive)->port_.setPositionResult(std::move(result));
    });
}

void AllGamesBrowserReactions::startOnlinePositionTask(KeyedTask::Run run) {
    const std::optional<PositionQuery> query = port_.activePositionSearch();
    if (!query || last_.onlinePositionTaskID.isEmpty()) {
        port_.setPositionOnline(PositionOnlineState::idle());
        return;
    }
    // Offline, the lookup ends at once as failed with no games, without passing through loading.
    if (!port_.isOnline()) {
        port_.setPositionOnline(PositionOnlineState::ready({OnlinePositionGames::Kind::failed, {}}));
        return;
    }
    // Must precede the fetch: a port that answers at once would otherwise have its result
    // overwritten by loading.
    port_.setPositionOnline(PositionOnlineState::loading());
    std::weak_ptr<AllGamesBrowserReactions*> self = self_;
    port_.fetchOnlinePositionGames(
        *query, run.stop, [self, generation = run.generation](OnlinePositionGames games) {
            const auto alive = self.lock();
            // A cancelled lookup says nothing of the position, even for the current run.
            if (!alive || !(*alive)->onlinePosition_.isCurrent(generation) ||
                games.kind == OnlinePositionGames::Kind::cancelled)
                return;
            (*alive)->port_.setPositionOnline(PositionOnlineState::ready(std::move(games)));
        });
}

} // namespace corvane
