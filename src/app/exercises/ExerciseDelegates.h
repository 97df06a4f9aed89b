#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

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
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The capsule's help shows only while these allow tooltips.
    void setTooltips(AppTooltips* tooltips) { tooltips_ = tooltips; }

  private:
    AppTooltips* tooltips_ = nullptr;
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
