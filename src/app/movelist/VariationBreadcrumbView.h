#pragma once

#include "app/movelist/TreeBar.h"

#include <vector>

namespace corvane {

// The chain of side variations from the main line to the current move, one
// segment per variation, after a button back to the main line.
class VariationBreadcrumbView : public TreeBar {
    Q_OBJECT
  public:
    explicit VariationBreadcrumbView(GameViewModel& vm, QWidget* parent = nullptr);

    // The first move of each side variation between the root and `node`,
    // from the root down; empty on the main line.
    static std::vector<MoveNode::Ptr> variationPath(const MoveNode::Ptr& node);

    QAbstractButton* mainLineButton() const { return mainLine_; }

  protected:
    bool build(QWidget* content, QHBoxLayout* row) override;

  private:
    QAbstractButton* mainLine_ = nullptr;
};

} // namespace corvane
