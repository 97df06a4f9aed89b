/*
 * Carries out what the sidebar asks of the games browser. setSidebarActions() fills the inputs
 * with callbacks that lead to training on the displayed games, to drops on folders and tags, and
 * to the editor sheets. Dropped games first go through ensureLibraryGames(), and the ids it
 * returns are then moved or tagged. Each editor is driven by an optional state: its setter stores
 * the state, closes the old sheet and presents the next, and both save and cancel end by setting
 * it empty.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/sheets/SmartFolderEditorDialog.h"
#include "app/browser/sheets/TagEditorSheet.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"
#include "app/state/OpeningDrills.h"
#include "core/library/SidebarActions.h"
#include "core/studies/TagsStore.h"

namespace corvane {

namespace {

constexpr double dropToastSeconds = 3;

void closeSheet(QDialog* sheet) {
    if (!sheet)
        return;
    // Hidden at once but deleted later, because this is reached from the sheet's own save and
    // cancel callbacks; deleting it directly would destroy the object still running them.
    sheet->hide();
    sheet->deleteLater();
}

} // namespace

void AllGamesBrowserView::setSidebarActions(BrowserSidebarInputs& in) {
    // Without an active search the position inputs stay as they came. With one, the count is 0
    // until the result arrives.
    if (navigator_ && navigator_->activePositionSearch()) {
        in.positionQuery = navigator_->activePositionSearch();
        in.positionCount = positionResult_ ? positionResult_->targets.size() : 0;
    }
    // The callbacks capture the bare view, so the inputs must not be used once it is gone.
    in.onCreateFolder = [this] { promptNewFolder(); };
    in.onRenameFolder = [this](const QUuid& id) { promptRenameFolder(id); };
    in.onDeleteFolder = [this](const QUuid& id) { confirmDeleteFolder(id); };
    in.trainDisplayedTitle = [this](const BrowserPlace& place) { return trainDisplayedTitle(place); };
    in.onTrainDisplayed = [this](const BrowserPlace& place) { trainOnDisplayed(place); };
    // Saved views are made from the toolbar: the sidebar offers no "+".
    in.onCreateSmartFolder = nullptr;
    in.onEditSmartFolder = [this](const QUuid& id) { editSavedView(id); };
    in.onRenameSmartFolder = [this](const QUuid& id) { promptRenameSmartFolder(id); };
    in.onDeleteSmartFolder = [this](const QUuid& id) { confirmDeleteSmartFolder(id); };
    in.onCreateTag = [this] { setTagEditing(TagEditing{}); };
    in.onRenameTag = [this](const QUuid& id) {
        setTagEditing(TagEditing{.kind = TagEditing::Kind::renaming, .id = id});
    };
    in.onDeleteTag = [this](const QUuid& id) { confirmDeleteTag(id); };
    in.onDropGames = [this](const LibraryGameDragPayload& payload, const std::optional<QUuid>& folderID) {
        dropGamesOnFolder(payload, folderID);
    };
    in.onDropGamesToTag = [this](const LibraryGameDragPayload& payload, const QUuid& tagID) {
        dropGamesOnTag(payload, tagID);
    };
}

// Gives a name only to a folder or smart folder that still exists. The training methods below use
// the empty answer as their test for places that cannot be trained on.
std::optional<QString> AllGamesBrowserView::placeTitle(const BrowserPlace& place) const {
    const GameLibrary& library = appState_.gameLibrary();
    if (place.kind() == BrowserPlace::Kind::folder) {
        if (const std::optional<GameFolder> folder = library.folderWithID(place.id()))
            return folder->name;
    } else if (place.kind() == BrowserPlace::Kind::smartFolder) {
        if (const std::optional<SmartFolder> view = library.smartFolderWithID(place.id()))
            return view->name;
    }
    return std::nullopt;
}

std::optional<QString> AllGamesBrowserView::trainDisplayedTitle(const BrowserPlace& place) {
    // The action is offered only for the place on display, when it has a title and some filter
    // narrows it.
    if (!(place == place_) || !placeTitle(place) || !hasAnyFilter())
        return std::nullopt;
    // The number is that of the items after filtering: 12 displayed games give a title ending in
    // "(12)".
    return QStringLiteral("S'entraîner sur les parties affichées (%1)").arg(displayedItems().items.size());
}

void AllGamesBrowserView::trainOnDisplayed(const BrowserPlace& place) {
    if (!(place == place_))
        return;
    // Looked up again, because the folder may have been deleted since the action was offered.
    const std::optional<QString> title = placeTitle(place);
    if (!title)
        return;
    const DisplayedItems shown = displayedItems();
    OpeningDrills::startFromItems(appState_, {shown.items.begin(), shown.items.end()}, *title);
}

void AllGamesBrowserView::dropGamesOnFolder(const LibraryGameDragPayload& payload,
                                            const std::optional<QUuid>& folderID) {
    GameLibrary& library = appState_.gameLibrary();
    // A folder deleted during the drag takes nothing: imports would be filed nowhere.
    const std::optional<GameFolder> folder = folderID ? library.folderWithID(*folderID) : std::nullopt;
    // Taken from the folder found, not from the id received. An absent id and a deleted folder
    // both leave it empty, which means the root, and the message then names "la racine".
    const std::optional<QUuid> target = folder ? std::optional<QUuid>(folder->id()) : std::nullopt;
    const EnsuredGames ensured = ensureLibraryGames(payload.gameIDs, payload.onlineIDs, target);
    // The target was already given for imports; this call also moves the games that were in the
    // library before the drop.
    library.moveGames(ensured.ids, target);
    const std::optional<QString> message = SidebarActions::folderDropMessage(
        ensured.ids.size(), ensured.importedCount, folder ? folder->name : QStringLiteral("la racine"));
    // No message means no toast, even when games were dropped.
    if (ToastCenter* toasts = appState_.services().toasts; toasts && message)
        toasts->show(*message, Toast::Level::success, QStringLiteral("checkmark.circle.fill"),
                     dropToastSeconds);
}

void AllGamesBrowserView::dropGamesOnTag(const LibraryGameDragPayload& payload, const QUuid& tagID) {
    GameLibrary& library = appState_.gameLibrary();
    // Imports get no folder here: a tag drop says nothing about where a game is filed.
    const EnsuredGames ensured = ensureLibraryGames(payload.gameIDs, payload.onlineIDs, std::nullopt);
    // The tag comes first and the game second; both are plain ids, so the compiler would not
    // notice a swap.
    for (const QUuid& id : ensured.ids)
        library.addTag(tagID, id);
    const TagsStore* tags = appState_.services().tags;
    // The name is used for the message only, and is empty if the tag or the store is not there.
    const std::optional<Tag> tag = tags ? tags->tag(tagID) : std::nullopt;
    if (ToastCenter* toasts = appState_.services().toasts)
        toasts->show(SidebarActions::tagDropMessage(tag ? tag->name : QString(), ensured.ids.size(),
                                                    ensured.importedCount),
                     Toast::Level::success, QStringLiteral("checkmark.circle.fill"), dropToastSeconds);
}

void AllGamesBrowserView::setEditingSmartFolderID(std::optional<SmartFolderEditingID> id) {
    // An unchanged value neither reopens the sheet nor emits the signal.
    if (editingSmartFolderID_ == id)
        return;
    editingSmartFolderID_ = std::move(id);
    closeSheet(smartFolderEditor_);
    // May empty the state again if the view no longer exists, so the signal follows it and
    // listeners read the settled value.
    presentSmartFolderEditor();
    emit editingSmartFolderIDChanged();
}

void AllGamesBrowserView::presentSmartFolderEditor() {
    if (!editingSmartFolderID_)
        return;
    GameLibrary& library = appState_.gameLibrary();
    const bool creating = editingSmartFolderID_->kind == SmartFolderEditingID::Kind::creating;
    std::optional<SmartFolder> view;
    if (!creating) {
        view = library.smartFolderWithID(editingSmartFolderID_->id);
        // A view deleted meanwhile: an empty modal sheet would only block the window.
        if (!view) {
            editingSmartFolderID_.reset();
            return;
        }
    }
    // Without a tags store the editor still opens, with no tags to choose from.
    QList<SmartFolderEditor::TagOption> tagOptions;
    if (const TagsStore* tags = appState_.services().tags)
        for (const Tag& tag : tags->allTags())
            tagOptions.push_back({tag.id, tag.name});
    // When creating, there is no view, so the name is empty and the criteria are the defaults.
    SmartFolderEditor editor(creating ? QStringLiteral("Nouvelle vue sauvegardée")
                                      : QStringLiteral("Modifier les critères de la vue"),
                             std::move(tagOptions), SidebarActions::collectOpenings(library.games()),
                             view ? view->name : QString(), view ? view->criteria : SmartFolderCriteria());
    auto* sheet = new SmartFolderEditorDialog(std::move(editor), appState_.services().tooltips, this);
    sheet->setOnCancel([this] { setEditingSmartFolderID(std::nullopt); });
    // Saving keeps to this id, captured by value: with one it updates that view, without one it
    // creates a new view.
    const std::optional<QUuid> id = view ? std::optional<QUuid>(view->id) : std::nullopt;
    sheet->setOnSave([this, id](const QString& name, const SmartFolderCriteria& criteria) {
        GameLibrary& library = appState_.gameLibrary();
        if (id) {
            library.renameSmartFolder(*id, name);
            library.updateSmartFolderCriteria(*id, criteria);
        } else {
            library.createSmartFolder(name, criteria);
        }
        // Comes last, as it closes the sheet whose callback is running.
        setEditingSmartFolderID(std::nullopt);
    });
    smartFolderEditor_ = sheet;
    // Returns without waiting for the user, so the outcome arrives only through the two callbacks
    // above.
    sheet->open();
}

void AllGamesBrowserView::setTagEditing(std::optional<TagEditing> editing) {
    // Works like the smart folder setter, but emits no signal.
    if (tagEditing_ == editing)
        return;
    tagEditing_ = std::move(editing);
    closeSheet(tagEditorSheet_);
    presentTagEditor();
}

void AllGamesBrowserView::presentTagEditor() {
    TagsStore* tags = appState_.services().tags;
    // Unlike the smart folder editor, this one cannot open without its store, since saving writes
    // there.
    if (!tagEditing_ || !tags)
        return;
    std::optional<Tag> tag;
    if (tagEditing_->kind == TagEditing::Kind::renaming) {
        tag = tags->tag(tagEditing_->id);
        // A tag deleted meanwhile: an empty modal sheet would only block the window.
        if (!tag) {
            tagEditing_.reset();
            return;
        }
    }
    // The tag found decides the mode: a renaming starts from its name and effective color,
    // anything else starts empty.
    auto* sheet = new TagEditorSheet(tag ? TagEditorSheet::Mode::renaming(tag->name, effectiveColor(*tag))
                                         : TagEditorSheet::Mode::create(),
                                     appState_.services().tooltips, this);
    sheet->setOnCancel([this] { setTagEditing(std::nullopt); });
    const std::optional<QUuid> id = tag ? std::optional<QUuid>(tag->id) : std::nullopt;
    // The store is captured as a plain pointer and must outlive the sheet. A renaming writes both
    // name and color, whichever was edited.
    sheet->setOnSave([this, tags, id](const QString& name, TagColor color) {
        if (id) {
            tags->renameTag(*id, name);
            tags->setColor(color, *id);
        } else {
            tags->createTag(name, color);
        }
        setTagEditing(std::nullopt);
    });
    tagEditorSheet_ = sheet;
    sheet->open();
}

} // namespace corvane
