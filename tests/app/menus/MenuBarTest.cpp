/*
 * Installs the menu bar on test windows and checks what a user would meet there: the order of the
 * menus, where their actions lead, how the keyboard opens them and what the window list shows. The
 * tests find menus and actions by object name, trigger them, then read the result back from the
 * navigator or the window. An AppState is built first and the navigator is made on it, because the
 * installation needs both. The window list test also installs the bar through the navigator's
 * windowCreated signal, so that the windows it opens later carry one.
 */
#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

// The mnemonic marker is taken out of the copy that text() returns, so the actions keep theirs and
// the expected lists can be written as plain words.
QStringList titles(const QMenuBar* bar) {
    QStringList list;
    for (QAction* a : bar->actions())
        list << a->text().remove('&');
    return list;
}

TEST(MenuBar, MenusInOrderWithTheLinuxPlacesOfQuitSettingsAndAbout) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    QMainWindow window;
    MenuBar::install(&window, state, navigator);
    EXPECT_EQ(titles(window.menuBar()), (QStringList{"Fichier", "Édition", "Partie", "Présentation",
                                                     "Analyse", "Affichage", "Fenêtre", "Aide"}));

    // Reading the last entry, rather than searching by name, is what pins Quit to the bottom of
    // its menu; Settings is checked the same way below.
    const QList<QAction*> file = window.findChild<QMenu*>("corvane.menu.file")->actions();
    EXPECT_EQ(file.last()->text(), "Quitter");
    EXPECT_EQ(file.last()->shortcut(), QKeySequence("Ctrl+Q"));
    const QList<QAction*> edit = window.findChild<QMenu*>("corvane.menu.edit")->actions();
    EXPECT_EQ(edit.last()->text(), "Réglages…");
    EXPECT_EQ(edit.last()->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_TRUE(window.findChild<QAction*>("corvane.menu.about"));
    EXPECT_EQ(window.findChild<QAction*>("corvane.menu.about")->text(), "À propos de Corvane");
}

TEST(MenuBar, ItemsRouteThroughTheNavigator) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    QMainWindow window;
    MenuBar::install(&window, state, navigator);
    // Triggering the action stands for a click on it. The main window does not exist for this test
    // until the navigator has dealt with the request, hence the assertion on the pointer before it
    // is used.
    window.findChild<QAction*>("corvane.menu.exercises")->trigger();
    EXPECT_EQ(navigator.mode(), MainWindowMode::browser(BrowserZone::exercises));
    ASSERT_TRUE(navigator.mainWindow());
    EXPECT_TRUE(navigator.mainWindow()->isVisible());

    // The tour belongs to the panel, so the main window opened just above has to be hidden again,
    // not merely covered.
    window.findChild<QAction*>("corvane.menu.tour")->trigger();
    EXPECT_TRUE(navigator.showOnboardingTour());
    ASSERT_TRUE(navigator.panel());
    EXPECT_FALSE(navigator.mainWindow()->isVisible());
}

TEST(MenuBar, EveryMenuOpensOnAltAndALetterOfItsOwnAndEscapeGivesTheKeysBack) {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator(state);
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    MenuBar::install(&window, state, navigator);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QMenuBar* bar = window.menuBar();

    QSet<QChar> letters;
    for (QAction* top : bar->actions()) {
        // This stripped title only labels failures. The letter below has to come from the raw
        // text, where the ampersand still marks it.
        const QString title = top->text().remove('&');
        SCOPED_TRACE(title.toStdString());
        const QChar letter = KeyboardMenuBar::mnemonicKey(top->text());
        // Typed with one key of a common keyboard, and no other menu's.
        ASSERT_TRUE(letter >= 'A' && letter <= 'Z');
        EXPECT_FALSE(letters.contains(letter));
        letters.insert(letter);
        // Decomposing splits an accented capital into its base letter and a combining accent.
        // "&Édition" then holds "&E" followed by the accent, so the letter E is found right after
        // the marker, whereas the composed text would not match.
        EXPECT_TRUE(top->text()
                        .normalized(QString::NormalizationForm_D)
                        .contains(QString("&") + letter, Qt::CaseInsensitive));

        // The key goes to the text field, which has the focus, and not to the bar: the shortcut
        // has to work from wherever the user is typing.
        QTest::keyClick(field, Qt::Key(letter.unicode()), Qt::AltModifier);
        ASSERT_TRUE(top->menu()->isVisible());
        EXPECT_EQ(bar->activeAction(), top);
        // Its first item that can be chosen is, for Return or the arrows.
        const QList<QAction*> items = top->menu()->actions();
        // Separators and disabled items cannot be chosen, so the search steps over them. A menu
        // with none left to choose must have no active item, which is the nullptr case below.
        const auto choosable = std::find_if(items.cbegin(), items.cend(), [](QAction* item) {
            return !item->isSeparator() && item->isEnabled();
        });
        EXPECT_EQ(top->menu()->activeAction(), choosable == items.cend() ? nullptr : *choosable);

        // Escape closes the menu and the window's field has the keys again.
        QTest::keyClick(top->menu(), Qt::Key_Escape);
        EXPECT_FALSE(top->menu()->isVisible());
        // As the window manager gives the window back its activation once the menu is gone.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
        EXPECT_FALSE(bar->hasFocus());
    }
    // Matching on E must not have cost the menu its accent: the title still shows É, with the
    // marker in front of it.
    EXPECT_EQ(window.findChild<QMenu*>("corvane.menu.edit")->title(), "&Édition");
}

// The Window menu's items ahead of "Afficher l'accueil", as it opens in `window`.
QStringList windowItems(AppWindow* window, QList<QAction*>* items = nullptr) {
    // The menu is opened before its actions are read, so the list is the one an opening menu
    // presents for this window.
    QMenu* menu = window->findChild<QMenu*>("corvane.menu.window");
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    QStringList titles;
    for (QAction* item : menu->actions()) {
        if (item->objectName() == "corvane.menu.showHub")
            break;
        // Each entry is flattened to a string: "—" for a separator, a "* " prefix for a checked
        // item. A checked "Accueil" thus reads "* Accueil".
        titles << (item->isSeparator() ? QString("—") : (item->isChecked() ? "* " : "") + item->text());
        if (items)
            *items << item;
    }
    menu->hide();
    EXPECT_EQ(menu->actions().last()->text(), "Afficher l'accueil");
    return titles;
}

TEST(MenuBar, TheWindowMenuListsTheWindowsByTheirTitlesAndBringsTheChosenOneForward) {
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    BatchAnalysisQueue queue;
    AppState state;
    state.setServices({.settings = &Settings::shared(), .batchQueue = &queue});
    AppNavigator navigator(state);
    // Quitting is replaced by nothing and the screen by a fixed 1920 by 1080 area, so neither the
    // end of the process nor the real display plays a part in the test.
    navigator.quitApplication = [] {};
    navigator.availableArea = [](QPoint) { return QRect(0, 0, 1920, 1080); };
    // Connected before the first window is made. A window created earlier would have no
    // "corvane.menu.window" for windowItems to find.
    QObject::connect(&navigator, &AppNavigator::windowCreated,
                     [&](AppWindow* window) { MenuBar::install(window, state, navigator); });

    navigator.showHub();
    EXPECT_EQ(windowItems(navigator.panel()), (QStringList{"* Accueil", "—"}));

    navigator.openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
    AppWindow* main = navigator.mainWindow();
    EXPECT_EQ(main->windowTitle(), "Exercices");
    navigator.setMode(MainWindowMode::browser(BrowserZone::allGames));
    EXPECT_EQ(main->windowTitle(), "Toutes les parties");
    // The same game twice, and a game whose players' names hold an ampersand.
    const auto open = [&](const QString& white, const QString& black) {
        auto document = GameDocument::newCasualGame();
        GameTags tags = document->tags();
        tags.white = white;
        tags.black = black;
        document->setTags(tags);
        // The document is moved into the state, and the id of the session it returns is the key to
        // the window opened for it.
        return navigator.sessionWindows().at(state.openDocument(std::move(document))->id());
    };
    AppWindow* first = open("Carlsen", "Caruana");
    AppWindow* second = open("Carlsen", "Caruana");
    AppWindow* third = open("Tom & Jerry", "Bob");
    EXPECT_EQ(first->windowTitle(), "Carlsen vs Caruana");
    EXPECT_EQ(second->windowTitle(), "Carlsen vs Caruana — 2");

    QList<QAction*> items;
    ASSERT_EQ(windowItems(second, &items),
              (QStringList{"Toutes les parties", "Carlsen vs Caruana", "* Carlsen vs Caruana — 2",
                           "Tom && Jerry vs Bob", "—"}));
    // Index 1 is the first "Carlsen vs Caruana", behind the browser window at index 0. In these
    // lists "&&" is how an action's text shows one literal ampersand.
    items[1]->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    EXPECT_EQ(windowItems(first), (QStringList{"Toutes les parties", "* Carlsen vs Caruana",
                                               "Carlsen vs Caruana — 2", "Tom && Jerry vs Bob", "—"}));

    // A window closed leaves the list; the number stays with its window.
    QUuid firstID;
    // The map goes from session id to window, so finding the id of a known window takes a walk
    // through it.
    for (const auto& [id, window] : navigator.sessionWindows())
        if (window == first)
            firstID = id;
    state.closeSession(firstID);
    EXPECT_EQ(windowItems(third),
              (QStringList{"Toutes les parties", "Carlsen vs Caruana — 2", "* Tom && Jerry vs Bob", "—"}));
    state.closeAllSessions();
}

} // namespace
} // namespace corvane
