/*
 * Draws a curve of one value from 0 to 100 per ply with Qt Charts, or a hint text while there are
 * fewer than two values. New inputs and palette changes both go through rebuild(), which drops the
 * chart's series and axes and makes them again from the stored history, index and compact flag.
 * Series cannot carry the current move's label, so rebuild() leaves its point, text and colours on
 * the chart view subclass, which places and paints it over the curve at each paint. A press on the
 * chart is caught by an event filter, mapped back to a ply and handed to the callback.
 */
#include "app/inspector/EvalGraphView.h"

#include "app/look/Palette.h"
#include "app/widgets/SmoothCurve.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QStackedLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Takes the colour by value, so the caller's accent or grid colour keeps its own alpha for the
// next use.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(opacity);
    return color;
}

// Draws the current move's label over the chart, where series cannot put text.
class GraphChartView : public QChartView {
  public:
    using QChartView::QChartView;
    // In chart values (ply, percent), not pixels. Empty means no label: compact mode, no current
    // move, or an index outside the history.
    std::optional<QPointF> labelPoint;
    QString labelText;
    QColor labelText_color, labelBackground;
    // The axis ends' signs, drawn left of the plot.
    bool axisSigns = false;
    QColor axisColor;

  protected:
    // Runs after the scene's items are drawn, so signs and label lie over the curve. The painter
    // works in scene coordinates, while plotArea() and mapToPosition() answer in the chart's; the
    // two agree as long as the chart sits at the scene's origin.
    void drawForeground(QPainter* painter, const QRectF& rect) override {
        QChartView::drawForeground(painter, rect);
        if (axisSigns) {
            QFont font = this->font();
            font.setPointSizeF(10);
            font.setWeight(QFont::DemiBold);
            painter->save();
            painter->setFont(font);
            painter->setPen(axisColor);
            const QRectF plot = chart()->plotArea();
            // Each sign gets a box 20 high centred on an end of the plot, so "+" stands level with
            // 100 and the minus with 0. The box ends 3 short of the plot, in the extra left margin
            // that rebuild() leaves.
            painter->drawText(QRectF(0, plot.top() - 10, plot.left() - 3, 20),
                              Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+"));
            painter->drawText(QRectF(0, plot.bottom() - 10, plot.left() - 3, 20),
                              Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u2212"));
            painter->restore();
        }
        // Worked out afresh at each paint, because the plot area changes with the widget's size.
        const std::optional<QRectF> box = labelBox();
        if (!box)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(labelBackground);
        painter->drawRoundedRect(*box, 3, 3);
        painter->setFont(labelFont());
        painter->setPen(labelText_color);
        painter->drawText(*box, Qt::AlignCenter, labelText);
        painter->restore();
    }

  public:
    // The curve as drawn, in chart values: the label keeps clear of it.
    std::vector<QPointF> curve;

    // Where the current move's label is drawn, in the scene: on its side of
    // the point, 4 beyond the marker, or beyond the curve where the curve
    // passes closer under its width, within the plot, and held inside the
    // view at the first and the last ply.
    std::optional<QRectF> labelBox() const {
        if (!labelPoint)
            return std::nullopt;
        const QFontMetricsF metrics(labelFont());
        const QSizeF size(metrics.horizontalAdvance(labelText) + 8, metrics.height() + 2);
        const QPointF at = chart()->mapToPosition(*labelPoint);
        // 4.2 is half the 8.4 marker that rebuild() sets outside compact mode; the two must change
        // together.
        const double gap = 4 + 4.2; // beside the point's marker
        const bool below = EvalGraphView::labelBelow(labelPoint->y());
        // Pixel y grows downwards. With the point at y 100 and a label 14 high, the box above it
        // runs from 77.8 to 91.8; below, it would start at 108.2.
        QRectF box(QPointF(at.x() - size.width() / 2, below ? at.y() + gap : at.y() - gap - size.height()),
                   size);
        const QRectF shown = viewportTransform().inverted().mapRect(QRectF(viewport()->rect()));
        // Centred on the point, then pushed sideways into the visible part. The inner max() keeps
        // the upper bound from falling under the lower one when the label is wider than the view,
        // which std::clamp does not allow.
        box.moveLeft(
            std::clamp(box.left(), shown.left(), std::max(shown.left(), shown.right() - box.width())));
        // The line is 2 wide; its nearest edge under the label's width.
        const double air = 4 + 1;
        // The box moves only vertically here, and only away from the point, so its left and right
        // edges hold for the whole walk and the order of the curve's points does not change the
        // result.
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const QPointF p = chart()->mapToPosition(curve[i]);
            // A segment that crosses an edge of the label counts where it crosses.
            std::vector<QPointF> inside;
            if (p.x() >= box.left() && p.x() <= box.right())
                inside.push_back(p);
            // Samples may lie on either side of an edge with none near it, so the crossing is
            // interpolated. From (10, 40) to (20, 60) with the edge at 14, y is 40 + 20 * 4 / 10 =
            // 48. The product is negative only when the ends lie strictly on opposite sides, so
            // the division never meets a zero width.
            if (i + 1 < curve.size()) {
                const QPointF q = chart()->mapToPosition(curve[i + 1]);
                for (const double edge : {box.left(), box.right()})
                    if ((p.x() - edge) * (q.x() - edge) < 0)
                        inside.emplace_back(edge, p.y() + (q.y() - p.y()) * (edge - p.x()) / (q.x() - p.x()));
            }
            // A label below is moved down past the lowest curve point under it, one above is moved
            // up past the highest. With the curve at y 100 and the box's top at 102, the top goes
            // to 105.
            for (const QPointF& c : inside) {
                if (below && c.y() + air > box.top())
                    box.moveTop(c.y() + air);
                else if (!below && c.y() - air < box.bottom())
                    box.moveBottom(c.y() - air);
            }
        }
        // Applied last, so staying within the plot ranks above keeping clear of the curve. The top
        // is checked after the bottom, so a label taller than the plot is lined up with its top.
        const QRectF plot = chart()->plotArea();
        if (box.bottom() > plot.bottom())
            box.moveBottom(plot.bottom());
        if (box.top() < plot.top())
            box.moveTop(plot.top());
        return box;
    }

  private:
    // Used both to measure the label and to paint it; two different fonts would make the text and
    // its box disagree.
    QFont labelFont() const {
        QFont font = this->font();
        font.setPointSizeF(9);
        font.setWeight(QFont::DemiBold);
        font.setStyleHint(QFont::Monospace);
        font.setFamily(QStringLiteral("monospace"));
        return font;
    }
};

} // namespace

// The sign is written apart from the absolute value, so a negative figure gets the true minus sign
// rather than printf's hyphen. 63.4 gives 13.4 and "+13%"; 48.5 is only 1.5 away and gives "=".
QString EvalGraphView::advantageLabel(double winPercent) {
    const double d = winPercent - 50;
    if (std::abs(d) < 2)
        return QStringLiteral("=");
    return (d > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::asprintf("%.0f", std::abs(d)) +
           QStringLiteral("%");
}

// Non-finite values go to ply 0. The clamp to a billion comes before the cast, since converting a
// double that does not fit an int is undefined. With 8 plies, 7.6 rounds to 8 and is held at 7; a
// count of 0 still gives 0.
int EvalGraphView::indexForValue(double x, int count) {
    if (!std::isfinite(x))
        return 0;
    const double rounded = std::round(std::clamp(x, -1e9, 1e9));
    return std::clamp(static_cast<int>(rounded), 0, std::max(count - 1, 0));
}

// The x of each point is its index in the history, which is what lets a chart x be read back as a
// ply. The qualified call is needed: the member's name hides the free function's.
std::vector<QPointF> EvalGraphView::smoothCurve(const std::vector<double>& values, int samplesPerSegment) {
    std::vector<QPointF> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.emplace_back(double(i), values[i]);
    return corvane::smoothCurve(points, samplesPerSegment);
}

EvalGraphView::EvalGraphView(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    empty_ = new QLabel(emptyText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    QFont font = empty_->font();
    font.setPointSizeF(11);
    empty_->setFont(font);
    chart_ = new QChart;
    chart_->legend()->hide();
    // Chart and view stay transparent so that the rounded fill painted by paintEvent() shows
    // behind the curve.
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chartView_ = new GraphChartView(chart_);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setStyleSheet(QStringLiteral("background: transparent"));
    chartView_->setFrameShape(QFrame::NoFrame);
    // Mouse events of a scroll area are delivered to its viewport, so a filter on the view itself
    // would not see the presses.
    chartView_->viewport()->installEventFilter(this);
    chartView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(empty_);
    stack_->addWidget(chartView_);
    // Must come last: it uses the stack, the hint label, the chart and its view. With the history
    // still empty it shows the hint.
    rebuild();
}

// The index may lie outside the history; rebuild() then draws the curve without a current move.
void EvalGraphView::setInputs(std::vector<double> history, std::optional<int> currentIndex, bool compact) {
    history_ = std::move(history);
    current_ = currentIndex;
    compact_ = compact;
    rebuild();
}

// Goes from the scene to the viewport, then adds the chart view's position to reach this widget's
// coordinates. The cast holds because the constructor makes the view a GraphChartView.
std::optional<QRectF> EvalGraphView::currentLabelRect() const {
    const auto box = static_cast<const GraphChartView*>(chartView_)->labelBox();
    if (!box)
        return std::nullopt;
    return chartView_->viewportTransform().mapRect(*box).translated(chartView_->pos());
}

bool EvalGraphView::showsChart() const {
    return stack_->currentWidget() == chartView_;
}

void EvalGraphView::rebuild() {
    setFixedHeight(compact_ ? compactHeight : fullHeight);
    const QColor accent = Palette::accent.resolve(this);
    const QColor grid = Palette::border.resolve(this);
    const QColor axisText = Palette::textTertiary.resolve(this);
    QPalette emptyPalette = empty_->palette();
    emptyPalette.setColor(QPalette::WindowText, Palette::textQuaternary.resolve(this));
    empty_->setPalette(emptyPalette);
    auto* view = static_cast<GraphChartView*>(chartView_);
    // Cleared before the early return below, so a history that shrinks leaves no label or index of
    // the former curve.
    view->labelPoint.reset();
    drawnCurrent_.reset();
    chart_->removeAllSeries();
    // removeAllSeries() deletes the series, but removeAxis() hands the axis back to the caller, so
    // it has to be deleted here.
    for (QAbstractAxis* axis : chart_->axes())
        chart_->removeAxis(axis), delete axis;
    const int count = static_cast<int>(history_.size());
    // A single value has no segment to draw, so it shows the hint just as an empty history does.
    if (count < 2) {
        stack_->setCurrentWidget(empty_);
        update();
        return;
    }
    stack_->setCurrentWidget(chartView_);
    const int inset = compact_ ? 2 : 6;
    // Room on the left for the axis signs.
    chart_->setContentsMargins(compact_ ? inset : inset + 12, inset, inset, inset);
    view->axisSigns = !compact_;
    view->axisColor = axisText;

    // Categories rather than values: a value axis cannot leave its 0 unlabelled.
    auto* xAxis = new QCategoryAxis;
    // The axis runs over the plies themselves, 0 to count - 1, so indexForValue() needs no offset
    // or scale.
    xAxis->setRange(0, std::max(count - 1, 1));
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(0, 100);
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    QFont labelFont = font();
    if (compact_) {
        xAxis->setVisible(false);
        // Ticks step by 100 from 50, which puts the neighbours at -50 and 150, outside the range:
        // the one grid line left is the balance.
        yAxis->setTickType(QValueAxis::TicksDynamic);
        yAxis->setTickAnchor(50);
        yAxis->setTickInterval(100);
        yAxis->setLabelsVisible(false);
        yAxis->setLineVisible(false);
        yAxis->setGridLineColor(grid);
    } else {
        xAxis->setStartValue(0);
        // Labels start at 10 and stop within the history: 35 plies give 10, 20 and 30.
        for (int tick = 10; tick <= count - 1; tick += 10)
            xAxis->append(QString::number(tick), tick);
        xAxis->setLineVisible(false);
        xAxis->setGridLineColor(withOpacity(grid, 0.25));
        labelFont.setPointSizeF(9);
        xAxis->setLabelsFont(labelFont);
        xAxis->setLabelsColor(axisText);
        yAxis->setTickType(QValueAxis::TicksDynamic);
        yAxis->setTickAnchor(0);
        yAxis->setTickInterval(25);
        yAxis->setLineVisible(false);
        yAxis->setGridLineColor(withOpacity(grid, 0.4));
        // Only the two ends carry a sign; the inner ticks stay unlabelled.
        yAxis->setLabelsVisible(false);
    }

    // A series has to be in the chart before an axis can be attached to it. All share the same two
    // axes, so their values line up; those attached later lie over the earlier ones.
    auto attach = [&](QAbstractSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    };
    auto* balance = new QLineSeries;
    balance->append(0, 50);
    balance->append(std::max(count - 1, 1), 50);
    QPen balancePen(withOpacity(grid, 0.7), 1, Qt::CustomDashLine);
    balancePen.setDashPattern({3, 3});
    balance->setPen(balancePen);
    balance->setName(QStringLiteral("Équilibre"));

    const std::vector<QPointF> curve = smoothCurve(history_);
    // The label avoids the very samples that are drawn, not the raw history, since the smoothed
    // line may bend between two plies.
    view->curve = curve;
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    // The lower edge repeats the curve's x values at 0, so the fill reaches down to the bottom of
    // the plot.
    for (const QPointF& p : curve) {
        upper->append(p);
        lower->append(p.x(), 0);
    }
    auto* area = new QAreaSeries(upper, lower);
    // The area does not own its edges; the chart deletes only what it shows.
    upper->setParent(area);
    lower->setParent(area);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
    // The gradient spans the bounding box of the filled shape, so it is strongest at the curve's
    // highest point, wherever that lies, and not at the 100 level.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, withOpacity(accent, 0.28));
    gradient.setColorAt(1, withOpacity(accent, 0.04));
    area->setBrush(gradient);
    area->setPen(Qt::NoPen);
    attach(area);
    attach(balance);
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("Éval"));
    for (const QPointF& p : curve)
        line->append(p);
    QPen linePen(accent, 2);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    line->setPen(linePen);
    attach(line);

    // An index outside the history is passed over, which also protects the lookup below;
    // drawnCurrent_ then stays empty.
    if (current_ && *current_ >= 0 && *current_ < count) {
        const int i = *current_;
        const double v = history_[static_cast<std::size_t>(i)];
        drawnCurrent_ = i;
        auto* rule = new QLineSeries;
        rule->setName(QStringLiteral("Coup courant"));
        rule->append(i, 0);
        rule->append(i, 100);
        rule->setPen(QPen(withOpacity(accent, 0.35), 1));
        attach(rule);
        auto* point = new QScatterSeries;
        point->append(i, v);
        point->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        // Marker areas of 40 and 70 square points, as diameters.
        point->setMarkerSize(compact_ ? 6.3 : 8.4);
        point->setColor(accent);
        point->setBorderColor(accent);
        attach(point);
        // The compact graph marks the move with its rule and point alone; labelPoint stays empty
        // and labelBox() returns nothing.
        if (!compact_) {
            view->labelPoint = QPointF(i, v);
            view->labelText = advantageLabel(v);
            view->labelText_color = Palette::textPrimary.resolve(this);
            view->labelBackground = Palette::surfaceRaised.resolve(this);
        }
    }
    update();
}

// A press with whatever button is consumed here, even with no callback set, so QChartView never
// handles it. Everything else goes on as usual.
bool EvalGraphView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartView_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int count = static_cast<int>(history_.size());
        if (onSelect_ && count >= 2 && chart_->plotArea().isValid()) {
            // Viewport pixels become scene, then chart, then axis values. With 41 plies on a plot
            // 400 wide starting at x 30, a press at 233 gives 203 / 400 * 40 = 20.3, so ply 20.
            const QPointF scene = chartView_->mapToScene(mouse->position().toPoint());
            const QPointF value = chart_->mapToValue(chart_->mapFromScene(scene));
            onSelect_(indexForValue(value.x(), count));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EvalGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(clip, Palette::backgroundAlt.resolve(this));
}

// Pens, brushes and label colours hold resolved colours, so a palette change needs a full rebuild.
// rebuild() sets a palette on the hint label, not on this widget, so it does not set itself off
// again.
void EvalGraphView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

} // namespace corvane
