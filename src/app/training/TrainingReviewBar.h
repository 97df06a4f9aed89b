/*
 * Declares a card widget with four buttons, a step label, a scrollable strip of move chips and a
 * separate row for trial moves. Keyboard and mouse share one vocabulary: a key press resolves to
 * an optional Key, and a Key resolves to a button. The controller is kept by reference, so it has
 * to stay alive for as long as the bar uses it.
 */
#pragma once

#include "app/training/TrainingCards.h"
#include "core/shortcuts/ShortcutBinding.h"

#include <QPointer>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvane {

class AppTooltips;
class PVMoveChip;
class ShortcutsStore;
class TrainingController;

// Steps through the line just drilled, or one of the engine's lines, move by
// move, with the trial moves the user plays on the board. Its keys follow
// the user's shortcuts and act only while the bar shows.
class TrainingReviewBar : public TrainingCard {
    Q_OBJECT
  public:
    TrainingReviewBar(TrainingController& controller, ShortcutsStore* shortcuts, AppTooltips* tooltips,
                      QWidget* parent = nullptr);
    ~TrainingReviewBar() override;

    void refresh();
    void stepForward();

    QPushButton* backButton() const { return back_; }
    QPushButton* forwardButton() const { return forward_; }
    QPushButton* nextLineButton() const { return nextLine_; }
    QPushButton* endButton() const { return end_; }
    QLabel* stepLabel() const { return step_; }
    QWidget* trialRow() const { return trialRow_; }
    QLabel* trialLabel() const { return trial_; }
    // Returns the member itself, not a snapshot: later changes to the chips show through the
    // reference, so copy the vector to keep an earlier state.
    const std::vector<PVMoveChip*>& chips() const { return chips_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void applyColors() override;

  private:
    enum class Key { back, forward, nextLine, end };
    ShortcutBinding binding(Key key) const;
    // The optional result leaves room for key presses that stand for none of the four actions.
    std::optional<Key> keyFor(int key, Qt::KeyboardModifiers modifiers) const;
    QPushButton* buttonFor(Key key) const;
    void press(Key key);
    void refreshTooltips();
    void rebuildChips(const QStringList& sans);

    TrainingController& controller_;
    // Turns null by itself when the store is destroyed, so it needs a test before use.
    QPointer<ShortcutsStore> shortcuts_;
    AppTooltips* tooltips_;
    QPushButton* back_;
    QLabel* step_;
    QPushButton* forward_;
    QPushButton* nextLine_;
    QPushButton* end_;
    QScrollArea* movesScroll_;
    QWidget* moves_;
    std::vector<PVMoveChip*> chips_;
    QStringList chipSANs_;
    QWidget* trialRow_;
    QLabel* flask_;
    QLabel* trial_;
    QPushButton* takeBack_;
    QPushButton* clear_;
    bool filtering_ = false;
};

} // namespace corvane
