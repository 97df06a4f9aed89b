/*
 * Tests of how AllGamesBrowserViewModel loads online games month by month, run without a network.
 * A scripted importer stands in for the download function: it records each request, then answers
 * inside the call or holds the answer until the test releases it. The view model asks it for the
 * months of the active accounts, merges the answers into one list, caches them by account and
 * month, and moves its oldest loaded month back. Scripts must be in place before the load that
 * reads them, because a request takes its script when it is made.
 */
#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace corvane {
namespace {

// Stands in for the clock, so a first page covers March, February and January 2024, and the next
// one crosses into 2023.
const YearMonth now{2024, 3};

// The name goes in with its exact spelling, so "Alix" and "alix" have separate scripts. A request
// in the wrong case gets the empty default answer.
QString scriptKey(OnlinePlatform platform, const QString& username, YearMonth month) {
    return QString::number(int(platform)) + u'/' + username + u'/' + month.id();
}

// `count` games of one month, newest first, named `prefix`-0, -1 …
std::vector<OnlineGame> monthGames(const QString& prefix, int count, YearMonth month,
                                   OnlinePlatform platform = OnlinePlatform::lichess) {
    std::vector<OnlineGame> games;
    for (int i = 0; i < count; ++i) {
        OnlineGame game;
        game.id = prefix + u'-' + QString::number(i);
        game.platform = platform;
        // Day 28 exists in every month, and each game ends a minute before the previous one. Sixty
        // games run from 12:00 back to 11:01, so even the largest script stays within its month
        // and its day.
        game.endDate = QDateTime(QDate(int(month.year), int(month.month), 28), QTime(12, 0), QTimeZone::utc())
                           .addSecs(-60 * i);
        games.push_back(game);
    }
    return games;
}

// An importer that answers from a script, per platform, name and month: games
// (none when unscripted), an error, a rate limit, or an answer held back.
class ScriptedImporter {
  public:
    // The fields can be combined: a late script with an error fails only on release, and a limit
    // is marked only when the answer is given.
    struct Script {
        std::vector<OnlineGame> games{};
        std::optional<OnlineImportError> error = std::nullopt;
        // The service refuses requests once this month is answered.
        bool limits = false;
        // Answered only when the test releases it.
        bool late = false;
    };
    struct Request {
        OnlinePlatform platform;
        QString username;
        YearMonth month;
        // Lets tests compare whole request lists, the spelling of the name included.
        bool operator==(const Request&) const = default;
    };

    explicit ScriptedImporter(OnlineRateLimitStatus& rateLimits) : rateLimits_(rateLimits) {}

    void script(OnlinePlatform platform, const QString& username, YearMonth month, Script script) {
        scripts_[scriptKey(platform, username, month)] = std::move(script);
    }
    // The returned function holds a pointer to this importer, so it may be called only while the
    // importer lives. Unless the script is late, `done` runs before the call returns, and a whole
    // multi-month load can finish inside one call of the view model.
    OnlineSources::Fetch fetch() {
        return [this](OnlinePlatform platform, const QString& username, YearMonth month,
                      std::function<void(OnlineSources::Answer)> done) {
            // Recorded before answering: `done` may ask for the next month at once, and that
            // nested request must come later in the list.
            requests.push_back({platform, username, month});
            const QString key = scriptKey(platform, username, month);
            // A copy, taken when the request is made. Scripting the same month again changes later
            // requests but not an answer already held, which lets two loads of one month get
            // different games.
            const Script script = scripts_.count(key) ? scripts_.at(key) : Script{};
            auto answer = [this, platform, script, done] {
                // The limit is marked before `done` runs, so the caller already sees it when it
                // decides whether to go on to another month.
                if (script.limits)
                    rateLimits_.markLimited(platform, 60);
                done({script.games, script.error});
            };
            if (script.late)
                held_.emplace(key, answer);
            else
                answer();
        };
    }
    void release(OnlinePlatform platform, const QString& username, YearMonth month) {
        // The oldest request of that account and month.
        const auto found = held_.lower_bound(scriptKey(platform, username, month));
        // A failed assertion here returns from this function only; the calling test records the
        // failure and continues.
        ASSERT_TRUE(found != held_.end() && found->first == scriptKey(platform, username, month));
        // The entry leaves the map before it runs, since the answer may start a new late request
        // that adds to the same map. A second release of the same key then gets the next held
        // answer.
        auto answer = held_.extract(found);
        answer.mapped()();
    }
    // The months asked, oldest request first.
    std::vector<YearMonth> months() const {
        std::vector<YearMonth> out;
        for (const Request& request : requests)
            out.push_back(request.month);
        return out;
    }

    std::vector<Request> requests;

  private:
    OnlineRateLimitStatus& rateLimits_;
    std::map<QString, Script> scripts_;
    // Several requests may wait under one key. Equal keys keep their insertion order, which is why
    // lower_bound finds the oldest one.
    std::multimap<QString, std::function<void()>> held_;
};

// The tests share one wiring: `vm` gets its games from `importer`, its accounts from `accounts`,
// and reports to `journal`. No account exists at the start, so each test adds those it needs.
class OnlineGamesPagingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        journal.configure(journalDir.path(), DiagnosticJournal::Role::macApp, 1);
        vm.setOnlineSources({.fetch = importer.fetch(),
                             .accounts = &accounts,
                             .rateLimits = &rateLimits,
                             .journal = &journal,
                             .currentMonth = [] { return now; }});
    }

    // Keeps the order of the list and any repeated game, so one comparison checks both the sorting
    // and the removal of duplicates.
    QStringList listedIDs() const {
        QStringList ids;
        for (const OnlineGameEntry& entry : vm.onlineGames())
            ids << entry.game.id;
        return ids;
    }

    // The order of these members matters. `accounts` is built from `settings` and `importer` keeps
    // a reference to `rateLimits`, so those come first. `vm` is last and therefore destroyed
    // first, while the objects whose addresses it was given still exist.
    test::ScopedSettings scoped;
    Settings settings;
    OnlineAccountsStore accounts{settings, OnlineAccountsStore::Services{}};
    OnlineRateLimitStatus rateLimits;
    ScriptedImporter importer{rateLimits};
    test::TempDir journalDir;
    DiagnosticJournal journal{65536, 2};
    AllGamesBrowserViewModel vm;
};

constexpr auto lichess = OnlinePlatform::lichess;
constexpr auto chesscom = OnlinePlatform::chesscom;

// Each case gives four months of games and expects the page to stop at a known month. The fourth
// month is there to be left alone: its games would show in the count if the walk went too far.
TEST_F(OnlineGamesPagingTest, APageWalksBackUntilFiftyGamesThreeMonthsOrARateLimit) {
    struct Case {
        const char* name;
        std::vector<int> perMonth; // games of March, February, January, December
        bool limitAfterFirst;
        qsizetype added;
        YearMonth oldest;
        bool end;
    };
    // March alone passes fifty with 60 games. With 10, 0 and 5 the total is 15, so the three-month
    // bound stops the walk in January. Three empty months end the history, but an empty March
    // followed by a rate limit does not, since the older months were not asked.
    const Case cases[] = {
        {"60 in the first month", {60, 5, 5, 5}, false, 60, {2024, 3}, false},
        {"10, 0, 5", {10, 0, 5, 5}, false, 15, {2024, 1}, false},
        {"three empty months", {0, 0, 0, 5}, false, 0, {2024, 1}, true},
        {"limited after the first month", {0, 5, 5, 5}, true, 0, {2024, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model, limit status and importer for each case, so no cached month or rate limit
        // carries over. The account store is the fixture's, and adding the same name again must
        // not double the requests counted below.
        AllGamesBrowserViewModel model;
        OnlineRateLimitStatus limits;
        ScriptedImporter scripted(limits);
        accounts.addAccount(lichess, QStringLiteral("alix"));
        YearMonth month = now;
        for (std::size_t i = 0; i < c.perMonth.size(); ++i, month = month.previous())
            scripted.script(lichess, QStringLiteral("alix"), month,
                            {.games = monthGames(month.id(), c.perMonth[i], month),
                             .limits = i == 0 && c.limitAfterFirst});
        model.setOnlineSources(
            {.fetch = scripted.fetch(), .accounts = &accounts, .rateLimits = &limits, .currentMonth = [] {
                 return now;
             }});
        // Created after the sources are set, so it counts only the changes made by the load
        // itself.
        QSignalSpy loading(&model, &AllGamesBrowserViewModel::isLoadingChanged);

        model.loadMoreOnlineGames();

        EXPECT_EQ(model.onlineGames().size(), c.added);
        EXPECT_EQ(model.oldestLoadedMonth(), c.oldest);
        EXPECT_EQ(model.reachedEndOfOnlineHistory(), c.end);
        EXPECT_FALSE(model.isLoading());
        // Once on and once off, however many months the page walks: the loading state must not
        // flicker between months.
        EXPECT_EQ(loading.count(), 2);
        // Months are counted as year * 12 + month, both ends included. From March back to January
        // 2024 that is 24291 - 24289 + 1 = 3 requests for the single account.
        const qint64 walked = (now.year * 12 + now.month) - (c.oldest.year * 12 + c.oldest.month) + 1;
        EXPECT_EQ(qint64(scripted.requests.size()), walked);
        EXPECT_FALSE(model.errorMessage());
    }
}

TEST_F(OnlineGamesPagingTest, TheNextPageStartsTheMonthBeforeTheOldestLoaded) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    // Places the view model as if January were already loaded. No month is scripted, so all
    // answers are empty and the page walks its full three months, across the change of year.
    vm.setOldestLoadedMonth(YearMonth{2024, 1});
    vm.loadMoreOnlineGames();
    EXPECT_EQ(importer.months(), (std::vector<YearMonth>{{2023, 12}, {2023, 11}, {2023, 10}}));
    EXPECT_EQ(vm.oldestLoadedMonth(), (YearMonth{2023, 10}));
}

// With nobody to ask, a page still walks its three months and finds them empty, so it moves the
// oldest month to January and ends the history. Loading one chosen month must do neither.
TEST_F(OnlineGamesPagingTest, WithoutAccountsAPageAsksNothingAndEndsTheHistory) {
    vm.loadMoreOnlineGames();
    EXPECT_TRUE(importer.requests.empty());
    EXPECT_EQ(vm.oldestLoadedMonth(), (YearMonth{2024, 1}));
    EXPECT_TRUE(vm.reachedEndOfOnlineHistory());
    EXPECT_FALSE(vm.isLoading());

    AllGamesBrowserViewModel fresh;
    // Only the download function and the accounts are given here; the other sources keep their
    // defaults.
    fresh.setOnlineSources({.fetch = importer.fetch(), .accounts = &accounts});
    // An old message, to show that loadMonth clears it even when there is nothing to download.
    fresh.setErrorMessage(QStringLiteral("avant"));
    QSignalSpy loading(&fresh, &AllGamesBrowserViewModel::isLoadingChanged);
    fresh.loadMonth({2024, 2});
    EXPECT_FALSE(fresh.errorMessage());
    EXPECT_FALSE(fresh.isLoading());
    EXPECT_FALSE(fresh.oldestLoadedMonth());
    EXPECT_FALSE(fresh.reachedEndOfOnlineHistory());
    EXPECT_TRUE(fresh.onlineGames().isEmpty());
    EXPECT_TRUE(importer.requests.empty());
}

// The first page covers March to January and the second December to October. February is empty, so
// the pages bring 10 + 0 + 10 = 20 games, then 30 more.
TEST_F(OnlineGamesPagingTest, FetchedMonthsAreCachedAcrossReloadsUntilTheCacheIsEmptied) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    YearMonth month = now;
    for (int i = 0; i < 6; ++i, month = month.previous())
        importer.script(lichess, QStringLiteral("alix"), month,
                        {.games = monthGames(month.id(), i == 1 ? 0 : 10, month)});
    vm.loadMoreOnlineGames();
    vm.loadMoreOnlineGames();
    ASSERT_EQ(importer.requests.size(), 6u);
    ASSERT_EQ(vm.onlineGames().size(), 50);
    EXPECT_EQ(vm.monthCache().value({lichess, QStringLiteral("alix"), 2024, 2}).size(), 0)
        << "an empty month is cached too";

    // A reload goes back to the first page only, so 20 games remain of the 50. If the empty
    // February were not cached, this would make a seventh request.
    vm.reloadOnlineGames();
    EXPECT_EQ(importer.requests.size(), 6u) << "the first page comes from the cache";
    EXPECT_EQ(vm.onlineGames().size(), 20);
    EXPECT_EQ(vm.oldestLoadedMonth(), (YearMonth{2024, 1}));

    // The cache is emptied through the reference the view model returns, so the next reload has to
    // download its three months again: 6 + 3 = 9 requests.
    vm.monthCache().clear();
    vm.reloadOnlineGames();
    const std::vector<YearMonth> asked = importer.months();
    ASSERT_EQ(asked.size(), 9u);
    // Skips the six requests of the first two pages, leaving those of the last reload.
    EXPECT_EQ(std::vector(asked.begin() + 6, asked.end()),
              (std::vector<YearMonth>{{2024, 3}, {2024, 2}, {2024, 1}}));
}

// The first account is switched off before its lower-case twin is added, so only one of them is
// active at a time. March must then come from what "Alix" downloaded, while February, not cached
// yet, is asked as "alix".
TEST_F(OnlineGamesPagingTest, NamesDifferingInCaseShareTheCacheButAskWithTheirOwnSpelling) {
    const OnlineAccount upper = accounts.addAccount(lichess, QStringLiteral("Alix"));
    importer.script(lichess, QStringLiteral("Alix"), now, {.games = monthGames(QStringLiteral("m"), 2, now)});
    vm.loadMonth(now);
    accounts.setActive(upper.id, false);
    accounts.addEphemeralAccount(lichess, QStringLiteral("alix"));

    vm.loadMonth(now);
    vm.loadMonth(now.previous());
    EXPECT_EQ(importer.requests,
              (std::vector<ScriptedImporter::Request>{{lichess, QStringLiteral("Alix"), now},
                                                      {lichess, QStringLiteral("alix"), now.previous()}}));
    // Reading March again from the cache adds no duplicates, and the games keep the name of the
    // account that downloaded them.
    EXPECT_EQ(vm.onlineGames().size(), 2);
    EXPECT_EQ(vm.onlineGames()[0].accountUsername, "Alix");
}

TEST_F(OnlineGamesPagingTest, MergesKeepTheNewestFirstOrderAndListEachGameOnce) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    accounts.addAccount(chesscom, QStringLiteral("bea"));
    // Many games share this exact time, so the expected order also fixes how ties are resolved.
    const QDateTime noon(QDate(2024, 3, 10), QTime(12, 0), QTimeZone::utc());
    const auto game = [](const char* id, std::optional<QDateTime> end) {
        OnlineGame made;
        made.id = QString::fromLatin1(id);
        made.endDate = end;
        return made;
    };
    // Both answers are held so that the test chooses their order: bea's is merged first although
    // alix was added first.
    importer.script(lichess, QStringLiteral("alix"), now,
                    {.games = {game("shared", noon), game("a-undated", std::nullopt), game("a-noon", noon)},
                     .late = true});
    importer.script(chesscom, QStringLiteral("bea"), now,
                    {.games = {game("b-undated", std::nullopt), game("b-noon", noon),
                               game("b-later", noon.addSecs(60)), game("shared", noon)},
                     .late = true});
    QSignalSpy merges(&vm, &AllGamesBrowserViewModel::onlineGamesChanged);
    vm.loadMonth(now);
    ASSERT_EQ(importer.requests.size(), 2u) << "both accounts are asked at once";

    importer.release(chesscom, QStringLiteral("bea"), now);
    importer.release(lichess, QStringLiteral("alix"), now);

    // bea's answer gives b-later (12:01), b-noon, shared, then b-undated. From alix's, the second
    // "shared" is dropped, a-noon goes after the games of the same time already listed, and
    // a-undated goes last. Undated games sort after all dated ones, and ties keep the order of
    // arrival.
    EXPECT_EQ(listedIDs(), (QStringList{"b-later", "b-noon", "shared", "a-noon", "b-undated", "a-undated"}));
    EXPECT_EQ(vm.onlineGames()[2].accountUsername, "bea") << "the account merged first keeps the game";
    EXPECT_EQ(merges.count(), 2) << "one assignment per merged answer";
    EXPECT_FALSE(vm.isLoading());
}

TEST_F(OnlineGamesPagingTest, CallsDuringALoadChangeNothingAndAChosenMonthLeavesThePages) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    importer.script(lichess, QStringLiteral("alix"), now,
                    {.games = monthGames(QStringLiteral("m"), 3, now), .late = true});
    vm.loadMoreOnlineGames();
    ASSERT_TRUE(vm.isLoading());
    // Serves as a marker. A load that starts clears the message, so finding it intact below proves
    // that neither call got that far.
    vm.setErrorMessage(QStringLiteral("gardé"));
    vm.loadMoreOnlineGames();
    vm.loadMonth({2023, 6});
    EXPECT_EQ(importer.requests.size(), 1u);
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("gardé"));

    // March's three games are too few for a page, so the walk goes on to February and January.
    // Both are unscripted and answer at once, which is why the load is over when release returns.
    importer.release(lichess, QStringLiteral("alix"), now);
    ASSERT_FALSE(vm.isLoading());
    const std::optional<YearMonth> oldest = vm.oldestLoadedMonth();
    importer.script(lichess, QStringLiteral("alix"), {2023, 6},
                    {.games = monthGames(QStringLiteral("june"), 2, {2023, 6})});
    // The same call that was ignored during the load now works. It adds June's two games to
    // March's three, without moving the page position to June 2023.
    vm.loadMonth({2023, 6});
    EXPECT_EQ(vm.onlineGames().size(), 5);
    EXPECT_EQ(vm.oldestLoadedMonth(), oldest);
    EXPECT_FALSE(vm.reachedEndOfOnlineHistory());
}

// alix answers inside the call and bea's answer is held, so the load is cancelled halfway through
// its first month.
TEST_F(OnlineGamesPagingTest, ACancelledLoadKeepsWhatItMergedAndIgnoresLateAnswers) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    accounts.addAccount(chesscom, QStringLiteral("bea"));
    importer.script(lichess, QStringLiteral("alix"), now, {.games = monthGames(QStringLiteral("a"), 2, now)});
    importer.script(chesscom, QStringLiteral("bea"), now,
                    {.games = monthGames(QStringLiteral("b"), 2, now, chesscom), .late = true});
    vm.loadMoreOnlineGames();
    ASSERT_EQ(vm.onlineGames().size(), 2);

    vm.cancelOnlineLoad();
    EXPECT_FALSE(vm.isLoading());
    // The answer arrives after the cancellation: it must be neither listed nor cached. March was
    // not completed, so the oldest loaded month stays unset and the next page would start there
    // again.
    importer.release(chesscom, QStringLiteral("bea"), now);
    EXPECT_EQ(vm.onlineGames().size(), 2);
    EXPECT_FALSE(vm.oldestLoadedMonth());
    EXPECT_FALSE(vm.monthCache().contains({chesscom, QStringLiteral("bea"), now.year, now.month}));
    EXPECT_EQ(importer.requests.size(), 2u) << "no later month was asked";
}

// Two requests for the same account and month are held at once, one from the page and one from the
// reload that replaced it.
TEST_F(OnlineGamesPagingTest, AStaleLoadNeitherMergesNorEndsTheNewerOne) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    importer.script(lichess, QStringLiteral("alix"), now,
                    {.games = monthGames(QStringLiteral("old"), 2, now), .late = true});
    vm.loadMoreOnlineGames();
    // Replaces the script for the reload's request only; the first request already holds its copy
    // with the "old" games.
    importer.script(lichess, QStringLiteral("alix"), now,
                    {.games = monthGames(QStringLiteral("new"), 2, now), .late = true});
    vm.reloadOnlineGames();
    ASSERT_TRUE(vm.isLoading());

    // Releases the oldest held answer, that of the replaced load. It must not add its games, turn
    // off the loading state or set the oldest month, all of which now belong to the reload.
    importer.release(lichess, QStringLiteral("alix"), now);
    EXPECT_TRUE(vm.isLoading()) << "the reload still waits for its own answer";
    EXPECT_TRUE(vm.onlineGames().isEmpty());
    EXPECT_FALSE(vm.oldestLoadedMonth());
}

TEST_F(OnlineGamesPagingTest, FailedDownloadsAreReportedOnceAndNeverEndTheHistory) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    YearMonth month = now;
    for (int i = 0; i < 3; ++i, month = month.previous())
        importer.script(lichess, QStringLiteral("alix"), month,
                        {.error = OnlineImportError::network(QStringLiteral("Hors-ligne"))});
    // Counts message changes over the whole load, so three failing months must lead to a single
    // one.
    QSignalSpy told(&vm, &AllGamesBrowserViewModel::errorMessageChanged);

    vm.loadMoreOnlineGames();

    EXPECT_FALSE(vm.reachedEndOfOnlineHistory());
    EXPECT_FALSE(vm.isLoading());
    // Three failed months of one account name it once.
    EXPECT_EQ(vm.errorMessage(), "Parties de alix (Lichess) non chargées — Erreur réseau : Hors-ligne");
    EXPECT_EQ(told.count(), 1);
    // One event sums up the load: three downloads tried, none completed.
    const auto events = journal.snapshot().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DiagnosticJournal::Kind::importFailed);
    EXPECT_EQ(events[0].metrics.total, 3);
    EXPECT_EQ(events[0].metrics.completed, 0);
    EXPECT_TRUE(vm.monthCache().isEmpty());

    // No month had an answer, so the position did not move and the cache stayed empty. The second
    // page therefore starts again from March instead of going on to December.
    vm.loadMoreOnlineGames();
    EXPECT_EQ(importer.months(),
              (std::vector<YearMonth>{{2024, 3}, {2024, 2}, {2024, 1}, {2024, 3}, {2024, 2}, {2024, 1}}))
        << "the failed months are asked again";
}

// The list on screen is partial from the failure on: said at once, the
// account named, and gone when the next load starts.
TEST_F(OnlineGamesPagingTest, OneAccountFailingLeavesTheOthersGamesNamesItAtOnceAndIsAskedAgain) {
    accounts.addAccount(lichess, QStringLiteral("alix"));
    accounts.addAccount(chesscom, QStringLiteral("bea"));
    accounts.addAccount(chesscom, QStringLiteral("cyr"));
    // Three outcomes for one month: alix fails at once, bea answers at once and cyr fails later.
    // The message can then be read both during the load and after it. bea's 60 games also fill the
    // page, so only March is asked.
    importer.script(lichess, QStringLiteral("alix"), now, {.error = OnlineImportError::userNotFound()});
    importer.script(chesscom, QStringLiteral("bea"), now,
                    {.games = monthGames(QStringLiteral("b"), 60, now, chesscom)});
    importer.script(chesscom, QStringLiteral("cyr"), now,
                    {.error = OnlineImportError::network(QStringLiteral("HTTP 500")), .late = true});

    vm.loadMoreOnlineGames();
    ASSERT_TRUE(vm.isLoading()) << "cyr's answer is still to come";
    EXPECT_EQ(vm.errorMessage(),
              "Parties de alix (Lichess) non chargées — Utilisateur introuvable sur cette plateforme.");
    importer.release(chesscom, QStringLiteral("cyr"), now);
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(vm.onlineGames().size(), 60);
    EXPECT_EQ(vm.oldestLoadedMonth(), now) << "a month with one answer counts as loaded";
    EXPECT_EQ(vm.errorMessage(),
              "Parties de alix (Lichess) non chargées — Utilisateur introuvable sur cette plateforme.\n"
              "Parties de cyr (Chess.com) non chargées — Erreur réseau : HTTP 500");
    ASSERT_TRUE(vm.onlineFailure());
    // cyr's failure is a network error, but bea answered, so the service is not reported as
    // unreachable.
    EXPECT_FALSE(vm.onlineFailure()->unreachable);
    EXPECT_EQ(vm.onlineFailure()->accounts.size(), 2);

    // The new answer is held to keep the reload running while the cleared message is checked.
    // cyr's script is unchanged and will fail again.
    importer.script(lichess, QStringLiteral("alix"), now,
                    {.games = monthGames(QStringLiteral("a"), 2, now), .late = true});
    vm.reloadOnlineGames();
    EXPECT_FALSE(vm.errorMessage()) << "cleared while the next load runs";
    EXPECT_FALSE(vm.onlineFailure());
    // Three requests from the first load, then one each for alix and cyr.
    ASSERT_EQ(importer.requests.size(), 5u) << "bea's month comes from the cache";
    EXPECT_EQ(importer.requests[3], (ScriptedImporter::Request{lichess, QStringLiteral("alix"), now}))
        << "the failed month is asked again";
    importer.release(lichess, QStringLiteral("alix"), now);
    importer.release(chesscom, QStringLiteral("cyr"), now);
    // alix's name is gone from the message now that its download has succeeded; only the account
    // that failed in this load is named.
    EXPECT_EQ(vm.errorMessage(), "Parties de cyr (Chess.com) non chargées — Erreur réseau : HTTP 500");
}

} // namespace
} // namespace corvane
