#pragma once

#include "app/movelist/TreeBar.h"

#include <QPointer>

#include <vector>

class QLabel;
class QToolButton;

namespace corvane {

// The moves that continue from the current position when it is a fork ("n suites").
class BranchChoicesBarView : public TreeBar {
    Q_OBJECT
  public:
    explicit BranchChoicesBarView(GameViewModel& vm, QWidget* parent = nullptr);

    // The children that are not preview moves, in order; index 0 is the main one.
    static std::vector<MoveNode::Ptr> continuations(const MoveNode& node);
    static QString chipTooltip(int index);

    QLabel* countLabel() const { return count_; }
    // "+n": the continuations whose chips do not fit whole, in a menu; hidden when all fit.
    QToolButton* moreButton() const { return more_; }

  protected:
    bool build(QWidget* content, QHBoxLayout* row) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Shows the chips that fit whole in the bar's width, in order, and puts the others behind "+n".
    void fitChips();

    QHBoxLayout* row_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* count_ = nullptr;
    std::vector<QPointer<BarChip>> chips_;
    QToolButton* more_ = nullptr;
};

} // namespace corvane
