#pragma once

#include "core/statistics/DashboardStats.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QGraphicsSimpleTextItem;
class QLabel;
class QToolButton;

class QCategoryAxis;
class QChart;
class QLineSeries;
class QScatterSeries;
class QChartView;

namespace corvane {

class AppTooltips;
class DashboardModel;

// The marks of the evolution chart: runs of analysed periods, the bridges
// between neighbouring runs and the periods without analysed game.
struct TimelineMarks {
    std::vector<std::vector<DashboardStats::TimelinePoint>> runs;
    std::vector<DashboardStats::TimelinePoint> gaps;
    std::vector<std::pair<DashboardStats::TimelinePoint, DashboardStats::TimelinePoint>> bridges;
    // Gap points count towards both limits.
    bool showsPoints = false;
    bool showsCounts = false;
};
TimelineMarks timelineMarks(const std::vector<DashboardStats::TimelinePoint>& timeline);

// The X axis labels: "MMM yy" for months, "d MMM" for days and weeks.
QString chartDateFormat(DashboardStats::TimeGranularity granularity);
// The X axis marks over [first, last]: period starts a whole number of
// periods apart, at most `most` of them, so no two read the same.
std::vector<QDateTime> chartDateMarks(const QDateTime& first, const QDateTime& last,
                                      DashboardStats::TimeGranularity granularity, int most = 6);
// An X axis over [first, last] with a label at each of those marks.
QCategoryAxis* chartDateAxis(const QDateTime& first, const QDateTime& last,
                             DashboardStats::TimeGranularity granularity);
// How far the axis's last label reaches past the plot's right edge, where it
// stands centred on the axis's end: the chart keeps that much room beside it.
int chartDateAxisOverhang(QCategoryAxis* axis);
// "Évolution — par semaine".
QString timelineTitle(DashboardStats::TimeGranularity granularity);
// The stored choice as the menu shows it: "Jour", "Semaine", "Mois", else "Auto".
QString granularityChoiceText(const QString& raw);
// Said only while the report picks the granularity.
QString granularityHelp(const QString& raw);

// The evolution card: its title and granularity menu over the chart.
class TimelineCard : public QWidget {
    Q_OBJECT
  public:
    TimelineCard(DashboardModel& model, const DashboardStats::Report& report, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QToolButton* granularityMenu() const { return menu_; }
    // None when there is not enough data for a curve.
    QChart* chart() const { return chart_; }
    QLabel* emptyLabel() const { return empty_; }
    // The game counts above the points.
    int countLabels() const { return int(counts_.size()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildChart(const DashboardStats::Report& report);
    void placeCounts();
    // Pens follow the window's appearance.
    void applyColours();

    DashboardModel& model_;
    QLabel* title_ = nullptr;
    QToolButton* menu_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<std::pair<QPointF, QGraphicsSimpleTextItem*>> counts_;
    std::vector<QLineSeries*> rules_;
    std::vector<QLineSeries*> bridges_;
    std::vector<QLineSeries*> lines_;
    QScatterSeries* solid_ = nullptr;
    QScatterSeries* faint_ = nullptr;
};

} // namespace corvane
