/*
 * Presents the browser's shown exercises as rows without keeping a copy: counts, data and lookups
 * read the browser's list each time. A changed list resets the model, while changed row facts only
 * repaint. Renames and drops are passed to the browser, and views follow through its signals
 * rather than through changes made here.
 */
#include "app/exercises/ExerciseListModel.h"

#include "app/exercises/ExerciseRows.h"
#include "app/exercises/ExercisesBrowserModel.h"

#include <QMimeData>

namespace corvane {

ExerciseListModel::ExerciseListModel(ExercisesBrowserModel& browser, QObject* parent)
    : QAbstractListModel(parent), browser_(browser) {
    // Nothing is stored here, so the bracket is empty: the reset makes views discard their indexes
    // and read the browser again.
    connect(&browser_, &ExercisesBrowserModel::shownExercisesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&browser_, &ExercisesBrowserModel::rowFactsChanged, this, [this] {
        // An empty list has no index(0) to announce. The title is not among the roles because it
        // comes from the entry, not from the row facts.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {drillRole, themeRole, hasSolutionRole});
    });
}

int ExerciseListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(browser_.shownExercises().size());
}

QVariant ExerciseListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StudyEntry& entry = browser_.shownExercises().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return entry.title;
    case idRole:
        return entry.id;
    case drillRole:
        return int(browser_.rowFacts(entry.id).drill);
    case themeRole:
        return browser_.rowFacts(entry.id).theme;
    case hasSolutionRole:
        return browser_.rowFacts(entry.id).hasSolution;
    default:
        return {};
    }
}

Qt::ItemFlags ExerciseListModel::flags(const QModelIndex& index) const {
    // Lets the view drop between rows and below the last one, where the parent is the root.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

bool ExerciseListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // True means the rename was passed on, not that the title was taken as typed. No dataChanged
    // is emitted here.
    browser_.renameExercise(browser_.shownExercises().at(index.row()).id, value.toString());
    return true;
}

QStringList ExerciseListModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* ExerciseListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    QSet<QUuid> dragged;
    for (const QModelIndex& index : indexes)
        dragged.insert(index.data(idRole).toUuid());
    const QUuid first = indexes.first().data(idRole).toUuid();
    // The view drags the selected rows; a row outside the selection goes alone.
    auto* data = new QMimeData;
    // Two or more dragged rows are all sent, as the set then contains the first. With a single one
    // the browser's selection decides: dragging A while only B and C are selected sends A alone.
    data->setText(ExerciseRows::dragPayload(first, dragged.size() > 1 ? dragged : browser_.selection()));
    return data;
}

Qt::DropActions ExerciseListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions ExerciseListModel::supportedDropActions() const {
    return Qt::MoveAction;
}

bool ExerciseListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                        const QModelIndex&) const {
    // One listed id is enough to accept the drop; dropMimeData leaves out the ids that are not
    // listed.
    const std::optional<QList<QUuid>> ids = data ? ExerciseRows::parsePayload(data->text()) : std::nullopt;
    if (!ids)
        return false;
    for (const QUuid& id : *ids)
        if (rowOf(id) >= 0)
            return true;
    return false;
}

bool ExerciseListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QList<int> sources;
    const QList<QUuid> ids = ExerciseRows::parsePayload(data->text()).value_or(QList<QUuid>());
    for (const QUuid& id : ids)
        if (const int source = rowOf(id); source >= 0)
            sources.append(source);
    // A drop between rows uses that row, a drop on a row takes its place, and the empty area means
    // the end: with 5 rows, destination 5. The number counts rows before any is taken out.
    const int destination = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    browser_.reorderExercises(sources, destination);
    // The store reorders the rows itself: the view must not remove the dragged ones.
    return false;
}

// Scans the list from the top, so a drop costs one scan for each id it carries.
int ExerciseListModel::rowOf(const QUuid& id) const {
    const QList<StudyEntry>& shown = browser_.shownExercises();
    for (int row = 0; row < shown.size(); ++row)
        if (shown[row].id == id)
            return row;
    return -1;
}

} // namespace corvane
