#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/look/ToneLabel.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QChart;

namespace corvane {

// The dashboard's own side colours, not the board's.
inline const QColor dashboardWhiteColor = QColor::fromRgbF(0.96f, 0.93f, 0.85f);
inline const QColor dashboardBlackColor = QColor::fromRgbF(0.90f, 0.58f, 0.28f);

QColor withAlpha(QColor color, double alpha);

// A card's rounded frame. The fine outline is one device pixel on its pixel's centre: half a point on sharp
// screens, and its exact colour on any.
void paintCard(QWidget* widget, const QColor& fill, const QColor& stroke, double radius);

// The charts' axes in the palette of the widget showing them.
void styleChartAxes(QChart* chart, const QWidget* widget);
// The font of the charts' axis labels.
QFont chartAxisFont();

// The system font at a point size and weight, or its monospaced twin.
QFont dashboardFont(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// The small disc that stands for a side.
class SideDot : public QWidget {
  public:
    SideDot(const QColor& color, int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

// A symbol drawn square in one palette colour.
class SymbolView : public QWidget {
    Q_OBJECT
  public:
    SymbolView(const QString& symbol, int pixelSize, AdaptiveColor color, QWidget* parent = nullptr);
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    int size_;
    AdaptiveColor color_;
};

} // namespace corvane
