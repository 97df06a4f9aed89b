#pragma once

#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <functional>

namespace corvane {

// A table view whose context menu belongs to the row under the pointer. A
// right-click on an unselected row first makes it the only selection; on a
// selected row the selection stays; below the last row nothing happens. The
// menu opens without a nested event loop and the view says when it closed.
class RowMenuTableView : public QTableView {
    Q_OBJECT
  public:
    // A new menu for a row, which the view then owns; nullptr: no menu.
    using RowMenuProvider = std::function<QMenu*(int row)>;

    explicit RowMenuTableView(QWidget* parent = nullptr);

    void setRowMenuProvider(RowMenuProvider provider) { rowMenuProvider_ = std::move(provider); }
    // Between the menu's showing and its hiding.
    bool contextMenuOpen() const { return contextMenuOpen_; }
    QMenu* openMenu() const { return openMenu_; }
    // The scroll bars' ranges follow the rows now rather than at the next layout.
    void updateGeometriesNow() { updateGeometries(); }

  signals:
    void contextMenuClosed();

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    RowMenuProvider rowMenuProvider_;
    bool contextMenuOpen_ = false;
    QPointer<QMenu> openMenu_;
};

} // namespace corvane
