/*
 * Checks the prompt that asks for the title of a new study, from the menu action to the study file
 * on disk. A flag in the UI state governs the prompt: answering clears it, and clearing it
 * directly closes the prompt as well. The outcome is read from the sessions store, where a created
 * study becomes the focused session. Settings and data folder are scoped to the test, and pending
 * writes are finished before that folder goes away.
 */
#include "app/windows/sheets/NewStudyPrompt.h"
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class NewStudyPromptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared()});
        // Keeps a quit asked for through the navigator from ending the test process.
        navigator.quitApplication = [] {};
        // The shell gives every new window its menu bar.
        QObject::connect(&navigator, &AppNavigator::windowCreated,
                         [this](AppWindow* window) { MenuBar::install(window, state, navigator); });
    }
    void TearDown() override {
        // Sessions are closed first, then the library is flushed and its deferred saves awaited.
        // This happens while the members still exist; otherwise a late save could run after the
        // temporary folder is gone.
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }
    // "Nouvelle étude…" from the File menu of the window in front.
    NewStudyPrompt* ask(QWidget* from) {
        QAction* item = from->findChild<QAction*>("corvane.menu.newStudy");
        // A disabled item fails here too, since triggering it would do nothing and the missing
        // prompt would be harder to explain.
        EXPECT_TRUE(item && item->isEnabled());
        if (!item)
            return nullptr;
        item->trigger();
        // Lets the window change and the prompt appear before the main window is read.
        QApplication::processEvents();
        auto* root = navigator.mainWindow()
                         ? qobject_cast<MainWindowRoot*>(navigator.mainWindow()->centralWidget())
                         : nullptr;
        return root ? root->newStudyPrompt() : nullptr;
    }
    void answer(NewStudyPrompt* prompt, const QString& typed, bool create) {
        // Typed as text: QTest has no keys for accented letters.
        prompt->titleField()->insert(typed);
        // The text is inserted at the cursor and replaces nothing, so the title is exact only
        // because a fresh prompt starts empty.
        QTest::mouseClick(create ? prompt->createButton() : prompt->cancelButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString focusedTitle() {
        GameSession* session = state.sessionsStore().focusedSession();
        // No focused session gives an empty string, so a comparison with a real title fails
        // without a null access.
        return session ? session->document().event() : QString();
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    // Built from a path inside the temporary folder, so that folder is declared above it.
    // Destruction runs the other way: navigator, state, data folder, then the folder itself.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    AppNavigator navigator{state};
};

TEST_F(NewStudyPromptTest, TheFileMenuAsksForATitleOverTheMainWindowAndCreatesTheStudy) {
    navigator.showHub();
    NewStudyPrompt* prompt = ask(navigator.panel());
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(navigator.panel()) << "the hub gives way to the main window";
    EXPECT_TRUE(navigator.mainWindow()->isVisible());
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->parentWidget(), navigator.mainWindow());
    EXPECT_TRUE(state.ui().showNewStudyPrompt());
    EXPECT_EQ(prompt->windowTitle(), "Nouvelle étude");
    EXPECT_EQ(prompt->titleField()->placeholderText(), "Titre (ex. Néo Catalane)");
    EXPECT_EQ(prompt->titleField()->text(), "");
    EXPECT_EQ(prompt->messageLabel()->text(), "Donnez un titre à votre répertoire d'ouverture.");
    EXPECT_EQ(prompt->createButton()->text(), "Créer");
    EXPECT_EQ(prompt->cancelButton()->text(), "Annuler");

    answer(prompt, "  Néo Catalane  ", true);
    EXPECT_FALSE(state.ui().showNewStudyPrompt());
    EXPECT_EQ(focusedTitle(), "Néo Catalane") << "created without the surrounding spaces";
    // The file takes its name from the trimmed title, with the accent kept.
    const QString file = QDir(state.studiesStore().folder()).filePath("Néo Catalane.pgn");
    EXPECT_TRUE(QFile::exists(file));

    // "Annuler" creates nothing, and each prompt opens on an empty field.
    const size_t sessions = state.sessionsStore().sessions().size();
    // The session count was taken after the first study was created, so the checks below compare
    // with that number and not with zero.
    prompt = ask(navigator.mainWindow());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->titleField()->text(), "");
    answer(prompt, "Brouillon", false);
    EXPECT_FALSE(state.ui().showNewStudyPrompt());
    EXPECT_EQ(state.sessionsStore().sessions().size(), sessions);

    prompt = ask(navigator.mainWindow());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->titleField()->text(), "");
    // Spaces alone count as no title: the study is still created, under the untitled name, and the
    // count grows by exactly one.
    answer(prompt, "   ", true);
    EXPECT_EQ(focusedTitle(), MainWindowRoot::untitledStudyTitle());
    EXPECT_EQ(MainWindowRoot::untitledStudyTitle(), "Étude sans titre");
    EXPECT_EQ(state.sessionsStore().sessions().size(), sessions + 1);
}

TEST_F(NewStudyPromptTest, ClearingTheFlagClosesThePrompt) {
    navigator.ensureMainWindow()->show();
    // Goes straight to the navigator, since this test is about the flag and not the menu.
    navigator.promptNewStudy();
    QApplication::processEvents();
    auto* root = qobject_cast<MainWindowRoot*>(navigator.mainWindow()->centralWidget());
    ASSERT_TRUE(root && root->newStudyPrompt());
    // A guarded pointer turns null if the prompt is deleted, so the later check accepts a deleted
    // prompt as well as a hidden one.
    QPointer<NewStudyPrompt> prompt = root->newStudyPrompt();
    // No button is pressed: the flag alone has to close the prompt, and no study may come of it.
    state.ui().setShowNewStudyPrompt(false);
    QApplication::processEvents();
    EXPECT_FALSE(root->newStudyPrompt());
    EXPECT_TRUE(!prompt || !prompt->isVisible());
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
}

} // namespace
} // namespace corvane
