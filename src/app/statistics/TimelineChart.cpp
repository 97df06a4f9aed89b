/*
 * Draws the average accuracy per period as a curve that breaks where no game was analysed, under a
 * menu to choose the granularity. timelineMarks() splits the timeline into runs, gaps and bridges,
 * and buildChart() turns each of them into series sharing one pair of axes. The date axis
 * functions work out evenly stepped marks with French labels; the rating card uses them too. The
 * card is built once from the report and does not keep it: a pick in the menu is only written to
 * the model. Pens and brushes are set by applyColours(), and the counts above the points are
 * placed again whenever the plot area changes.
 */
#include "app/statistics/TimelineChart.h"

#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "app/widgets/SmoothCurve.h"

#include <QActionGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace DashboardStats;

namespace {

// Milliseconds since the epoch, the unit in which chartDateAxis() sets its range.
double xOf(const TimelinePoint& point) {
    return double(point.date.toMSecsSinceEpoch());
}

// Dashes are counted in pen widths.
QPen dashedPen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width);
    // Dividing by the width makes on and off lengths in pixels: 4 and 3 with a pen of 1.5 become
    // about 2.67 and 2 widths, drawn as 4 and 3 pixels.
    pen.setDashPattern({on / width, off / width});
    return pen;
}

// Menu text and stored value. The menu and granularityChoiceText() both read this table, so a
// choice added here appears in both; granularityHelp() names its values itself.
const std::pair<const char*, const char*> granularityChoices[] = {
    {"Auto", "auto"}, {"Jour", "day"}, {"Semaine", "week"}, {"Mois", "month"}};

} // namespace

// Analysed games of 3, 0, 0, 2, 1 give the runs {3} and {2, 1}, two gaps and one bridge from the 3
// to the 2. Gaps at either end get no bridge, as there is no run on their far side.
TimelineMarks timelineMarks(const std::vector<TimelinePoint>& timeline) {
    TimelineMarks marks;
    std::vector<TimelinePoint> run;
    for (const TimelinePoint& point : timeline) {
        if (point.analyzedGames >= 1) {
            run.push_back(point);
            continue;
        }
        marks.gaps.push_back(point);
        // Two gaps in a row must not store an empty run: the bridges below call back() and front()
        // on each run. The exchange also leaves run empty for the next stretch.
        if (!run.empty())
            marks.runs.push_back(std::exchange(run, {}));
    }
    if (!run.empty())
        marks.runs.push_back(std::move(run));
    // Written as i + 1 < size because size() - 1 would wrap to a huge number when there is no run.
    for (std::size_t i = 0; i + 1 < marks.runs.size(); ++i)
        marks.bridges.emplace_back(marks.runs[i].back(), marks.runs[i + 1].front());
    marks.showsPoints = timeline.size() <= 60;
    marks.showsCounts = timeline.size() <= 20;
    return marks;
}

QString chartDateFormat(TimeGranularity granularity) {
    return granularity == TimeGranularity::month ? QStringLiteral("MMM yy") : QStringLiteral("d MMM");
}

std::vector<QDateTime> chartDateMarks(const QDateTime& first, const QDateTime& last,
                                      TimeGranularity granularity, int most) {
    // The calendar dates are read in local time, the same time in which startOfDay() places the
    // marks below.
    const QDate from = first.toLocalTime().date(), to = last.toLocalTime().date();
    // The timeline's dates are period starts already; the marks step from the first.
    QDate origin;
    int periods = 0;
    switch (granularity) {
    case TimeGranularity::day:
        origin = from;
        periods = int(from.daysTo(to));
        break;
    case TimeGranularity::week:
        origin = from;
        // Whole weeks only: 17 days count as 2, and the 3 left over get no mark of their own.
        periods = int(from.daysTo(to) / 7);
        break;
    case TimeGranularity::month:
        // Starting on the 1st keeps addMonths() from shortening dates, as it would turn 31 January
        // plus one month into the end of February.
        origin = QDate(from.year(), from.month(), 1);
        // From November to the February after it: 12 + 2 - 11 = 3 periods.
        periods = (to.year() - from.year()) * 12 + to.month() - from.month();
        break;
    }
    // Steps by calendar days or months and not by a fixed number of milliseconds, so the marks
    // stay at the start of a day across a change of clocks.
    const auto at = [&](int n) {
        switch (granularity) {
        case TimeGranularity::day:
            return origin.addDays(n).startOfDay();
        case TimeGranularity::week:
            return origin.addDays(7 * qint64(n)).startOfDay();
        case TimeGranularity::month:
            break;
        }
        return origin.addMonths(n).startOfDay();
    };
    // Rounds periods / (most - 1) up. With most at 6, 30 periods give 34 / 5 = 6 and marks at 0,
    // 6, 12, 18, 24 and 30; 31 periods give a step of 7 and five marks. The outer max keeps the
    // step at 1 or more, without which the loop below would not end when periods is 0.
    const int step = std::max(1, (periods + most - 2) / std::max(1, most - 1));
    std::vector<QDateTime> marks;
    for (int n = 0; n <= periods; n += step)
        if (const QDateTime mark = at(n); mark >= first && mark <= last)
            marks.push_back(mark);
    return marks;
}

QCategoryAxis* chartDateAxis(const QDateTime& first, const QDateTime& last, TimeGranularity granularity) {
    // A chart's own locale is the system's, English on many desktops.
    const QLocale locale(QLocale::French, QLocale::France);
    auto* axis = new QCategoryAxis;
    // By default a category axis centres a label between two limits; here each label has to stand
    // at its own date.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(double(first.toMSecsSinceEpoch()), double(last.toMSecsSinceEpoch()));
    axis->setStartValue(double(first.toMSecsSinceEpoch()));
    // QCategoryAxis needs unique labels and rising end values, so the marks are appended oldest
    // first.
    for (const QDateTime& mark : chartDateMarks(first, last, granularity))
        axis->append(locale.toString(mark.toLocalTime(), chartDateFormat(granularity)),
                     double(mark.toMSecsSinceEpoch()));
    return axis;
}

int chartDateAxisOverhang(QCategoryAxis* axis) {
    const QStringList labels = axis->categoriesLabels();
    // A last label that stands before the axis's end is taken to need no extra room. One at the
    // end hangs out by half its width: 41 pixels give 20.5, rounded up to 21, plus 1, so 22.
    if (labels.isEmpty() || axis->endValue(labels.back()) < axis->max())
        return 0;
    return int(std::ceil(QFontMetricsF(chartAxisFont()).horizontalAdvance(labels.back()) / 2)) + 1;
}

QString timelineTitle(TimeGranularity granularity) {
    switch (granularity) {
    case TimeGranularity::day:
        return dashboardText("Évolution — par jour");
    case TimeGranularity::week:
        return dashboardText("Évolution — par semaine");
    case TimeGranularity::month:
        break;
    }
    return dashboardText("Évolution — par mois");
}

QString granularityChoiceText(const QString& raw) {
    for (const auto& [text, value] : granularityChoices)
        if (raw == QLatin1String(value))
            return dashboardText(text);
    return dashboardText("Auto");
}

QString granularityHelp(const QString& raw) {
    if (raw == QLatin1String("day") || raw == QLatin1String("week") || raw == QLatin1String("month"))
        return QString();
    // Any value other than the three fixed ones counts as automatic, in line with
    // granularityChoiceText().
    return dashboardText("La granularité s'adapte au volume de parties");
}

TimelineCard::TimelineCard(DashboardModel& model, const Report& report, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("corvane.statistics.timeline"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    auto* header = new QHBoxLayout;
    // The title names the granularity of the report, the menu the stored choice: with "auto"
    // stored and a weekly report, the title says "par semaine" while the menu says "Auto".
    title_ =
        new ToneLabel(timelineTitle(report.timelineGranularity), sectionTitleFont(), Palette::textTertiary);
    title_->setObjectName(QStringLiteral("corvane.statistics.timeline.title"));
    header->addWidget(title_);
    header->addStretch(1);

    const QString raw = model_.timelineGranularityRaw();
    menu_ = new MenuToolButton;
    menu_->setObjectName(QStringLiteral("corvane.statistics.timeline.granularity"));
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menu_->setIconSize(QSize(11, 11));
    menu_->setFont(dashboardFont(9, QFont::DemiBold));
    menu_->setMinimumSize(24, 24);
    menu_->setText(granularityChoiceText(raw));
    menu_->setToolTip(granularityHelp(raw));
    auto* popup = new QMenu(dashboardText("Granularité"), menu_);
    auto* group = new QActionGroup(popup);
    group->setExclusive(true);
    for (const auto& [text, value] : granularityChoices) {
        QAction* action = popup->addAction(dashboardText(text));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(value));
        // Compared by shown text, not by stored value, so an unknown stored value ticks "Auto",
        // the same choice the button displays.
        action->setChecked(granularityChoiceText(raw) == dashboardText(text));
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, value = QString::fromLatin1(value)] { model_.setTimelineGranularityRaw(value); });
    }
    menu_->setMenu(popup);
    header->addWidget(menu_);
    stack->addLayout(header);
    buildChart(report);
    // buildChart() sets exactly one of view_ and empty_.
    if (view_)
        stack->addWidget(view_);
    else
        stack->addWidget(empty_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TimelineCard::buildChart(const Report& report) {
    const TimelineMarks marks = timelineMarks(report.timeline);
    // True for an empty timeline and for one made of gaps alone. It has to come before front() and
    // back() below, which need at least one period.
    if (marks.runs.empty()) {
        empty_ = new ToneLabel(dashboardText("Pas assez de données pour la courbe"), dashboardFont(11),
                               Palette::textTertiary);
        empty_->setObjectName(QStringLiteral("corvane.statistics.timeline.empty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setFixedHeight(240);
        return;
    }
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    // Set outright: a shared axis would otherwise span only some of the series.
    QDateTime first = report.timeline.front().date, last = report.timeline.back().date;
    // A single period would give the axis no width. With a day added on each side, its point
    // stands in the middle.
    if (first == last)
        first = first.addDays(-1), last = last.addDays(1);
    QCategoryAxis* xAxis = chartDateAxis(first, last, report.timelineGranularity);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(0, 100);
    yAxis->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    // The chart has to own the series before the axes can be attached. Every series goes through
    // here, so all share the same two scales.
    auto attach = [&](QAbstractSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    };

    for (const TimelinePoint& gap : marks.gaps) {
        auto* rule = new QLineSeries;
        rule->setName(QStringLiteral("trou"));
        rule->append(xOf(gap), 0);
        rule->append(xOf(gap), 100);
        attach(rule);
        rules_.push_back(rule);
    }
    // A bridge joins the last point of one run to the first of the next; applyColours() dashes it,
    // which sets it apart from the measured curve.
    for (std::size_t i = 0; i < marks.bridges.size(); ++i) {
        auto* bridge = new QLineSeries;
        bridge->setName(QStringLiteral("pont") + QString::number(i));
        bridge->append(xOf(marks.bridges[i].first), marks.bridges[i].first.avgAccuracy);
        bridge->append(xOf(marks.bridges[i].second), marks.bridges[i].second.avgAccuracy);
        attach(bridge);
        bridges_.push_back(bridge);
    }
    // Each scatter series is given one colour, so points resting on a single analysed game go to a
    // second, paler series.
    auto* solid = new QScatterSeries;
    auto* faint = new QScatterSeries;
    for (std::size_t i = 0; i < marks.runs.size(); ++i) {
        std::vector<QPointF> points;
        for (const TimelinePoint& point : marks.runs[i]) {
            points.emplace_back(xOf(point), point.avgAccuracy);
            if (marks.showsPoints)
                (point.analyzedGames < 2 ? faint : solid)->append(xOf(point), point.avgAccuracy);
            if (marks.showsCounts) {
                auto* count = new QGraphicsSimpleTextItem(QString::number(point.games), chart_);
                count->setFont(dashboardFont(8, QFont::Normal, true));
                // The strength of the count is kept in the item for applyColours() to read. It
                // depends on all games played, while the paleness of the point depends on analysed
                // ones: 5 games with 1 analysed give a pale point under a full-strength count.
                count->setData(0, point.games < 2 ? 0.5 : 1.0);
                counts_.emplace_back(QPointF(xOf(point), point.avgAccuracy), count);
            }
        }
        auto* line = new QLineSeries;
        line->setName(QStringLiteral("mesure") + QString::number(i));
        // Each run is smoothed by itself, so the curve does not reach across a gap.
        for (const QPointF& p : smoothCurve(points))
            line->append(p);
        attach(line);
        lines_.push_back(line);
    }
    // Both series are attached even when they stay empty, as they do above 60 periods, so solid_
    // and faint_ are set whenever chart_ is.
    for (const auto& [series, alpha] : {std::pair{solid, 1.0}, std::pair{faint, 0.3}}) {
        series->setName(alpha < 1 ? QStringLiteral("points-pâles") : QStringLiteral("points"));
        series->setMarkerSize(6);
        series->setBorderColor(Qt::transparent);
        attach(series);
    }
    solid_ = solid;
    faint_ = faint;
    // The last date and the last point's count are centred on the plot's end.
    int overhang = chartDateAxisOverhang(xAxis);
    // Only a count at the axis's right end can stick out; the margin takes the larger of its half
    // width and that of the last date.
    for (const auto& [value, count] : counts_)
        if (value.x() >= xAxis->max())
            overhang = std::max(overhang, int(std::ceil(count->boundingRect().width() / 2)) + 1);
    chart_->setMargins(QMargins(0, 8, overhang, 0));
    // Has to follow the assignments of solid_ and faint_, which it uses without a test once chart_
    // is set.
    applyColours();
    view_ = new QChartView(chart_);
    view_->setObjectName(QStringLiteral("corvane.statistics.timeline.chart"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(240);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    view_->setFrameShape(QFrame::NoFrame);
    // The counts are plain items, not tied to the data, so they must be moved each time a resize
    // or a new layout shifts the plot.
    connect(chart_, &QChart::plotAreaChanged, this, &TimelineCard::placeCounts);
}

void TimelineCard::placeCounts() {
    for (const auto& [value, item] : counts_) {
        // No series is named, so the chart maps through its first one; that holds for all counts
        // because the axes are shared.
        const QPointF at = chart_->mapToPosition(value);
        const QRectF box = item->boundingRect();
        // Centred above the point with 5 pixels between: a 12 by 10 box for a point at (100, 50)
        // goes to (94, 35) and ends at 45.
        item->setPos(at.x() - box.width() / 2, at.y() - box.height() - 5);
    }
}

void TimelineCard::applyColours() {
    // The symbol follows the scheme: left black, it vanished on the dark card.
    menu_->setIcon(tintedSymbol(QStringLiteral("calendar"), this));
    // The menu exists in both forms of the card, so its icon is set before this test.
    if (!chart_)
        return;
    const QColor accent = Palette::accent.resolve(this);
    for (QLineSeries* rule : rules_)
        rule->setPen(dashedPen(withAlpha(Palette::textTertiary.resolve(this), 0.22), 1, 2, 3));
    for (QLineSeries* bridge : bridges_)
        bridge->setPen(dashedPen(withAlpha(accent, 0.45), 1.5, 4, 3));
    for (QLineSeries* line : lines_)
        line->setPen(QPen(accent, 2));
    solid_->setColor(accent);
    faint_->setColor(withAlpha(accent, 0.3));
    for (const auto& [value, item] : counts_)
        item->setBrush(withAlpha(Palette::textQuaternary.resolve(this), item->data(0).toDouble()));
    styleChartAxes(chart_, this);
}

void TimelineCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// For a card without a curve, buildChart() returns before it colours anything, so the menu may get
// its first icon here.
void TimelineCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyColours();
}

void TimelineCard::paintEvent(QPaintEvent*) {
    paintCard(this, QColor(255, 255, 255, 10), Palette::border.resolve(this), 10);
}

} // namespace corvane
