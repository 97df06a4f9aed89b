#pragma once

#include <QPixmap>
#include <QProxyStyle>

class QStyleOptionSlider;

namespace corvane {

// The application's style: Fusion, with each scroll bar's groove drawn from
// a picture kept in Qt's pixmap cache per size, state and palette. Fusion
// fills the groove with a gradient on every paint, which Qt spreads over its
// thread pool for a tall bar: a step through a long table then waited on
// other threads.
class AppStyle : public QProxyStyle {
  public:
    AppStyle();

    // Makes this the application's style.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

  private:
    QPixmap groove(const QStyleOptionSlider& bar, const QWidget* widget, qreal ratio) const;
};

} // namespace corvane
