/*
 * Checks the browser view's smaller duties without any alert: month titles, filter flags, online
 * accounts, refreshing, leaving a position search and clearing the statistics filter. Each test
 * gets a new state, accounts store and view, replaces outside effects such as fetching or opening
 * a window with lambdas, and reads the outcome from the view, the store or the shared settings.
 * Those settings are the common ground: one object writes them and another reads them back.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/windows/AppNavigator.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Member order matters here, because members are destroyed in reverse: the view goes first, then
// the state, and only then the stores that the state was given pointers to.
class AllGamesBrowserHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The services go in before the view is built from the state, so the view's constructor
        // can already find them.
        state.setServices({.settings = &Settings::shared(), .onlineAccounts = &accounts, .toasts = &toasts});
        view = std::make_unique<AllGamesBrowserView>(state, [] {});
    }

    // Comes first so that the scoped settings are in place before `accounts` is built from
    // `Settings::shared()`. In the same way `dir` precedes `dataFolder`, which needs its path.
    test::ScopedSettings settings;
    OnlineAccountsStore accounts{Settings::shared(), OnlineAccountsStore::Services{}};
    ToastCenter toasts;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<AllGamesBrowserView> view;
};

// French locale data writes month names in lower case, so the expected titles also show that the
// first letter is raised, accented names included.
TEST_F(AllGamesBrowserHelpersTest, MonthTitlesFollowTheUsersLanguage) {
    struct Case {
        QLocale::Language language;
        qint64 year;
        qint64 month;
        QString title;
    };
    const Case cases[] = {
        {QLocale::French, 2024, 3, QStringLiteral("Mars 2024")},
        {QLocale::French, 2023, 12, QStringLiteral("Décembre 2023")},
        {QLocale::French, 2024, 8, QStringLiteral("Août 2024")},
        {QLocale::English, 2023, 12, QStringLiteral("December 2023")},
    };
    // A default-constructed QLocale is the current default. It is put back at the end, as the
    // default is global to the process and would leak into later tests. The loop uses EXPECT, so a
    // failure does not skip that step.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        EXPECT_EQ(AllGamesBrowserView::monthTitle(c.year, c.month), c.title);
    }
    QLocale::setDefault(before);
}

TEST_F(AllGamesBrowserHelpersTest,
       EachToolbarFilterOrTheSearchNarrowsTheListTheStatisticsFilterOnlyCountsForAny) {
    EXPECT_FALSE(view->hasActiveFilters());
    EXPECT_FALSE(view->hasAnyFilter());

    const std::pair<const char*, std::function<void(AllGamesBrowserView&)>> filters[] = {
        {"month",
         [](AllGamesBrowserView& v) {
             v.vm().setSelectedMonth(YearMonth{2024, 3});
         }},
        {"time classes",
         [](AllGamesBrowserView& v) { v.vm().setIncludeTimeClasses({QStringLiteral("blitz")}); }},
        {"results",
         [](AllGamesBrowserView& v) {
             v.vm().setShowOnlyResults({QStringLiteral("win"), QStringLiteral("draw")});
         }},
        {"not imported", [](AllGamesBrowserView& v) { v.vm().setShowOnlyNonImported(true); }},
        {"in the queue", [](AllGamesBrowserView& v) { v.vm().setShowOnlyInAnalysisQueue(true); }},
        {"analysed", [](AllGamesBrowserView& v) { v.setAnalysisFilterID(QStringLiteral("analyzed")); }},
        {"blank search", [](AllGamesBrowserView& v) { v.vm().setSearchText(QStringLiteral("  ")); }},
    };
    // Each filter gets a view of its own, so none can pass thanks to one set before it. The blank
    // search counts as a filter too: its two spaces are not trimmed away.
    for (const auto& [name, apply] : filters) {
        SCOPED_TRACE(name);
        AllGamesBrowserView fresh(state, [] {});
        apply(fresh);
        EXPECT_TRUE(fresh.hasActiveFilters());
        EXPECT_TRUE(fresh.hasAnyFilter());
    }

    SmartFolderCriteria fromStatistics;
    fromStatistics.ecoCodes = {QStringLiteral("C50")};
    // This is the one filter that separates the two flags: it comes from outside the toolbar, so
    // only `hasAnyFilter()` reports it.
    view->setExternalPrefilter(fromStatistics);
    EXPECT_FALSE(view->hasActiveFilters());
    EXPECT_TRUE(view->hasAnyFilter());
}

TEST_F(AllGamesBrowserHelpersTest, AConsultedAccountLastsThisLaunchOnlyAnAddedOneIsSaved) {
    // The last argument decides whether the account is only consulted. The spaces around the name
    // are dropped before it is stored.
    view->addOrConsultAccount(OnlinePlatform::lichess, QStringLiteral("  visite "), true);
    view->addOrConsultAccount(OnlinePlatform::chesscom, QStringLiteral("gardé"), false);
    ASSERT_EQ(accounts.accounts().size(), 2);
    EXPECT_EQ(accounts.accounts()[0].username, "visite");
    EXPECT_TRUE(accounts.accounts()[0].isEphemeral);

    // A second store built on the same settings stands for the next launch: it knows only what was
    // saved, so the consulted account is missing.
    OnlineAccountsStore nextLaunch(Settings::shared(), OnlineAccountsStore::Services{});
    ASSERT_EQ(nextLaunch.accounts().size(), 1);
    EXPECT_EQ(nextLaunch.accounts()[0].username, "gardé");
}

TEST_F(AllGamesBrowserHelpersTest, RefreshAsksEveryMonthAgainFromTheCurrentOne) {
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("alix"));
    std::vector<YearMonth> asked;
    // The fake source answers inside the call itself, so the test needs no waiting, and `asked`
    // keeps the months in the order they were requested. The current month is fixed at March 2024
    // to keep the result independent of the date.
    view->vm().setOnlineSources({.fetch =
                                     [&asked](OnlinePlatform, const QString&, YearMonth month,
                                              std::function<void(OnlineSources::Answer)> done) {
                                         asked.push_back(month);
                                         OnlineGame game;
                                         game.id = month.id();
                                         done({{game}, std::nullopt});
                                     },
                                 .accounts = &accounts,
                                 .currentMonth =
                                     [] {
                                         return YearMonth{2024, 3};
                                     }});
    view->vm().reloadOnlineGames();
    view->vm().loadMoreOnlineGames();
    // Loading and then loading more covers six months, from March 2024 back to October 2023.
    ASSERT_EQ(asked.size(), 6u);
    ASSERT_EQ(view->vm().oldestLoadedMonth(), (YearMonth{2023, 10}));

    auto* refresh = view->findChild<QToolButton*>(QStringLiteral("corvane.browser.refreshOnline"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);

    // Skips the six earlier requests. The refresh starts over at the current month and asks for
    // three months, not for all six that were loaded.
    EXPECT_EQ(std::vector(asked.begin() + 6, asked.end()),
              (std::vector<YearMonth>{{2024, 3}, {2024, 2}, {2024, 1}}));
    // One game per month asked, so the games of the older months are dropped and the oldest loaded
    // month moves forward to January.
    EXPECT_EQ(view->vm().onlineGames().size(), 3);
    EXPECT_EQ(view->vm().oldestLoadedMonth(), (YearMonth{2024, 1}));
}

TEST_F(AllGamesBrowserHelpersTest, LeavingThePositionSearchGoesBackToAllGames) {
    AppNavigator navigator(state);
    // Replaced by an empty function, so nothing in the test can end the process.
    navigator.quitApplication = [] {};
    view->setNavigator(&navigator);
    const PositionQuery query(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    // The search is recorded in the navigator and in the view's place, and leaving it has to clear
    // both.
    navigator.setActivePositionSearch(query);
    view->setPlace(BrowserPlace::position(query));

    view->leavePositionSearch();
    EXPECT_EQ(view->place(), BrowserPlace::all());
    EXPECT_TRUE(view->positionSearchRestored());
    EXPECT_FALSE(view->positionResult());
    EXPECT_FALSE(navigator.activePositionSearch());

    view->setPlace(BrowserPlace::online());
    view->leavePositionSearch();
    EXPECT_EQ(view->place(), BrowserPlace::online()) << "only a position place is left";
}

TEST_F(AllGamesBrowserHelpersTest, TheAccountsSettingsOpenOnTheirTab) {
    AppNavigator navigator(state);
    navigator.quitApplication = [] {};
    int opened = 0;
    // Counts the calls instead of opening a window, so opening twice would fail as well as not
    // opening.
    navigator.openSettingsWindow = [&opened] { ++opened; };
    view->setNavigator(&navigator);
    view->openAccountsSettings();
    EXPECT_EQ(opened, 1);
    // The tab is handed over through the settings, not as an argument of the hook.
    EXPECT_EQ(Settings::shared().value(QStringLiteral("settingsActiveTab")).toString(), "accounts");
}

TEST_F(AllGamesBrowserHelpersTest, ClearingTheStatisticsFilterLeavesTheOtherFilters) {
    view->show();
    SmartFolderCriteria fromStatistics;
    fromStatistics.ecoCodes = {QStringLiteral("C50")};
    view->setExternalPrefilter(fromStatistics);
    // Two filters of other kinds are set as well, so that clearing everything would be noticed
    // below.
    view->vm().setSearchText(QStringLiteral("moi"));
    view->setAnalysisFilterID(QStringLiteral("analyzed"));
    ASSERT_TRUE(view->statisticsFilterBanner());
    // `isHidden()` reads the banner's own flag, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(view->statisticsFilterBanner()->isHidden());

    QTest::mouseClick(view->statisticsFilterBanner()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(view->externalPrefilter());
    EXPECT_TRUE(view->statisticsFilterBanner()->isHidden());
    EXPECT_EQ(view->vm().searchText(), "moi");
    EXPECT_EQ(view->analysisFilterID(), "analyzed");
}

} // namespace
} // namespace corvane
