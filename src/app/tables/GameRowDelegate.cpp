/*
 * Draws a row by filling the selection behind it and handing a rectangle shortened by the gap to
 * the installed row painter; the size hint adds that same gap back.
 */
#include "app/tables/GameRowDelegate.h"

#include "app/tables/GameTableModel.h"

#include <QPainter>

namespace corvane {

GameRowDelegate::GameRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GameRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto* model = qobject_cast<const GameTableModel*>(index.model());
    const DisplayableGame* game = model ? model->itemAt(index.row()) : nullptr;
    // An index from another kind of model, or a row outside the list, paints nothing at all.
    if (!game)
        return;
    QStyleOptionViewItem row = option;
    row.rect = option.rect.adjusted(0, 0, 0, -rowSpacing);
    painter->save();
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        // Filling the shortened rectangle keeps the gap visible between neighbouring selected
        // rows.
        painter->fillRect(row.rect, selectionFill_ ? selectionFill_(option)
                                                   : option.palette.brush(group, QPalette::Highlight));
    }
    if (painter_)
        painter_(*painter, row, *game);
    painter->restore();
}

QSize GameRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight_ + rowSpacing};
}

} // namespace corvane
