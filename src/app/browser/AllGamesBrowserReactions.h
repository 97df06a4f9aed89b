#pragma once

#include "app/browser/PlaceContents.h"
#include "app/browser/positionsearch/PositionSearch.h"
#include "app/state/KeyedTask.h"
#include "core/library/BrowserPlace.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/online/OnlineAccount.h"
#include "core/online/YearMonth.h"
#include "core/onlineservices/OnlinePositionGames.h"
#include "core/positions/PositionQuery.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace corvane {

// The values the games browser reacts to when they change while it is shown.
struct AllGamesBrowserWatched {
    QList<OnlineAccount> accounts;
    qsizetype onlineGameCount = 0;
    qsizetype libraryGameCount = 0;
    std::optional<YearMonth> selectedMonth;
    std::optional<PositionQuery> pendingPositionSearch;
    BrowserPlace place = BrowserPlace::all();
    QString analysisFilterID;
    QString searchText;
    // The keys the two position tasks restart on.
    QString positionSearchTaskID;
    QString onlinePositionTaskID;
};

// What the games browser's reactions read and do: the screen's own state, its
// navigator, view model, accounts and summaries. The screen implements it.
class AllGamesBrowserPort {
  public:
    virtual ~AllGamesBrowserPort() = default;

    virtual AllGamesBrowserWatched watched() const = 0;

    virtual std::optional<SmartFolderCriteria> pendingAllGamesFilter() const = 0;
    virtual void clearPendingAllGamesFilter() = 0;
    virtual void clearPendingPositionSearch() = 0;
    virtual std::optional<PositionQuery> activePositionSearch() const = 0;
    virtual void setActivePositionSearch(const PositionQuery& query) = 0;
    virtual bool positionPlaceIsCurrent() const = 0;
    virtual void setPositionPlaceIsCurrent(bool current) = 0;

    virtual void setExternalPrefilter(const SmartFolderCriteria& criteria) = 0;
    virtual void clearSelection() = 0;
    virtual void setPlace(const BrowserPlace& place) = 0;
    virtual bool positionSearchRestored() const = 0;
    virtual void setPositionSearchRestored() = 0;
    virtual void setPositionResult(std::optional<PositionSearchResult> result) = 0;
    virtual void setPositionOnline(const PositionOnlineState& state) = 0;

    virtual void refreshLibraryAnalysisStatus() = 0;
    virtual void reloadOnlineGames() = 0;
    virtual void loadMonth(const YearMonth& month) = 0;
    virtual void startOnlineAnalysisSummaries() = 0;

    // The two position tasks' work. `done` runs on the UI thread, possibly
    // after the run was cancelled; it may never run once `stop` is requested.
    virtual void searchPosition(const PositionQuery& query, std::stop_token stop,
                                std::function<void(PositionSearchResult)> done) = 0;
    virtual bool isOnline() const = 0;
    virtual void fetchOnlinePositionGames(const PositionQuery& query, std::stop_token stop,
                                          std::function<void(OnlinePositionGames)> done) = 0;
};

// What the games browser does when it appears and when a watched value
// changes while it is shown. Changes before the first appearance, and the
// initial values, start nothing. UI thread only.
class AllGamesBrowserReactions {
  public:
    explicit AllGamesBrowserReactions(AllGamesBrowserPort& port);
    AllGamesBrowserReactions(const AllGamesBrowserReactions&) = delete;
    AllGamesBrowserReactions& operator=(const AllGamesBrowserReactions&) = delete;

    // The library's known results first, then the other screens' requests,
    // the online games last; the position tasks start with the keys reached.
    void appear();
    // The position tasks stop; changes are no longer reacted to.
    void disappear();
    // Compares each watched value with the last one seen and reacts to those that differ.
    void changed();

    void runPositionSearch(const PositionQuery& query);
    void syncPositionPlaceFlag(const BrowserPlace& place);
    void restorePositionPlace();

    bool isShown() const { return shown_; }

  private:
    void dispatch();
    void startPositionSearchTask(KeyedTask::Run run);
    void startOnlinePositionTask(KeyedTask::Run run);

    AllGamesBrowserPort& port_;
    AllGamesBrowserWatched last_;
    bool shown_ = false;
    bool dispatching_ = false;
    bool again_ = false;
    KeyedTask positionSearch_;
    KeyedTask onlinePosition_;
    // Late results of a gone screen find it expired.
    std::shared_ptr<AllGamesBrowserReactions*> self_;
};

} // namespace corvane
