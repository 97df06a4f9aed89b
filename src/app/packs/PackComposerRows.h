#pragma once

#include "app/packs/PackComposerModels.h"
#include "core/studies/StudyFolderFiles.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace corvane {

class TagsStore;

// The item card: its tick, then the lines of a study or a game. Any click on
// the card flips the tick.
class PackComposerItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using TagLookup = std::function<std::optional<Tag>(const QUuid&)>;

    PackComposerItemDelegate(TagLookup tags, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    TagLookup tags_;
};

// A place row: its three-state box, which takes or leaves the whole place,
// and its name, which opens it.
class PackComposerPlaceDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit PackComposerPlaceDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where the box lies in a row.
    static QRect checkRect(const QRect& row);

  signals:
    void placeOpened(int row);
};

} // namespace corvane
