#pragma once

#include "app/look/ReportPalette.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <vector>

class QPainter;

namespace corvane {

// A small still picture of a game's evaluation: curve, area under it, the
// 50 % line and a dot on each critical ply. Takes no input.
class EvalSparklineView : public QWidget {
    Q_OBJECT
  public:
    struct Colors {
        QColor curve;
        QColor area;
        QColor background;
        QColor median;
    };
    static inline const QColor& dotColor = ReportPalette::pdfGold;

    EvalSparklineView(std::vector<double> history, std::vector<int> criticalPlies, int height, Colors colors,
                      QWidget* parent = nullptr);

    void setHistory(std::vector<double> history, std::vector<int> criticalPlies);
    // Where entry i lies in a w × h picture; values are not clamped.
    static QPointF pointAt(const std::vector<double>& history, int i, double w, double h);
    // The whole picture in `rect`; the widget and printed pages draw through it.
    static void paint(QPainter& painter, const QRectF& rect, const std::vector<double>& history,
                      const std::vector<int>& criticalPlies, const Colors& colors, QFont font);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> history_;
    std::vector<int> critical_;
    Colors colors_;
};

} // namespace corvane
