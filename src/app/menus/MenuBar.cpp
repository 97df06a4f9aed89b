#include "app/menus/MenuBar.h"

#include "app/about/AboutWindow.h"
#include "app/menus/FileMenu.h"
#include "app/menus/GameMenus.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

namespace corvane {

namespace {

QAction* addItem(QMenu* menu, const QString& text, const QString& name, std::function<void()> action,
                 const QKeySequence& shortcut = {}) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // Each window has its own bar: the shortcut belongs to that window only.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    if (action)
        QObject::connect(item, &QAction::triggered, menu, std::move(action));
    else
        item->setEnabled(false);
    return item;
}

} // namespace

void MenuBar::install(QMainWindow* window, AppState& appState, AppNavigator& navigator) {
    QMenuBar* bar = window->menuBar();
    bar->clear();
    AppNavigator* nav = &navigator;
    QMenu* file = bar->addMenu(QStringLiteral("&Fichier"));
    file->setObjectName(QStringLiteral("corvane.menu.file"));
    new FileMenu(file, appState, navigator);

    QMenu* edit = bar->addMenu(QStringLiteral("É&dition"));
    edit->setObjectName(QStringLiteral("corvane.menu.edit"));
    // Opens on the tab the user left, without writing it.
    addItem(
        edit, QStringLiteral("Réglages…"), QStringLiteral("corvane.menu.settings"),
        [nav] {
            if (nav->openSettingsWindow)
                nav->openSettingsWindow();
        },
        QKeySequence(QStringLiteral("Ctrl+,")));

    for (const auto& [title, name] :
         {std::pair{"&Partie", "corvane.menu.game"}, std::pair{"P&résentation", "corvane.menu.presentation"},
          std::pair{"&Analyse", "corvane.menu.analysis"}, std::pair{"Affic&hage", "corvane.menu.view"}}) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title));
        menu->setObjectName(QString::fromLatin1(name));
        menu->setEnabled(false);
    }

    QMenu* windowMenu = bar->addMenu(QStringLiteral("F&enêtre"));
    windowMenu->setObjectName(QStringLiteral("corvane.menu.window"));
    addItem(windowMenu, QStringLiteral("Afficher l'accueil"), QStringLiteral("corvane.menu.showHub"),
            [nav] { nav->showHub(); });

    QMenu* help = bar->addMenu(QStringLiteral("Ai&de"));
    help->setObjectName(QStringLiteral("corvane.menu.help"));
    addItem(help, QStringLiteral("Visite guidée…"), QStringLiteral("corvane.menu.tour"), [nav] {
        nav->setShowOnboardingTour(true);
        nav->showHub();
    });
    addItem(help, QStringLiteral("Raccourcis clavier…"), QStringLiteral("corvane.menu.shortcuts"),
            [nav] { nav->showKeyboardShortcuts(); });
    help->addSeparator();
    addItem(help, QStringLiteral("À propos de Corvane"), QStringLiteral("corvane.menu.about"),
            [about = appState.services().about] {
                if (about)
                    about->show();
            });

    qDeleteAll(bar->findChildren<GameMenus*>(Qt::FindDirectChildrenOnly));
    new GameMenus(bar, appState, navigator);
}

} // namespace corvane
