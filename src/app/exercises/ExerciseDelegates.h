#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QMimeData;

namespace corvane {

class AppTooltips;

// An exercise row: the drill-state dot, the title (or its rename field), then
// the theme and "sans solution" capsules on the right.
class ExerciseRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The "sans solution" capsule's place in a row's rectangle, for its help text.
    static QRect missingSolutionRect(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Where a press takes the drill-state dot, the row's drag handle: the dot and a little around it.
    static QRect dotGrip(const QRect& row);
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The capsule's help shows only while these allow tooltips.
    void setTooltips(AppTooltips* tooltips) { tooltips_ = tooltips; }

  private:
    AppTooltips* tooltips_ = nullptr;
};

// The exercise list: a row is dragged only by its drill-state dot, and
// drags what the model gives for that row.
class ExerciseListView : public QListView {
    Q_OBJECT
  public:
    using QListView::edit;
    using QListView::QListView;

    // Closes an open rename field without writing what it holds.
    void discardEdit();

  signals:
    // Just before the drag runs.
    void dragStarting(const QMimeData* data);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  private:
    QPersistentModelIndex dotPressed_;
    QPersistentModelIndex edited_;
};

// A sidebar row: symbol, title, count and, for a folder with exercises, its
// progress bar; the chosen row and the drop target are tinted.
class FolderRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace corvane
