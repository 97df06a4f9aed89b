/*
 * Checks that one navigator keeps the hub, the main window, the game windows, the error alerts and
 * the toasts in step with the application state. The tests build it with make(), then drive it
 * directly or through `state`: a document opened there gets its window with no further call to the
 * navigator. Settings written beforehand stand for an earlier run, and a new navigator on the same
 * state stands for a relaunch. Quitting and the screen's area are replaced by hooks, so that both
 * can be observed or chosen. Much of the window work is asynchronous, so several checks first run
 * the event loop or wait for a window.
 */
#include "app/windows/AppNavigator.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/hub/WelcomeModel.h"
#include "app/look/ToastCenter.h"
#include "app/look/ToastHost.h"
#include "app/state/AppState.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/FileImportSheet.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The position after 1. e4. Its last two fields are the move counters, which a later test changes
// without changing the position.
const QString startFen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// The order of the members matters. `dir` is ready before the data folder that is placed in it,
// and both are there before `state` and outlive it. The queue and the toasts, whose addresses
// `state` is given, also outlive it, and the navigator, which refers to `state`, comes after it.
class AppNavigatorTest : public ::testing::Test {
  protected:
    void SetUp() override { settings = std::make_unique<test::ScopedSettings>(); }
    void TearDown() override {
        // The navigator goes first, then the events it left behind are handled, and the test's
        // settings are dropped last so that both steps still run under them.
        navigator.reset();
        QApplication::processEvents();
        settings.reset();
    }
    // May be called again within a test. The new navigator is built before the old one is
    // destroyed, and references returned earlier are then no longer valid.
    AppNavigator& make() {
        state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
        navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [this] { ++quits; };
        // Reads `area` when it is called, so a test chooses its screen by assigning the member.
        navigator->availableArea = [this](QPoint) { return area; };
        return *navigator;
    }
    // The names are set before the document is opened, so the window made for it can be titled
    // from them at once. The pointer must not be used after the session is closed.
    GameSession* openGame(const QString& white = "Carlsen", const QString& black = "Caruana") {
        auto doc = GameDocument::newCasualGame();
        GameTags tags = doc->tags();
        tags.white = white;
        tags.black = black;
        doc->setTags(tags);
        return state.openDocument(std::move(doc));
    }

    std::unique_ptr<test::ScopedSettings> settings;
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    int quits = 0;
    // The screen the windows open on, less its panels.
    QRect area{0, 0, 1920, 1080};
};

TEST_F(AppNavigatorTest, StoredPositionSearchRestoresAsThePartSays) {
    struct Case {
        const char* name;
        std::optional<QString> fen;
        std::optional<bool> place;
        bool restored;
        bool placeCurrent;
    };
    // The flag counts only beside a usable position: blank text or a bad FEN gives false even
    // though the flag is stored as true. A flag that is missing reads as false.
    const Case cases[] = {
        {"valid with blanks", "  " + startFen + "\n", true, true, true},
        {"valid, flag never written", startFen, std::nullopt, true, false},
        {"blank", "   \n", true, false, false},
        {"not a FEN", "rnbqkbnr/pppppppp w KQkq - 0 1", true, false, false},
        {"nothing stored", std::nullopt, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings raw;
        // Without this a case that stores nothing would find the FEN of the case before.
        raw.clear();
        if (c.fen)
            raw.setValue("parties.recherchePosition", *c.fen);
        if (c.place)
            raw.setValue("parties.recherchePositionLieu", *c.place);
        raw.sync();
        // Connected after the raw writes and before the navigator is made, so it counts what the
        // creation itself writes.
        QSignalSpy writes(&Settings::shared(), &Settings::changed);
        AppNavigator& nav = make();
        EXPECT_EQ(nav.activePositionSearch().has_value(), c.restored);
        if (c.restored) {
            // The blanks around the stored text are gone from the query, while the check on the
            // raw setting below expects them still there.
            EXPECT_EQ(nav.activePositionSearch()->fen, startFen);
        }
        EXPECT_EQ(nav.positionPlaceIsCurrent(), c.placeCurrent);
        EXPECT_EQ(writes.count(), 0) << "creation writes nothing";
        EXPECT_EQ(QSettings().value("parties.recherchePosition").toString(), c.fen.value_or(QString()));
    }
}

TEST_F(AppNavigatorTest, ActiveSearchIsSavedOnlyWhenItsKeyChanges) {
    AppNavigator& nav = make();
    nav.setActivePositionSearch(PositionQuery(startFen));
    nav.setPositionPlaceIsCurrent(true);
    // Connected after the first search is saved, so that save is not counted.
    QSignalSpy writes(&Settings::shared(), &Settings::changed);
    // Other move counters: the same position, so nothing is written.
    nav.setActivePositionSearch(PositionQuery("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 4 9"));
    EXPECT_EQ(writes.count(), 0);
    nav.setActivePositionSearch(std::nullopt);
    // The defaults passed here differ from the expected values, so a key that was merely absent
    // would fail. Dropping the search also clears the flag set above, without a call to
    // setPositionPlaceIsCurrent.
    EXPECT_EQ(Settings::shared().string("parties.recherchePosition", "x"), "");
    EXPECT_FALSE(nav.positionPlaceIsCurrent());
    EXPECT_FALSE(Settings::shared().boolean("parties.recherchePositionLieu", true));
}

TEST_F(AppNavigatorTest, HubIsOneAndHidesTheMainWindow) {
    AppNavigator& nav = make();
    nav.showHub();
    AppWindow* hub = nav.panel();
    ASSERT_TRUE(hub);
    nav.showHub();
    EXPECT_EQ(nav.panel(), hub) << "showHub twice gives one hub";
    EXPECT_EQ(hub->centralWidget()->size(), AppNavigator::hubSize);

    // Opening the document in `state` is enough: its window is there when the call returns.
    GameSession* game = openGame();
    ASSERT_TRUE(nav.sessionWindows().count(game->id()));
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    nav.showHub();
    ASSERT_TRUE(nav.panel());
    EXPECT_FALSE(nav.mainWindow()->isVisible()) << "showing the hub hides the main window";

    AppWindow* first = nav.panel();
    first->close(); // the user closes the hub while a game window is open
    // Lets any work put off by the close run before the count of quits is read.
    QApplication::processEvents();
    EXPECT_EQ(quits, 0);
    nav.showHub();
    EXPECT_NE(nav.panel(), nullptr);
    EXPECT_TRUE(nav.panel()->isVisible());
    EXPECT_FALSE(nav.mainWindow()->isVisible());
}

TEST_F(AppNavigatorTest, OpenMainWindowDismissesTheHubAndSignalsOnlyANewMode) {
    AppNavigator& nav = make();
    nav.showHub();
    QSignalSpy modeChanges(&nav, &AppNavigator::modeChanged);
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    EXPECT_EQ(nav.panel(), nullptr);
    ASSERT_TRUE(nav.mainWindow());
    EXPECT_TRUE(nav.mainWindow()->isVisible());
    EXPECT_EQ(nav.mode(), MainWindowMode::browser(BrowserZone::exercises));
    EXPECT_EQ(modeChanges.count(), 1);
    // The root stays in place from one mode to the next and its content is replaced, so content()
    // has to be asked for again after a change.
    auto* root = qobject_cast<MainWindowRoot*>(nav.mainWindow()->centralWidget());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->content()->objectName(), "corvane.browser.exercises");

    nav.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    EXPECT_EQ(modeChanges.count(), 2);
    auto* games = root->content()->findChild<BrowserSidebarView*>("corvane.browser.sidebar");
    ASSERT_TRUE(games) << "the games browser shows its sidebar";
    EXPECT_TRUE(games->inputs().onDropGames) << "dropped games are filed";
    EXPECT_EQ(games->place(), BrowserPlace::all());

    // Puts the mode back to the exercises and then forgets the signals, so that the next call
    // really asks for the mode already shown.
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    modeChanges.clear();
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    EXPECT_EQ(modeChanges.count(), 0) << "the same mode is no change";
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::insights));
    EXPECT_EQ(modeChanges.count(), 1);
    EXPECT_EQ(root->content()->objectName(), "corvane.browser.insights");

    // Nothing to return to: not even the hub is dismissed.
    nav.showHub();
    nav.returnToPositionSearch();
    EXPECT_NE(nav.panel(), nullptr);
}

TEST_F(AppNavigatorTest, ClosingTheMainWindowHidesItAndShowsTheHubOnlyWhenNothingElseIsOpen) {
    AppNavigator& nav = make();
    GameSession* game = openGame();
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    AppWindow* main = nav.mainWindow();
    // Closing hides this window and does not destroy it, which lets `main` be used to the end of
    // the test.
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(nav.panel(), nullptr) << "a game window is still open";

    // With the game gone, the main window is the last one open, so closing it has to bring the
    // hub.
    state.closeSession(game->id());
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    main->close();
    EXPECT_FALSE(main->isVisible());
    ASSERT_TRUE(nav.panel());
    EXPECT_TRUE(nav.panel()->isVisible());
    EXPECT_EQ(nav.mainWindow(), main) << "the main window survives";

    // The hub closed with nothing else open quits the application.
    nav.panel()->close();
    // By now the main window exists but is hidden, and a hidden window does not keep the
    // application running.
    QApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

TEST_F(AppNavigatorTest, SavedMainWindowFrameIsRestoredOrReplaced) {
    struct Case {
        QString saved;
        QSize expected;
        bool keepsPosition;
    };
    // The text is x, y, width, height. The second case differs from the first only in its width,
    // 1000 for 1300, and is refused whole: the default 1240 x 760 is used and not a frame repaired
    // in part.
    const Case cases[] = {
        {"40 30 1300 800", {1300, 800}, true},
        {"40 30 1000 800", {1240, 760}, false},
        {"", {1240, 760}, false},
        {"40 30 abc 800", {1240, 760}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        Settings::shared().setValue(AppNavigator::mainWindowAutosaveName, c.saved);
        // A new navigator for each case, because one that already has its main window would not
        // read the saved frame again.
        AppNavigator& nav = make();
        AppWindow* window = nav.ensureMainWindow();
        EXPECT_EQ(window->size(), c.expected);
        if (c.keepsPosition) {
            EXPECT_EQ(window->pos(), QPoint(40, 30));
        }
        EXPECT_FALSE(window->isVisible()) << "made, not shown";
    }
}

TEST_F(AppNavigatorTest, SessionWindowsFollowTheirSessions) {
    AppNavigator& nav = make();
    GameSession* first = openGame("Dupont", "Durand");
    GameSession* second = openGame();
    ASSERT_EQ(nav.sessionWindows().size(), 2u);
    AppWindow* firstWindow = nav.sessionWindows().at(first->id());
    AppWindow* secondWindow = nav.sessionWindows().at(second->id());
    EXPECT_EQ(firstWindow->windowTitle(), "Dupont vs Durand");
    EXPECT_EQ(firstWindow->size(), AppNavigator::sessionWindowDefaultSize);
    EXPECT_EQ(secondWindow->pos(), firstWindow->pos() + QPoint(26, 26)) << "cascaded from the first";
    EXPECT_EQ(nav.sourceZoneBySession().at(first->id()), BrowserZone::allGames);

    // Asking twice for a window that exists must neither make a second one nor replace the first.
    nav.showSessionWindow(first->id());
    nav.showSessionWindow(first->id());
    EXPECT_EQ(nav.sessionWindows().size(), 2u) << "one window per session";
    EXPECT_EQ(nav.sessionWindows().at(first->id()), firstWindow);

    // The game view keeps the title current.
    GameTags tags = second->document().tags();
    tags.white = "Kasparov";
    // No event is run before the title is read: the window has to follow the tags during the call
    // itself.
    second->document().setTags(tags);
    EXPECT_EQ(secondWindow->windowTitle(), "Kasparov vs Caruana");

    // Unsaved changes: the window stays and the game view is asked to confirm.
    second->document().markChanged(true, false);
    secondWindow->close();
    // The close is refused, and the session is marked as waiting for an answer; nothing is lost
    // yet.
    EXPECT_TRUE(secondWindow->isVisible());
    EXPECT_EQ(state.sessionsStore().pendingCloseSessionID(), second->id());

    // A clean game: closing the window ends its session.
    const QUuid firstID = first->id();
    firstWindow->close();
    EXPECT_EQ(state.sessionsStore().session(firstID), nullptr);
    EXPECT_EQ(nav.sessionWindows().count(firstID), 0u);
    EXPECT_EQ(nav.sourceZoneBySession().count(firstID), 0u);

    // A window for a session that does not exist is titled after the application.
    EXPECT_EQ(nav.sessionWindow(QUuid::createUuid())->windowTitle(), "Corvane");
}

TEST_F(AppNavigatorTest, GameWindowsOpenInsideTheAvailableArea) {
    struct Case {
        const char* name;
        QRect area;
        std::optional<QSize> stored;
    };
    // With no stored size the window is 1360 x 800. The fourth area is lower than that and the
    // last case stores a height of 1200, so both force the height down to fit.
    const Case cases[] = {
        {"a screen of 1000 pixels", {0, 0, 1600, 1000}, std::nullopt},
        {"a panel above", {0, 32, 1600, 968}, std::nullopt},
        {"a second screen on the right", {1920, 0, 1600, 1000}, std::nullopt},
        {"smaller than the window", {0, 0, 1366, 768}, std::nullopt},
        {"a stored size taller than the screen", {0, 0, 1600, 1000}, QSize(900, 1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case stores a size; the others must start from the default.
        Settings::shared().remove("fenetrePartie.largeur");
        Settings::shared().remove("fenetrePartie.hauteur");
        if (c.stored)
            AppNavigator::saveSessionWindowSize(Settings::shared(), *c.stored);
        area = c.area;
        AppNavigator& nav = make();
        QPoint previous;
        // Eight windows are more than a straight cascade can hold: seven steps of 26 make 182,
        // while a centred window 800 high leaves at most 100 below it on a screen of 1000. The
        // places have to start over, still inside the area.
        for (int n = 0; n < 8; ++n) {
            AppWindow* window = nav.sessionWindows().at(openGame()->id());
            EXPECT_TRUE(c.area.contains(window->frameGeometry()))
                << n << " at " << window->x() << "," << window->y();
            EXPECT_GE(window->width(), AppNavigator::sessionWindowMinimumSize.width());
            EXPECT_GE(window->height(), AppNavigator::sessionWindowMinimumSize.height());
            // Where the window leaves room, no window hides the one before.
            if (window->width() + 26 <= c.area.width()) {
                // On the area 1366 wide, a window of 1360 has no room for a step of 26, so two
                // windows in a row may share a place there.
                EXPECT_NE(window->pos(), previous) << n;
            }
            previous = window->pos();
        }
        // Ends the games before the next case puts another navigator on the same state.
        state.closeAllSessions();
    }
}

TEST_F(AppNavigatorTest, AMovedGameWindowOpensThereAgainAfterARelaunch) {
    area = QRect(0, 0, 1600, 1000);
    // A size of 900 x 700 in 1600 x 1000 makes the centre easy to check: (1600 - 900) / 2 = 350
    // and (1000 - 700) / 2 = 150.
    Settings::shared().setValue("fenetrePartie.largeur", 900.0);
    Settings::shared().setValue("fenetrePartie.hauteur", 700.0);
    AppNavigator& nav = make();
    AppWindow* window = nav.sessionWindows().at(openGame()->id());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->pos(), QPoint(350, 150)) << "centred the first time";
    EXPECT_FALSE(Settings::shared().contains("fenetrePartie.x")) << "the program's own placing is not kept";
    // The user's move, as the window system reports it.
    const QPoint before = window->pos();
    // This move is made by the program, so it does not count as the user's; the event built below
    // is what should be stored.
    window->move(120, 80);
    QMoveEvent reported(window->pos(), before);
    // Marks the event as coming from the window system. It is then passed to notify() because
    // sendEvent() would clear that mark.
    QSpontaneKeyEvent::setSpontaneous(&reported);
    qApp->notify(window, &reported);
    ASSERT_TRUE(Settings::shared().contains("fenetrePartie.x"));
    state.closeAllSessions();
    // Ends the first run; the settings stay, and the navigators made below find the place in them.
    navigator.reset();

    struct Case {
        const char* name;
        QPoint stored;
        QPoint opensAt;
        QPoint nextAt;
    };
    // In the second case the frame adds 4 to each side of the sum: 1600 - 904 = 696 and 1000 - 704
    // = 296. A further step would take the window to 722, past the edge, so the next one goes to
    // 0, 0.
    const Case cases[] = {
        {"where it was left", {120, 80}, {120, 80}, {146, 106}},
        // Brought in with its frame, two pixels each side here; the next one, room lacking, from the top
        // left.
        {"off the screen since", {3000, 2500}, {696, 296}, {0, 0}},
        {"above the area", {-40, -10}, {0, 0}, {26, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case keeps what the reported move stored, so it tests the saving and the
        // reading together.
        if (c.stored != QPoint(120, 80))
            AppNavigator::saveSessionWindowPlace(Settings::shared(), c.stored);
        AppNavigator& relaunched = make();
        AppWindow* first = relaunched.sessionWindows().at(openGame()->id());
        EXPECT_EQ(first->pos(), c.opensAt);
        EXPECT_EQ(first->size(), QSize(900, 700)) << "its size is kept too";
        AppWindow* next = relaunched.sessionWindows().at(openGame()->id());
        EXPECT_EQ(next->pos(), c.nextAt) << "the cascade goes on from it, from the top again at the bottom";
        state.closeAllSessions();
        navigator.reset();
    }
}

TEST_F(AppNavigatorTest, SessionWindowSizeRules) {
    struct Case {
        std::optional<double> w, h;
        QSize expected;
    };
    // Both values are needed, and a 0 counts as none: either way the default 1360 x 800 is used
    // whole. A size that is merely too small is raised to the minimum, 570 x 600.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {1360, 800}}, {900, 700, {900, 700}}, {400, 500, {570, 600}},
        {900, std::nullopt, {1360, 800}},          {0, 700, {1360, 800}},
    };
    for (const Case& c : cases) {
        Settings::shared().remove("fenetrePartie.largeur");
        Settings::shared().remove("fenetrePartie.hauteur");
        if (c.w)
            Settings::shared().setValue("fenetrePartie.largeur", *c.w);
        if (c.h)
            Settings::shared().setValue("fenetrePartie.hauteur", *c.h);
        EXPECT_EQ(AppNavigator::storedSessionWindowSize(Settings::shared()), c.expected);
    }
    // The last case leaves 0 and 700 behind, and the check below that nothing is stored would find
    // them.
    Settings::shared().remove("fenetrePartie.largeur");
    Settings::shared().remove("fenetrePartie.hauteur");
    // Saving is stricter than reading: 560 is under the least width of 570, so the size is dropped
    // and not raised.
    AppNavigator::saveSessionWindowSize(Settings::shared(), {560, 700});
    EXPECT_FALSE(Settings::shared().contains("fenetrePartie.largeur")) << "below the minimum stores nothing";
    AppNavigator::saveSessionWindowSize(Settings::shared(), {900, 700});
    AppNavigator& nav = make();
    GameSession* game = openGame();
    EXPECT_EQ(nav.sessionWindows().at(game->id())->size(), QSize(900, 700));
}

TEST_F(AppNavigatorTest, LeavingATrainingGivesTheWindowBackAsItWasInsideTheScreen) {
    AppNavigator& nav = make();
    GameSession* session = state.openDocument(PGNDocumentImporter::parse(
        "[Event \"Espagnole\"]\n[Type \"Study\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n"));
    // The board alone: the window's least width then fits the small screen of the tests.
    session->setShowInspector(false);
    AppWindow* window = nav.sessionWindows().at(session->id());
    // The frame is measured just below, and its size is known only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The real screen, which hides the fixture's `area` of the same name; everything below is
    // computed from it.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry(), client = window->geometry();
    // setGeometry places the client area, so the thickness of the frame is added to keep the frame
    // itself inside the screen.
    const QPoint topLeft(area.left() + client.left() - frame.left(), area.top() + client.top() - frame.top());
    const int rightFrame = frame.right() - client.right();
    // The 100 left free in width lets the cases shift the window by 40 or 60 and still stay on the
    // screen.
    const QSize size(std::min(area.width() - 100, 760),
                     std::min(area.height() - (frame.height() - client.height()), 620));
    ASSERT_GE(size.width(), window->minimumWidth());
    struct Case {
        const char* what;
        QRect before, after;
        bool starts;
    };
    // Places the right edge 80 past the screen. On one 800 wide the size is 700 and x is 180, so
    // the window ends at 880; with a frame of 2 it must come back to 800 - 2 - 700 = 98.
    const QPoint past(area.left() + area.width() - size.width() + 80, topLeft.y());
    const Case cases[] = {
        {"quitting the set-up", QRect(topLeft + QPoint(40, 0), size), QRect(topLeft + QPoint(40, 0), size),
         false},
        {"quitting a drill", QRect(topLeft + QPoint(60, 0), size), QRect(topLeft + QPoint(60, 0), size),
         true},
        {"a window that stood past the screen's edge", QRect(past, size),
         QRect(QPoint(area.left() + area.width() - rightFrame - size.width(), topLeft.y()), size), true},
    };
    // The widest the window gets while the training is left.
    int widest = 0;
    // Records the resizes as they happen, since a window pushed wider and then put back would show
    // nothing in its final geometry. It passes the events on unchanged.
    struct Watch : QObject {
        int& widest;
        explicit Watch(int& w) : widest(w) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                widest = std::max(widest, static_cast<QResizeEvent*>(event)->size().width());
            return QObject::eventFilter(watched, event);
        }
    } watch(widest);
    window->installEventFilter(&watch);
    for (const Case& c : cases) {
        window->setGeometry(c.before);
        QApplication::processEvents();
        const QString title = window->windowTitle();
        TrainingController::Setup setup;
        setup.document = session->sharedDocument();
        setup.mode = TrainingMode::inOrder;
        // Takes the training off the session when it is quit, which brings the game view and its
        // title back.
        setup.onQuit = [session] { session->setTraining(nullptr); };
        session->setTraining(std::make_shared<TrainingController>(std::move(setup)));
        QApplication::processEvents();
        // Without the start, the training is left from its set-up.
        if (c.starts)
            session->training()->start();
        EXPECT_EQ(window->windowTitle(), "Espagnole") << c.what;
        QApplication::processEvents();
        // Cleared after the training has been laid out, so only the resizes caused by leaving it
        // are counted. With no resize at all it stays 0 and the check holds.
        widest = 0;
        session->training()->quit();
        QApplication::processEvents();
        EXPECT_LE(widest, c.before.width()) << c.what << ": the game view never pushes the window wider";
        EXPECT_EQ(window->geometry(), c.after) << c.what;
        EXPECT_EQ(window->windowTitle(), title) << c.what;
        // A larger minimum would widen the window at its next layout, even if the geometry is
        // right now.
        EXPECT_LE(window->minimumWidth(), c.after.width()) << c.what;
    }
}

TEST_F(AppNavigatorTest, ActivatingASessionWindowFocusesItsSession) {
    AppNavigator& nav = make();
    GameSession* first = openGame();
    openGame();
    // The game opened last must not leave the focus on the first, or the activation below would
    // prove nothing.
    ASSERT_NE(state.sessionsStore().focusedSessionID(), first->id());
    AppWindow* window = nav.sessionWindows().at(first->id());
    window->activateWindow();
    // Activation comes back from the window system later. The result of the wait is not used: the
    // check after it reports a time-out.
    test::waitUntil(
        [&] { return state.sessionsStore().focusedSessionID() == (std::optional<QUuid>(first->id())); },
        5000);
    ASSERT_EQ(state.sessionsStore().focusedSessionID(), std::optional<QUuid>(first->id()));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// Each kind of window shows a toast when it is in front, and then alone.
TEST_F(AppNavigatorTest, TheWindowInFrontShowsTheToastAndNoOtherDoes) {
    AppNavigator& nav = make();
    nav.showHub();
    GameSession* game = openGame();
    AppWindow* main = nav.ensureMainWindow();
    // Shown directly, because openMainWindow() would dismiss the hub and the test needs all three
    // windows on screen.
    main->show();
    std::vector<AppWindow*> windows{nav.panel(), main, nav.sessionWindow(game->id())};
    windows.back()->show();
    for (AppWindow* front : windows) {
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        // Shown again for each window while the one before may still be up, so the card must also
        // leave the window that had it.
        toasts.show(QStringLiteral("Partie enregistrée"), Toast::Level::success,
                    QStringLiteral("checkmark.circle.fill"), 3.0);
        for (AppWindow* window : windows) {
            auto* host = window->findChild<ToastHost*>();
            ASSERT_TRUE(host) << window->objectName().toStdString();
            EXPECT_EQ(host->card() != nullptr, window == front)
                << window->objectName().toStdString() << " with " << front->objectName().toStdString()
                << " in front";
        }
    }
    toasts.dismiss();
    for (AppWindow* window : windows)
        EXPECT_FALSE(window->findChild<ToastHost*>()->card());
}

// "Installer un paquet…" of the hub, with no other window ever made: each
// damaged pack's alert shows over the hub, the second as well as the first.
TEST_F(AppNavigatorTest, ADamagedPackChosenFromTheHubIsToldOnTheHubEachTime) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    AppNavigator& nav = make();
    nav.showHub();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.panel()));
    const QString damaged = dir.filePath("abime.corvane");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The JSON stops after a comma with its brace still open, so it cannot be parsed.
    file.write("{\"format\": \"corvane-pack\", ");
    file.close();
    // Answers in place of the file dialog. It refers to a local of this test, so it must not be
    // called after the test returns.
    state.panels().openPack = [&]() -> std::optional<QString> { return damaged; };
    auto* verb = nav.panel()->findChild<QWidget*>("corvane.welcome.verb.installPack");
    ASSERT_TRUE(verb);

    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(verb, Qt::LeftButton);
        // Read off the UI thread: the install window shows the reading, then goes with nothing to show.
        ASSERT_TRUE(test::waitUntil([&] { return !nav.errorAlerts().isEmpty(); })) << attempt;
        ASSERT_EQ(nav.errorAlerts().size(), 1) << attempt;
        EXPECT_FALSE(nav.packInstallWindow()) << attempt;
        QMessageBox* alert = nav.errorAlerts().front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert)) << attempt;
        EXPECT_EQ(alert->window()->parentWidget(), nav.panel()) << attempt;
        EXPECT_TRUE(alert->text().contains("paquet")) << alert->text().toStdString();
        // The main window may not exist at all here, hence the test for null before its
        // visibility.
        EXPECT_FALSE(nav.mainWindow() && nav.mainWindow()->isVisible());
        alert->button(QMessageBox::Ok)->click();
        // The second attempt must start with the error cleared; otherwise its first wait could be
        // met by the alert of the first.
        ASSERT_TRUE(test::waitUntil([&] { return !state.ui().showError(); })) << attempt;
    }
}

// With every window of the application hidden, an alert still finds one: the
// hub comes back to carry it.
TEST_F(AppNavigatorTest, AnErrorWithNoWindowOnScreenBringsTheHubBackToShowIt) {
    AppNavigator& nav = make();
    // The main window exists but is hidden, so finding a window is not enough: it has to be a
    // visible one.
    nav.ensureMainWindow()->hide();
    state.ui().presentError(QStringLiteral("Impossible de lire ce fichier : c'est un dossier."));
    ASSERT_EQ(nav.errorAlerts().size(), 1);
    ASSERT_TRUE(nav.panel());
    EXPECT_TRUE(nav.panel()->isVisible());
    EXPECT_EQ(nav.errorAlerts().front()->parentWidget(), nav.panel());
    nav.errorAlerts().front()->close();
}

// An alert told over the main window goes with it when the hub takes its place:
// told again, the same message shows on the hub rather than staying out of sight.
TEST_F(AppNavigatorTest, AnAlertHiddenWithItsWindowShowsAgainWhereTheUserIs) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    AppNavigator& nav = make();
    AppWindow* main = nav.ensureMainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    const QString message = QStringLiteral("Ce paquet est illisible ou abîmé : JSON invalide à l'octet 12");
    state.ui().presentError(message, main);
    ASSERT_EQ(nav.errorAlerts().size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.errorAlerts().front()));
    // Hides the main window, and the alert over it goes out of sight without having been answered.
    nav.showHub();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.panel()));
    EXPECT_FALSE(main->isVisible());

    state.ui().presentError(message, nav.panel());
    // Looks for a visible alert with this text, as the list may still hold the hidden one or a
    // pointer whose alert is gone. The cast at the end gives both returns the same type, which the
    // lambda needs.
    const auto shown = [&] {
        for (const QPointer<QMessageBox>& alert : nav.errorAlerts())
            if (alert && alert->isVisible() && alert->text() == message)
                return alert.data();
        return static_cast<QMessageBox*>(nullptr);
    };
    ASSERT_TRUE(test::waitUntil([&] { return shown() != nullptr; }));
    EXPECT_EQ(shown()->parentWidget()->window(), nav.panel());
    shown()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(test::waitUntil([&] { return !state.ui().showError(); }));
}

// A pack opened from a second launch while the hub shows: its error, told on the
// hub, is not lost when the main window takes the hub's place.
TEST_F(AppNavigatorTest, AnAlertOnTheHubComesOverTheMainWindowThatReplacesIt) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    AppNavigator& nav = make();
    nav.showHub();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.panel()));
    state.ui().presentError(QStringLiteral("Ce paquet est illisible ou abîmé : JSON invalide à l'octet 12"),
                            nav.panel());
    ASSERT_EQ(nav.errorAlerts().size(), 1);
    // The box starts as a child of the hub and could be deleted with it. The guarded pointer would
    // then turn null, and the wait below would fail instead of reading a dead object.
    QPointer<QMessageBox> alert = nav.errorAlerts().front();
    nav.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    ASSERT_TRUE(test::waitUntil([&] { return alert && alert->isVisible() && alert->parentWidget(); }));
    EXPECT_EQ(alert->parentWidget()->window(), nav.mainWindow());
    alert->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(test::waitUntil([&] { return !state.ui().showError(); }));
}

// A toast asked for while a window with no overlay of its own is in front
// (the settings, a pack window) shows on that window.
TEST_F(AppNavigatorTest, AToastShowsOnTheWindowInFrontEvenOneWithoutItsOwnOverlay) {
    AppNavigator& nav = make();
    ToastHost::followSeenWindow(toasts);
    nav.ensureMainWindow()->hide();
    // Made here and not by the navigator, so nothing has prepared it for toasts; the overlay found
    // below has to be added when the toast is shown.
    AppWindow settingsWindow(AppWindow::Kind::panel);
    settingsWindow.setCentralWidget(new QWidget);
    settingsWindow.resize(600, 400);
    settingsWindow.bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));

    toasts.show(QStringLiteral("Paquet créé — 3 éléments"), Toast::Level::success,
                QStringLiteral("shippingbox"), 3.0);
    auto* host = settingsWindow.findChild<ToastHost*>();
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->card());
    EXPECT_TRUE(host->card()->isVisible());
    // Taken down while the window that carries it still exists; the window is a local and goes at
    // the end of the test.
    toasts.dismiss();
}

// A file that takes a while shows its progress over the front window; its
// "Annuler" stops the reading and nothing of it is kept.
TEST_F(AppNavigatorTest, ALongFileReadShowsItsProgressAndCancels) {
    AppNavigator& nav = make();
    // With no delay the progress shows at once, and the test does not depend on how long the file
    // takes to read.
    nav.setImportSheetDelay(0);
    nav.ensureMainWindow()->show();
    const qsizetype before = state.gameLibrary().games().size();
    state.openPGNFile(
        QString::fromStdString(test::sharedDataPath("pgn/collections/gnuchess-book-1.02-first10000.pgn")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.fileImportSheet() && nav.fileImportSheet()->isVisible(); }));
    auto* sheet = qobject_cast<FileImportSheet*>(nav.fileImportSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), nav.mainWindow());
    EXPECT_TRUE(sheet->statusLabel()->text().startsWith(QStringLiteral("Importation…")));
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Annuler"));

    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The reading stops some time after the click, so the wait covers both the end of the import
    // and the sheet going away before the library is counted.
    ASSERT_TRUE(test::waitUntil([&] {
        return !state.fileImport().isRunning() &&
               (!nav.fileImportSheet() || !nav.fileImportSheet()->isVisible());
    }));
    EXPECT_EQ(state.gameLibrary().games().size(), before);
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
}

} // namespace
} // namespace corvane
