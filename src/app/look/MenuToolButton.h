#pragma once

#include <QToolButton>

namespace corvane {

// A tool button whose menu opens on a press, with no drop-down arrow: its
// symbol or label already says there is a menu. A style sheet can hide the
// arrow too, but it also swaps the palette's button face for the sheet's.
class MenuToolButton : public QToolButton {
    Q_OBJECT
  public:
    explicit MenuToolButton(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane
