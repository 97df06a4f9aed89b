#pragma once

#include <QPixmap>
#include <QProxyStyle>

class QAbstractButton;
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
    // A checkable button of a segmented control: Fusion tells its chosen state
    // by a faint shade alone, so the chosen segment is filled with the accent.
    static void markSegment(QAbstractButton* button);
    static bool isChosenSegment(const QStyleOption* option, const QWidget* widget);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

  private:
    QPixmap groove(const QStyleOptionSlider& bar, const QWidget* widget, qreal ratio) const;
};

} // namespace corvane
