#pragma once

#include "app/look/Palette.h"

#include <QWidget>

namespace corvane {

// A one-pixel separator line, horizontal or vertical, in a palette colour.
class BrowserDivider : public QWidget {
    Q_OBJECT
  public:
    explicit BrowserDivider(Qt::Orientation orientation, QWidget* parent = nullptr);
    BrowserDivider(Qt::Orientation orientation, AdaptiveColor color, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Orientation orientation_;
    AdaptiveColor color_ = Palette::borderEmphasis;
};

} // namespace corvane
