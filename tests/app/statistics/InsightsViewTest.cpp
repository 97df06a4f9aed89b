/*
 * Tests the insights screen in widening steps: header texts and menu entries from hand-made
 * reports, then a view with a substitute builder, then the screen inside the main window with its
 * real builder. The fixture owns the settings, accounts and database, and the application state
 * holds plain pointers to the last two. Changing an account or the filter arms the model's
 * debounce timer; publish() starts the build at once instead of waiting for it. Results come back
 * asynchronously, so the tests wait on a condition before reading them.
 */
#include "app/statistics/InsightsView.h"
#include "app/hub/OnboardingView.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/statistics/DashboardHeader.h"
#include "app/statistics/DashboardModel.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using DashboardStats::Report;

// Analysed games come first, then the total. Both have the same type, so swapped arguments would
// compile.
Report reportOf(qint64 analyzed, qint64 total, QStringList names, bool bothColors = false) {
    Report report;
    report.analyzedGames = analyzed;
    report.totalGames = total;
    report.detectedUsernames = std::move(names);
    report.countsBothColors = bothColors;
    return report;
}

// Each call draws a new ID, so two calls with the same players differ by ID even when their moves
// are equal.
LibraryGame libraryGame(const QString& white, const QString& black, const QString& key,
                        const QString& moves = "1. e4 e5 *") {
    LibraryGame game(QUuid::createUuid(), QUuid(), {}, white, black, "1-0", QDateTime::currentDateTime(),
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, moves,
                     QDateTime::currentDateTimeUtc());
    game.analysisCacheKey = key;
    return game;
}

// A game of the account's outside the library.
AnalyzedGameRow analysedRow(const QString& key, const QString& white, const QString& black) {
    AnalyzedGameRow row;
    row.platform = QStringLiteral("lichess");
    row.cacheKey = key;
    row.white = white;
    row.black = black;
    row.result = "1-0";
    row.whiteAccuracy = 84;
    row.blackAccuracy = 71;
    return row;
}

TEST(DashboardHeaderTest, AccountMenuListsNamesByCodePointsAndMarksTheFilter) {
    // By code points "A" (65) sorts before "a" (97) and "x" (120), which gives Abc, abc, xyz; a
    // comparison that ignored case would leave the first two tied.
    const QStringList names{"xyz", "Abc", "abc"};
    // The menu needs both a scope other than the whole library and at least two names to choose
    // from.
    EXPECT_TRUE(showsAccountMenu("me", names));
    EXPECT_TRUE(showsAccountMenu("xyz", names));
    EXPECT_FALSE(showsAccountMenu("all", names));
    EXPECT_FALSE(showsAccountMenu("me", {"solo"}));

    // An entry without a value is the separator and becomes "--"; the others become title and
    // symbol joined by a slash, so one list comparison covers order, text and check mark.
    auto titlesAndSymbols = [](const QList<AccountMenuEntry>& entries) {
        QStringList out;
        for (const AccountMenuEntry& e : entries)
            out.append(e.value ? e.title + "/" + e.symbol : QStringLiteral("--"));
        return out;
    };
    EXPECT_EQ(titlesAndSymbols(accountMenuEntries(names, "")),
              (QStringList{"Tous mes comptes/checkmark", "--", "Abc/person", "abc/person", "xyz/person"}));
    // The filter is matched with its case: "abc" is checked while "Abc" keeps the person symbol.
    EXPECT_EQ(titlesAndSymbols(accountMenuEntries(names, "abc")),
              (QStringList{"Tous mes comptes/person.2", "--", "Abc/person", "abc/checkmark", "xyz/person"}));
    // A stale filter: shown in the label, checked nowhere.
    EXPECT_EQ(titlesAndSymbols(accountMenuEntries(names, "gone")),
              (QStringList{"Tous mes comptes/person.2", "--", "Abc/person", "abc/person", "xyz/person"}));
    EXPECT_EQ(accountMenuLabel("gone"), "gone");
    EXPECT_EQ(accountMenuLabel(""), "Tous mes comptes");
    // The entry for all accounts does hold a value, an empty one, which is what sets it apart from
    // the separator.
    EXPECT_EQ(accountMenuEntries(names, "gone").first().value, QString());
}

TEST(DashboardHeaderTest, CountsAndEmptyStatesFollowTheReport) {
    EXPECT_EQ(gameCountsText(reportOf(12, 40, {"A"})), QString::fromUtf8("12 parties · 40 au total"));
    // Thousands are grouped with U+202F, a narrow no-break space, written as an escape because it
    // looks like an ordinary space in the source.
    EXPECT_EQ(gameCountsText(reportOf(1234, 40000, {"A"})),
              QString::fromUtf8("1\u202F234 parties · 40\u202F000 au total"));
    EXPECT_TRUE(emptyStateFor(reportOf(0, 2500, {"A"}))
                    .message.startsWith(QString::fromUtf8("Sur 2\u202F500 parties")));
    struct Case {
        Report report;
        const char* symbol;
        const char* title;
        const char* message;
    };
    // The first and third cases have the same 25 unanalysed games and differ only in the names, so
    // a missing name is reported ahead of missing analyses.
    const Case cases[] = {
        {reportOf(0, 25, {}), "person.crop.circle.badge.exclamationmark", "Configurez votre pseudo",
         "Allez dans Réglages → Comptes en ligne pour ajouter votre pseudo Chess.com et/ou Lichess."},
        {reportOf(0, 0, {"A"}), "tray", "Bibliothèque vide",
         "Importez quelques parties depuis chess.com / Lichess pour démarrer."},
        {reportOf(0, 25, {"A"}), "magnifyingglass.circle", "Aucune partie analysée",
         "Sur 25 parties scannées, aucune n'a encore d'analyse. Lancez l'analyse globale pour démarrer."},
    };
    for (const Case& c : cases) {
        const EmptyStateContent content = emptyStateFor(c.report);
        EXPECT_EQ(content.symbol, c.symbol);
        EXPECT_EQ(content.title, QString::fromUtf8(c.title));
        EXPECT_EQ(content.message, QString::fromUtf8(c.message));
    }
}

class InsightsViewTest : public ::testing::Test {
  protected:
    // Settings precede the accounts store that is built on them. The state receives raw pointers,
    // so the store and the database must stay alive while a view uses the state.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        accounts = std::make_unique<OnlineAccountsStore>(Settings::shared(), OnlineAccountsStore::Services{});
        db = std::make_unique<AnalysisDB>(dir.filePath("analyses.sqlite"));
        state.setServices(
            {.settings = &Settings::shared(), .onlineAccounts = accounts.get(), .analysisDB = db.get()});
    }
    // The view goes first because it works on the accounts and the settings. The database is left
    // to the members' own destruction, which comes after that of the state.
    void TearDown() override {
        view.reset();
        accounts.reset();
        settings.reset();
    }
    // A screen whose builder returns `report`, counting its builds.
    void makeView(Report report, DashboardActions actions = {}) {
        view = std::make_unique<InsightsView>(
            state, [] {}, std::move(actions));
        // The builder captures the report by value, so each build returns the same one, and the
        // fixture by pointer, so the fixture must outlive the view's builds.
        view->model().setBuilder([this, report](const DashboardModel::Inputs& in, std::stop_token) {
            ++builds;
            lastUsers = in.users;
            return report;
        });
    }
    // Needs a recompute already pending, which also proves that the step before it asked for one.
    // A failed assertion here ends only this helper, not the test that called it.
    void publish() {
        DashboardModel& model = view->model();
        ASSERT_TRUE(model.debounceTimer().isActive());
        // Read before the start, since the builder may have run by the time the wait begins.
        const int before = builds;
        model.startBuild();
        // The count rises at the builder's first line, so alone it would show only that the build
        // had begun; the indicator timer is checked as well.
        ASSERT_TRUE(test::waitUntil([&] { return builds > before && !model.indicatorTimer().isActive(); }));
    }

    // Declared first and so destroyed last, after the database whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<OnlineAccountsStore> accounts;
    std::unique_ptr<AnalysisDB> db;
    // The games a test files stay out of the next test's library.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<InsightsView> view;
    // Atomic because the builder may run on another thread than the test that polls it.
    std::atomic<int> builds = 0;
    QStringList lastUsers;
};

TEST_F(InsightsViewTest, MarkingAnAccountAsOwnChangesTheSubtitleAtOnceAndRecomputesOnce) {
    accounts->addAccount(OnlinePlatform::lichess, "A");
    // A name made only of spaces must not appear in the subtitle or among the names.
    accounts->addEphemeralAccount(OnlinePlatform::chesscom, "   ");
    accounts->addAccount(OnlinePlatform::chesscom, "B");
    const OnlineAccount third = accounts->addAccount(OnlinePlatform::lichess, "C");
    accounts->setMine(third.id, false);
    makeView(reportOf(3, 3, {"A", "B"}));
    EXPECT_EQ(view->subtitleLabel()->text(), QString::fromUtf8("A · B"));
    EXPECT_EQ(view->model().usernames(), (QStringList{"A", "B"}));
    view->resize(900, 600);
    view->show();
    // Uses up the build pending since the view opened, so the next one can only come from the
    // account change.
    publish();

    accounts->setMine(third.id, true);
    // Read before the second publish: the subtitle follows the account store and does not wait for
    // a report.
    EXPECT_EQ(view->subtitleLabel()->text(), QString::fromUtf8("A · B · C"));
    publish();
    // Gives events already queued a chance to run, so that a superfluous build would show in the
    // count: one for the opening and one for the change.
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(lastUsers, (QStringList{"A", "B", "C"}));
}

TEST_F(InsightsViewTest, HeaderShowsTheIndicatorUntilTheCountsAndTheMenuWritesTheFilter) {
    accounts->addAccount(OnlinePlatform::lichess, "xyz");
    accounts->addAccount(OnlinePlatform::lichess, "Abc");
    accounts->addAccount(OnlinePlatform::chesscom, "abc");
    makeView(reportOf(12, 40, {"Abc"}));
    view->resize(900, 600);
    view->show();
    DashboardView* dashboard = view->dashboard();
    // No build has finished yet, so the progress frame holds the place of the counts.
    EXPECT_TRUE(dashboard->progressFrame()->isVisible());
    EXPECT_GE(dashboard->progressFrame()->height(), 200);
    EXPECT_FALSE(dashboard->countsLabel()->isVisible());
    EXPECT_TRUE(dashboard->scopeButton(false)->isChecked());
    EXPECT_EQ(dashboard->scopeButton(true)->parentWidget()->width(), 320);
    publish();
    ASSERT_TRUE(test::waitUntil([&] { return dashboard->countsLabel()->isVisible(); }));
    EXPECT_FALSE(dashboard->progressFrame()->isVisible());
    EXPECT_EQ(dashboard->countsLabel()->text(), QString::fromUtf8("12 parties · 40 au total"));
    EXPECT_FALSE(dashboard->recomputeIndicator()->isVisible());

    QToolButton* menu = dashboard->accountMenuButton();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->text(), "Tous mes comptes");
    QList<QAction*> actions = menu->menu()->actions();
    // Five actions: all accounts, the separator, then Abc, abc and xyz. Index 3 is therefore
    // "abc".
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Abc");
    actions[3]->trigger();
    EXPECT_EQ(Settings::shared().string(DashboardModel::accountFilterKey), "abc");
    EXPECT_EQ(menu->text(), "abc");
    // Fetched from the menu again, since the earlier list may hold actions that have been
    // replaced. The action's data carries the name of its symbol.
    EXPECT_EQ(menu->menu()->actions()[3]->data().toString(), "checkmark");
    // Passes only if choosing an account armed a recompute; the build must then receive that
    // single name.
    publish();
    EXPECT_EQ(lastUsers, QStringList{"abc"});

    // The whole library: no menu, the filter kept.
    dashboard->scopeButton(true)->click();
    EXPECT_EQ(Settings::shared().string(DashboardModel::scopeKey), "all");
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Settings::shared().string(DashboardModel::accountFilterKey), "abc");
}

TEST_F(InsightsViewTest, EmptyReportShowsItsCardAndTheHeaderKeepsItsCounts) {
    accounts->addAccount(OnlinePlatform::lichess, "A");
    makeView(reportOf(0, 25, {"A"}));
    view->show();
    publish();
    // The body is null until a report has been shown.
    ASSERT_TRUE(test::waitUntil([&] { return view->dashboard()->body(); }));
    auto* title = view->dashboard()->body()->findChild<QLabel*>("corvane.statistics.emptyState.title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString::fromUtf8("Aucune partie analysée"));
    // The message wraps, and every line of it is shown.
    auto* message = view->dashboard()->body()->findChild<QLabel*>("corvane.statistics.emptyState.message");
    ASSERT_TRUE(message);
    view->resize(900, 700);
    QApplication::processEvents();
    // More than one and a half line heights means at least two lines: with a height of 16 the
    // limit is 24, which one line misses and two lines, 32, pass. Without this the next check
    // would prove nothing about wrapping.
    EXPECT_GT(message->heightForWidth(message->width()), message->fontMetrics().height() * 3 / 2);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // French keeps the singular for zero, hence "partie".
    EXPECT_EQ(view->dashboard()->countsLabel()->text(), QString::fromUtf8("0 partie · 25 au total"));
}

TEST_F(InsightsViewTest, BothSidesNoteStoresTheAccountsTabBeforeOpeningTheSettings) {
    // Starts on another tab, so "accounts" can only have been written by the click.
    Settings::shared().setValue(OnboardingView::settingsActiveTabKey, "analysis");
    QString tabWhenOpened;
    // The callback reads the setting at the moment it is called, which pins the order: the tab is
    // stored first, then the settings open.
    makeView(reportOf(5, 5, {}, true),
             {.openSettings =
                  [&] { tabWhenOpened = Settings::shared().string(OnboardingView::settingsActiveTabKey); },
              .showGames = {}});
    view->show();
    publish();
    ASSERT_TRUE(test::waitUntil([&] { return view->dashboard()->bothSidesNoteButton(); }));
    QAbstractButton* button = view->dashboard()->bothSidesNoteButton();
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(tabWhenOpened, "accounts");

    // Without a settings window the button cannot lead anywhere.
    makeView(reportOf(5, 5, {}, true));
    view->show();
    publish();
    ASSERT_TRUE(test::waitUntil([&] { return view->dashboard()->bothSidesNoteButton(); }));
    EXPECT_FALSE(view->dashboard()->bothSidesNoteButton()->isEnabled());
}

TEST_F(InsightsViewTest, TheScreenOfTheMainWindowCountsTheLibraryAndFollowsAnImport) {
    accounts->addAccount(OnlinePlatform::lichess, "Alice");
    state.gameLibrary().addGames({libraryGame("Alice", "Bob", "k1")});
    db->upsert(analysedRow("online-1", "Alice", "Carl"));
    LibraryAnalysisStatus status(dir.filePath("keys.json"));
    // Copies the services set up by the fixture and changes one, so the accounts and the database
    // stay in place.
    AppServices services = state.services();
    services.libraryAnalysisStatus = &status;
    state.setServices(services);
    AppNavigator navigator(state);
    navigator.openMainWindow(MainWindowMode::browser(BrowserZone::insights));
    auto* root = navigator.mainWindow() ? navigator.mainWindow()->findChild<MainWindowRoot*>() : nullptr;
    ASSERT_TRUE(root);
    auto* screen = qobject_cast<InsightsView*>(root->content());
    ASSERT_TRUE(screen);
    DashboardView* dashboard = screen->dashboard();
    ASSERT_TRUE(test::waitUntil([&] { return dashboard->isVisible(); }));
    EXPECT_GE(dashboard->progressFrame()->height(), 200);
    ASSERT_TRUE(test::waitUntil([&] { return dashboard->countsLabel()->isVisible(); }));
    EXPECT_FALSE(dashboard->progressFrame()->isVisible());
    // The total is the library game plus the online row stored in the database. Only the online
    // row has an analysis, as nothing was stored under "k1".
    EXPECT_EQ(dashboard->countsLabel()->text(), QString::fromUtf8("1 partie · 2 au total"));

    // Another game: the library keeps one copy of a game.
    ASSERT_EQ(state.gameLibrary().addGames({libraryGame("Alice", "Dora", "k2", "1. d4 d5 *")}).size(), 1);
    // No publish() here: the screen has to notice the import and recompute by itself. The total
    // becomes two library games plus the online one, and the analysed count stays at 1.
    ASSERT_TRUE(test::waitUntil(
        [&] { return dashboard->countsLabel()->text() == QString::fromUtf8("1 partie · 3 au total"); }));
}

} // namespace
} // namespace corvane
