#pragma once

#include "core/library/DisplayableGame.h"

#include <QStyledItemDelegate>

#include <functional>

namespace corvane {

// Paints each row of a game table through the caller's row painter, over the
// selection highlight, leaving a clear gap under the row: rows are painted,
// never made of widgets.
class GameRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // Paints one game inside option.rect (the row without its gap); option.state says
    // whether it is selected, option.palette gives the highlight's text colour.
    using RowPainter = std::function<void(QPainter&, const QStyleOptionViewItem&, const DisplayableGame&)>;

    // The brush of a selected row's fill; the palette's highlight unless set.
    using SelectionFill = std::function<QBrush(const QStyleOptionViewItem&)>;

    static constexpr int rowSpacing = 2;

    explicit GameRowDelegate(QObject* parent = nullptr);

    void setRowPainter(RowPainter painter) { painter_ = std::move(painter); }
    void setSelectionFill(SelectionFill fill) { selectionFill_ = std::move(fill); }
    // The height of a row's painting, the gap not included.
    void setRowHeight(int height) { rowHeight_ = height; }
    int rowHeight() const { return rowHeight_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    RowPainter painter_;
    SelectionFill selectionFill_;
    int rowHeight_ = 28;
};

} // namespace corvane
