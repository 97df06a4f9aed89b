/*
 * Keeps a cached list of sidebar rows and rebuilds it whole whenever the store or the browser
 * signals a change. A refresh compares the new rows with the cached ones, then does nothing,
 * announces changed data or resets, in that order of preference. Drops run the other way: they are
 * decoded here and handed to the browser, and the rows change only when its signals lead back to a
 * refresh. The drop highlight is the one piece of state kept apart from the rows.
 */
#include "app/exercises/ExerciseFolderListModel.h"

#include "app/exercises/ExercisesBrowserModel.h"
#include "app/state/AppState.h"
#include "core/studies/StudiesStore.h"

#include <QMimeData>

#include <algorithm>

namespace corvane {

ExerciseFolderListModel::ExerciseFolderListModel(ExercisesBrowserModel& browser, QObject* parent)
    : QAbstractListModel(parent), browser_(browser) {
    StudiesStore& store = browser_.state().exercisesStore();
    connect(&store, &StudiesStore::entriesChanged, this, &ExerciseFolderListModel::refresh);
    connect(&store, &StudiesStore::studyFoldersChanged, this, &ExerciseFolderListModel::refresh);
    // Drill states change as sessions end, which the counts follow.
    connect(&browser_, &ExercisesBrowserModel::countsChanged, this, &ExerciseFolderListModel::refresh);
    connect(&browser_, &ExercisesBrowserModel::rowFactsChanged, this, &ExerciseFolderListModel::refresh);
    connect(&browser_, &ExercisesBrowserModel::drillStatesChanged, this, &ExerciseFolderListModel::refresh);
    connect(&browser_, &ExercisesBrowserModel::shownExercisesChanged, this,
            &ExerciseFolderListModel::refresh);
    // Fills the rows at once, since the signals above report only later changes.
    refresh();
}

void ExerciseFolderListModel::refresh() {
    QList<Row> rows;
    // This row comes and goes with the count, and its presence moves every folder down by one.
    // Code that turns rows into folder positions has to allow for that, as dropMimeData does.
    if (const int unfiled = browser_.unfiledExerciseCount(); unfiled > 0)
        rows.append({std::nullopt, QStringLiteral("Hors lot"), {0, unfiled}});
    for (const StudyFolder& folder : browser_.state().exercisesStore().childFolders(std::nullopt))
        rows.append({folder.id, folder.name, browser_.folderProgress(folder.id)});
    // Rows compare by place, title and counts, so a signal that changed none of them leaves the
    // views untouched.
    if (rows == rows_)
        return;
    // The same places with new counts keep the view's current row.
    bool samePlaces = rows.size() == rows_.size();
    // Only ids and their positions count here. A renamed folder is still the same place, while [A,
    // B] becoming [B, A] differs at row 0 and ends in a reset.
    for (int i = 0; samePlaces && i < rows.size(); ++i)
        samePlaces = rows[i].lot == rows_[i].lot;
    if (samePlaces) {
        rows_ = std::move(rows);
        // The list cannot be empty here: two empty lists are equal and returned earlier, so both
        // indexes exist.
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    // Row numbers may stand for other places after the reset, so a highlight kept from before
    // could mark the wrong one.
    dropTarget_ = -1;
    endResetModel();
}

int ExerciseFolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ExerciseFolderListModel::data(const QModelIndex& index, int role) const {
    // Rejects foreign, stale and out-of-range indexes, so the lookup below stays within the rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case lotRole:
        return row.lot ? QVariant(*row.lot) : QVariant();
    case isHorsLotRole:
        return !row.lot.has_value();
    // "Hors lot" is built with upToDate at 0, so a fraction there would read "0/5" whatever the
    // drills say.
    case countTextRole:
        return row.lot ? ExerciseRows::progressText(row.progress) : QString::number(row.progress.total);
    case progressRole:
        // The test on the total also keeps the division away from zero. 3 up to date of 12 gives
        // 0.25.
        if (!row.lot || row.progress.total < 1)
            return {};
        return double(row.progress.upToDate) / row.progress.total;
    case upToDateRole:
        return row.progress.upToDate;
    case totalRole:
        return row.progress.total;
    case dropTargetRole:
        return index.row() == dropTarget_;
    default:
        return {};
    }
}

Qt::ItemFlags ExerciseFolderListModel::flags(const QModelIndex& index) const {
    // The root must accept drops, or the view would refuse a folder released between two rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    // "Hors lot" stays first.
    if (rows_.at(index.row()).lot)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ExerciseFolderListModel::mimeTypes() const {
    return {QString::fromLatin1(folderMimeType), QStringLiteral("text/plain")};
}

// Writes the dragged folders as row numbers, for example "1,3". They are read against the rows
// present at the drop, not against folder ids. The caller owns the returned object.
QMimeData* ExerciseFolderListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && rows_.at(index.row()).lot)
            rows << QString::number(index.row());
    // Without data the view starts no drag, which is the case when "Hors lot" alone was picked.
    if (rows.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(folderMimeType), rows.join(u',').toLatin1());
    return data;
}

Qt::DropActions ExerciseFolderListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions ExerciseFolderListModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

bool ExerciseFolderListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                              const QModelIndex& parent) const {
    if (!data)
        return false;
    // Between rows gives a row number, on a row gives a valid parent. The empty area below the
    // rows gives neither and is refused.
    if (data->hasFormat(QString::fromLatin1(folderMimeType)))
        return row >= 0 || parent.isValid();
    // Exercises go onto a row, not between rows.
    return parent.isValid() && data->hasText() && ExerciseRows::parsePayload(data->text()).has_value();
}

bool ExerciseFolderListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                           const QModelIndex& parent) {
    // Past this check the data is not null and an exercise drop has a valid parent, which the code
    // below relies on.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    setDropTargetRow(-1);
    if (data->hasFormat(QString::fromLatin1(folderMimeType))) {
        // Offsets among the root folders: "Hors lot" is not one of them.
        const int unfiledRows = !rows_.isEmpty() && !rows_.first().lot ? 1 : 0;
        QList<int> sources;
        // With "Hors lot" shown, rows "2,3" dropped at row 1 become sources 1 and 2 with
        // destination 0.
        for (const QByteArray& part : data->data(QString::fromLatin1(folderMimeType)).split(','))
            sources.append(part.toInt() - unfiledRows);
        const int target = row >= 0 ? row : parent.row();
        // A drop above "Hors lot" would give -1; holding it at 0 puts the folders first among the
        // roots.
        browser_.reorderRootFolders(sources, std::max(target - unfiledRows, 0));
        // The store's new order rebuilds the rows.
        return false;
    }
    // A copy: the move rebuilds the rows.
    const std::optional<QUuid> lot = rows_.at(parent.row()).lot;
    browser_.dropExercises(data->text(), lot);
    return false;
}

void ExerciseFolderListModel::setDropTargetRow(int row) {
    if (row == dropTarget_)
        return;
    const int previous = dropTarget_;
    dropTarget_ = row;
    // Both the row losing the highlight and the one gaining it are repainted. The range test skips
    // -1 and a row past the end.
    for (int changed : {previous, row})
        if (changed >= 0 && changed < rows_.size())
            emit dataChanged(index(changed), index(changed), {dropTargetRole});
}

// Passing none finds "Hors lot", since two empty optionals compare equal, and gives -1 when
// nothing is unfiled.
int ExerciseFolderListModel::rowOf(const std::optional<QUuid>& lot) const {
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_[row].lot == lot)
            return row;
    return -1;
}

} // namespace corvane
