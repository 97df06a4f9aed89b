/*
 * Maps evaluations from 0 to 100 onto a curve that spans the full width, with 100 at the top edge
 * and 0 at the bottom. The widget only stores the two lists and colours; the static paint takes
 * all it needs as arguments and gets each position from pointAt. It paints from back to front:
 * background, middle line, area, curve, dots, then the two signs.
 */
#include "app/board/EvalSparklineView.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

EvalSparklineView::EvalSparklineView(std::vector<double> history, std::vector<int> criticalPlies, int height,
                                     Colors colors, QWidget* parent)
    : QWidget(parent), history_(std::move(history)), critical_(std::move(criticalPlies)), colors_(colors) {
    setFixedHeight(height);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EvalSparklineView::setHistory(std::vector<double> history, std::vector<int> criticalPlies) {
    history_ = std::move(history);
    critical_ = std::move(criticalPlies);
    update();
}

// Needs at least two entries, because the step divides by n - 1; paint checks this first. With 5
// entries in a 200 × 40 picture, entry 2 at 75 lands at (100, 10).
QPointF EvalSparklineView::pointAt(const std::vector<double>& history, int i, double w, double h) {
    const auto n = static_cast<double>(history.size());
    return {i * w / (n - 1), h * (1 - history[static_cast<std::size_t>(i)] / 100)};
}

void EvalSparklineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), history_, critical_, colors_, font());
}

void EvalSparklineView::paint(QPainter& painter, const QRectF& rect, const std::vector<double>& history,
                              const std::vector<int>& criticalPlies, const Colors& colors, QFont font) {
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = rect.width(), h = rect.height();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, w, h), colors.background);

    QPen median(colors.median, 0.5, Qt::CustomDashLine);
    median.setDashPattern({3 / 0.5, 3 / 0.5}); // dash lengths count in pen widths
    painter.setPen(median);
    painter.drawLine(QPointF(0, h * 0.5), QPointF(w, h * 0.5));

    const int n = static_cast<int>(history.size());
    if (n >= 2) {
        QPainterPath curve;
        curve.moveTo(pointAt(history, 0, w, h));
        for (int i = 1; i < n; ++i)
            curve.lineTo(pointAt(history, i, w, h));
        // The first and last points lie at x = 0 and x = w, so the sides down to the bottom
        // corners are vertical.
        QPainterPath area;
        area.moveTo(0, h);
        for (int i = 0; i < n; ++i)
            area.lineTo(pointAt(history, i, w, h));
        area.lineTo(w, h);
        area.closeSubpath();
        painter.fillPath(area, colors.area);
        QPen line(colors.curve, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        painter.strokePath(curve, line);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(dotColor);
        // Plies index the history directly; those outside it are skipped.
        for (int ply : criticalPlies)
            if (ply >= 0 && ply < n)
                painter.drawEllipse(pointAt(history, ply, w, h), 3, 3);
    }

    font.setPointSizeF(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(ReportPalette::pdfMuted);
    // Measured for the painter's own device, so the signs keep their distance from the edges at
    // its resolution.
    const QFontMetricsF metrics(font, painter.device());
    painter.drawText(QPointF(3, 1 + metrics.ascent()), QStringLiteral("+"));
    painter.drawText(QPointF(3, h - 1 - metrics.descent()), QStringLiteral("\u2212"));
    painter.restore();
}

} // namespace corvane
