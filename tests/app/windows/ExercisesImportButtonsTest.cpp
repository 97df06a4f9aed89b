/*
 * Exercises the import and training paths of the exercises screen through its real buttons and
 * actions. An import action asks state.panels() for a file or folder, the lot is brought in while
 * the event loop runs, and the result shows in the exercises store, the recorded toasts and the
 * button texts. Training then opens a session with its own window, and quitting it leads back to
 * the screen. Tests either replace the panel functions to answer at once or let the real dialog
 * open and read it from a timer. Waiting for the import progress to clear is needed before results
 * are read.
 */
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The exercises screen of a main window on a state of its own, its toasts recorded.
class ExercisesScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed before the state and the navigator so that no message is missed. The function
        // captures this fixture, so it must be taken out again in TearDown.
        toastSink().install(
            [this](const QString& message, ToastLevel, const QString&, double) { toasts << message; });
        state.setServices({.settings = &Settings::shared()});
        navigatorHolder = std::make_unique<AppNavigator>(state);
        navigator().quitApplication = [] {};
        // Each test thus starts with the main window already on the exercises screen.
        navigator().openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    }
    // Sessions are closed while the navigator is still there to deal with their windows. The
    // library is then flushed and its deferred saves awaited, so that nothing is still writing
    // when the temporary folder goes away with the fixture.
    void TearDown() override {
        state.closeAllSessions();
        navigatorHolder.reset();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        // The sink is global and its function writes into toasts, which is about to be destroyed.
        toastSink().reset();
        QApplication::processEvents();
    }
    AppNavigator& navigator() { return *navigatorHolder; }
    // The screen's button of that name, as the main window shows it now.
    QPushButton* button(const char* name) {
        auto* root = qobject_cast<MainWindowRoot*>(navigator().mainWindow()->centralWidget());
        // Looked up afresh on each call, since changing zone can replace the content. Gives null
        // when the root is of another class or has no such button.
        return root ? root->content()->findChild<QPushButton*>(name) : nullptr;
    }
    // The toolbar's import item of that name.
    QAction* importAction(const char* name) {
        auto* root = qobject_cast<MainWindowRoot*>(navigator().mainWindow()->centralWidget());
        return root ? root->content()->findChild<QAction*>(name) : nullptr;
    }
    // An ASSERT in here leaves this helper alone: the test that called it goes on, marked as
    // failed.
    void grab(const QString& name) {
        navigator().mainWindow()->resize(900, 560);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator().mainWindow()));
        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(navigator().mainWindow()->grab().save(shots + "/" + name));
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    // Placed after dir, whose path it takes, and before state, so that the state is built with the
    // data folder already redirected.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    QStringList toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigatorHolder;
};

// Imports the same source twice, as a file and as its folder, because the two give different
// numbers of exercises.
TEST_F(ExercisesScreenTest, TheExercisesScreenImportsAFileOrAFolderThroughThePanels) {
    const QString source = dir.filePath("Sources/Finales.pgn");
    QDir().mkpath(dir.filePath("Sources"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two games in one file: read as a lot they become two exercises, copied as a file they stay
    // one.
    file.write("[Event \"Lucena\"]\n\n1. e4 *\n\n[Event \"Philidor\"]\n\n1. d4 *\n");
    file.close();
    // Both panel functions are replaced to answer at once, so no dialog opens and the import
    // starts straight from the trigger.
    state.panels().openPGNWith = [&](const OpenPanelWording&) { return std::optional(source); };
    state.panels().openFolder = [&](const OpenPanelWording&) {
        return std::optional(dir.filePath("Sources"));
    };
    auto* fromFile = importAction("corvane.exercises.importFile");
    auto* fromFolder = importAction("corvane.exercises.importFolder");
    ASSERT_TRUE(fromFile && fromFolder);
    navigator().mainWindow()->resize(900, 560);
    // Sized and shown beforehand, so that the screenshot taken in mid-import finds the window
    // ready.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator().mainWindow()));

    // While a lot comes in, its progress stands in place of the import button.
    auto* root = qobject_cast<MainWindowRoot*>(navigator().mainWindow()->centralWidget());
    auto* importButton = root->content()->findChild<QWidget*>("corvane.exercises.import");
    auto* importing = root->content()->findChild<QWidget*>("corvane.exercises.importing");
    auto* progress = root->content()->findChild<QLabel*>("corvane.exercises.importing.progress");
    ASSERT_TRUE(importButton && importing && progress);
    EXPECT_FALSE(importing->isVisible());
    // The progress value is present as long as an import runs; its absence marks the end, for the
    // file and the folder alike.
    const auto importOver = [&] { return !state.ui().exerciseImportProgress(); };
    fromFile->trigger();
    // Checked right after the trigger, before the event loop gets a chance to carry the import
    // further. Running events here could let it finish and hide the progress again.
    EXPECT_TRUE(importing->isVisible());
    EXPECT_FALSE(importButton->isVisible());
    EXPECT_TRUE(progress->text().startsWith("Lecture de « Finales.pgn »…")) << progress->text().toStdString();
    // The toolbar laid out again for its new text, nothing else of the import let run.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    grab("exercises-import-progress.png");
    ASSERT_TRUE(test::waitUntil(importOver));
    EXPECT_EQ(state.exercisesStore().entries().size(), 2);
    EXPECT_TRUE(importButton->isVisible());
    EXPECT_FALSE(importing->isVisible());
    fromFolder->trigger();
    ASSERT_TRUE(test::waitUntil(importOver));
    // The folder adds one entry per file, not per game: 2 from the file import plus 1 gives 3,
    // although that one file holds two games.
    EXPECT_EQ(state.exercisesStore().entries().size(), 3) << "the file is copied whole";
    EXPECT_EQ(toasts,
              (QStringList{"Lot « Finales » importé — 2 exercices", "Lot « Sources » importé — 1 exercice"}));
    grab("exercises-imports.png");
}

// Uses the real dialogs: nothing replaces the panel functions in this test. Each dialog is read
// while it is open, then cancelled.
TEST_F(ExercisesScreenTest, TheImportPanelsSayWhatTheyImport) {
    navigator().mainWindow()->resize(900, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator().mainWindow()));
    struct Case {
        const char* action;
        QString title;
        QString message;
    };
    for (const Case& panel :
         {Case{"corvane.exercises.importFile", "Importer un lot d'exercices",
               "Choisissez un fichier PGN. Chaque partie qu'il contient devient un exercice."},
          Case{"corvane.exercises.importFolder", "Importer un dossier d'exercices",
               "Choisissez un dossier contenant un fichier PGN par exercice."}}) {
        SCOPED_TRACE(panel.action);
        QString title;
        QString message;
        QStringList buttons;
        // Read once it is up, then closed as a user's Annuler would.
        QTimer poll;
        // The trigger below does not return before the dialog is closed, so the reading has to
        // happen from inside the dialog's own event loop, which is what this timer provides.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Too early: the dialog is not up yet, and the next tick tries again.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before anything is read, so one dialog is read and rejected once.
            poll.stop();
            title = dialog->windowTitle();
            // A message that is missing or hidden stays empty and so fails the comparison below,
            // as a user would not see it either.
            if (auto* label = dialog->findChild<QLabel*>("corvane.openPanel.message"))
                message = label->isVisible() ? label->text() : QString();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible())
                    buttons << button->text();
            const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
            QDir().mkpath(shots);
            // The last part of the action's name goes into the file name:
            // "corvane.exercises.importFile" gives exercises-importFile-panel.png.
            EXPECT_TRUE(dialog->grab().save(
                shots + "/exercises-" + QString::fromLatin1(panel.action).section('.', -1) + "-panel.png"));
            // Ends the dialog and lets the blocked trigger return; without it the test would hang.
            dialog->reject();
        });
        poll.start(10);
        importAction(panel.action)->trigger();
        EXPECT_EQ(title, panel.title);
        EXPECT_EQ(message, panel.message);
        EXPECT_TRUE(buttons.contains("Importer")) << buttons.join(", ").toStdString();
    }
    EXPECT_TRUE(toasts.isEmpty()) << "cancelled: nothing imported";
}

// Follows a lot's name from the folder to the window: the folder is called Positions and its file
// p2, so the title tells which of the two was used.
TEST_F(ExercisesScreenTest, AnImportedLotIsChosenAndAnExerciseSessionNamesItsWindowAfterIt) {
    QDir().mkpath(dir.filePath("Positions"));
    // Copied as it is: no Type tag, so the file's name would be the document's title.
    test::writeTextFile(dir.filePath("Positions/p2.pgn"),
                        "[Event \"?\"]\n[SetUp \"1\"]\n"
                        "[FEN \"rnbqkb1r/ppp2ppp/3p1n2/4p3/3PP3/3B4/PPP2PPP/RNBQK1NR w KQkq e6 0 4\"]\n\n"
                        "4. dxe5 *\n");
    state.panels().openFolder = [&](const OpenPanelWording&) {
        return std::optional(dir.filePath("Positions"));
    };
    navigator().mainWindow()->resize(900, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator().mainWindow()));
    importAction("corvane.exercises.importFolder")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().exerciseImportProgress(); }));
    auto* train = button("corvane.exercises.train");
    ASSERT_TRUE(train);
    // One file in the folder makes one exercise, hence "(1)".
    EXPECT_EQ(train->text(), "S'entraîner (1)") << "the new lot is the one shown";
    grab("exercises-imported-lot.png");

    QTest::mouseClick(train, Qt::LeftButton);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session && session->training());
    // Searched with find() so that a missing window fails the check below instead of throwing.
    const auto window = navigator().sessionWindows().find(session->id());
    ASSERT_NE(window, navigator().sessionWindows().end());
    EXPECT_EQ(window->second->windowTitle(), "Positions");
}

// Starts from an empty store, adds one exercise by hand, trains on it while the main window shows
// another zone, then quits and expects the exercises back.
TEST_F(ExercisesScreenTest, ASessionFromTheExercisesScreenReturnsToItWhenLeft) {
    auto* review = button("corvane.exercises.review");
    ASSERT_TRUE(review && button("corvane.exercises.train"));
    EXPECT_FALSE(review->isEnabled()) << "nothing is due";
    EXPECT_EQ(review->text(), "Révision à jour");

    // Written straight into the store's folder, outside any lot. The store learns of it through
    // reload() below, and the session is titled "Hors lot" for the same reason.
    QFile file(QDir(state.exercisesStore().folder()).filePath("Mat.pgn"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Event \"Mat\"]\n[Type \"Study\"]\n[SetUp \"1\"]\n"
               "[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# *\n");
    file.close();
    state.exercisesStore().reload();
    // Away from the exercises while the session runs.
    navigator().openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    navigator().openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    // Fetched after the zone changes, because the button seen at the start of the test may belong
    // to a screen that was replaced.
    auto* train = button("corvane.exercises.train");
    ASSERT_TRUE(train);
    QTest::mouseClick(train, Qt::LeftButton);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session && session->training());
    EXPECT_EQ(session->training()->title(), "Hors lot");
    // Puts the main window on another zone first; otherwise finding the exercises after quitting
    // would prove nothing.
    navigator().openMainWindow(MainWindowMode::browser(BrowserZone::allGames));

    // Copied now because quitting destroys the session; from there on it is looked up by id and
    // its pointer must not be used.
    const QUuid id = session->id();
    session->training()->quit();
    EXPECT_FALSE(state.sessionsStore().session(id)) << "the session and its window go with the training";
    EXPECT_EQ(navigator().sessionWindows().count(id), 0u);
    EXPECT_EQ(navigator().mode(), MainWindowMode::browser(BrowserZone::exercises));
    EXPECT_TRUE(navigator().mainWindow()->isVisible());
    grab("exercises-after-session.png");
}

} // namespace
} // namespace corvane
