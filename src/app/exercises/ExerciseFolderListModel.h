#pragma once

#include "app/exercises/ExerciseRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

class ExercisesBrowserModel;

// The sidebar's places: "Hors lot" while some exercise is in no folder, then
// the root exercise folders in the store's order, each with its count and
// progress. Exercise ids dropped on a row move there; root folders dragged
// between rows take that order.
class ExerciseFolderListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        lotRole = Qt::UserRole + 1,
        isHorsLotRole,
        // "3/12" for a folder, the count alone for "Hors lot".
        countTextRole,
        // The bar's fraction (0…1); none without a bar.
        progressRole,
        upToDateRole,
        totalRole,
        dropTargetRole,
    };

    static constexpr auto folderMimeType = "application/x-corvane-exercise-folders";

    struct Row {
        // None: the exercises in no folder.
        std::optional<QUuid> lot;
        QString title;
        // Up to date (folders only) and all, the sub-folders' included.
        ExerciseRows::Progress progress;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit ExerciseFolderListModel(ExercisesBrowserModel& browser, QObject* parent = nullptr);

    const QList<Row>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The row under a drag in progress; -1 for none.
    void setDropTargetRow(int row);
    int dropTargetRow() const { return dropTarget_; }
    void refresh();
    // -1 when the place has no row (a sub-folder).
    int rowOf(const std::optional<QUuid>& lot) const;

  private:
    ExercisesBrowserModel& browser_;
    QList<Row> rows_;
    int dropTarget_ = -1;
};

} // namespace corvane
