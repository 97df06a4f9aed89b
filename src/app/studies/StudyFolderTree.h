#pragma once

#include "app/studies/MyStudiesBrowserModel.h"
#include "app/studies/StudyTableRows.h"
#include "core/studies/StudyFolderFiles.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

class AppState;
class StudiesStore;

// What the folder column shows and does, as plain values and calls: the
// places, the folder tree as far as it is expanded, drops of studies and the
// folder menu.
namespace studyfolders {

using Place = MyStudiesBrowserModel::SelectedFolder;

struct TreeRow {
    StudyFolder folder;
    int depth = 0;
    bool hasChildren = false;
};
// Depth first from the root folders in the store's order; the children of a
// collapsed folder are left out. A folder met twice is listed once.
QList<TreeRow> visibleTree(const StudiesStore& store, const QSet<QUuid>& collapsed);

struct PlaceRow {
    Place target;
    QString title;
    QString symbol;
    int count = 0;
    int depth = 0;
    bool isFolder = false;
    bool hasChildren = false;
    bool collapsed = false;
};
// "Toutes les études", "Sans dossier", then the visible folders.
QList<PlaceRow> placeRows(const MyStudiesBrowserModel& model);
// The line between the fixed places and the folders, drawn only when folders exist.
bool showsSeparator(const StudiesStore& store);

// Every place takes drops but "Toutes les études".
bool acceptsDrop(const Place& target);
// A drag entering (true) or leaving (false) a row; a late leave of another row changes nothing.
void setTargeted(MyStudiesBrowserModel& model, const Place& target, bool targeted);
// The selection when the first dropped id is one of two or more selected, else the dropped ids.
QSet<QUuid> studiesToMove(const QList<QUuid>& dropped, const QSet<QUuid>& selected);
// Parses the payload, keeps the ids of the store's studies and moves them;
// false, with nothing changed, when none is left. The selections and the
// highlight are emptied after a drop.
bool dropPayload(MyStudiesBrowserModel& model, const Place& target, const QString& text);

// "Racine" for a sub-folder, then every folder but itself, its parent and its descendants, by path.
studytable::Menu moveFolderSubmenu(StudiesStore& store, const StudyFolder& folder);
// The folder tree's studies by title, and below the folder each one's sub-folder path ("B/C").
struct FolderExport {
    std::vector<StudyEntry> studies;
    QHash<QUuid, QString> folderPaths;
};
FolderExport folderExport(const StudiesStore& store, const StudyFolder& folder);
// The folder's studies and those of its sub-folders, as one file; a tree
// without studies says so and asks nothing.
void exportFolder(AppState& appState, const StudyFolder& folder);
void exportFolderAsPack(AppState& appState, const StudyFolder& folder);
studytable::Menu folderMenu(const StudyFolder& folder, AppState& appState, MyStudiesBrowserModel& model);

} // namespace studyfolders

} // namespace corvane
