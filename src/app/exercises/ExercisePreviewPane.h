#pragma once

#include "app/look/PaletteFollower.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace corvane {

class AppTooltips;
class ExercisesBrowserModel;
class MiniBoardView;

// The previewed exercise beside the list: its title and its start on a small
// board, the side to move at the bottom unless flipped. A square placeholder
// stands in while the start is read, and when it cannot be.
class ExercisePreviewPane : public QWidget {
    Q_OBJECT
  public:
    ExercisePreviewPane(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    MiniBoardView* board() const { return board_; }
    QWidget* placeholder() const { return placeholder_; }
    QLabel* sideLabel() const { return side_; }
    QToolButton* flipButton() const { return flip_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    ExercisesBrowserModel& browser_;
    QLabel* title_ = nullptr;
    MiniBoardView* board_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* sideRow_ = nullptr;
    QLabel* side_ = nullptr;
    QToolButton* flip_ = nullptr;
    PaletteFollower paletteFollower_;
};

} // namespace corvane
