/*
 * Builds the bar of actions for the games selected in the browser and carries those actions out.
 * The choice of buttons follows the selection's shape when the bar is built, while the handlers
 * ask selectedItems() again and pass the result to methods that pick out the library or online
 * games they can treat. Online games become library entries through makeLibraryGame, for the
 * import menu as well as for ensureLibraryGames. Toasts are optional: the work goes on without a
 * toast centre. Deletion, analysis and PDF export clear the selection once they have gone through.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/CombinedPDFReport.h"
#include "app/look/Alert.h"
#include "app/look/Palette.h"
#include "app/look/TextColor.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/TagsStore.h"
#include "core/util/CountText.h"
#include "core/util/JsonCoding.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QToolButton>

namespace corvane {

namespace {

constexpr double errorSeconds = 5;
constexpr double successSeconds = 3;

// Drops the online games, for which libraryGame() gives null, so the result can be empty; the
// export handlers test for that.
QList<LibraryGame> libraryGamesOf(const QList<UnifiedGameItem>& items) {
    QList<LibraryGame> games;
    for (const UnifiedGameItem& item : items)
        if (const LibraryGame* game = item.libraryGame())
            games.push_back(*game);
    return games;
}

} // namespace

// The bar has no parent, so it is the caller's to place and own. shownSelection_ decides which
// buttons exist and whether the open button is enabled, so a selection of another shape needs a
// new bar.
QWidget* AllGamesBrowserView::batchActions() {
    const SelectionShape shape = shownSelection_;
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("corvane.batchActions"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto button = [&](const QString& name, const QString& title) {
        auto* made = new QPushButton(title, bar);
        made->setObjectName(name);
        // Return presses the focused button, as Space does.
        made->setAutoDefault(true);
        row->addWidget(made);
        return made;
    };
    // The menus are filled as they open, from the library and tags of that moment.
    const auto menuButton = [&](const QString& name, const QString& title, std::function<void(QMenu&)> fill) {
        auto* made = new QToolButton(bar);
        made->setObjectName(name);
        made->setText(title);
        made->setPopupMode(QToolButton::InstantPopup);
        made->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto* menu = new QMenu(made);
        // With the menu as context, the handler and the fill it holds last exactly as long as the
        // menu.
        connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] {
            // Without this, each opening would add its entries after those of the one before.
            menu->clear();
            fill(*menu);
        });
        made->setMenu(menu);
        row->addWidget(made);
        return made;
    };

    // Every action reads the selection when it runs: a copy taken when the bar
    // was built may name games since deleted, moved or added to the library.
    QPushButton* open = button(QStringLiteral("corvane.batchActions.open"), QStringLiteral("Ouvrir"));
    open->setEnabled(shape.count == 1);
    connect(open, &QPushButton::clicked, this, [this] {
        // The count is tested again because the enabled state dates from when the bar was built.
        if (const QList<UnifiedGameItem> now = selectedItems(); now.size() == 1)
            openItem(now.first());
    });
    if (shape.hasOnline) {
        menuButton(QStringLiteral("corvane.batchActions.addToMyGames"),
                   QStringLiteral("Ajouter à Mes parties"), [this](QMenu& menu) {
                       // A selection can mix both kinds, so library games are left out here. The
                       // entries then hold this filtered list until the menu opens again.
                       QList<UnifiedGameItem> online;
                       for (const UnifiedGameItem& item : selectedItems())
                           if (!item.isLocal())
                               online.push_back(item);
                       addToMyGamesMenu(online, menu);
                   });
    }
    QPushButton* pdf =
        button(QStringLiteral("corvane.batchActions.exportPDF"), QStringLiteral("Exporter PDF combiné"));
    // Availability is asked once, as the bar is built, and not again on the click.
    pdf->setEnabled(CombinedPDFReport::isAvailable(appState_.services()));
    connect(pdf, &QPushButton::clicked, this, [this] { exportCombinedPDF(selectedItems()); });
    if (shape.hasLibrary) {
        QPushButton* pgn =
            button(QStringLiteral("corvane.batchActions.exportPGN"), QStringLiteral("Exporter PGN…"));
        connect(pgn, &QPushButton::clicked, this, [this] {
            // The selection may have lost its library games since the bar was built; the action
            // then ends without a message, as it does for the pack button.
            if (const QList<LibraryGame> now = libraryGamesOf(selectedItems()); !now.isEmpty())
                appState_.exportGames(now);
        });
        QPushButton* pack =
            button(QStringLiteral("corvane.batchActions.pack"), QStringLiteral("Créer un paquet…"));
        connect(pack, &QPushButton::clicked, this, [this] {
            if (const QList<LibraryGame> now = libraryGamesOf(selectedItems()); !now.isEmpty())
                requestPackExport(appState_, {}, {}, now, QString());
        });
        menuButton(QStringLiteral("corvane.batchActions.tags"), QStringLiteral("Tags"),
                   [this](QMenu& menu) { tagsMenu(selectedItems(), menu); });
        QPushButton* remove =
            button(QStringLiteral("corvane.batchActions.delete"), QStringLiteral("Supprimer"));
        setTextColor(remove, Palette::danger.resolve(this));
        connect(remove, &QPushButton::clicked, this, [this] { deleteItems(selectedItems()); });
    }
    return bar;
}

// A library game is opened through the library, at a given move if there is one. An online game
// has its PGN parsed into a new document first.
void AllGamesBrowserView::openItem(const UnifiedGameItem& item) {
    if (const LibraryGame* game = item.libraryGame()) {
        std::optional<PositionTarget> target;
        // Only a position place supplies targets. Elsewhere, or for a game without one, the game
        // opens at ply 0 with no path.
        if (place_.kind() == BrowserPlace::Kind::position && positionResult_ &&
            positionResult_->targets.contains(game->id()))
            target = positionResult_->targets.value(game->id());
        appState_.openLibraryGame(*game, target ? target->ply : 0,
                                  target ? target->path : std::optional<QString>(),
                                  target && target->afterMove);
        return;
    }
    // An item that is not a library game must hold an online one, since the pointer is used
    // without a test.
    const OnlineGame& game = *item.onlineGame();
    std::shared_ptr<GameDocument> document;
    try {
        // A failed parse ends in an error toast, and nothing is opened or recorded as recent.
        document = PGNDocumentImporter::parse(game.pgn);
    } catch (const std::exception& error) {
        if (ToastCenter* toasts = appState_.services().toasts)
            toasts->show(QStringLiteral("Impossible d'ouvrir : ") + AppState::errorText(error),
                         Toast::Level::error, QStringLiteral("xmark.octagon.fill"), errorSeconds);
        return;
    }
    document->setViewerUsername(item.accountUsername());
    document->setSourceIdentifier(item.sourceIdentifier());
    // A game without an address still opens, but keeps the site from its PGN and is not recorded
    // as recent.
    if (game.url) {
        const QString address = json::urlText(*game.url);
        // This is a local value, so the new site takes effect only through setTags.
        GameTags tags = document->tags();
        tags.site = address;
        document->setTags(tags);
        RecentFilesManager::recordOnlineGame(address, game.white, game.black, rawValue(game.platform));
    }
    appState_.openDocument(document);
}

void AllGamesBrowserView::addToMyGamesMenu(const QList<UnifiedGameItem>& items, QMenu& menu) {
    QAction* root = menu.addAction(QStringLiteral("📁 Racine (sans dossier)"));
    root->setObjectName(QStringLiteral("corvane.addToMyGames.root"));
    // The action keeps its own copy of items, since the list passed in is gone by the time an
    // entry is chosen.
    connect(root, &QAction::triggered, this, [this, items] { addToMyGames(items, std::nullopt); });
    const QList<GameFolder>& folders = appState_.gameLibrary().folders();
    if (folders.isEmpty())
        return;
    menu.addSeparator();
    menu.addSection(QStringLiteral("Dans un dossier"));
    for (const GameFolder& folder : folders) {
        QAction* action = menu.addAction(folder.name);
        // The id is captured instead of the folder, because the reference points into a list that
        // may change before the action runs.
        const QUuid id = folder.id();
        connect(action, &QAction::triggered, this, [this, items, id] { addToMyGames(items, id); });
    }
}

// Each call draws a new id, so ids cannot tell that two entries are the same game;
// ensureLibraryGames compares source keys built from the address and the PGN instead.
LibraryGame AllGamesBrowserView::makeLibraryGame(const OnlineGame& game,
                                                 const std::optional<QUuid>& folderID) {
    const auto elo = [](const std::optional<int>& value) {
        // An absent rating stays absent rather than becoming 0.
        return value ? std::optional<qint64>(*value) : std::nullopt;
    };
    return LibraryGame(
        QUuid::createUuid(), folderID, {}, game.white, game.black, elo(game.whiteElo), elo(game.blackElo),
        game.timeControl, game.result, game.endDate, game.ecoCode, game.ecoName, std::nullopt, std::nullopt,
        game.platform == OnlinePlatform::lichess ? QStringLiteral("Lichess") : QStringLiteral("Chess.com"),
        game.url, game.pgn, QDateTime::currentDateTimeUtc(), std::nullopt);
}

void AllGamesBrowserView::addToMyGames(const QList<UnifiedGameItem>& items,
                                       const std::optional<QUuid>& folderID) {
    QList<LibraryGame> candidates;
    for (const UnifiedGameItem& item : items)
        if (const OnlineGame* game = item.onlineGame())
            candidates.push_back(makeLibraryGame(*game, folderID));
    if (candidates.isEmpty())
        return;
    GameLibrary& library = appState_.gameLibrary();
    // The message relies on the size of the returned list, not on the candidates: 3 candidates
    // with 2 returned announce 2, and none returned leads to the info message.
    const qsizetype added = library.addGames(candidates).size();
    // When the folder is no longer found, the message uses the general name, as it does when no
    // folder was chosen.
    const std::optional<GameFolder> folder = folderID ? library.folderWithID(*folderID) : std::nullopt;
    const QString place = folder ? folder->name : QStringLiteral("Mes parties");
    ToastCenter* toasts = appState_.services().toasts;
    if (!toasts)
        return;
    if (added > 0)
        toasts->show(countText(added, u"partie ajoutée", u"parties ajoutées") + QStringLiteral(" à ") + place,
                     Toast::Level::success, QStringLiteral("checkmark.circle.fill"), successSeconds);
    else
        toasts->show(QStringLiteral("Ces parties sont déjà dans %1").arg(place), Toast::Level::info,
                     QStringLiteral("info.circle.fill"), successSeconds);
}

// Turns a mix of library and online ids into library ids, importing what is missing. ids gathers
// held and new games alike, importedCount the new ones alone: one held local game plus two online
// games, one of them already in the library, give three ids and a count of 1 once the other is
// added. No message is shown here.
AllGamesBrowserView::EnsuredGames
AllGamesBrowserView::ensureLibraryGames(const QList<QUuid>& localIDs, const QStringList& onlineIDs,
                                        const std::optional<QUuid>& folderID) {
    GameLibrary& library = appState_.gameLibrary();
    EnsuredGames ensured;
    // A stale or foreign drag may name games the library no longer holds: they would be counted.
    for (const QUuid& id : localIDs)
        if (library.containsGame(id))
            ensured.ids.insert(id);
    if (onlineIDs.isEmpty())
        return ensured;
    // A set keeps each test quick while the loop walks the online entries; a wanted id that
    // matches no entry is passed over.
    const QSet<QString> wanted(onlineIDs.cbegin(), onlineIDs.cend());
    QList<LibraryGame> candidates;
    for (const OnlineGameEntry& entry : vm_.onlineGames()) {
        if (!wanted.contains(entry.game.id))
            continue;
        // The same game may already be in the library under another id, so it is looked up by
        // source key and reused. It is not moved: folderID applies to new entries only.
        const std::optional<QUuid> held =
            library.gameIDForSourceKey(LibraryGame::sourceKey(entry.game.url, entry.game.pgn));
        // An id found by key counts only if the library holds that game; otherwise the game is
        // imported.
        if (held && library.containsGame(*held))
            ensured.ids.insert(*held);
        else
            candidates.push_back(makeLibraryGame(entry.game, folderID));
    }
    const QList<LibraryGame> added = library.addGames(candidates);
    for (const LibraryGame& game : added)
        ensured.ids.insert(game.id());
    ensured.importedCount = added.size();
    return ensured;
}

void AllGamesBrowserView::tagsMenu(const QList<UnifiedGameItem>& items, QMenu& menu) {
    const TagsStore* tags = appState_.services().tags;
    if (!tags || tags->allTags().isEmpty()) {
        QAction* none = menu.addAction(QStringLiteral("Aucun tag — créez-en un dans la sidebar"));
        QFont italic = none->font();
        italic.setItalic(true);
        none->setFont(italic);
        // Disabled, so the entry reads as a message and cannot be chosen.
        none->setEnabled(false);
        return;
    }
    for (const Tag& tag : tags->allTags()) {
        QAction* action = menu.addAction(tag.name);
        const QUuid id = tag.id;
        connect(action, &QAction::triggered, this, [this, items, id] { addTagToItems(id, items); });
    }
}

// Online games in the list are skipped, as only library entries are tagged here. count is the
// number of library games handled, whether or not one carried the tag before.
void AllGamesBrowserView::addTagToItems(const QUuid& tagID, const QList<UnifiedGameItem>& items) {
    GameLibrary& library = appState_.gameLibrary();
    qsizetype count = 0;
    for (const UnifiedGameItem& item : items)
        if (const LibraryGame* game = item.libraryGame()) {
            library.addTag(tagID, game->id());
            ++count;
        }
    if (count == 0)
        return;
    const TagsStore* tags = appState_.services().tags;
    // Looked up again for its name alone; a tag that has gone leaves the name empty in the
    // message.
    const std::optional<Tag> tag = tags ? tags->tag(tagID) : std::nullopt;
    if (ToastCenter* toasts = appState_.services().toasts)
        toasts->show(
            QStringLiteral("Tag « %1 » ajouté à %2 parties").arg(tag ? tag->name : QString()).arg(count),
            Toast::Level::success, QStringLiteral("checkmark.circle.fill"), successSeconds);
}

// Only asks the question; the removal happens in the finished handler, after open() has returned.
// ids is fixed here, so the games removed are those counted in the question even if the selection
// changes meanwhile.
void AllGamesBrowserView::deleteItems(const QList<UnifiedGameItem>& items) {
    QList<QUuid> ids;
    for (const UnifiedGameItem& item : items)
        if (const LibraryGame* game = item.libraryGame())
            ids.push_back(game->id());
    if (ids.isEmpty())
        return;
    // An earlier question is discarded, so that two do not stand side by side with different
    // lists.
    if (deletionAlert_)
        deletionAlert_->deleteLater();
    auto* alert = makeAlert(this, QStringLiteral("corvane.browser.deleteGamesAlert"),
                            QStringLiteral("Supprimer %1 parties ?").arg(ids.size()),
                            QStringLiteral("Cette action est irréversible."));
    QPushButton* remove = alert->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Return and Escape both lead to cancel, so a deletion takes a deliberate choice.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, ids] {
        // finished comes however the alert is closed, hence the test of the button. Cancelling
        // keeps the selection.
        if (alert->clickedButton() != remove)
            return;
        appState_.gameLibrary().removeGames(ids);
        clearSelection();
    });
    deletionAlert_ = alert;
    alert->open();
}

void AllGamesBrowserView::enqueueAnalysis(const QList<UnifiedGameItem>& items, bool force) {
    if (items.isEmpty())
        return;
    std::vector<std::shared_ptr<GameDocument>> documents;
    for (const UnifiedGameItem& item : items) {
        // Unreadable PGN gives null and the game is left out: of 5 games with 1 unreadable, 4 go
        // on and the message says 4.
        std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(item.pgn());
        if (!document)
            continue;
        document->setSourceIdentifier(item.sourceIdentifier());
        documents.push_back(std::move(document));
    }
    ToastCenter* toasts = appState_.services().toasts;
    // When no game could be read, the selection is kept and nothing reaches the queue.
    if (documents.empty()) {
        if (toasts)
            toasts->show(QStringLiteral("Aucune partie parsable parmi la sélection"), Toast::Level::error,
                         QStringLiteral("xmark.octagon.fill"), errorSeconds);
        return;
    }
    if (BatchAnalysisQueue* queue = appState_.services().batchQueue)
        queue->enqueueAll(documents, force);
    if (toasts)
        toasts->show(force ? countText(qint64(documents.size()), u"partie en ré-analyse forcée",
                                       u"parties en ré-analyse forcée")
                           : countText(qint64(documents.size()), u"partie ajoutée à la file d'analyse",
                                       u"parties ajoutées à la file d'analyse"),
                     Toast::Level::success, QStringLiteral("checkmark.circle.fill"), successSeconds);
    clearSelection();
}

void AllGamesBrowserView::exportCombinedPDF(const QList<UnifiedGameItem>& items) {
    // The selection survives an export that returns false, so it can be tried again.
    if (CombinedPDFReport::exportCombinedPDF(appState_, items))
        clearSelection();
}

} // namespace corvane
