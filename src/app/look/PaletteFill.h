#pragma once

#include "app/look/AdaptiveColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace corvane {

// A plain area of one palette colour: a panel's ground, a divider, a card
// with rounded corners.
class PaletteFill : public QWidget {
  public:
    PaletteFill(AdaptiveColor color, QWidget* parent, double cornerRadius = 0)
        : QWidget(parent), color_(color), radius_(cornerRadius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (radius_ <= 0) {
            painter.fillRect(rect(), color_.resolve(this));
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, color_.resolve(this));
    }

  private:
    AdaptiveColor color_;
    double radius_;
};

} // namespace corvane
