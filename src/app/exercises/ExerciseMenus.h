#pragma once

#include "core/studies/StudyEntry.h"
#include "core/studies/StudyFolderFiles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace corvane {

// The exercise list's menus as data: what a right-click on the rows offers
// and the "Classer dans" items of the selection bar. Built afresh each time a
// menu opens; the screen model runs the chosen item once the menu has closed.
namespace ExerciseMenus {

enum class Command {
    open,
    solve,
    train,
    rename,
    theme,
    exportOne,
    exportSelection,
    pack,
    remove,
    // Keeps the selection.
    moveTo,
    // Empties the selection after the move.
    moveSelectionTo,
};

struct Item {
    enum class Kind { action, divider, submenu };
    Kind kind = Kind::action;
    QString title;
    Command command = Command::open;
    bool enabled = true;
    bool destructive = false;
    // What the command acts on; shown exercises in list order, except for moves and deletion.
    QList<QUuid> ids;
    // Where a move files the exercises; none for "Aucun lot".
    std::optional<QUuid> lot;
    QList<Item> children;
};

// The ids a row's menu acts on: the whole selection when the row is in it,
// else the row alone, leaving the selection as it is; none off the rows.
QSet<QUuid> menuIDs(const std::optional<QUuid>& clickedRow, const QSet<QUuid>& selection);

// "Aucun lot", then each top-level folder in the given order.
QList<Item> folderItems(const QList<StudyFolder>& rootFolders, const QList<QUuid>& ids, Command command);

struct RowInput {
    QSet<QUuid> ids;
    // The shown list, in list order.
    QList<StudyEntry> shown;
    // Read only for a lone exercise; an unreadable file has no solution.
    std::function<bool(const StudyEntry&)> hasSolution;
    QList<StudyFolder> rootFolders;
    bool solving = false;
};
// Empty without ids. A lone shown exercise gets its own section first.
QList<Item> rowMenu(const RowInput& input);

// "Supprimer « Titre » ?" for one, "Supprimer 3 exercices ?" for several.
QString deletionQuestion(const QList<StudyEntry>& doomed);

} // namespace ExerciseMenus

} // namespace corvane
