#pragma once

#include "app/look/PaletteFollower.h"

#include <QAbstractButton>

namespace corvane {

// A clickable row of a list of lines that tells when the pointer enters or
// leaves it and takes its colours again when the palette changes.
class LineRow : public QAbstractButton {
    Q_OBJECT
  public:
    explicit LineRow(QWidget* parent = nullptr);

  signals:
    void hoverChanged(bool inside);

  protected:
    // Called once the row's parts exist, then on every palette change.
    virtual void applyColors() = 0;
    // The end of a subclass's constructor: its parts exist, colour them.
    void colorsReady();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool ready_ = false;
    PaletteFollower paletteFollower_;
};

} // namespace corvane
