/*
 * Measures, wraps and draws the report's text, and records what is drawn for the page's text
 * layer. Measuring goes through one 72 dpi reference device, so layout agrees with the pages
 * whatever the screen's resolution. The drawing helpers end in drawLine(), which also adds the
 * text to the thread's current DrawnTextCapture, if there is one.
 */
#include "app/report/ReportText.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>

namespace corvane::ReportText {

QFont font(double points, QFont::Weight weight, double tracking) {
    QFont f{QString::fromLatin1(family)};
    f.setPointSizeF(points);
    f.setWeight(weight);
    // Hinting fits glyphs to the pixel grid, so widths measured at one scale would not hold at
    // another.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QFont monoFont(double points, QFont::Weight weight) {
    QFont f = font(points, weight);
    f.setFamily(QString::fromLatin1(monoFamily));
    return f;
}

// Built once and shared; callers must not delete it.
QPaintDevice* referenceDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QFontMetricsF metrics(const QFont& f) {
    return QFontMetricsF(f, referenceDevice());
}

double width(const QString& text, const QFont& f) {
    return metrics(f).horizontalAdvance(text);
}

double lineHeight(const QFont& f) {
    return metrics(f).height();
}

QString elided(const QString& text, const QFont& f, double maxWidth) {
    return metrics(f).elidedText(text, Qt::ElideRight, maxWidth);
}

namespace {

// One per thread, so pages drawn on different threads do not mix their texts.
thread_local DrawnTextCapture* capture = nullptr;

} // namespace

// Captures nest: the innermost collects the texts, and its destructor puts the outer one back.
// They must therefore end in reverse order of creation.
DrawnTextCapture::DrawnTextCapture(double deviceScale) : deviceScale_(deviceScale), outer_(capture) {
    capture = this;
}

DrawnTextCapture::~DrawnTextCapture() {
    capture = outer_;
}

double drawLine(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& f,
                const QColor& color) {
    const QFontMetricsF m = metrics(f);
    const QPointF baseline(topLeft.x(), topLeft.y() + m.ascent());
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(baseline, text);
    // The transform gives device pixels, and dividing by the scale returns to sheet units: at
    // scale 2, (40, 50) maps to (80, 100) and is stored as (40, 50). Blank text is drawn but not
    // recorded.
    if (capture && !text.trimmed().isEmpty())
        capture->texts_.push_back({painter.transform().map(baseline) / capture->deviceScale_, text, f});
    return m.horizontalAdvance(text);
}

void drawLineRightAligned(QPainter& painter, double right, double top, const QString& text, const QFont& f,
                          const QColor& color) {
    drawLine(painter, QPointF(right - width(text, f), top), text, f, color);
}

namespace {

struct Wrapped {
    QStringList lines;
    bool cut = false;
};

// Lines of the text at `lineWidth`, at most `maxLines`; newlines kept.
Wrapped wrap(const QString& text, const QFont& f, double lineWidth, int maxLines) {
    Wrapped out;
    QTextLayout layout(text, f, referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // A further valid line after the last allowed one proves that text is left over. A
        // maxLines of 0 means no limit.
        if (maxLines > 0 && out.lines.size() == maxLines) {
            out.cut = true;
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        while (piece.endsWith(QChar::LineSeparator) || piece.endsWith(u'\n'))
            piece.chop(1);
        out.lines << piece;
    }
    layout.endLayout();
    return out;
}

} // namespace

double wrappedHeight(const QString& text, const QFont& f, double lineWidth, int maxLines) {
    return wrap(text, f, lineWidth, maxLines).lines.size() * lineHeight(f);
}

double drawWrapped(QPainter& painter, const QPointF& topLeft, double lineWidth, const QString& text,
                   const QFont& f, const QColor& color, int maxLines, double maxBottom) {
    const double step = lineHeight(f);
    // Whole lines that fit above maxBottom: from 100 to 150 with a step of 15, three. A positive
    // maxLines can only lower that.
    const int room = static_cast<int>((maxBottom - topLeft.y()) / step);
    int limit = maxLines > 0 ? std::min(maxLines, room) : room;
    // Must return here, since wrap() would take a limit of 0 as unlimited.
    if (limit <= 0)
        return 0;
    Wrapped w = wrap(text, f, lineWidth, limit);
    if (w.cut && !w.lines.isEmpty()) {
        QString last = w.lines.last();
        // The wrapped line may already fill the width, so characters are dropped until the
        // ellipsis fits as well.
        while (!last.isEmpty() && width(last + QChar(0x2026), f) > lineWidth)
            last.chop(1);
        w.lines.last() = last + QChar(0x2026);
    }
    double y = topLeft.y();
    for (const QString& line : w.lines) {
        drawLine(painter, QPointF(topLeft.x(), y), line, f, color);
        y += step;
    }
    return y - topLeft.y();
}

// The format must hold one conversion that takes a double, and the result is cut at 63 characters.
// Every comma becomes a point, including one written in the format itself.
QString formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    // The process may run under a locale whose decimal mark is a comma.
    return QString::fromLatin1(buffer).replace(u',', u'.');
}

} // namespace corvane::ReportText
