#include "app/tables/RowMenuTableView.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>

namespace corvane {

namespace {

// The rows' delegate paints the selection inside the row, leaving the gap
// under it clear; the style's own row panel would fill the gap too.
class NoRowPanelStyle : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelItemViewRow)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

RowMenuTableView::RowMenuTableView(QWidget* parent) : QTableView(parent) {
    auto* style = new NoRowPanelStyle;
    style->setParent(this);
    setStyle(style);
}

void RowMenuTableView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const int row = rowAt(event->pos().y());
    if (row < 0 || !model() || !selectionModel())
        return;
    const QModelIndex index = model()->index(row, 0);
    if (!selectionModel()->isRowSelected(row))
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rowMenuProvider_)
        return;
    QMenu* menu = rowMenuProvider_(row);
    if (!menu)
        return;
    if (!menu->parent())
        menu->setParent(this, menu->windowFlags());
    connect(menu, &QMenu::aboutToShow, this, [this] { contextMenuOpen_ = true; });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        contextMenuOpen_ = false;
        menu->deleteLater();
        emit contextMenuClosed();
    });
    openMenu_ = menu;
    menu->popup(event->globalPos());
}

// Deleting goes through the row menu: the delete keys are left to whatever
// holds the table rather than typed into the view's search by first letters.
void RowMenuTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The right button leaves the selection to the context menu, which keeps a
// multiple selection and ignores the space below the rows.
void RowMenuTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void RowMenuTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

} // namespace corvane
