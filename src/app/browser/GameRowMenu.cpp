/*
 * Builds the context menu for a row of the games table and copies a game's address. The menu first
 * settles which games it acts on, then sorts them into library games and online ones, since
 * moving, tagging and deleting apply to the first and adding to the library to the second. Its
 * entries hold their own copies of games and identifiers but plain pointers to the view and the
 * library, so both must outlive the menu. Folders and tags are read once, while the menu is being
 * built.
 */
#include "app/browser/GameRowMenu.h"

#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/CombinedPDFReport.h"
#include "app/look/SymbolIcons.h"
#include "app/state/AppState.h"
#include "core/studies/TagsStore.h"
#include "core/util/JsonCoding.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace corvane {

namespace {

// "Analyser" for one game, "Analyser (3)" for several.
QString counted(const QString& title, qsizetype count) {
    // The title goes in first, so it must hold no place marker such as %1, which the count would
    // then fill.
    return count <= 1 ? title : QStringLiteral("%1 (%2)").arg(title).arg(count);
}

} // namespace

void copyGameURL(const QUrl& url) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(json::urlText(url));
}

// The menu comes back unshown. Without a parent, deleting it falls to the caller.
QMenu* gameRowMenu(AllGamesBrowserView& view, AppState& state, const UnifiedGameItem& clicked,
                   QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("corvane.gameRowMenu"));
    const QSet<QString>& selected = view.selectedIDs();
    // With A and B selected, a click on A acts on both, while a click on C acts on C alone and
    // leaves the selection as it is.
    const QList<UnifiedGameItem> items = selected.contains(clicked.id()) && selected.size() >= 2
                                             ? view.selectedItems()
                                             : QList<UnifiedGameItem>{clicked};
    QList<QUuid> gameIDs;
    QList<LibraryGame> games;
    QList<UnifiedGameItem> online;
    // gameIDs and games are filled together, so they match in order and length.
    for (const UnifiedGameItem& item : items) {
        if (const LibraryGame* game = item.libraryGame()) {
            gameIDs.push_back(game->id());
            games.push_back(*game);
        } else {
            online.push_back(item);
        }
    }
    // Each count is of the games its entry acts on: two library games and three online ones give
    // "Analyser (5)", "Supprimer (2)" and "Ajouter à Mes parties (3)".
    const qsizetype n = items.size();
    // The menu is also the context of the connection, so the handler goes when the menu does. The
    // action is returned for callers that disable it or give it an icon.
    const auto act = [](QMenu* into, const QString& title, std::function<void()> handler) {
        QAction* action = into->addAction(title);
        QObject::connect(action, &QAction::triggered, into, std::move(handler));
        return action;
    };
    AllGamesBrowserView* browser = &view;

    if (n <= 1)
        act(menu, QStringLiteral("Ouvrir"), [browser, clicked] { browser->openItem(clicked); });
    act(menu, counted(QStringLiteral("Analyser"), n),
        [browser, items] { browser->enqueueAnalysis(items, false); });
    act(menu, counted(QStringLiteral("Forcer la réanalyse"), n),
        [browser, items] { browser->enqueueAnalysis(items, true); });
    QAction* pdf = act(menu,
                       n <= 1 ? QStringLiteral("Exporter le rapport PDF")
                              : counted(QStringLiteral("Exporter PDF combiné"), n),
                       [browser, items] { browser->exportCombinedPDF(items); });
    // The entry is greyed rather than left out when the report cannot be made.
    pdf->setEnabled(CombinedPDFReport::isAvailable(state.services()));
    // An item that is not a library game is taken to be an online one, whose pointer is read
    // unchecked.
    const std::optional<QUrl> url =
        clicked.libraryGame() ? clicked.libraryGame()->url : clicked.onlineGame()->url;
    if (n <= 1 && url)
        act(menu, QStringLiteral("Copier l'URL"), [address = *url] { copyGameURL(address); });

    GameLibrary* library = &state.gameLibrary();
    const qsizetype m = games.size();
    if (m >= 1) {
        menu->addSeparator();
        QMenu* move = menu->addMenu(QStringLiteral("Déplacer vers"));
        QAction* root = act(move, QStringLiteral("(Racine)"),
                            [library, gameIDs] { library->moveGames(gameIDs, std::nullopt); });
        // Greyed only for a single game already at the root. Several games keep it enabled, even
        // if none is in a folder.
        root->setEnabled(!(m == 1 && !games.first().folderID));
        if (!library->folders().isEmpty())
            move->addSeparator();
        for (const GameFolder& folder : library->folders())
            act(move, folder.name, [library, gameIDs, id = folder.id()] { library->moveGames(gameIDs, id); });

        QMenu* tagsMenu = menu->addMenu(QStringLiteral("Tags"));
        // The tag store may be null, which counts as having no tags and greys the submenu.
        const TagsStore* tags = state.services().tags;
        const QList<Tag> allTags = tags ? tags->allTags() : QList<Tag>();
        tagsMenu->menuAction()->setEnabled(!allTags.isEmpty());
        for (const Tag& tag : allTags) {
            // With three games of which two carry the tag, the entry shows the minus icon and a
            // click adds the tag to all three. When all three carry it, the entry shows the
            // checkmark and a click removes it from each.
            const qsizetype carrying =
                std::count_if(games.cbegin(), games.cend(),
                              [&](const LibraryGame& game) { return game.tagIDs.contains(tag.id); });
            const bool onAll = carrying == m;
            // onAll is copied, so the click does what the icon announced even if tags have changed
            // since.
            QAction* action = act(tagsMenu, tag.name, [library, gameIDs, id = tag.id, onAll] {
                for (const QUuid& game : gameIDs)
                    onAll ? library->removeTag(id, game) : library->addTag(id, game);
            });
            if (onAll)
                action->setIcon(SymbolIcons::icon(QStringLiteral("checkmark")));
            else if (carrying > 0)
                action->setIcon(SymbolIcons::icon(QStringLiteral("minus.circle.fill")));
        }

        menu->addSeparator();
        // The confirmation belongs to the batch actions bar; here the games go at once.
        act(menu, counted(QStringLiteral("Supprimer"), m),
            [library, gameIDs] { library->removeGames(gameIDs); });
    }
    if (!online.isEmpty()) {
        menu->addSeparator();
        QMenu* add = menu->addMenu(counted(QStringLiteral("Ajouter à Mes parties"), online.size()));
        act(add, QStringLiteral("(Racine)"),
            [browser, online] { browser->addToMyGames(online, std::nullopt); });
        for (const GameFolder& folder : library->folders())
            act(add, folder.name, [browser, online, id = folder.id()] { browser->addToMyGames(online, id); });
    }
    return menu;
}

} // namespace corvane
