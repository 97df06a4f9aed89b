/*
 * Asks for folder and smart folder names, confirms deletions of folders, smart folders and tags,
 * and gives the two editing values their identity strings and hashes. The prompts and
 * confirmations go through presentAlert, which returns while the alert is still on screen. The
 * library changes run later, from the alert's finished signal, and so act on the view's state at
 * that moment. Their closures therefore hold the item's id by value, not the record read when the
 * alert opened.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/look/Alert.h"
#include "app/state/AppState.h"
#include "core/library/RecordHashing.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {

namespace {

// Starting text and size of the alert's text field. Passing no NameField at all is what turns an
// alert into a plain confirmation.
struct NameField {
    QString text;
    QSize size;
};

// Opens a window-modal alert whose first button runs `act` with the typed
// name, trimmed (empty without a field); a blank typed name does nothing.
void presentAlert(QWidget* parent, const QString& objectName, const QString& title, const QString& message,
                  bool warning, const QString& actText, const QString& otherText,
                  const std::optional<NameField>& field, std::function<void(const QString&)> act) {
    QMessageBox* alert = makeAlert(parent, objectName, title, message);
    if (!warning)
        alert->setIcon(QMessageBox::NoIcon);
    // The role alone doesn't decide the outcome: the pointer is kept so that the finished handler
    // can compare it with the clicked button.
    QPushButton* acts = alert->addButton(actText, QMessageBox::AcceptRole);
    QPushButton* other = alert->addButton(otherText, QMessageBox::RejectRole);
    // Return runs the action, even for deletions, and Escape counts as the other button.
    alert->setDefaultButton(acts);
    alert->setEscapeButton(other);
    QLineEdit* name =
        field ? addAlertField(alert, QStringLiteral("corvane.browser.alert.name"), field->text, field->size)
              : nullptr;
    // The parent is the connection's context, so if the view is destroyed first the handler is
    // dropped and `act` never runs on a dead `this`.
    QObject::connect(alert, &QMessageBox::finished, parent, [alert, acts, name, act = std::move(act)] {
        if (alert->clickedButton() != acts)
            return;
        if (!name) {
            act({});
            return;
        }
        // "  Ouvertures " arrives as "Ouvertures", while three spaces trim to nothing and the
        // alert closes without a change.
        const QString typed = name->text().trimmed();
        if (!typed.isEmpty())
            act(typed);
    });
    // open() doesn't block, so code after a presentAlert call would run before the user has
    // answered.
    alert->open();
}

const QString cancelText = QStringLiteral("Annuler");
const QString deleteText = QStringLiteral("Supprimer");

// 0 for a new item; 1 then the id for an existing one.
size_t editingHash(size_t seed, bool creating, const QUuid& id) {
    // The case is mixed in before the id, and the id is left out when creating. Two creating
    // values thus hash alike whatever id they carry: combine(seed, 0), against
    // combine(combine(seed, 1), id) for an existing item.
    const size_t withCase = RecordHashing::combine(seed, creating ? 0 : 1);
    return creating ? withCase : RecordHashing::combine(withCase, id);
}

} // namespace

// The word can't collide with an existing tag's identity, since a UUID without braces is 36
// characters long.
QString AllGamesBrowserView::TagEditing::identity() const {
    return kind == Kind::creating ? QStringLiteral("create") : id.toString(QUuid::WithoutBraces);
}

size_t qHash(const AllGamesBrowserView::TagEditing& editing, size_t seed) {
    return editingHash(seed, editing.kind == AllGamesBrowserView::TagEditing::Kind::creating, editing.id);
}

QString AllGamesBrowserView::SmartFolderEditingID::identity() const {
    return kind == Kind::creating ? QStringLiteral("new") : id.toString(QUuid::WithoutBraces);
}

size_t qHash(const AllGamesBrowserView::SmartFolderEditingID& editing, size_t seed) {
    return editingHash(seed, editing.kind == AllGamesBrowserView::SmartFolderEditingID::Kind::creating,
                       editing.id);
}

// The field starts empty, so accepting at once creates nothing.
void AllGamesBrowserView::promptNewFolder() {
    // The new folder stands at the top level; the place stays where it is.
    presentAlert(this, QStringLiteral("corvane.browser.alert.newFolder"), QStringLiteral("Nouveau dossier"),
                 QStringLiteral("Nom du dossier"), false, QStringLiteral("Créer"), cancelText,
                 NameField{{}, {240, 22}},
                 [this](const QString& name) { appState_.gameLibrary().createFolder(name); });
}

void AllGamesBrowserView::promptRenameFolder(const QUuid& id) {
    // Read for the current name to prefill; an id that no longer resolves opens no alert.
    const std::optional<GameFolder> folder = appState_.gameLibrary().folderWithID(id);
    if (!folder)
        return;
    presentAlert(this, QStringLiteral("corvane.browser.alert.renameFolder"),
                 QStringLiteral("Renommer le dossier"), {}, false, QStringLiteral("OK"), cancelText,
                 NameField{folder->name, {260, 24}},
                 [this, id](const QString& name) { appState_.gameLibrary().renameFolder(id, name); });
}

void AllGamesBrowserView::confirmDeleteFolder(const QUuid& id) {
    presentAlert(this, QStringLiteral("corvane.browser.alert.deleteFolder"),
                 QStringLiteral("Supprimer ce dossier ?"),
                 QStringLiteral("Les parties qu'il contient ne seront pas supprimées — elles repassent à la "
                                "racine."),
                 true, deleteText, cancelText, std::nullopt, [this, id](const QString&) {
                     // The place leaves the folder before it goes.
                     if (place_ == BrowserPlace::folder(id))
                         setPlace(BrowserPlace::all());
                     appState_.gameLibrary().deleteFolder(id);
                 });
}

void AllGamesBrowserView::promptRenameSmartFolder(const QUuid& id) {
    const std::optional<SmartFolder> view = appState_.gameLibrary().smartFolderWithID(id);
    if (!view)
        return;
    presentAlert(this, QStringLiteral("corvane.browser.alert.renameSmartFolder"),
                 QStringLiteral("Renommer le dossier intelligent"), {}, false, QStringLiteral("OK"),
                 cancelText, NameField{view->name, {240, 22}},
                 [this, id](const QString& name) { appState_.gameLibrary().renameSmartFolder(id, name); });
}

// The place is compared when the user accepts, not when the alert opens, so moving elsewhere in
// between is respected.
void AllGamesBrowserView::confirmDeleteSmartFolder(const QUuid& id) {
    presentAlert(this, QStringLiteral("corvane.browser.alert.deleteSmartFolder"),
                 QStringLiteral("Supprimer ce dossier intelligent ?"), {}, true, deleteText, cancelText,
                 std::nullopt, [this, id](const QString&) {
                     if (place_ == BrowserPlace::smartFolder(id))
                         setPlace(BrowserPlace::all());
                     // Comes after the place change because placeFilter looks the smart folder up
                     // by the place's id, and a refresh during the deletion would otherwise ask
                     // for one that is going away.
                     appState_.gameLibrary().deleteSmartFolder(id);
                 });
}

void AllGamesBrowserView::confirmDeleteTag(const QUuid& id) {
    presentAlert(this, QStringLiteral("corvane.browser.alert.deleteTag"),
                 QStringLiteral("Supprimer ce tag ?"), {}, true, deleteText, cancelText, std::nullopt,
                 [this, id](const QString&) {
                     // The tag is taken off games, studies and exercises before its own record
                     // goes, so no item is left pointing at a deleted tag between the steps.
                     appState_.gameLibrary().removeTagFromAllGames(id);
                     appState_.studiesStore().removeTagFromStudies(id);
                     appState_.exercisesStore().removeTagFromStudies(id);
                     // The tags service may be absent; the items have lost the tag by then all the
                     // same.
                     if (TagsStore* tags = appState_.services().tags)
                         tags->deleteTag(id);
                     // Unlike a folder's, the tag's place is left once the tag is gone.
                     if (place_ == BrowserPlace::tag(id))
                         setPlace(BrowserPlace::all());
                 });
}

} // namespace corvane
