#pragma once

#include <QAbstractButton>

namespace corvane {

// A painted button the keyboard reaches with Tab and presses with Return as
// well as Space, as the desktop's buttons are. A click leaves the focus where
// it was: the board or the list beside it keeps its keys.
class KeyButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit KeyButton(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace corvane
