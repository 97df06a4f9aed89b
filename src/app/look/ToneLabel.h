#pragma once

#include "app/look/AdaptiveColor.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace corvane {

// A plain-text label in one palette colour, following the window's appearance.
class ToneLabel : public QLabel {
    Q_OBJECT
  public:
    // In the font it inherits.
    ToneLabel(const QString& text, AdaptiveColor color, QWidget* parent = nullptr);
    ToneLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);
    void setTone(AdaptiveColor color);
    AdaptiveColor tone() const { return color_; }
    // The colour drawn now.
    QColor resolvedColor() const { return color_.resolve(this); }

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void applyColor();
    AdaptiveColor color_;
    bool applying_ = false;
};

} // namespace corvane
