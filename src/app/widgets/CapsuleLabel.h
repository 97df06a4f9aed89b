#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/look/Palette.h"

#include <QLabel>

#include <optional>

namespace corvane {

// A plain-text label on a filled shape of its own colour: a capsule, or a
// rounded rectangle when a corner radius is given.
class CapsuleLabel : public QLabel {
  public:
    CapsuleLabel(QWidget* parent, int padX, int padY, std::optional<double> cornerRadius = std::nullopt);

    void setCapsule(AdaptiveColor color, double opacity);
    AdaptiveColor capsuleColor() const { return capsule_; }
    double capsuleOpacity() const { return opacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> cornerRadius_;
    AdaptiveColor capsule_ = Palette::surfaceRaised;
    double opacity_ = 1;
};

} // namespace corvane
