#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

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
    static inline const QColor dotColor{212, 175, 55};

    EvalSparklineView(std::vector<double> history, std::vector<int> criticalPlies, int height, Colors colors,
                      QWidget* parent = nullptr);

    void setHistory(std::vector<double> history, std::vector<int> criticalPlies);
    // Where entry i lies in a w × h picture; values are not clamped.
    static QPointF pointAt(const std::vector<double>& history, int i, double w, double h);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> history_;
    std::vector<int> critical_;
    Colors colors_;
};

} // namespace corvane
