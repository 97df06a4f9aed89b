/*
 * Drives the games and exercises browsers inside a real main window and checks their frame,
 * selection bar, hub button, toasts and accounts popover. The fixture builds scoped settings and
 * services, lends them to AppState as raw pointers, then puts an AppNavigator on top of that
 * state. Tests go through open(), which switches the main window to a zone and hands back its
 * content cast to the expected screen class. They then click or set state, let queued events run
 * where the interface updates late, and read the widgets again. Several steps also save a
 * screenshot under the build directory.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GamePreviewPane.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/exercises/ExercisesBrowserView.h"
#include "app/hub/HubButton.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToastHost.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/studies/MyStudiesBrowserScreen.h"
#include "app/widgets/BrowserDivider.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// CORVANE_BINARY_DIR has to be defined by the build as a quoted string: it is joined to the
// literal beside it at compile time.
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// Owns every service that AppState is given a pointer to. The state does not get ownership here,
// so the order in which SetUp builds and TearDown resets them matters.
class BrowserScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first because the lines below write to Settings::shared() or pass it on, and those
        // writes must land in the scoped settings.
        settings = std::make_unique<test::ScopedSettings>();
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        accounts = std::make_unique<OnlineAccountsStore>(Settings::shared(), OnlineAccountsStore::Services{});
        // Plain addresses are handed over, so these objects have to outlive whatever reads them
        // through the state. The navigator is built after this call and finds the services in
        // place.
        state.setServices({.settings = &Settings::shared(),
                           .batchQueue = &batchQueue,
                           .onlineAccounts = accounts.get(),
                           .toasts = &toasts,
                           .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        // Replaced by an empty function so that the navigator cannot end the test process through
        // this hook.
        navigator->quitApplication = [] {};
        QDir().mkpath(shots);
    }
    // Goes from user to used: the navigator and its windows leave first, events still queued run
    // while the services exist, then the services are reset, and the scoped settings they were
    // built on go last.
    void TearDown() override {
        navigator.reset();
        QApplication::processEvents();
        accounts.reset();
        tooltips.reset();
        settings.reset();
    }
    // The screen the main window shows for a zone, in a real window.
    template <typename Screen> Screen* open(BrowserZone zone) {
        navigator->openMainWindow(MainWindowMode::browser(zone));
        auto* window = navigator->mainWindow();
        window->resize(1100, 640);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* root = qobject_cast<MainWindowRoot*>(window->centralWidget());
        // Null when the window's content is of another class than Screen, which is why callers
        // check the result with ASSERT_TRUE before using it.
        return root ? qobject_cast<Screen*>(root->content()) : nullptr;
    }

    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<AppTooltips> tooltips;
    std::unique_ptr<OnlineAccountsStore> accounts;
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    // The games a test files stay out of the next test's library.
    test::TempDir dir;
    // Members are built in declaration order: dir must exist before its path is used here, and the
    // data folder must be redirected before state is constructed below. Destruction runs the other
    // way, so state is gone before the folder is.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

// Walks one screen through its whole cycle: the empty frame, a selection of three games, the
// selection cleared, then the sidebar hidden and shown again. Later steps rely on what the earlier
// ones left.
TEST_F(BrowserScreensTest, GamesBrowserIsFramedWithHubTitleSidebarAndTable) {
    auto* games = open<AllGamesBrowserView>(BrowserZone::allGames);
    ASSERT_TRUE(games);
    EXPECT_EQ(games->titleLabel()->text(), "Toutes les parties");
    EXPECT_EQ(games->backButton(), nullptr);
    EXPECT_TRUE(games->sidebarVisible());
    ASSERT_TRUE(games->sidebar());
    EXPECT_EQ(games->sidebar()->width(), 220);
    EXPECT_EQ(games->sidebarView(), games->sidebar());
    ASSERT_TRUE(games->sidebarDivider());
    // The table sits between the banners and the footer, with the preview
    // pane beside it hidden while no game is selected.
    auto* section = games->tableSection();
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->table().isVisible());
    EXPECT_FALSE(section->preview().isVisible());
    EXPECT_TRUE(games->contentView()->isAncestorOf(games->tableFooter()));
    // With nothing selected the bar does not exist at all, so null is tested rather than
    // visibility.
    EXPECT_EQ(games->batchBar(), nullptr);
    EXPECT_TRUE(games->grab().save(shots + "/games-browser-shell.png"));

    // A selection of games shows the bar; its button empties the browser's selection.
    QSet<QString> ids;
    // Three games that differ by White's name and by a fresh UUID, so the set below ends up with
    // three distinct ids.
    for (const char* white : {"A", "B", "C"}) {
        const LibraryGame game(QUuid::createUuid(), std::nullopt, {}, white, "Z", std::nullopt, std::nullopt,
                               std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt,
                               QStringLiteral("[White \"%1\"]\n\n1. e4 *").arg(white),
                               QDateTime::currentDateTimeUtc(), std::nullopt);
        state.gameLibrary().addGames({game});
        // The browser selects by the id of the unified item, not by the game's own UUID, so the id
        // is taken from the same wrapper.
        ids.insert(UnifiedGameItem::local(game).id());
    }
    games->setSelectedIDs(ids);
    // The selection bar is looked up after queued events have run; the same wait follows the click
    // that removes it.
    QApplication::processEvents();
    ASSERT_TRUE(games->batchBar());
    // Three loop rounds give three ids, hence "3".
    EXPECT_EQ(games->batchBar()->countLabel()->text(), "3 sélectionnées");
    EXPECT_TRUE(games->grab().save(shots + "/games-browser-selection.png"));
    QTest::mouseClick(games->batchBar()->clearButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(games->selectedIDs().isEmpty());
    EXPECT_EQ(games->batchBar(), nullptr);

    // The place outlives a hidden sidebar.
    const BrowserPlace unfiled = BrowserPlace::library();
    games->setPlace(unfiled);
    EXPECT_EQ(games->sidebar()->place(), unfiled);
    games->setSidebarVisible(false);
    QApplication::processEvents();
    // Hiding drops the sidebar object, so pointers to it must not be kept across this call. The
    // place therefore has to be held by the browser itself, and the sidebar obtained afterwards
    // must show it again.
    EXPECT_EQ(games->sidebar(), nullptr);
    // With the sidebar gone the content starts at the left edge, leaving no gap for the missing
    // column or its divider.
    EXPECT_EQ(games->contentView()->mapTo(games, QPoint(0, 0)).x(), 0);
    games->setSidebarVisible(true);
    ASSERT_TRUE(games->sidebar());
    EXPECT_EQ(games->sidebar()->place(), unfiled);
}

// Covers both outcomes of the same button: without a hub the click makes one, and with a hub
// already there the click brings back that very window.
TEST_F(BrowserScreensTest, HubButtonOfTheShellOpensTheHubOrRaisesIt) {
    auto* games = open<AllGamesBrowserView>(BrowserZone::allGames);
    ASSERT_TRUE(games);
    auto* hub = qobject_cast<HubButton*>(games->hubButton());
    ASSERT_TRUE(hub);
    EXPECT_EQ(appTooltipText(hub), "Retour à l'accueil");
    EXPECT_EQ(hub->mapTo(games, QPoint(0, 0)).x(), 16);
    QTest::mouseClick(hub, Qt::LeftButton);
    AppWindow* panel = navigator->panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());

    // Back in the browser, the button raises the same hub.
    auto* again = open<AllGamesBrowserView>(BrowserZone::allGames);
    ASSERT_TRUE(again);
    // Opened through the navigator this time, so that the click below meets a hub that already
    // exists.
    navigator->showHub();
    AppWindow* shown = navigator->panel();
    ASSERT_TRUE(shown);
    QTest::mouseClick(again->hubButton(), Qt::LeftButton);
    // Comparing pointers tells raising from rebuilding: a second hub would be visible too, but at
    // another address.
    EXPECT_EQ(navigator->panel(), shown);
    EXPECT_TRUE(shown->isVisible());
}

// Checks the frame shared with the games browser, here with a sidebar whose width is a constant of
// the view.
TEST_F(BrowserScreensTest, ExercisesAreFramedTheSameWayWithTheirSidebarAlwaysShown) {
    auto* exercises = open<ExercisesBrowserView>(BrowserZone::exercises);
    ASSERT_TRUE(exercises);
    EXPECT_EQ(exercises->titleLabel()->text(), "Exercices");
    EXPECT_EQ(exercises->backButton(), nullptr);
    EXPECT_TRUE(qobject_cast<HubButton*>(exercises->hubButton()));
    ASSERT_TRUE(exercises->sidebarDivider());
    // Searched below the trailing view and not the whole screen, so the check also fails if the
    // import button moves elsewhere.
    EXPECT_TRUE(exercises->toolbarTrailingView()->findChild<QToolButton*>("corvane.exercises.import"));
    ASSERT_TRUE(exercises->sidebarView());
    EXPECT_EQ(exercises->sidebarView()->width(), ExercisesBrowserView::sidebarWidth);
    EXPECT_EQ(exercises->contentView()->mapTo(exercises, QPoint(0, 0)).x(),
              ExercisesBrowserView::sidebarWidth + 1 + 8);
    // These ids belong to no stored exercise. The bar counts the selected ids themselves, so two
    // random ones give "2 sélectionnées" without preparing any files.
    exercises->setSelection({QUuid::createUuid(), QUuid::createUuid()});
    ASSERT_TRUE(exercises->batchBar());
    EXPECT_EQ(exercises->batchBar()->countLabel()->text(), "2 sélectionnées");
    QApplication::processEvents();
    EXPECT_TRUE(exercises->grab().save(shots + "/exercises-browser-shell.png"));
    QTest::mouseClick(exercises->batchBar()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(exercises->selection().isEmpty());
}

// A message shows once, over the window in front, and clear of its controls:
// the exercises' toolbar, the game window's analysis header and tabs.
TEST_F(BrowserScreensTest, AToastShowsOnceOverTheFrontWindowClearOfItsControls) {
    auto* exercises = open<ExercisesBrowserView>(BrowserZone::exercises);
    ASSERT_TRUE(exercises);
    // The main window alone could not show that a toast picks the right window. Opening a document
    // gives a session, and its window is the second candidate.
    GameSession* session =
        state.openDocument(PGNDocumentImporter::parse("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n"));
    ASSERT_TRUE(session);
    navigator->showSessionWindow(session->id());
    AppWindow* game = navigator->sessionWindows().at(session->id());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game));
    AppWindow* main = navigator->mainWindow();

    // Collects the cards of visible top-level windows across the application, so a toast shown
    // twice, or left behind in the other window, makes the count differ from one.
    const auto cards = [&] {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            for (ToastHost* host : window->findChildren<ToastHost*>())
                if (window->isVisible() && host->card())
                    shown.push_back(host->card());
        return shown;
    };
    // Expresses a widget's rectangle in the coordinates of its own window. Card and control sit at
    // different depths of the widget tree and could not be compared by geometry().
    const auto windowRect = [](QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); };
    struct Case {
        AppWindow* front;
        const char* message;
        QStringList covered; // what the card must not hide, by object name
    };
    // The front window goes main, game, main: the card has to move to the game window and then
    // come back, not just appear once in each.
    const Case cases[] = {
        {main, "Lot « ex » importé — 3 exercices", {"corvane.exercises.toolbar"}},
        {game,
         "Image copiée dans le presse-papier",
         {"corvane.analysisPanel.header", "corvane.analysisTabBar"}},
        {main, "2 parties ajoutées à la file d'analyse", {"corvane.exercises.toolbar"}},
    };
    for (const Case& c : cases) {
        c.front->activateWindow();
        // Activation is asynchronous on most platforms. Showing the toast before it takes effect
        // could put the card over the previous window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.front));
        toasts.show(c.message, Toast::Level::success, QString("checkmark.circle.fill"), 3);
        QApplication::processEvents();
        const std::vector<QWidget*> shown = cards();
        ASSERT_EQ(shown.size(), 1u) << c.message;
        QWidget* card = shown.front();
        EXPECT_EQ(card->window(), c.front) << c.message;
        const QRect at = windowRect(card);
        for (const QString& name : c.covered) {
            auto* area = c.front->findChild<QWidget*>(name);
            ASSERT_TRUE(area && area->isVisible()) << name.toStdString();
            for (QWidget* control : area->findChildren<QWidget*>()) {
                // Leaves alone are compared. A container may span free space where the card is
                // allowed to sit, so an overlap with it would prove nothing.
                if (!control->isVisible() || !control->findChildren<QWidget*>().isEmpty())
                    continue;
                EXPECT_FALSE(at.intersects(windowRect(control)))
                    << c.message << " hides " << control->metaObject()->className() << " of "
                    << name.toStdString();
            }
        }
        // The first and third cases share the name toast-exercises.png, so the file kept is that
        // of the third.
        c.front->grab().save(shots +
                             QStringLiteral("/toast-%1.png").arg(c.front == game ? "game" : "exercises"));
    }
}

// Adds two accounts through the menu and popover, one for the session and one saved, then reads
// the store to see what each button recorded.
TEST_F(BrowserScreensTest, TheAccountsMenuOpensThePopoverThatFillsTheAccountsStore) {
    auto* games = open<AllGamesBrowserView>(BrowserZone::allGames);
    ASSERT_TRUE(games);
    // "Consulter un pseudo…" of the accounts menu.
    auto* button = games->findChild<QToolButton*>("corvane.browser.accountsMenu");
    ASSERT_TRUE(button);
    const auto consult = [button] {
        // The signal is sent by hand so that entries prepared on aboutToShow exist before they are
        // searched, without popping up the menu.
        emit button->menu()->aboutToShow();
        for (QAction* action : button->menu()->actions())
            if (action->text() == QStringLiteral("Consulter un pseudo…"))
                action->trigger();
    };

    struct Case {
        bool sessionOnly;
        const char* name;
    };
    // The first name carries outer spaces on purpose and goes through the session button; the
    // second is plain and goes through the save button.
    for (const Case& c : {Case{true, "  Tour Noire "}, Case{false, "DrNykterstein"}}) {
        consult();
        // Fetched anew in each round, because the popover of the previous round has been closed.
        AddAccountPopover* popover = games->addAccountPopover();
        ASSERT_TRUE(popover);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        if (!c.sessionOnly) {
            EXPECT_TRUE(popover->grab().save(shots + "/add-account-popover.png"));
        }
        QTest::keyClicks(popover->usernameField(), QString::fromUtf8(c.name));
        QTest::mouseClick(c.sessionOnly ? popover->sessionOnlyButton() : popover->saveButton(),
                          Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(games->addAccountPopover()) << "the caller closes it";
    }
    ASSERT_EQ(accounts->accounts().size(), 2);
    // "  Tour Noire " is stored without its outer spaces, while the space between the words stays.
    EXPECT_EQ(accounts->accounts()[0].username, "Tour Noire");
    EXPECT_TRUE(accounts->accounts()[0].isEphemeral);
    EXPECT_EQ(accounts->accounts()[1].username, "DrNykterstein");
    EXPECT_FALSE(accounts->accounts()[1].isEphemeral);
    // The test chooses no platform in the popover, so this is the one it proposes by default.
    EXPECT_EQ(accounts->accounts()[1].platform, OnlinePlatform::lichess);
}

} // namespace
} // namespace corvane
