// Shows the games browser in a real window with two library games and one
// online game selected, grabs the batch actions bar, then opens its "Tags"
// menu and grabs the screen again; last, the row context menu of the
// selection, its "Tags" submenu open on a tag every game carries (check) and
// one that some carry (dash). The pictures go to the folder given as
// argument, to be looked at. Exits with 1 when a check fails. Meant for a
// display server: xvfb-run -a build/tools/batch_actions_tour build/screenshots

#include "ToolSupport.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GameRowMenu.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace corvane;

namespace {

LibraryGame libraryGame(const QString& white, const QString& moves) {
    return LibraryGame(
        QUuid::createUuid(), std::nullopt, {}, white, "Bruno", std::nullopt, std::nullopt, std::nullopt,
        "1-0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt,
        QStringLiteral("[White \"%1\"]\n[Black \"Bruno\"]\n[Result \"1-0\"]\n\n%2 1-0\n").arg(white, moves),
        QDateTime::currentDateTimeUtc(), std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    tools::ThrowawayHome home;
    QApplication qapp(argc, argv);
    tools::useScreenshotFolder(argc, argv);
    appDataDirectoryProvider().install([path = home.folder.filePath("data")] { return path; });
    QDir().mkpath(home.folder.filePath("data"));

    Settings settings;
    ToastCenter toasts;
    TagsStore tags(home.folder.filePath("data"));
    const Tag openings = tags.createTag("Ouvertures", TagColor::blue);
    const Tag endings = tags.createTag("Finales", TagColor::green);
    AppState state;
    state.setServices({.settings = &settings, .toasts = &toasts, .tags = &tags});
    const LibraryGame a = libraryGame("Alix", "1. e4 e5 2. Nf3");
    const LibraryGame b = libraryGame("Chloé", "1. d4 d5 2. c4");
    state.gameLibrary().addGames({a, b});
    state.gameLibrary().createFolder("Tactique");
    for (const LibraryGame& game : {a, b})
        state.gameLibrary().addTag(openings.id, game.id());
    state.gameLibrary().addTag(endings.id, a.id());
    OnlineGame online;
    online.id = "xyz12345";
    online.white = "magnus";
    online.black = "hikaru";
    online.result = "0-1";
    online.url = QUrl("https://lichess.org/xyz12345");
    online.pgn = "[White \"magnus\"]\n[Black \"hikaru\"]\n\n1. c4 e5 0-1\n";

    AllGamesBrowserView view(state, [] {});
    view.resize(1200, 640);
    view.vm().setOnlineGames({{online, "magnus"}});
    view.setSelectedIDs({UnifiedGameItem::local(a).id(), UnifiedGameItem::local(b).id(),
                         UnifiedGameItem::online(online, "magnus").id()});
    view.show();

    tools::saveWhenShown(qapp, view, "batch-actions-bar.png", [](const QImage&) { return true; });
    auto* bar = view.findChild<QWidget*>("corvane.batchActions");
    tools::check(bar && bar->isVisible(), "the batch actions bar is shown");
    auto* open = view.findChild<QPushButton*>("corvane.batchActions.open");
    tools::check(open && !open->isEnabled(), "Ouvrir is disabled for three games");
    auto* tagsButton = view.findChild<QToolButton*>("corvane.batchActions.tags");
    tools::check(tagsButton != nullptr, "the Tags menu is offered");
    if (tagsButton)
        // The button's menu runs a loop of its own until it is closed.
        tools::grabWhileOpen(
            "batch-actions-tags-menu.png", [&] { return tagsButton->menu(); },
            [&] { tagsButton->showMenu(); });

    // Showing the browser reloads the accounts' games, of which there are none here.
    view.vm().setOnlineGames({{online, "magnus"}});
    QMenu* rowMenu =
        gameRowMenu(view, state, UnifiedGameItem::local(*state.gameLibrary().game(a.id())), &view);
    rowMenu->popup(view.mapToGlobal(QPoint(320, 90)));
    tools::check(tools::eventually([&] { return rowMenu->isVisible(); }), "the row menu opens");
    QMenu* tagsSubmenu = nullptr;
    for (QAction* action : rowMenu->actions())
        if (action->text() == "Tags")
            tagsSubmenu = action->menu();
    tools::check(tagsSubmenu != nullptr, "the row menu has its Tags submenu");
    if (tagsSubmenu) {
        for (QAction* action : rowMenu->actions())
            if (action->menu() == tagsSubmenu)
                rowMenu->setActiveAction(action);
        tagsSubmenu->popup(rowMenu->mapToGlobal(
            QPoint(rowMenu->width(), rowMenu->actionGeometry(rowMenu->activeAction()).top())));
        tools::check(tools::eventually([&] { return tagsSubmenu->isVisible(); }), "the Tags submenu opens");
    }
    tools::grab("game-row-menu.png");
    return tools::exitCode();
}
