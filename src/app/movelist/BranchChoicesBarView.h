#pragma once

#include "app/movelist/TreeBar.h"

#include <vector>

class QLabel;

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

  protected:
    bool build(QWidget* content, QHBoxLayout* row) override;

  private:
    QLabel* count_ = nullptr;
};

} // namespace corvane
