/*
 * Builds the card that plots one time class's rating over time. The free functions make the
 * choices (form of the card, class, points, Y range) and hold no state; rebuild() calls them in
 * turn and creates the labels, menu and chart from their answers. The card keeps its own copy of
 * the report, so a pick in the menu travels to the model, comes back as ratingTimeClassChanged and
 * rebuilds the contents from the same data. Colours are set apart from the build, by
 * applyColours(), which also runs on show and on a palette change.
 */
#include "app/statistics/RatingChart.h"

#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/TimelineChart.h"
#include "app/widgets/SmoothCurve.h"

#include <QActionGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace corvane {

using namespace DashboardStats;

// A report without rating classes gives none however many names are in effect, so the hint to
// choose an account appears only when there would be ratings to show.
RatingCardForm ratingCardForm(const QStringList& effectiveUsernames, const Report& report) {
    if (effectiveUsernames.size() >= 2 && !report.ratingTimeClasses.isEmpty())
        return RatingCardForm::accountHint;
    return report.ratingTimeClasses.isEmpty() ? RatingCardForm::none : RatingCardForm::chart;
}

// With "rapid" stored and a report listing bullet and blitz, bullet is returned. Since nothing is
// written back, rapid is selected again as soon as a report lists it. The result is empty only
// when the report lists no class.
std::optional<QString> selectedRatingTimeClass(const QString& stored, const QStringList& reportClasses) {
    if (!stored.isEmpty() && reportClasses.contains(stored))
        return stored;
    if (reportClasses.isEmpty())
        return std::nullopt;
    return reportClasses.first();
}

QString ratingTimeClassLabel(const QString& timeClass) {
    if (timeClass == QLatin1String("bullet"))
        return dashboardText("Bullet");
    if (timeClass == QLatin1String("blitz"))
        return dashboardText("Blitz");
    if (timeClass == QLatin1String("rapid"))
        return dashboardText("Rapide");
    if (timeClass == QLatin1String("classical"))
        return dashboardText("Classique");
    // An unknown class still gets a readable label. The menu passes on the class string itself, so
    // a pick does not depend on this text.
    return dashboardText("Cadence");
}

std::vector<RatingPoint> ratingClassPoints(const std::vector<RatingPoint>& points, const QString& timeClass) {
    std::vector<RatingPoint> kept;
    for (const RatingPoint& point : points)
        if (point.timeClass == timeClass)
            kept.push_back(point);
    // rebuild() takes the first and last points as the ends of the date axis, so the order
    // matters. The sort is stable: points with the same date keep the report's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RatingPoint& a, const RatingPoint& b) { return a.date < b.date; });
    return kept;
}

std::pair<double, double> ratingDomain(const std::vector<RatingPoint>& points) {
    // minmax_element on an empty range returns end iterators, which must not be dereferenced.
    if (points.empty())
        return {0, 0};
    const auto [lo, hi] =
        std::minmax_element(points.begin(), points.end(),
                            [](const RatingPoint& a, const RatingPoint& b) { return a.rating < b.rating; });
    const double mid = (double(lo->rating) + double(hi->rating)) / 2;
    // Ratings from 1500 to 1600 give a span of 140 around 1550, so 1480 to 1620. A flat 1500 would
    // give a span of 40; it is raised to 60, so 1470 to 1530, and the axis keeps a height.
    const double span = std::max(double(hi->rating - lo->rating) + 40, 60.0);
    return {mid - span / 2, mid + span / 2};
}

RatingCard* RatingCard::make(DashboardModel& model, const Report& report) {
    // Tested before construction, so the caller gets null instead of a blank card. The card
    // returned has no parent yet: the caller has to place it or delete it.
    if (ratingCardForm(model.effectiveUsernames(), report) == RatingCardForm::none)
        return nullptr;
    return new RatingCard(model, report);
}

RatingCard::RatingCard(DashboardModel& model, const Report& report, QWidget* parent)
    : QWidget(parent), model_(model), report_(report) {
    setObjectName(QStringLiteral("corvane.statistics.rating"));
    // This layout has to exist before rebuild() runs, because rebuild() casts layout() to a
    // QVBoxLayout and adds the body to it.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
    // A pick redraws from this report; nothing is recomputed.
    connect(&model_, &DashboardModel::ratingTimeClassChanged, this, &RatingCard::rebuild);
}

void RatingCard::rebuild() {
    // A pick comes from a menu that lives inside the old body, and its signal may still be running
    // here, so deletion waits for the event loop. Hiding the body takes it out of the layout until
    // then.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // These point into the old body. Cleared, they make the accessors return null for whatever the
    // new form does not build, and applyColours() stop early when there is no chart.
    title_ = hint_ = empty_ = nullptr;
    menu_ = nullptr;
    chart_ = nullptr;
    line_ = nullptr;
    marks_ = nullptr;
    body_ = new QWidget;
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);

    if (ratingCardForm(model_.effectiveUsernames(), report_) == RatingCardForm::accountHint) {
        stack->setSpacing(6);
        title_ = new ToneLabel(dashboardText("Classement"), sectionTitleFont(), Palette::textTertiary);
        stack->addWidget(title_);
        hint_ = new ToneLabel(
            dashboardText("Choisissez un compte pour voir l'évolution de votre classement : les "
                          "échelles de deux comptes ne se comparent pas."),
            dashboardFont(11), Palette::textTertiary);
        hint_->setObjectName(QStringLiteral("corvane.statistics.rating.hint"));
        hint_->setWordWrap(true);
        stack->addWidget(hint_);
        return;
    }
    const std::optional<QString> selected =
        selectedRatingTimeClass(model_.ratingTimeClassRaw(), report_.ratingTimeClasses);
    // Reached only when the report lists no class, which make() rules out; a card constructed
    // directly then keeps an empty body.
    if (!selected)
        return;
    stack->setSpacing(8);
    auto* header = new QHBoxLayout;
    title_ = new ToneLabel(dashboardText("Classement — ") + ratingTimeClassLabel(*selected),
                           sectionTitleFont(), Palette::textTertiary);
    title_->setObjectName(QStringLiteral("corvane.statistics.rating.title"));
    header->addWidget(title_);
    header->addStretch(1);
    menu_ = new MenuToolButton;
    menu_->setObjectName(QStringLiteral("corvane.statistics.rating.timeClass"));
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menu_->setIcon(SymbolIcons::icon(QStringLiteral("clock")));
    menu_->setIconSize(QSize(11, 11));
    menu_->setFont(dashboardFont(9, QFont::DemiBold));
    menu_->setMinimumSize(24, 24);
    menu_->setText(ratingTimeClassLabel(*selected));
    menu_->setToolTip(dashboardText(
        "Bullet, blitz et rapide n'ont pas la même échelle de classement — une cadence à la fois"));
    auto* popup = new QMenu(dashboardText("Cadence"), menu_);
    // An action group is exclusive by default, so one class is ticked at a time.
    auto* group = new QActionGroup(popup);
    for (const QString& timeClass : report_.ratingTimeClasses) {
        QAction* action = popup->addAction(ratingTimeClassLabel(timeClass));
        action->setCheckable(true);
        action->setChecked(timeClass == *selected);
        action->setData(timeClass);
        group->addAction(action);
        // triggered fires on a user's choice but not on the setChecked() call above, so building
        // the menu does not write to the model.
        connect(action, &QAction::triggered, this,
                [this, timeClass] { model_.setRatingTimeClassRaw(timeClass); });
    }
    menu_->setMenu(popup);
    header->addWidget(menu_);
    stack->addLayout(header);

    const std::vector<RatingPoint> points = ratingClassPoints(report_.ratingTimeline, *selected);
    // A curve needs two points. The menu is already in place above, so another class can still be
    // picked from this state.
    if (points.size() < 2) {
        empty_ = new ToneLabel(dashboardText("Pas encore assez de parties classées pour une courbe"),
                               dashboardFont(11), Palette::textTertiary);
        empty_->setObjectName(QStringLiteral("corvane.statistics.rating.empty"));
        empty_->setAlignment(Qt::AlignCenter);
        // The same height as the chart view below, so the card does not jump when a pick switches
        // between the curve and this text.
        empty_->setFixedHeight(200);
        stack->addWidget(empty_);
        return;
    }
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    QCategoryAxis* xAxis =
        chartDateAxis(points.front().date, points.back().date, report_.timelineGranularity);
    auto* yAxis = new QValueAxis;
    const auto [low, high] = ratingDomain(points);
    yAxis->setRange(low, high);
    yAxis->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    chart_->setMargins(QMargins(0, 4, chartDateAxisOverhang(xAxis), 0));
    std::vector<QPointF> values;
    for (const RatingPoint& point : points)
        values.emplace_back(double(point.date.toMSecsSinceEpoch()), double(point.rating));
    line_ = new QLineSeries;
    line_->setName(QStringLiteral("classement"));
    // The line follows the smoothed curve, while the markers below stand on the real values.
    for (const QPointF& p : smoothCurve(values))
        line_->append(p);
    // A series can be attached only to axes of the chart it belongs to, so the axes and the series
    // are added first.
    chart_->addSeries(line_);
    line_->attachAxis(xAxis);
    line_->attachAxis(yAxis);
    // With 60 points the markers are drawn; with 61 only the line remains and marks_ stays null,
    // which applyColours() tests.
    if (points.size() <= 60) {
        marks_ = new QScatterSeries;
        marks_->setName(QStringLiteral("points"));
        marks_->setMarkerSize(6);
        marks_->setBorderColor(Qt::transparent);
        for (const QPointF& p : values)
            marks_->append(p);
        chart_->addSeries(marks_);
        marks_->attachAxis(xAxis);
        marks_->attachAxis(yAxis);
    }
    // The view takes ownership of the chart, so deleting the body later removes the chart and its
    // series too.
    auto* view = new QChartView(chart_);
    view->setObjectName(QStringLiteral("corvane.statistics.rating.chart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(200);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFrameShape(QFrame::NoFrame);
    stack->addWidget(view);
    applyColours();
}

// Does nothing for the hint and for the text shown when points are too few, since neither has a
// chart. Otherwise line_ is set whenever chart_ is.
void RatingCard::applyColours() {
    if (!chart_)
        return;
    const QColor accent = Palette::accent.resolve(this);
    line_->setPen(QPen(accent, 2));
    if (marks_)
        marks_->setColor(accent);
    styleChartAxes(chart_, this);
}

void RatingCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// make() creates the card without a parent, so the colours are resolved again once it is shown in
// its window.
void RatingCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyColours();
}

void RatingCard::paintEvent(QPaintEvent*) {
    // The fill is white at an alpha of 10 out of 255, about 4 %, so what lies behind the card
    // shows through.
    paintCard(this, QColor(255, 255, 255, 10), Palette::border.resolve(this), 10);
}

} // namespace corvane
