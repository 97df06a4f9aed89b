/*
 * Holds the drawing helpers and small widgets the dashboard's parts share: card frames, chart
 * axes, fonts, side discs and symbols. The two widgets have a fixed square size and draw
 * themselves on each paint, whereas styleChartAxes writes its colours into the chart once.
 */
#include "app/statistics/DashboardLook.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"

#include <QAbstractAxis>
#include <QChart>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

QColor withAlpha(QColor color, double alpha) {
    // Replaces the colour's alpha, whatever it was, rather than multiplying it.
    color.setAlphaF(float(alpha));
    return color;
}

void paintCard(QWidget* widget, const QColor& fill, const QColor& stroke, double radius) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // On a screen with ratio 2 the line is 0.5 wide and the shape is inset by 0.25, so the
    // stroke's outer edge meets the widget's edge and is not clipped.
    const double line = 1.0 / widget->devicePixelRatioF();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius,
                         radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, line));
    painter.drawPath(shape);
}

void styleChartAxes(QChart* chart, const QWidget* widget) {
    // Reaches only axes already attached, and the colours are resolved here and now: call it after
    // the axes are added, and again when the appearance changes.
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsColor(Palette::textTertiary.resolve(widget));
        axis->setGridLineColor(Palette::border.resolve(widget));
        axis->setLinePenColor(Palette::border.resolve(widget));
        axis->setLabelsFont(chartAxisFont());
    }
}

QFont chartAxisFont() {
    return dashboardFont(9);
}

SideDot::SideDot(const QColor& color, int size, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(size, size);
}

void SideDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color_);
    if (colorSchemeOf(this) == ColorScheme::light) {
        // Each rim is inset by half its pen width, 0.5 here and 0.25 below, or its outer half
        // would be clipped.
        painter.setPen(QPen(Palette::whiteMarkRim, 1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    painter.setPen(QPen(QColor(255, 255, 255, 77), 0.5));
    painter.drawEllipse(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

QFont dashboardFont(double points, QFont::Weight weight, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

SymbolView::SymbolView(const QString& symbol, int pixelSize, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(pixelSize), color_(color) {
    setFixedSize(pixelSize, pixelSize);
}

void SymbolView::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    // The size is fixed, so a new symbol needs a repaint but no new layout.
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, SymbolIcons::pixmap(symbol_, size_, color_.resolve(this), devicePixelRatioF()));
}

} // namespace corvane
