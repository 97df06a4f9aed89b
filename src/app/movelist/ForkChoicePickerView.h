#pragma once

#include "app/widgets/PaintedItem.h"
#include "core/model/MoveNode.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QToolButton;

namespace corvane {

class AppTooltips;

// The card that floats over the bottom of the board at a fork: one row per
// continuation (its colour, move, branch name and the next moves), the
// highlighted one tinted. It only reports the pointer; the owner decides.
class ForkChoicePickerView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cardWidth = 340;

    explicit ForkChoicePickerView(QWidget* parent = nullptr);

    // The highlighted row is `selectedIndex`, or the last one beyond the list.
    void setChoices(std::vector<MoveNode::Ptr> choices, int selectedIndex);
    const std::vector<MoveNode::Ptr>& choices() const { return choices_; }
    int selectedIndex() const { return selected_; }
    void setTooltips(AppTooltips* tooltips);

    // "3 suites possibles".
    QString headerText() const;
    static QString hintText();
    QRect rowRect(int index) const;
    // Row `index` up to its preview: the dot, the move and the branch name, from the origin.
    PaintedItem rowLead(int index) const;
    QToolButton& closeButton() const { return *close_; }

    QSize sizeHint() const override;

  signals:
    // The pointer entered the row of that index.
    void hovered(int index);
    void selected(const MoveNode::Ptr& node);
    void dismissed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int rowAt(QPoint point) const;
    int headerHeight() const;
    int rowHeight() const;
    void restyle();

    std::vector<MoveNode::Ptr> choices_;
    int selected_ = 0;
    // The row under the pointer: entering a row reports once.
    int pointerRow_ = -1;
    QToolButton* close_;
    QPointer<AppTooltips> tooltips_;
};

} // namespace corvane
