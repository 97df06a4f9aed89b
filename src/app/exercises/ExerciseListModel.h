#pragma once

#include <QAbstractListModel>
#include <QUuid>

namespace corvane {

class ExercisesBrowserModel;

// The listed exercises of the browser as rows, in exercise order, with what
// each row shows beside its title. Rows are renamed in place, dragged out as
// their ids, and reordered by dropping them between rows.
class ExerciseListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        idRole = Qt::UserRole + 1,
        // ExerciseRows::Drill as an int.
        drillRole,
        // Empty when none.
        themeRole,
        hasSolutionRole,
    };

    explicit ExerciseListModel(ExercisesBrowserModel& browser, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit is a rename; the store says what it became.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Listed ids dropped at a row: that row's place in the order.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // -1 when the exercise is not listed.
    int rowOf(const QUuid& id) const;

  private:
    ExercisesBrowserModel& browser_;
};

} // namespace corvane
