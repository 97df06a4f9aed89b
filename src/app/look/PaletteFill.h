#pragma once

#include "app/look/AdaptiveColor.h"

#include <QPainter>
#include <QWidget>

namespace corvane {

// A plain area of one palette colour: a panel's ground, a divider.
class PaletteFill : public QWidget {
  public:
    PaletteFill(AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_.resolve(this)); }

  private:
    AdaptiveColor color_;
};

} // namespace corvane
