/*
 * Turns the store's folders and studies into the rows of a folder column and carries out what is
 * done on those rows: drops, moves, exports and the folder menu. The functions keep no state of
 * their own; they read the store and browser model they are given, and changes go back through
 * those or AppState. Rows come from one depth-first walk, to which placeRows adds two fixed places
 * and the counts. A drop is checked for its target, then for known ids, and only then widened to
 * the selection and moved.
 */
#include "app/studies/StudyFolderTree.h"

#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "app/state/TrainingLaunchers.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudySorting.h"
#include "core/util/ToastSink.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace corvane::studyfolders {

namespace {

void appendChildren(const StudiesStore& store, const std::optional<QUuid>& parent, int depth,
                    const QSet<QUuid>& collapsed, QSet<QUuid>& visited, QList<TreeRow>& rows) {
    for (const StudyFolder& child : store.childFolders(parent)) {
        // A folder already listed is skipped with its whole subtree, which also ends the recursion
        // should parent links form a loop.
        if (visited.contains(child.id))
            continue;
        visited.insert(child.id);
        // Worked out even for a collapsed folder, so its row can still show that it opens. With B
        // inside A, a collapsed A gives only {A, 0, true}; expanded, {B, 1, false} follows.
        const bool hasChildren = !store.childFolders(child.id).isEmpty();
        rows.append({child, depth, hasChildren});
        if (hasChildren && !collapsed.contains(child.id))
            appendChildren(store, child.id, depth + 1, collapsed, visited, rows);
    }
}

void emptyFolderToast() {
    showToast(QStringLiteral("Ce dossier ne contient aucune étude"), ToastLevel::error,
              QStringLiteral("xmark.octagon.fill"), 5);
}

} // namespace

QList<TreeRow> visibleTree(const StudiesStore& store, const QSet<QUuid>& collapsed) {
    QList<TreeRow> rows;
    QSet<QUuid> visited;
    appendChildren(store, std::nullopt, 0, collapsed, visited, rows);
    return rows;
}

QList<PlaceRow> placeRows(const MyStudiesBrowserModel& model) {
    const StudiesStore& store = model.store();
    QList<PlaceRow> rows{
        {Place::all(), QStringLiteral("Toutes les études"), QStringLiteral("books.vertical.fill"),
         int(store.entries().size())},
        {Place::orphan(), QStringLiteral("Sans dossier"), QStringLiteral("tray"), model.orphanCount()}};
    if (!showsSeparator(store))
        return rows;
    for (const TreeRow& row : visibleTree(store, model.collapsedFolders())) {
        // The count covers the whole subtree, so a study in B under A counts in both rows and a
        // collapsed folder still counts what it hides.
        PlaceRow place{Place::folder(row.folder.id), row.folder.name, QStringLiteral("folder.fill"),
                       int(store.studiesInFolderTree(row.folder.id).size())};
        place.depth = row.depth;
        place.isFolder = true;
        place.hasChildren = row.hasChildren;
        place.collapsed = model.collapsedFolders().contains(row.folder.id);
        rows.append(place);
    }
    return rows;
}

bool showsSeparator(const StudiesStore& store) {
    return !store.studyFolders().isEmpty();
}

bool acceptsDrop(const Place& target) {
    return target.kind != Place::Kind::all;
}

void setTargeted(MyStudiesBrowserModel& model, const Place& target, bool targeted) {
    if (!acceptsDrop(target))
        return;
    // When a drag goes from A to B and B's enter comes first, A's leave finds B highlighted and
    // keeps it.
    if (targeted)
        model.setHoveredDropTarget(target);
    else if (model.hoveredDropTarget() == target)
        model.setHoveredDropTarget(std::nullopt);
}

QSet<QUuid> studiesToMove(const QList<QUuid>& dropped, const QSet<QUuid>& selected) {
    // With {a, b, c} selected, dropping b moves all three and dropping d moves d alone. With only
    // b selected, dropping b and d moves those two.
    if (!dropped.isEmpty() && selected.contains(dropped.first()) && selected.size() >= 2)
        return selected;
    return QSet<QUuid>(dropped.cbegin(), dropped.cend());
}

bool dropPayload(MyStudiesBrowserModel& model, const Place& target, const QString& text) {
    if (!acceptsDrop(target))
        return false;
    StudiesStore& store = model.store();
    QSet<QUuid> known;
    for (const StudyEntry& entry : store.entries())
        known.insert(entry.id);
    // An id from another program that names no study would be written into the index.
    QList<QUuid> dropped = studytable::parsePayload(text);
    dropped.removeIf([&](const QUuid& id) { return !known.contains(id); });
    if (dropped.isEmpty())
        return false;
    // The orphan place becomes no folder, which takes the study out of the one it is in.
    const std::optional<QUuid> folder =
        target.kind == Place::Kind::folder ? std::optional(target.id) : std::nullopt;
    // The dropped ids were filtered above, but studiesToMove may replace them with the selection,
    // which was not; hence the second check. It returns its own set, so the loop does not depend
    // on the model's selection staying unchanged during the moves.
    for (const QUuid& id : studiesToMove(dropped, model.selectedStudyIDs()))
        if (known.contains(id))
            store.moveStudy(folder, id);
    model.clearSelection();
    model.setHoveredDropTarget(std::nullopt);
    return true;
}

studytable::Menu moveFolderSubmenu(StudiesStore& store, const StudyFolder& folder) {
    // Moving a folder into itself or below itself would cut the branch off from the root in a
    // loop. For A/B/C, moving B rules out B and C here, and its parent A in the loop below.
    QSet<QUuid> excluded = store.descendants(folder.id);
    excluded.insert(folder.id);
    QList<std::pair<QUuid, QString>> candidates;
    for (const StudyFolder& other : store.studyFolders())
        if (!excluded.contains(other.id) && other.id != folder.parentID)
            candidates.append({other.id, store.folderPath(other.id)});
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode ranks "Tome 2" before "Tome 10".
    collator.setNumericMode(true);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return compareAsFileBrowsers(collator, a.second, b.second) < 0;
    });

    using studytable::MenuEntry;
    StudiesStore* target = &store;
    studytable::Menu menu;
    if (folder.parentID) {
        menu.push_back(MenuEntry::item(QStringLiteral("Racine"),
                                       [target, id = folder.id] { target->moveFolder(id, std::nullopt); }));
        if (!candidates.isEmpty())
            menu.push_back(MenuEntry::separator());
    }
    for (const auto& [id, path] : candidates)
        menu.push_back(MenuEntry::item(
            path, [target, folderID = folder.id, parent = id] { target->moveFolder(folderID, parent); }));
    return menu;
}

FolderExport folderExport(const StudiesStore& store, const StudyFolder& folder) {
    FolderExport out;
    out.studies = store.studiesInFolderTree(folder.id);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.studies.begin(), out.studies.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    // Exporting A, a study in A/B/C gets the path "B/C"; one directly in A gets no entry in the
    // map.
    for (const StudyEntry& study : out.studies)
        if (study.folderID && *study.folderID != folder.id)
            if (const QString path = store.relativeFolderPath(*study.folderID, folder.id); !path.isEmpty())
                out.folderPaths.insert(study.id, path);
    return out;
}

void exportFolder(AppState& appState, const StudyFolder& folder) {
    const FolderExport data = folderExport(appState.studiesStore(), folder);
    if (data.studies.empty()) {
        emptyFolderToast();
        return;
    }
    appState.exportStudies(data.studies, folder.name, folder.name, data.folderPaths, false);
}

// Unlike exportFolder, this hands over the studies in the store's order, without sub-folder paths.
void exportFolderAsPack(AppState& appState, const StudyFolder& folder) {
    const std::vector<StudyEntry> studies = appState.studiesStore().studiesInFolderTree(folder.id);
    if (studies.empty()) {
        emptyFolderToast();
        return;
    }
    requestPackExport(appState, studies, {}, {}, folder.name);
}

studytable::Menu folderMenu(const StudyFolder& folder, AppState& appState, MyStudiesBrowserModel& model) {
    using studytable::MenuEntry;
    // The handlers copy the folder or its id, since the argument may be gone by the time an entry
    // is clicked. The model and AppState are held by reference and must outlive the menu.
    MenuEntry remove = MenuEntry::item(QStringLiteral("Supprimer le dossier"),
                                       [&model, folder] { model.confirmDeleteFolder(folder); });
    remove.destructive = true;
    // The destinations under "Déplacer vers" are gathered now, so the menu has to be built anew to
    // reflect later folder changes.
    return {
        MenuEntry::item(QStringLiteral("Réviser ce dossier"),
                        [&appState, id = folder.id] {
                            TrainingLaunchers::startFolderTraining(appState, id, TrainingMode::all);
                        }),
        MenuEntry::separator(),
        MenuEntry::item(QStringLiteral("Nouveau sous-dossier…"),
                        [&model, id = folder.id] { model.promptNewFolder(id); }),
        MenuEntry::item(QStringLiteral("Renommer…"), [&model, folder] { model.promptRenameFolder(folder); }),
        MenuEntry::submenu(QStringLiteral("Déplacer vers"),
                           moveFolderSubmenu(appState.studiesStore(), folder)),
        MenuEntry::item(QStringLiteral("Exporter le dossier…"),
                        [&appState, folder] { exportFolder(appState, folder); }),
        MenuEntry::item(QStringLiteral("Créer un paquet du dossier…"),
                        [&appState, folder] { exportFolderAsPack(appState, folder); }),
        MenuEntry::separator(),
        remove};
}

} // namespace corvane::studyfolders
