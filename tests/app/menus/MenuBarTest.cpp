#include "app/menus/MenuBar.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace corvane {
namespace {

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
    window.findChild<QAction*>("corvane.menu.exercises")->trigger();
    EXPECT_EQ(navigator.mode(), MainWindowMode::browser(BrowserZone::exercises));
    ASSERT_TRUE(navigator.mainWindow());
    EXPECT_TRUE(navigator.mainWindow()->isVisible());

    window.findChild<QAction*>("corvane.menu.tour")->trigger();
    EXPECT_TRUE(navigator.showOnboardingTour());
    ASSERT_TRUE(navigator.panel());
    EXPECT_FALSE(navigator.mainWindow()->isVisible());
}

} // namespace
} // namespace corvane
