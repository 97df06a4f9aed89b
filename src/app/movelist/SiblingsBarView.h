#pragma once

#include "app/movelist/TreeBar.h"

#include <vector>

class QAbstractButton;
class QLabel;

namespace corvane {

// The alternatives at the branch point of the current move ("n lignes"),
// with buttons that step to the previous and next one, and a key hint.
class SiblingsBarView : public TreeBar {
    Q_OBJECT
  public:
    explicit SiblingsBarView(GameViewModel& vm, QWidget* parent = nullptr);

    void setShowsTabHint(bool shows);

    // The children of the anchor's parent, preview moves included.
    static std::vector<MoveNode::Ptr> siblings(const GameViewModel& vm);
    static QString hintTooltip();

    QLabel* countLabel() const { return count_; }
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    QLabel* hint() const { return hint_; }

  protected:
    bool build(QWidget* content, QHBoxLayout* row) override;

  private:
    bool showsTabHint_ = false;
    QLabel* count_ = nullptr;
    QAbstractButton* previous_ = nullptr;
    QAbstractButton* next_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace corvane
