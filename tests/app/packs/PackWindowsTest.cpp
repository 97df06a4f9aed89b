/*
 * Drives the pack composer and pack install windows through the navigator, the menus and the
 * application state, down to the files written. Much of the control passes through state.ui(): a
 * plan set there fills the install window's sheet, progress raises the card over it, and clearing
 * the plan comes before the window closes. Reading and installing finish later in the event loop,
 * and so does the deletion of windows, so tests wait with waitUntil and hold windows that may go
 * in a QPointer.
 */
#include "app/menus/MenuBar.h"
#include "app/packs/PackSheets.h"
#include "app/packs/PackWindowRoots.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "app/windows/AppNavigator.h"
#include "core/model/GameDocument.h"
#include "core/settings/Settings.h"
#include "core/util/AtomicFile.h"
#include "support/PackSamples.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

// Records when its window is asked to close.
class CloseWatcher : public QObject {
  public:
    // The window becomes the parent and deletes the watcher with itself. The log is held by
    // reference, so it must live as long as the window can still receive a close event.
    CloseWatcher(QWidget* window, QStringList& log) : QObject(window), log_(log) {
        window->installEventFilter(this);
    }

  protected:
    // A filter runs before the window's own handler, so "close" is logged ahead of whatever
    // closing sets off. Returning false lets the event go on and the window close as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            log_ << QStringLiteral("close");
        return false;
    }

  private:
    QStringList& log_;
};

// A click where the widget lies, delivered by the window to whatever is on top there.
void clickThroughWindow(QWidget* widget) {
    // A click sent to the widget itself would reach it even under an overlay; sent to the native
    // window, it goes to the topmost widget at that point. The native window has to be on screen
    // first. A failed ASSERT here leaves this helper, not the test that called it.
    QWidget* window = widget->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

class PackWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Replaced by an empty function so that a quit asked for by the navigator does not end the
        // test program.
        navigator.quitApplication = [] {};
        // A desktop's screen, larger than the offscreen one, which would shrink the windows.
        navigator.availableArea = [](QPoint) { return QRect(0, 0, 1920, 1080); };
        state.setServices({.settings = &Settings::shared()});
    }
    // Queued events are handled here while the state and the navigator still exist: the members
    // are destroyed after TearDown.
    void TearDown() override { QApplication::processEvents(); }

    // For the 1920 by 1080 area this is (959, 539), since QRect counts its last pixel as 1919 by
    // 1079.
    QPoint screenCentre() const { return navigator.availableArea(QPoint()).center(); }
    static bool centred(QWidget* window, QPoint centre) {
        // The window system may add its frame once the window shows.
        return (window->geometry().center() - centre).manhattanLength() <= 8;
    }

    // The order of these members matters. The data folder needs the temporary directory, and the
    // navigator refers to the state. Destruction runs the other way, so the navigator goes first
    // and the directory outlasts its users.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    AppNavigator navigator{state};
};

TEST_F(PackWindowsTest, TheFileMenuOpensOneComposerThatItsCancelForgets) {
    QMainWindow host;
    MenuBar::install(&host, state, navigator);
    QAction* compose = host.findChild<QAction*>(QStringLiteral("corvane.menu.composePack"));
    ASSERT_TRUE(compose);
    ASSERT_TRUE(compose->isEnabled());
    compose->trigger();
    // Asked twice on purpose: the second request finds the composer already open.
    compose->trigger();
    // Turns null when the window is deleted, which the wait after the cancel relies on.
    QPointer<AppWindow> first = navigator.packComposerWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Composer un paquet");
    EXPECT_EQ(first->size(), QSize(900, 660));
    EXPECT_EQ(first->minimumSize(), QSize(720, 480));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(centred(first, screenCentre()));
    EXPECT_EQ(QApplication::topLevelWidgets().count(first.data()), 1);

    // The close button only hides it: the next request brings back the same window.
    first->close();
    EXPECT_FALSE(first->isVisible());
    compose->trigger();
    EXPECT_EQ(navigator.packComposerWindow(), first.data());
    EXPECT_TRUE(first->isVisible());

    // The user left it larger and elsewhere; cancel forgets it.
    Settings::shared().setValue("corvane.packComposer", "5 5 1000 700");
    auto* root = qobject_cast<PackComposerWindowRoot*>(first->centralWidget());
    ASSERT_TRUE(root);
    // Set up before the click, since a spy counts just the signals sent after it was made.
    QSignalSpy forgotten(&navigator, &AppNavigator::packComposerWindowChanged);
    QTest::mouseClick(root->sheet()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(navigator.packComposerWindow(), nullptr);
    EXPECT_EQ(forgotten.count(), 1);
    // Accepts a window already deleted or one merely hidden, as deletion may come later; the next
    // line waits for it.
    EXPECT_FALSE(first && first->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !first; }));

    // A new window, at the size left, centred; a size below the minimum is raised to it.
    compose->trigger();
    AppWindow* second = navigator.packComposerWindow();
    ASSERT_TRUE(second);
    // The stored text reads x, y, width, height. From "5 5 1000 700" the size comes back, while
    // the position 5, 5 gives way to the centre.
    EXPECT_EQ(second->size(), QSize(1000, 700));
    EXPECT_TRUE(centred(second, screenCentre()));
    // Closed first, so that the next request makes a new window that reads the stored size. Both
    // 500 and 300 are under the minimum of 720 by 480.
    navigator.closePackComposerWindow();
    Settings::shared().setValue("corvane.packComposer", "5 5 500 300");
    navigator.showPackComposer();
    EXPECT_EQ(navigator.packComposerWindow()->size(), QSize(720, 480));
}

TEST_F(PackWindowsTest, InstallingAPackFromTheFileMenuOpensItsWindow) {
    const CorvanePack pack =
        test::samplePack({test::sampleItem(PackItemKind::game, "G", test::samplePGN("G"))});
    const QString path = test::writePackFile(dir.filePath("club.corvane"), pack);
    int asked = 0;
    // Takes the place of the file dialog: the first call answers as a cancelled one, the second
    // gives the pack's path.
    state.panels().openPack = [&]() -> std::optional<QString> {
        ++asked;
        return asked == 1 ? std::nullopt : std::optional<QString>(path);
    };
    QMainWindow host;
    MenuBar::install(&host, state, navigator);
    QAction* install = host.findChild<QAction*>(QStringLiteral("corvane.menu.installPack"));
    ASSERT_TRUE(install && install->isEnabled());
    EXPECT_EQ(install->text(), "Installer un paquet…");
    install->trigger();
    EXPECT_EQ(navigator.packInstallWindow(), nullptr) << "cancelled: nothing";
    install->trigger();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(navigator.packInstallWindow());
    auto* root = qobject_cast<PackInstallWindowRoot*>(navigator.packInstallWindow()->centralWidget());
    ASSERT_TRUE(root);
    // The window exists before its sheet does: the file is read meanwhile, and the sheet comes
    // once the plan is known.
    ASSERT_TRUE(test::waitUntil([&] { return root->sheet(); }));
    EXPECT_EQ(root->sheet()->plan().id(), pack.pack.id);
}

// The window comes at once and says it reads the pack; a read that fails closes
// it and leaves the alert alone.
TEST_F(PackWindowsTest, TheInstallWindowShowsThePacksReading) {
    QFile damaged(dir.filePath("abîmé.corvane"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A lone opening brace is no complete pack, so the read must fail. The accented file name also
    // has to survive the trip through a file URL.
    damaged.write("{");
    damaged.close();
    state.readPackFile(QUrl::fromLocalFile(damaged.fileName()));
    ASSERT_TRUE(navigator.packInstallWindow());
    QPointer<AppWindow> window = navigator.packInstallWindow();
    auto* root = qobject_cast<PackInstallWindowRoot*>(window->centralWidget());
    ASSERT_TRUE(root);
    // No event loop has been run by the test yet, so the window and its raised card must come from
    // the readPackFile call itself.
    EXPECT_TRUE(root->progress()->isRaised());
    EXPECT_EQ(root->progress()->message()->text(), "Lecture du paquet…");
    ASSERT_TRUE(test::waitUntil([&] { return navigator.packInstallWindow() == nullptr; }));
    // The error outlives the window that was reading, and no plan is left behind to be offered.
    EXPECT_TRUE(state.ui().showError());
    EXPECT_FALSE(state.ui().packInstallPlan());
}

// Once read, the pack's sheet shows alone: the reading card does not fade out over its texts.
TEST_F(PackWindowsTest, AReadPacksSheetShowsWithoutTheReadingCardOverIt) {
    const CorvanePack pack =
        test::samplePack({test::sampleItem(PackItemKind::study, "A", test::samplePGN("A"))});
    const QString path = test::writePackFile(dir.filePath("lu.corvane"), pack);
    state.readPackFile(QUrl::fromLocalFile(path));
    ASSERT_TRUE(navigator.packInstallWindow());
    auto* root = qobject_cast<PackInstallWindowRoot*>(navigator.packInstallWindow()->centralWidget());
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->progress()->isRaised());
    ASSERT_TRUE(test::waitUntil([&] { return root->sheet() != nullptr; }));
    // Checked at once rather than waited for: a card still fading out would count as visible and
    // fail here.
    EXPECT_FALSE(root->progress()->isVisible());
}

// "Installer un paquet…" of a game window with the games browser open behind:
// the damaged pack's alert stands over the game window, which stays in front
// once the alert is closed.
TEST_F(PackWindowsTest, ADamagedPackChosenFromAGameWindowIsToldThereAndLeavesItInFront) {
    AppNavigator& nav = navigator;
    AppWindow* main = nav.ensureMainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    GameSession* game = state.openDocument(GameDocument::newCasualGame());
    nav.showSessionWindow(game->id());
    AppWindow* gameWindow = nav.sessionWindow(game->id());
    // The game window has to be the active one before its menu is used, because the end of the
    // test expects it in front again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(gameWindow));
    const QString damaged = dir.filePath("abime.corvane");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{");
    file.close();
    state.panels().openPack = [&]() -> std::optional<QString> { return damaged; };
    // The menu bar goes on the game window, so the action triggered below belongs to it and not to
    // the main window.
    MenuBar::install(gameWindow, state, nav);
    auto* install = gameWindow->findChild<QAction*>(QStringLiteral("corvane.menu.installPack"));
    ASSERT_TRUE(install);
    install->trigger();

    ASSERT_TRUE(test::waitUntil([&] { return !nav.errorAlerts().isEmpty(); }));
    QMessageBox* alert = nav.errorAlerts().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    // The alert's parent may be a widget inside the window, so the comparison is made with that
    // parent's top-level window.
    EXPECT_EQ(alert->parentWidget()->window(), gameWindow);
    alert->button(QMessageBox::Ok)->click();
    // The error flag is cleared after the click, so wait for that before looking at which window
    // is active.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().showError(); }));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == gameWindow; }))
        << "in front: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                         : std::string("none"));
}

// Two packs opened while another installs show their sheets in turn once that
// install ends, in the same window, which stays open for them; closing it by
// its frame cancels the one shown.
TEST_F(PackWindowsTest, PacksOpenedDuringAnInstallAreOfferedInTurnOnceItEnds) {
    QStringList files;
    QList<QUuid> ids;
    for (const char* title : {"B", "C"}) {
        CorvanePack pack =
            test::samplePack({test::sampleItem(PackItemKind::study, title, test::samplePGN(title))});
        // A fresh id for each pack lets the sheets be told apart by plan().id(). The lists run in
        // parallel: index 0 is B, index 1 is C.
        pack.pack.id = QUuid::createUuid();
        ids << pack.pack.id;
        files << test::writePackFile(dir.filePath(QString(title) + ".corvane"), pack);
    }
    // The plan is set before the window is asked for, so the sheet is there at once, without a
    // file to read.
    state.ui().setPackInstallPlan(PackInstallPlanner::plan(
        test::samplePack({test::sampleItem(PackItemKind::study, "A", test::samplePGN("A"))}), {}));
    navigator.showPackInstall();
    QPointer<AppWindow> window = navigator.packInstallWindow();
    auto* root = qobject_cast<PackInstallWindowRoot*>(window->centralWidget());
    ASSERT_TRUE(root && root->sheet());
    QTest::mouseClick(root->sheet()->installButton(), Qt::LeftButton);
    // Proves that the install is still running when the two files are opened; if it were over, the
    // packs would not have to wait and the test would show nothing.
    ASSERT_TRUE(state.ui().packInstallProgress());
    for (const QString& file : files)
        state.readPackFile(QUrl::fromLocalFile(file));
    // The sheet is fetched anew at each try, since a different one replaces it from pack to pack.
    // B was opened first, so it comes first.
    ASSERT_TRUE(test::waitUntil([&] { return root->sheet() && root->sheet()->plan().id() == ids[0]; }));
    EXPECT_EQ(navigator.packInstallWindow(), window.data());
    EXPECT_FALSE(state.ui().packInstallProgress());
    EXPECT_EQ(state.studiesStore().entries().size(), 1) << "the first pack installed";

    // Closed by its frame, it is cancelled: the next comes.
    window->close();
    ASSERT_TRUE(test::waitUntil([&] { return root->sheet() && root->sheet()->plan().id() == ids[1]; }));
    EXPECT_EQ(navigator.packInstallWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(root->sheet()->cancelButton(), Qt::LeftButton);
    // With no pack left to offer, cancelling the last one closes the window.
    ASSERT_TRUE(test::waitUntil([&] { return navigator.packInstallWindow() == nullptr; }));
}

// A disk that fills up during an install: the install window goes, and the
// outcome stays on the window the user is in until it is read.
TEST_F(PackWindowsTest, AFullDiskLeavesTheOutcomeOnTheWindowBeneathUntilRead) {
    // The window the user is in: the alert must end up on it once the install window has gone.
    AppWindow* main = navigator.ensureMainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    const CorvanePack pack =
        test::samplePack({test::sampleItem(PackItemKind::study, "A", test::samplePGN("A")),
                          test::sampleItem(PackItemKind::study, "B", test::samplePGN("B")),
                          test::sampleItem(PackItemKind::study, "C", test::samplePGN("C"))});
    state.ui().setPackInstallPlan(PackInstallPlanner::plan(pack, {}));
    navigator.showPackInstall();
    QPointer<AppWindow> window = navigator.packInstallWindow();
    auto* root = qobject_cast<PackInstallWindowRoot*>(window->centralWidget());
    ASSERT_TRUE(root && root->sheet());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The filing record and the first study go in; the disk is full after them.
    test::fillDiskAfter(state.studiesStore().folder(), 2);
    QTest::mouseClick(root->sheet()->installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); })) << "the install window is gone";
    // Cleared as soon as the install is over, so that the simulated full disk does not last beyond
    // it.
    fileDataSync().reset();
    ASSERT_EQ(navigator.errorAlerts().size(), 1);
    // If the alert were deleted along with the install window, this would read as null instead of
    // dangling.
    QPointer<QMessageBox> alert = navigator.errorAlerts().front();
    ASSERT_TRUE(alert) << "gone with the install window";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->parentWidget()->window(), main);
    // Two writes are let through and the filing record takes one of them, so out of three studies
    // A is installed while B and C are named as not installed.
    EXPECT_EQ(alert->text(), "Paquet installé en partie : 1 élément installé, 2 non installés (B, C) — le "
                             "disque est plein.");
    // The picture is saved in the build folder to be looked at; no check depends on it.
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    alert->grab().save(shots + "/pack-install-full-disk.png");
    alert->button(QMessageBox::Ok)->click();
    // Reading the alert both clears the error flag and deletes the box, so neither may remain.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().showError() && alert.isNull(); }));
}

TEST_F(PackWindowsTest, BothPackWindowsShowBesideTheHub) {
    navigator.showHub();
    QPointer<AppWindow> hub = navigator.panel();
    navigator.showPackComposer();
    // Without a plan the window still opens, at its default size.
    navigator.showPackInstall();
    AppWindow* install = navigator.packInstallWindow();
    ASSERT_TRUE(install);
    EXPECT_EQ(install->windowTitle(), "Installer un paquet");
    EXPECT_EQ(install->size(), QSize(640, 680));
    EXPECT_EQ(install->minimumSize(), QSize(520, 480));
    EXPECT_TRUE(install->isVisible());
    EXPECT_TRUE(navigator.packComposerWindow()->isVisible());
    // The same panel as before: opening the pack windows neither replaces nor closes the hub.
    EXPECT_EQ(navigator.panel(), hub.data());
    EXPECT_TRUE(hub->isVisible());
}

TEST_F(PackWindowsTest, TheInstallWindowShowsThePendingPlanAndClearsItBeforeClosing) {
    navigator.showPackInstall();
    auto* root = qobject_cast<PackInstallWindowRoot*>(navigator.packInstallWindow()->centralWidget());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->sheet(), nullptr) << "no plan: an empty view";

    // The first round fills the window opened above without a plan. The next two open a new one,
    // because the round before ended with it closed.
    for (const char* button : {"cancel", "install", "escape"}) {
        SCOPED_TRACE(button);
        const PackInstallPlan plan =
            test::samplePlan({test::sampleEntry(PackItemKind::study, PackItemVerdict::new_, "A")});
        state.ui().setPackInstallPlan(plan);
        navigator.showPackInstall();
        AppWindow* window = navigator.packInstallWindow();
        auto* current = qobject_cast<PackInstallWindowRoot*>(window->centralWidget());
        ASSERT_TRUE(current && current->sheet());
        EXPECT_EQ(current->sheet()->plan(), plan);
        EXPECT_FALSE(current->sheet()->showsDetail());

        // The watcher and the signal handler write to this one log, which makes the order of the
        // two events visible.
        QStringList log;
        new CloseWatcher(window, log);
        const auto followed =
            QObject::connect(&state.ui(), &UIFlagsStore::packInstallPlanChanged, window,
                             [&] { log << (state.ui().packInstallPlan() ? "plan" : "no plan"); });
        // Escape needs the active window to be answered, whereas the two buttons take a click
        // without it.
        if (std::string(button) == "escape") {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClick(current->sheet(), Qt::Key_Escape);
        } else
            QTest::mouseClick(std::string(button) == "cancel" ? current->sheet()->cancelButton()
                                                              : current->sheet()->installButton(),
                              Qt::LeftButton);
        // An install closes the window once its files are written.
        ASSERT_TRUE(test::waitUntil([&] { return navigator.packInstallWindow() == nullptr; }));
        // Exactly two entries, in this order: the plan is cleared once, then the window closes
        // once. The other way round, the closing window would still have a pending plan.
        EXPECT_EQ(log, (QStringList{"no plan", "close"}));
        // The handler writes to a log local to this round, so the connection must not outlast it.
        QObject::disconnect(followed);
    }
}

TEST_F(PackWindowsTest, TheInstallWindowShowsTheInstallsProgress) {
    navigator.showPackInstall();
    auto* root = qobject_cast<PackInstallWindowRoot*>(navigator.packInstallWindow()->centralWidget());
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->progress()->isVisible());
    // The first step brings the card up at 0 of 1200; the second must update the text of the card
    // already shown.
    state.ui().setPackInstallProgress(PackInstallProgress{0, 1200});
    state.ui().setPackInstallProgress(PackInstallProgress{312, 1200});
    EXPECT_TRUE(root->progress()->isVisible());
    EXPECT_EQ(root->progress()->message()->text(),
              QString::fromUtf8("Installation du paquet… 312 sur 1\u202f200"));
    // The card fades in through its opacity effect. Waiting for full opacity keeps the picture
    // below from catching it halfway.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(root->progress()->graphicsEffect());
    ASSERT_TRUE(test::waitUntil([&] { return effect->opacity() == 1.0; }));
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    root->window()->grab().save(shots + "/pack-install-progress.png");
    state.ui().setPackInstallProgress(std::nullopt);
    // Ending the progress starts a fade out, so the card is hidden a little later and not at once.
    ASSERT_TRUE(test::waitUntil([&] { return !root->progress()->isVisible(); }));
}

TEST_F(PackWindowsTest, WhileAPackIsBuiltTheOverlayTakesTheComposersClicks) {
    navigator.showPackComposer();
    QPointer<AppWindow> window = navigator.packComposerWindow();
    auto* root = qobject_cast<PackComposerWindowRoot*>(window->centralWidget());
    ASSERT_TRUE(root);
    PackBuildOverlay* overlay = root->overlay();
    EXPECT_FALSE(overlay->isVisible());

    state.ui().setPackBuildInProgress(true);
    EXPECT_TRUE(overlay->isVisible());
    // The overlay is a child of the root, so its geometry is in the root's coordinates, and
    // equality with rect() means full cover.
    EXPECT_EQ(overlay->geometry(), root->rect());
    EXPECT_EQ(overlay->message()->text(), "Préparation du paquet…");
    EXPECT_EQ(overlay->fade()->duration(), 150);
    EXPECT_EQ(overlay->fade()->easingCurve().type(), QEasingCurve::InOutQuad);
    auto* effect = static_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    // The result is ignored here because the ASSERT after it reports the opacity actually reached
    // if the wait runs out.
    test::waitUntil([&] { return effect->opacity() == 1.0; });
    ASSERT_EQ(effect->opacity(), 1.0);
    // Aimed at the cancel button but sent to the window: a click that got through would forget the
    // composer, and the next check would fail.
    clickThroughWindow(root->sheet()->cancelButton());
    EXPECT_EQ(navigator.packComposerWindow(), window.data()) << "the click stopped at the overlay";

    // The window grows: the overlay still covers it.
    window->resize(1100, 800);
    EXPECT_EQ(overlay->geometry(), root->rect());

    state.ui().setPackBuildInProgress(false);
    // The overlay is there until its fade ends. The same click then reaches the button, which
    // proves that the earlier one was stopped by the overlay and did not miss its aim.
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->isVisible(); }));
    clickThroughWindow(root->sheet()->cancelButton());
    EXPECT_EQ(navigator.packComposerWindow(), nullptr);
}

TEST_F(PackWindowsTest, TheComposerIsGivenEveryFolderByItsShownName) {
    StudyFolder openings = state.studiesStore().createFolder("Ouvertures", std::nullopt);
    StudyFolder sicilian = state.studiesStore().createFolder("Sicilienne", openings.id);
    StudyFolder lot = state.exercisesStore().createFolder("Finales", std::nullopt);
    GameFolder club = state.gameLibrary().createFolder("Club");
    const QHash<QUuid, QString> names = state.packFolderNames();
    // One table for the three libraries, keyed by folder id: two study folders, one exercise
    // folder and one game folder make 4.
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(names.value(openings.id), "Ouvertures");
    // A nested folder is shown with its parent in front, joined by " / ", so that folders of the
    // same name under different parents can be told apart.
    EXPECT_EQ(names.value(sicilian.id), "Ouvertures / Sicilienne");
    EXPECT_EQ(names.value(lot.id), "Finales");
    EXPECT_EQ(names.value(club.id()), "Club");

    // Only studies with a current summary have one.
    auto document = GameDocument::newCasualGame();
    state.studiesStore().save(*document, true);
    ASSERT_EQ(state.studiesStore().entries().size(), 1);
    // The study is saved but has no summary record yet, so it is left out rather than listed with
    // zeros.
    EXPECT_TRUE(state.packStudyMetas().isEmpty());
    const StudyEntry entry = state.studiesStore().entries().first();
    StudyMetaRecord record;
    record.mainLineCount = 12;
    record.variationCount = 3;
    record.firstMoves = {"e4", "c5"};
    // One second after the study's last change, so the summary counts as current. The time is
    // taken from the entry itself and does not depend on the clock.
    record.computedAt = entry.modifiedAt.addSecs(1);
    state.studiesStore().storeMetaRecord(record, entry.id);
    const auto metas = state.packStudyMetas();
    ASSERT_EQ(metas.size(), 1);
    // The values pass unchanged from the record: 12 main line moves, 3 variations, then the first
    // moves.
    EXPECT_EQ(metas.value(entry.id), (PackComposerStudyMeta{12, 3, {"e4", "c5"}}));
}

} // namespace
} // namespace corvane
