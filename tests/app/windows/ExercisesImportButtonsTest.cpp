#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ExercisesImportButtonsTest, TheExercisesScreenImportsAFileOrAFolderThroughThePanels) {
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    QStringList toasts;
    toastSink().install(
        [&](const QString& message, ToastLevel, const QString&, double) { toasts << message; });
    {
        AppState state;
        state.setServices({.settings = &Settings::shared()});
        const QString source = dir.filePath("Sources/Finales.pgn");
        QDir().mkpath(dir.filePath("Sources"));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Event \"Lucena\"]\n\n1. e4 *\n\n[Event \"Philidor\"]\n\n1. d4 *\n");
        file.close();
        state.panels().openPGN = [&] { return std::optional(source); };
        state.panels().openFolder = [&](const QString&) { return std::optional(dir.filePath("Sources")); };

        AppNavigator navigator(state);
        navigator.quitApplication = [] {};
        navigator.openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
        auto* root = qobject_cast<MainWindowRoot*>(navigator.mainWindow()->centralWidget());
        ASSERT_TRUE(root);
        auto* fromFile = root->content()->findChild<QPushButton*>("corvane.exercises.importFile");
        auto* fromFolder = root->content()->findChild<QPushButton*>("corvane.exercises.importFolder");
        ASSERT_TRUE(fromFile && fromFolder);
        navigator.mainWindow()->resize(900, 560);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.mainWindow()));

        QTest::mouseClick(fromFile, Qt::LeftButton);
        EXPECT_EQ(state.exercisesStore().entries().size(), 2);
        QTest::mouseClick(fromFolder, Qt::LeftButton);
        EXPECT_EQ(state.exercisesStore().entries().size(), 3) << "the file is copied whole";
        EXPECT_EQ(toasts, (QStringList{"Lot « Finales » importé — 2 exercices",
                                       "Lot « Sources » importé — 1 exercices"}));

        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(navigator.mainWindow()->grab().save(shots + "/exercises-imports.png"));
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
    }
    toastSink().reset();
    QApplication::processEvents();
}

} // namespace
} // namespace corvane
