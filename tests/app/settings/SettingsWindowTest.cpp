/*
 * Drives the settings window from outside, by clicks, key presses and writes to the stored
 * settings, and checks what it shows and stores. A click on a tab writes the tab's ID under the
 * key in tabKey; a write to that key by other code switches the tab and brings an open window
 * forward. The tests make a ScopedSettings first, then the Settings and ShortcutsStore they pass
 * by address to a SettingsView or SettingsWindowController, so that both outlive it.
 */
#include "app/settings/SettingsWindow.h"
#include "app/hub/SettingsTabs.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/menus/MenuBar.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString tabKey = QStringLiteral("settingsActiveTab");

// Presses and releases the mouse at the centre of the tab, so the tab bar's own input handling
// runs as it does for a user, which setting the index from code would bypass.
void clickTab(SettingsView* view, int index) {
    QTabBar* bar = view->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

TEST(SettingsWindow, TabsInOrderWithTheirIcons) {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore shortcuts;
    SettingsView view({.settings = &settings, .shortcuts = &shortcuts});
    QStringList labels;
    for (int i = 0; i < view.tabs()->count(); ++i) {
        labels << view.tabs()->tabText(i);
        EXPECT_FALSE(view.tabs()->tabIcon(i).isNull()) << labels.last().toStdString();
    }
    // Comparing whole lists catches an extra, missing or moved tab. The order matters to the tests
    // below, which click by position: index 5 is "Stockage", whose ID is "storage".
    EXPECT_EQ(labels, (QStringList{"Comptes", "Analyse", "Affichage", "Sons", "Raccourcis", "Stockage"}));
}

TEST(SettingsWindow, OpensOnTheStoredTabAndWritesOnlyTheUsersChoice) {
    // stored is a QVariant so that {} can stand for a key that was never written, a case apart
    // from the empty string. Unset, empty and unknown values open the accounts tab.
    struct Case {
        QVariant stored;
        QString shown;
    };
    const Case cases[] = {
        {{}, "accounts"},         {"accounts", "accounts"},
        {"analysis", "analysis"}, {"appearance", "appearance"},
        {"sounds", "sounds"},     {"shortcuts", "shortcuts"},
        {"storage", "storage"},   {"nimportequoi", "accounts"},
        {"", "accounts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        test::ScopedSettings scoped;
        Settings settings;
        if (c.stored.isValid())
            settings.setValue(tabKey, c.stored);
        ShortcutsStore shortcuts;
        SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
        controller.show();
        ASSERT_TRUE(controller.window());
        EXPECT_TRUE(controller.window()->isVisible());
        EXPECT_EQ(controller.view()->currentTabID(), c.shown);
        // The fallback is for display alone: with "nimportequoi" stored the accounts tab shows,
        // yet "nimportequoi" must still be there. In the unset case both sides are invalid
        // QVariants, so the key must not have appeared.
        EXPECT_EQ(settings.value(tabKey), c.stored) << "showing a tab writes nothing";
    }
}

TEST(SettingsWindow, ChosenTabIsKeptAcrossClosingAndRelaunch) {
    // The inner block is the first run of the app and what follows it the second; they share
    // nothing but the storage behind this object.
    test::ScopedSettings scoped;
    {
        Settings settings;
        AppState state;
        AppNavigator navigator(state);
        ShortcutsStore shortcuts;
        SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
        navigator.openSettingsWindow = [&controller] { controller.show(); };
        QMainWindow main;
        MenuBar::install(&main, state, navigator);
        QAction* item = main.findChild<QAction*>("corvane.menu.settings");
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        AppWindow* window = controller.window();
        ASSERT_TRUE(window && window->isVisible());

        clickTab(controller.view(), 5);
        EXPECT_EQ(settings.string(tabKey), "storage");
        // Closing hides the window without destroying it: the same pointer is used right after,
        // and again once the menu item has reopened it.
        window->close();
        EXPECT_FALSE(window->isVisible());
        item->trigger();
        EXPECT_EQ(controller.window(), window) << "one window, made once";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(controller.view()->currentTabID(), "storage");
        settings.sync();
    }
    Settings relaunched;
    ShortcutsStore shortcuts;
    SettingsWindowController controller({.settings = &relaunched, .shortcuts = &shortcuts});
    controller.show();
    EXPECT_EQ(controller.view()->currentTabID(), "storage");
}

TEST(SettingsWindow, AnOpenerSwitchesTheOpenWindowAndBringsItForward) {
    test::ScopedSettings scoped;
    Settings settings;
    settings.setValue(tabKey, "sounds");
    ShortcutsStore shortcuts;
    SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
    controller.show();
    AppWindow* window = controller.window();
    EXPECT_EQ(controller.view()->currentTabID(), "sounds");

    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    settings.setValue(tabKey, "accounts");
    EXPECT_EQ(controller.view()->currentTabID(), "accounts");
    EXPECT_FALSE(window->isMinimized()) << "a write alone brings it forward";

    // The landed seam the tour, the position search and the dashboard go through.
    settings.setValue(tabKey, "analysis");
    // Closed and left on another tab, so that both the visibility and the accounts tab checked
    // below have to come from the opener.
    window->close();
    openAccountsSettings(&settings, [&controller] { controller.show(); });
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.view()->currentTabID(), "accounts");
}

TEST(SettingsWindow, KeepsItsSizeOnEveryTab) {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore shortcuts;
    SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
    controller.show();
    // Six is the number of tabs in the first test; a new tab needs a higher bound here to be
    // covered.
    for (int i = 0; i < 6; ++i) {
        clickTab(controller.view(), i);
        EXPECT_EQ(controller.window()->size(), QSize(760, 680)) << i;
        EXPECT_EQ(controller.window()->minimumSize(), controller.window()->maximumSize());
    }
}

// What the tabs say is said for Linux: shortcuts in their written form and
// this desktop's places, never the Mac's glyphs or services.
TEST(SettingsWindow, EveryTabSpeaksOfLinux) {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore shortcuts;
    AppTooltips tooltips(settings);
    SettingsView view({.settings = &settings, .tooltips = &tooltips, .shortcuts = &shortcuts});
    const QRegularExpression mac(QStringLiteral("[⌘⌥⌃⇧]|iCloud|Finder|macOS|Application Support"));
    for (int i = 0; i < view.tabs()->count(); ++i) {
        for (const QWidget* widget : view.tabs()->widget(i)->findChildren<QWidget*>()) {
            QStringList texts{widget->toolTip(), appTooltipText(widget), widget->accessibleName()};
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                texts << label->text();
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                texts << button->text();
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains(mac))
                    << view.tabs()->tabText(i).toStdString() << ": " << text.toStdString();
        }
    }
}

TEST(SettingsWindow, SchemeFollowsTheAppearanceSetting) {
    test::ScopedSettings scoped;
    // Pinned to light because the default is dark: otherwise "system" and the fallback could give
    // the same answer and the table could not tell them apart.
    systemColorSchemeProvider().install([] { return ColorScheme::light; });
    Settings settings;
    ShortcutsStore shortcuts;
    SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
    controller.show();
    WindowAppearance* appearance = WindowAppearance::of(controller.window());
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark) << "dark by default";
    // From the dark default the expected scheme flips at every row, to light, dark, light, dark,
    // so a write that had no effect would fail. "sepia" is unknown and falls back to dark.
    const std::pair<const char*, ColorScheme> cases[] = {{"light", ColorScheme::light},
                                                         {"dark", ColorScheme::dark},
                                                         {"system", ColorScheme::light},
                                                         {"sepia", ColorScheme::dark}};
    for (const auto& [raw, scheme] : cases) {
        settings.setValue("tessalt.appearance", raw);
        EXPECT_EQ(appearance->colorScheme(), scheme) << raw;
    }
    // The provider is shared by the process; left installed, it would decide the scheme in later
    // tests.
    systemColorSchemeProvider().reset();
}

TEST(SettingsWindow, EscapeAndCtrlWCloseItUnlessAShortcutIsBeingRecorded) {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore shortcuts;
    SettingsWindowController controller({.settings = &settings, .shortcuts = &shortcuts});
    // Keys are sent once the window is active, since Qt matches shortcuts against the active
    // window. False means the wait ran out, hence the ASSERT_TRUE around the calls.
    const auto shown = [&controller] {
        controller.show();
        AppWindow* window = controller.window();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(shown());
        // Goes to the focused widget where there is one, as a real key press would, so the key has
        // to find its way from there to the window.
        QTest::keyClick(controller.window()->focusWidget() ? controller.window()->focusWidget()
                                                           : controller.window(),
                        key.key(), key.keyboardModifiers());
        EXPECT_FALSE(controller.window()->isVisible());
    }

    // The recorder of the "Raccourcis" tab takes Escape as its own cancel.
    ASSERT_TRUE(shown());
    // A child of the view, and so inside the window that a bare Escape closes. One cancel and a
    // window still visible mean the key stopped at the recorder.
    auto* recorder = new ShortcutRecorder(controller.view());
    int cancels = 0;
    recorder->onCancel = [&cancels] { ++cancels; };
    recorder->show();
    recorder->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return recorder->hasFocus(); }));
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(controller.window()->isVisible());
}

} // namespace
} // namespace corvane
