/*
 * Takes a training from a study file on disk to the click that ends it. A PGN is written into the
 * studies folder, reloaded into the store and started as a training, which gives the state a
 * focused session. The board is then built on that session, and the click on its button is judged
 * by what the session reports afterwards.
 */
#include "app/training/TrainingBoardView.h"
#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TrainingBoardViewTest, ShowsWhatIsTrainedAndItsQuitButtonLeavesTheTraining) {
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    {
        // The inner block ends the view and the state while the scoped settings and data folder
        // still stand.
        AppState state;
        state.setServices({.settings = &Settings::shared()});
        // The title expected later comes from the Event tag, not from the file name, which is only
        // "Najdorf".
        const QString path = test::writeTextFile(QDir(state.studiesStore().folder()).filePath("Najdorf.pgn"),
                                                 "[Event \"Sicilienne Najdorf\"]\n[Type \"Study\"]\n\n"
                                                 "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *\n");
        state.studiesStore().reload();
        TrainingLaunchers::startTraining(state, state.studiesStore().entryForFile(path), nullptr,
                                         TrainingMode::all);
        GameSession* session = state.sessionsStore().focusedSession();
        // Stops here on a null session, since the view takes it by reference.
        ASSERT_TRUE(session && session->training());

        TrainingBoardView view(*session, state);
        view.resize(520, 360);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto* title = view.findChild<QLabel*>("corvane.trainingBoard.title");
        auto* quit = view.findChild<QPushButton*>("corvane.trainingBoard.quit");
        ASSERT_TRUE(title && quit);
        EXPECT_EQ(title->text(), "Sicilienne Najdorf");
        EXPECT_EQ(quit->text(), "Quitter l'entraînement");
        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(view.grab().save(shots + "/training-placeholder.png"));

        QTest::mouseClick(quit, Qt::LeftButton);
        // The session must outlive the click: quitting ends its training but leaves it open until
        // closeAllSessions.
        EXPECT_FALSE(session->training());
        state.closeAllSessions();
        // Pending saves are finished before the temporary folder is removed.
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
    }
    QApplication::processEvents();
}

} // namespace
} // namespace corvane
