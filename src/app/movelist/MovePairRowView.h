#pragma once

#include "app/movelist/MoveRowLayout.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace corvane {

class AppTooltips;

// One numbered pair of main-line moves with their comments, painted from
// the row layout the move list paints too. Clicks, double clicks, menus and
// tooltips go through hit tests on that layout. A drag inside one comment
// selects its text; Ctrl+C copies it.
class MovePairRowView : public QWidget {
    Q_OBJECT
  public:
    explicit MovePairRowView(AppTooltips* tooltips = nullptr, QWidget* parent = nullptr);

    void setRow(MovePairRow row);
    const MovePairRow& row() const { return row_; }

    // The layout at the widget's width, scale and style, as painted now.
    MovePairRowLayout currentLayout() const;
    MoveRowEnvironment environment() const;
    QString selectedText() const;
    // The menu opened last, while it lives.
    QMenu* contextMenu() const { return menu_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void clearSelection();

    QPointer<AppTooltips> tooltips_;
    MovePairRow row_;
    QPointer<QMenu> menu_;
    // The cell a press started on, clicked when the release lands on it too.
    MoveNode::Ptr pressed_;
    int selectedComment_ = -1;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
};

} // namespace corvane
