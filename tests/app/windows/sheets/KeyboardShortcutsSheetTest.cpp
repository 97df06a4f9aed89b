/*
 * Drives the keyboard shortcuts sheet as a user would: a menu action raises a flag in the shared
 * UI state, and the main window then carries the sheet that the tests look up. The shortcuts store
 * belongs to the fixture and is handed over as a service, so a binding changed by a test reaches
 * the caps of a sheet already on screen. Ways of leaving the sheet are checked through that same
 * flag. A window has to be created after the menu hook is connected, because the tests find the
 * action inside it.
 */
#include "app/windows/sheets/KeyboardShortcutsSheet.h"
#include "app/hub/WelcomeModel.h"
#include "app/menus/MenuBar.h"
#include "app/state/StateFixture.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using A = ShortcutAction;

class KeyboardShortcutsSheetTest : public test::StateFixture {
  protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Marks onboarding as seen before a test shows the hub.
        Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
        // A quit asked for through this hook must not end the test process, so it does nothing
        // here.
        navigator.quitApplication = [] {};
        // Connected before a test creates its first window: askFromMenu finds its action only in a
        // window that got a menu bar here.
        QObject::connect(&navigator, &AppNavigator::windowCreated,
                         [this](AppWindow* window) { MenuBar::install(window, state, navigator); });
    }
    AppServices services() override { return {.settings = &Settings::shared(), .shortcuts = &store}; }

    KeyboardShortcutsSheet* sheet() {
        // Queued events run first, so the pointer read below reflects what the last click or flag
        // change did.
        QApplication::processEvents();
        auto* root = navigator.mainWindow()
                         ? qobject_cast<MainWindowRoot*>(navigator.mainWindow()->centralWidget())
                         : nullptr;
        return root ? root->keyboardShortcutsSheet() : nullptr;
    }
    // Aide › "Raccourcis clavier…" of the window in front.
    KeyboardShortcutsSheet* askFromMenu(QWidget* from) {
        QAction* item = from->findChild<QAction*>("corvane.menu.shortcuts");
        // A fatal assertion cannot be used in a function that returns a value, so the null case is
        // reported here and guarded again below.
        EXPECT_TRUE(item);
        if (item)
            item->trigger();
        return sheet();
    }

    // Declared before the navigator, so it is destroyed after it; the services hold only a pointer
    // to it.
    ShortcutsStore store;
    AppNavigator navigator{state};
};

TEST_F(KeyboardShortcutsSheetTest, OpensFromTheHelpMenuWithItsSectionsAndCaps) {
    navigator.showHub();
    KeyboardShortcutsSheet* s = askFromMenu(navigator.panel());
    ASSERT_TRUE(s);
    EXPECT_TRUE(state.ui().showKeyboardShortcuts());
    EXPECT_EQ(s->parentWidget(), navigator.mainWindow());
    EXPECT_EQ(s->size(), QSize(520, 620));
    const QStringList titles = s->sectionTitles();
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.front(), "FICHIER");
    // A set drops duplicates, so equal sizes mean that no section title occurs twice.
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
    for (const QString& title : titles)
        EXPECT_EQ(title, title.toUpper());

    EXPECT_EQ(s->keyCap("save")->text(), "Ctrl+S");
    // The label is kept, not looked up again, so the checks below prove that a binding change
    // updates the existing cap in place.
    QLabel* badges = s->keyCap("toggleBadges");
    ASSERT_TRUE(badges);
    EXPECT_EQ(badges->text(), "B");
    // The user's keys show at once, and the default again after a reset.
    store.setBinding(ShortcutBinding("k", 5), A::toggleBadges);
    EXPECT_EQ(badges->text(), "Ctrl+Maj+K");
    EXPECT_EQ(s->keyCap("save")->text(), "Ctrl+S");
    store.setBindings(ShortcutsStore::defaultBindings());
    EXPECT_EQ(badges->text(), "B");
    // An empty binding leaves the action without a key: the cap stays and its text becomes empty.
    store.setBinding(ShortcutBinding(), A::toggleBadges);
    EXPECT_EQ(badges->text(), "");
    // Every cap has the one width, the empty one too.
    EXPECT_GE(badges->width(), 100);
    EXPECT_EQ(badges->width(), s->keyCap("save")->width());
    EXPECT_EQ(badges->width(), s->keyCap("newStudy")->width());
    // The width must also fit a long shortcut in the cap's own font plus 16 pixels. If that text
    // measured 90, the cap would need 106, and the lower bound of 100 alone would not be enough.
    EXPECT_GE(badges->width(), QFontMetrics(badges->font()).horizontalAdvance("Ctrl+Maj+N") + 16);
}

TEST_F(KeyboardShortcutsSheetTest, EveryWayOutClearsTheFlagAndItComesBackAnew) {
    navigator.showHub();
    KeyboardShortcutsSheet* first = askFromMenu(navigator.panel());
    ASSERT_TRUE(first);
    first->closeButton()->click();
    EXPECT_FALSE(state.ui().showKeyboardShortcuts());
    EXPECT_FALSE(sheet());

    // Escape has to close the sheet both alone and with Ctrl held.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                              {Qt::Key_Escape, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : keys) {
        // The sheet is now asked for from the main window, which has its own menu bar.
        KeyboardShortcutsSheet* s = askFromMenu(navigator.mainWindow());
        ASSERT_TRUE(s);
        // The key is sent only once the sheet is visible.
        ASSERT_TRUE(test::waitUntil([&] { return s->isVisible(); }));
        QTest::keyClick(s, key, modifiers);
        // The modifiers are printed on failure to tell which of the two passes broke.
        EXPECT_FALSE(state.ui().showKeyboardShortcuts()) << int(modifiers);
    }
    KeyboardShortcutsSheet* s = askFromMenu(navigator.mainWindow());
    ASSERT_TRUE(s);
    s->headerCloseButton()->click();
    EXPECT_FALSE(state.ui().showKeyboardShortcuts());
}

// The sheet over the main window, to be looked at in build/screenshots/.
TEST_F(KeyboardShortcutsSheetTest, Screenshots) {
    // Saving an image does not create its folder, so the path is made first.
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    store.setBinding(ShortcutBinding("n", 0), A::jumpNextMistake);
    navigator.showHub();
    for (const char* scheme : {"light", "dark"}) {
        // Set before the sheet is asked for, so it opens under the scheme its file is named after.
        Settings::shared().setValue("tessalt.appearance", scheme);
        KeyboardShortcutsSheet* s =
            askFromMenu(navigator.panel() ? navigator.panel() : navigator.mainWindow());
        ASSERT_TRUE(s);
        ASSERT_TRUE(test::waitUntil([&] { return s->isVisible(); }));
        EXPECT_TRUE(s->grab().save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/keyboard-shortcuts-%1.png").arg(scheme)));
        // Closed at the end of the pass, so the next scheme gets a sheet of its own.
        s->closeButton()->click();
    }
}

} // namespace
} // namespace corvane
