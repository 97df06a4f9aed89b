/*
 * Drives AllGamesBrowserReactions against a recording port and checks which calls a change of
 * screen state provokes, and in what order. The port is both input and output: a test edits its
 * plain values, tells the reactions through appear, changed or disappear, then reads back the log
 * of calls and the states set. Setters such as setPlace write into the same values that watched()
 * returns, so the effects of one reaction are visible to the next. Searches and fetches stay
 * unanswered until a test calls the stored callback, which lets an answer come late, cancelled or
 * after the screen is gone.
 */
#include "app/browser/AllGamesBrowserReactions.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace corvane {
namespace {

const PositionQuery startQuery(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
const PositionQuery e4Query(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));

// The id is random, so two calls with one name make two different accounts. To edit an account,
// copy the first one and keep its id.
OnlineAccount account(const QString& name) {
    return {.id = QUuid::createUuid(), .platform = OnlinePlatform::chesscom, .username = name, .addedAt = {}};
}

// The screen as the reactions see it: plain values, and a log of what was asked.
class RecordingPort : public AllGamesBrowserPort {
  public:
    // Tests set the inputs here, and setPlace and clearPendingPositionSearch write here too. The
    // two task ids are the exception: watched() overwrites them, so a value set here for them has
    // no effect.
    AllGamesBrowserWatched values;
    std::optional<SmartFolderCriteria> pendingFilter;
    std::optional<PositionQuery> active;
    bool placeFlag = false;
    bool restored = false;
    bool online = true;
    std::optional<SmartFolderCriteria> prefilter;
    std::optional<PositionSearchResult> result;
    PositionOnlineState onlineState;
    QStringList calls;
    // The searches and fetches asked, answered when the test says.
    struct Search {
        PositionQuery query;
        std::stop_token stop;
        std::function<void(PositionSearchResult)> done;
    };
    std::vector<Search> searches;
    std::vector<std::function<void(OnlinePositionGames)>> fetches;

    // Works out the task ids on the spot, so setting `active` or the place is enough to change
    // them. With `active` at e4Query and the place at all(), the search id is that query's key
    // while the online id is empty; moving to a position place fills in the second.
    AllGamesBrowserWatched watched() const override {
        AllGamesBrowserWatched now = values;
        now.positionSearchTaskID = active ? active->key : QString();
        now.onlinePositionTaskID =
            active && values.place.kind() == BrowserPlace::Kind::position ? active->key : QString();
        return now;
    }
    std::optional<SmartFolderCriteria> pendingAllGamesFilter() const override { return pendingFilter; }
    void clearPendingAllGamesFilter() override {
        calls << "takeFilter";
        pendingFilter.reset();
    }
    void clearPendingPositionSearch() override {
        calls << "clearPendingSearch";
        values.pendingPositionSearch.reset();
    }
    std::optional<PositionQuery> activePositionSearch() const override { return active; }
    void setActivePositionSearch(const PositionQuery& query) override {
        calls << "activeSearch";
        active = query;
    }
    bool positionPlaceIsCurrent() const override { return placeFlag; }
    void setPositionPlaceIsCurrent(bool current) override {
        calls << (current ? "placeFlag=true" : "placeFlag=false");
        placeFlag = current;
    }
    // Not logged, so it is missing from the expected call lists; tests look at `prefilter`
    // instead. The same goes for the restored flag, the position result and the online state
    // below.
    void setExternalPrefilter(const SmartFolderCriteria& criteria) override { prefilter = criteria; }
    void clearSelection() override { calls << "clearSelection"; }
    void setPlace(const BrowserPlace& place) override {
        calls << (place.kind() == BrowserPlace::Kind::position ? "place=position" : "place=other");
        values.place = place;
    }
    bool positionSearchRestored() const override { return restored; }
    void setPositionSearchRestored() override { restored = true; }
    void setPositionResult(std::optional<PositionSearchResult> r) override { result = std::move(r); }
    void setPositionOnline(const PositionOnlineState& state) override { onlineState = state; }
    void refreshLibraryAnalysisStatus() override { calls << "knownKeys"; }
    void reloadOnlineGames() override { calls << "reloadOnline"; }
    void loadMonth(const YearMonth& month) override { calls << "loadMonth " + month.id(); }
    void startOnlineAnalysisSummaries() override { calls << "summaries"; }
    // Leaves no entry in `calls`, so tests count `searches`. The stored stop token shares its
    // state with its source, which makes a stop requested later visible on it.
    void searchPosition(const PositionQuery& query, std::stop_token stop,
                        std::function<void(PositionSearchResult)> done) override {
        searches.push_back({query, stop, std::move(done)});
    }
    bool isOnline() const override { return online; }
    void fetchOnlinePositionGames(const PositionQuery&, std::stop_token,
                                  std::function<void(OnlinePositionGames)> done) override {
        calls << "fetchOnline";
        fetches.push_back(std::move(done));
    }
};

class AllGamesBrowserReactionsTest : public ::testing::Test {
  protected:
    // Shown with no request pending and the log emptied.
    void appearQuietly() {
        // Appearing itself refreshes the known keys and reloads the online games, so the log is
        // emptied afterwards. Searches and fetches already started are kept, and a test that
        // counts them from here has to clear them itself.
        reactions.appear();
        port.calls.clear();
    }
    // A value changed and its signal reached the reactions.
    template <class F> QStringList after(F&& change) {
        // Emptied first so that the returned log belongs to this change alone. Since changed()
        // runs once, any follow-up reaction in the log happened within that single call.
        port.calls.clear();
        change(port.values);
        reactions.changed();
        return port.calls;
    }

    // Must stay declared before `reactions`, which is built from it: members are built in order
    // and destroyed in reverse, so the port outlives its user.
    RecordingPort port;
    AllGamesBrowserReactions reactions{port};
};

TEST_F(AllGamesBrowserReactionsTest, FirstAppearanceRunsItsStepsInOrderAndNoReaction) {
    port.values.accounts = {account(QStringLiteral("moi"))};
    port.values.onlineGameCount = 3;
    port.values.libraryGameCount = 7;
    port.values.selectedMonth = YearMonth{2024, 3};
    port.values.searchText = QStringLiteral("Carlsen");
    port.pendingFilter = SmartFolderCriteria{};
    port.values.pendingPositionSearch = e4Query;
    // Before the appearance nothing is acted on, whatever changes.
    reactions.changed();
    port.values.libraryGameCount = 8;
    reactions.changed();
    EXPECT_TRUE(port.calls.isEmpty());

    reactions.appear();
    // The filter is taken before the pending search, and the request is cleared after the place
    // has been set. The online fetch can come only once the place is a position, as its task id is
    // empty until then. The month and the search text were set before the appearance, so they
    // count as starting values and bring no loadMonth.
    const QStringList expected{"knownKeys",          "takeFilter",     "activeSearch",
                               "placeFlag=true",     "clearSelection", "place=position",
                               "clearPendingSearch", "reloadOnline",   "fetchOnline"};
    EXPECT_EQ(port.calls, expected);
    EXPECT_TRUE(port.prefilter.has_value());
    EXPECT_FALSE(port.pendingFilter.has_value());
    ASSERT_EQ(port.searches.size(), 1u);
    EXPECT_EQ(port.searches[0].query, e4Query);

    // The appearance's own changes and the initial values start nothing more.
    port.calls.clear();
    reactions.changed();
    EXPECT_TRUE(port.calls.isEmpty());
}

TEST_F(AllGamesBrowserReactionsTest, AppearanceRestoresThePositionPlaceOnceBeforeThePendingSearch) {
    port.active = startQuery;
    port.placeFlag = true;
    port.pendingFilter = SmartFolderCriteria{};
    reactions.appear();
    // The flag left at true together with an active search brings the place back. No activeSearch
    // entry appears, because the search was active already.
    EXPECT_EQ(port.calls, (QStringList{"knownKeys", "takeFilter", "place=position", "clearSelection",
                                       "reloadOnline", "fetchOnline"}));
    EXPECT_EQ(port.values.place, BrowserPlace::position(startQuery));

    // Restored once per screen: the next appearance leaves the place alone.
    reactions.disappear();
    port.values.place = BrowserPlace::all();
    port.calls.clear();
    reactions.appear();
    // The active query is still set, but with the place at all() the online task id is empty, so
    // there is nothing to fetch.
    EXPECT_EQ(port.calls, (QStringList{"knownKeys", "reloadOnline"}));
}

TEST_F(AllGamesBrowserReactionsTest, EachChangeWhileShownHasItsReaction) {
    appearQuietly();
    const OnlineAccount mine = account(QStringLiteral("moi"));
    struct Case {
        const char* what;
        std::function<void(AllGamesBrowserWatched&)> change;
        QStringList calls;
    };
    // The cases run in order on one screen and build on each other: the edited account is the one
    // just added, and removing the month needs the month chosen before it. Moving a case changes
    // what the next ones start from.
    const std::vector<Case> cases{
        {"account added", [&](auto& v) { v.accounts = {mine}; }, {"reloadOnline"}},
        {"account edited",
         [&](auto& v) {
             // The copy keeps its id and differs in isActive alone, so comparing accounts by id
             // would miss this change.
             OnlineAccount edited = mine;
             edited.isActive = false;
             v.accounts = {edited};
         },
         {"reloadOnline"}},
        {"account removed", [](auto& v) { v.accounts.clear(); }, {"reloadOnline"}},
        {"same accounts again", [](auto& v) { v.accounts = {}; }, {}},
        {"online games listed", [](auto& v) { v.onlineGameCount = 50; }, {"summaries"}},
        {"library game added", [](auto& v) { v.libraryGameCount = 1; }, {"knownKeys"}},
        // An edit keeps the count.
        {"library game edited", [](auto& v) { v.libraryGameCount = 1; }, {}},
        {"month chosen",
         [](auto& v) {
             // The month is logged by its padded id, so {2024, 2} gives 2024-02. When the month is
             // removed in the next case there is nothing to load, and the selection alone is
             // cleared.
             v.selectedMonth = YearMonth{2024, 2};
         },
         {"clearSelection", "loadMonth 2024-02"}},
        {"month removed", [](auto& v) { v.selectedMonth.reset(); }, {"clearSelection"}},
        {"filter changed",
         [](auto& v) { v.analysisFilterID = QStringLiteral("analyzed"); },
         {"clearSelection"}},
        {"search typed", [](auto& v) { v.searchText = QStringLiteral("e4"); }, {"clearSelection"}},
        {"place to a folder",
         [](auto& v) { v.place = BrowserPlace::folder(QUuid::createUuid()); },
         {"clearSelection"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(after(c.change), c.calls) << c.what;
}

TEST_F(AllGamesBrowserReactionsTest, PlaceChangesKeepThePositionFlagInStep) {
    port.active = startQuery;
    appearQuietly();
    // The online task id goes from empty to the key of startQuery when the place becomes a
    // position, which starts the fetch. Leaving the place empties it again and sets the online
    // state back to idle.
    EXPECT_EQ(after([](auto& v) { v.place = BrowserPlace::position(startQuery); }),
              (QStringList{"fetchOnline", "clearSelection", "placeFlag=true"}));
    EXPECT_TRUE(port.placeFlag);
    EXPECT_EQ(after([](auto& v) { v.place = BrowserPlace::online(); }),
              (QStringList{"clearSelection", "placeFlag=false"}));
    EXPECT_FALSE(port.placeFlag);
    EXPECT_EQ(port.onlineState, PositionOnlineState::idle());
}

TEST_F(AllGamesBrowserReactionsTest, PendingSearchWhileShownRunsAtOnceAndIsReset) {
    appearQuietly();
    port.searches.clear();
    const QStringList calls = after([](auto& v) { v.pendingPositionSearch = startQuery; });
    // first(6) needs at least six entries and says nothing about later ones. Unlike at an
    // appearance, no reload of the online games stands between clearing the request and the fetch.
    EXPECT_EQ(calls.first(6), (QStringList{"activeSearch", "placeFlag=true", "clearSelection",
                                           "place=position", "clearPendingSearch", "fetchOnline"}));
    EXPECT_FALSE(port.values.pendingPositionSearch.has_value());
    EXPECT_EQ(port.active, startQuery);
    EXPECT_TRUE(port.restored);
    ASSERT_EQ(port.searches.size(), 1u);

    // A pending filter left now waits for the next appearance.
    port.pendingFilter = SmartFolderCriteria{};
    reactions.changed();
    EXPECT_FALSE(port.prefilter.has_value());
    reactions.disappear();
    reactions.appear();
    EXPECT_TRUE(port.prefilter.has_value());
}

TEST_F(AllGamesBrowserReactionsTest, ANewerPositionSearchCancelsTheRunningOneAndDropsItsResult) {
    appearQuietly();
    after([](auto& v) { v.pendingPositionSearch = startQuery; });
    after([](auto& v) { v.pendingPositionSearch = e4Query; });
    ASSERT_EQ(port.searches.size(), 2u);
    EXPECT_TRUE(port.searches[0].stop.stop_requested());
    EXPECT_FALSE(port.searches[1].stop.stop_requested());

    // The first answers late: dropped. The second is kept.
    port.searches[0].done({startQuery, {{QUuid::createUuid(), {}}}});
    // The stored callback runs although its search was stopped, so the reactions themselves have
    // to tell that the answer is out of date.
    EXPECT_FALSE(port.result.has_value());
    port.searches[1].done({e4Query, {}});
    ASSERT_TRUE(port.result.has_value());
    EXPECT_EQ(port.result->query, e4Query);

    // The same key again does not restart it.
    reactions.changed();
    EXPECT_EQ(port.searches.size(), 2u);
}

TEST_F(AllGamesBrowserReactionsTest, OnlinePositionTaskEndsFailedOfflineAndDropsStaleAnswers) {
    port.online = false;
    port.active = startQuery;
    port.placeFlag = true;
    reactions.appear();
    // Offline, the lookup ends at once as ready with a failed result, without asking the port for
    // anything.
    EXPECT_FALSE(port.calls.contains("fetchOnline"));
    EXPECT_EQ(port.onlineState, PositionOnlineState::ready({OnlinePositionGames::Kind::failed, {}}));

    port.online = true;
    // Being online again starts no fetch by itself. Nor does this new place, because the online id
    // comes from `active`, which is still startQuery. The id changes when `active` becomes
    // e4Query, and that gives the single fetch counted below.
    after([](auto& v) { v.place = BrowserPlace::position(e4Query); });
    port.active = e4Query;
    reactions.changed();
    ASSERT_EQ(port.fetches.size(), 1u);
    EXPECT_EQ(port.onlineState, PositionOnlineState::loading());
    // Leaving the position place stops the lookup: its answer is dropped.
    after([](auto& v) { v.place = BrowserPlace::all(); });
    port.fetches[0]({OnlinePositionGames::Kind::empty, {}});
    EXPECT_EQ(port.onlineState, PositionOnlineState::idle());
}

TEST_F(AllGamesBrowserReactionsTest, ACancelledOnlineAnswerIsDroppedEvenForTheCurrentLookup) {
    port.active = e4Query;
    // Runs before the appearance, so changed() acts on nothing here; it just leaves the place at a
    // position for appear() to find.
    after([](auto& v) { v.place = BrowserPlace::position(e4Query); });
    reactions.appear();
    ASSERT_EQ(port.fetches.size(), 1u);
    port.fetches[0]({OnlinePositionGames::Kind::cancelled, {}});
    EXPECT_EQ(port.onlineState, PositionOnlineState::loading());

    // The place entered again asks once more, and that answer shows.
    after([](auto& v) { v.place = BrowserPlace::all(); });
    after([](auto& v) { v.place = BrowserPlace::position(e4Query); });
    // Both lookups have the same key. The second one starts because the id was empty in between,
    // while the place was all().
    ASSERT_EQ(port.fetches.size(), 2u);
    const OnlinePositionGames found{OnlinePositionGames::Kind::games,
                                    {OnlineGameHit{LichessExplorerDB::masters, ExplorerGameRef{}}}};
    port.fetches[1](found);
    EXPECT_EQ(port.onlineState, PositionOnlineState::ready(found));
}

TEST_F(AllGamesBrowserReactionsTest, ResultsAfterTheScreenIsGoneAreIgnored) {
    // Held by pointer so that it can be destroyed while the port and the stored callback live on.
    // The fixture's own `reactions` never appears in this test, so the one search belongs to this
    // object.
    auto reactionsOfAGoneScreen = std::make_unique<AllGamesBrowserReactions>(port);
    port.active = startQuery;
    reactionsOfAGoneScreen->appear();
    ASSERT_EQ(port.searches.size(), 1u);
    // From here the callback outlives the object that made it. Calling it must neither reach that
    // object nor set a result on the port.
    reactionsOfAGoneScreen.reset();
    port.searches[0].done({startQuery, {}});
    EXPECT_FALSE(port.result.has_value());
}

} // namespace
} // namespace corvane
