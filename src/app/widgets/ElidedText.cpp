/*
 * Wraps text at spaces, cuts what does not fit and paints the result. Measuring and painting both
 * go through elidedLines(), so the height asked for matches the lines drawn. Its result uses line
 * breaks as separators, which is why the text's own breaks are turned into spaces before it is
 * called.
 */
#include "app/widgets/ElidedText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace corvane {

QString elidedLines(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics metrics(font);
    // A limit of one or less is treated as a single line.
    if (metrics.horizontalAdvance(text) <= width || maxLines <= 1)
        return metrics.elidedText(text, Qt::ElideRight, width);
    QStringList lines;
    const QStringList words = text.split(QLatin1Char(' '));
    qsizetype used = 0;
    // Fills all lines but the last: with maxLines 3 it makes at most two, and the remaining words
    // go to the third.
    while (used < words.size() && lines.size() < maxLines - 1) {
        QString line;
        for (; used < words.size(); ++used) {
            const QString next = line.isEmpty() ? words[used] : line + QLatin1Char(' ') + words[used];
            // A word too wide for the line is still taken when the line is empty, then cut below.
            // Each pass thus uses at least one word, and the loop ends.
            if (metrics.horizontalAdvance(next) > width && !line.isEmpty())
                break;
            line = next;
        }
        lines << metrics.elidedText(line, Qt::ElideRight, width);
    }
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    // Nothing is left when the words ran out early; the check avoids a blank last line.
    if (!rest.isEmpty())
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

ElidedText::ElidedText(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(std::max(1, maxLines)) {
    // Ignored lets a layout give any width, down to zero, whatever the hint says.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedText::setColor(AdaptiveColor color, double opacity) {
    color_ = color;
    opacity_ = opacity;
    update();
}

QString ElidedText::shownText() const {
    // Line breaks in a comment are spaces here: the block stays within its lines.
    QString flat = text_;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return elidedLines(flat, font(), std::max(1, width()), maxLines_);
}

QSize ElidedText::sizeHint() const {
    // Rounded up: eliding compares the text's fractional width, so a rounded
    // width could cut a text that was given exactly its hint.
    const int advance = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    // The height is measured at 400, the widest hint; narrower widths get theirs from
    // heightForWidth().
    return {std::min(advance, 400), heightForWidth(400)};
}

QSize ElidedText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

int ElidedText::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    QString flat = text_;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Two separators mean three lines, hence the added one.
    const int lines =
        int(elidedLines(flat, font(), std::max(1, width), maxLines_).count(QLatin1Char('\n'))) + 1;
    return lines * metrics.lineSpacing();
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = color_ ? color_->resolve(this) : palette().color(QPalette::WindowText);
    // Multiplies the colour's own alpha: 0.5 at opacity 0.5 paints at 0.25.
    color.setAlphaF(float(color.alphaF() * opacity_));
    painter.setPen(color);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QStringList lines = shownText().split(QLatin1Char('\n'));
    // drawText() takes the baseline, so the first line sits one ascent below the top.
    int y = metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

void ElidedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace corvane
