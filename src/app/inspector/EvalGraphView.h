#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QStackedLayout;

namespace corvane {

// White's winning chances over the main line, one point per ply, with the
// balance line and the current move; a click selects the nearest ply.
class EvalGraphView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString emptyText =
        QStringLiteral("Lancez l'analyse pour voir la courbe d'évaluation");
    static constexpr int fullHeight = 180;
    static constexpr int compactHeight = 60;

    // "=" within 2 points of balance, else "+12%" or "−19%".
    static QString advantageLabel(double winPercent);
    // The label goes below the point only near the top, where above would clip.
    static bool labelBelow(double winPercent) { return winPercent > 75; }
    // A chart x value to a ply, nearest index, kept within the history.
    static int indexForValue(double x, int count);
    // One smooth curve through every point, shared by the line and the area.
    static std::vector<QPointF> smoothCurve(const std::vector<double>& values, int samplesPerSegment = 8);

    explicit EvalGraphView(QWidget* parent = nullptr);

    void setInputs(std::vector<double> history, std::optional<int> currentIndex, bool compact);
    void setOnSelectMove(std::function<void(int)> onSelect) { onSelect_ = std::move(onSelect); }

    bool showsChart() const;
    QChart* chart() const { return chart_; }
    QChartView* chartView() const { return chartView_; }
    QLabel* emptyLabel() const { return empty_; }
    // The current move's index when it is drawn.
    std::optional<int> drawnCurrentIndex() const { return drawnCurrent_; }
    // Where its label is drawn, in this view's coordinates.
    std::optional<QRectF> currentLabelRect() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();

    std::vector<double> history_;
    std::optional<int> current_;
    std::optional<int> drawnCurrent_;
    bool compact_ = false;
    std::function<void(int)> onSelect_;
    QStackedLayout* stack_;
    QLabel* empty_;
    QChartView* chartView_;
    QChart* chart_;
};

} // namespace corvane
