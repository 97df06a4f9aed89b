/*
 * Shapes a text once into a QTextLayout and on later paints only positions and draws the stored
 * line. width() and draw() both ask shaped() for it, and fall back to QFontMetricsF and drawText
 * when it returns null. Since a layout line knows nothing of a target rectangle, draw() works out
 * alignment, mirroring and clipping itself. elided() keeps its cut strings in a second cache, with
 * the same capacity.
 */
#include "app/tables/ShapedTextCache.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>

namespace corvane {

namespace {

// Texts that drawText lays out differently from one plain line.
bool needsDrawText(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar(0x9c) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

} // namespace

ShapedTextCache::ShapedTextCache(int capacity) : shaped_(capacity), elided_(capacity) {}

ShapedTextCache::Shaped* ShapedTextCache::shaped(QPainter& painter, const QString& text) {
    if (needsDrawText(text))
        return nullptr;
    const QFont& font = painter.font();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    // Fonts compare equal across resolutions; a size in points is shaped at the device's.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    // The direction takes the low two bits and the resolution the rest, so neither can pass for
    // the other: right to left at 96 dpi gives 1 | 384 = 385.
    Key key{text, font, int(direction) | dpi << 2};
    if (Shaped* found = shaped_.object(key))
        return found;
    auto* made = new Shaped;
    made->layout.setText(text);
    made->layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    made->layout.setTextOption(option);
    made->layout.setCacheEnabled(true);
    made->layout.beginLayout();
    QTextLine line = made->layout.createLine();
    if (line.isValid()) {
        // Wide enough that the single line created here takes the whole text without wrapping.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        made->width = line.naturalTextWidth();
        made->height = line.ascent() + line.descent();
    }
    made->layout.endLayout();
    // The cache owns the layout from here on; a later insert may evict it, so callers use the
    // pointer at once and don't keep it.
    shaped_.insert(std::move(key), made);
    return made;
}

qreal ShapedTextCache::width(QPainter& painter, const QString& text) {
    if (text.isEmpty())
        return 0;
    // A laid-out line leaves its trailing spaces out of its width; a measure keeps them.
    if (!text.back().isSpace())
        if (Shaped* s = shaped(painter, text))
            return s->width;
    return QFontMetricsF(painter.font()).horizontalAdvance(text);
}

void ShapedTextCache::draw(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    Shaped* s = text.isEmpty() ? nullptr : shaped(painter, text);
    if (!s || s->layout.lineCount() != 1) {
        painter.drawText(rect, flags, text);
        return;
    }
    // The placement drawText gives one line of text.
    int align = flags;
    // Left and right are relative to the reading direction: in a right-to-left painter AlignLeft
    // becomes AlignRight, unless AlignAbsolute is set.
    if (painter.layoutDirection() == Qt::RightToLeft && !(align & Qt::AlignAbsolute) &&
        (align & (Qt::AlignLeft | Qt::AlignRight)))
        align ^= Qt::AlignLeft | Qt::AlignRight;
    qreal yoff = 0;
    qreal xoff = 0;
    if (align & Qt::AlignBottom)
        yoff = rect.height() - s->height;
    else if (align & Qt::AlignVCenter)
        yoff = (rect.height() - s->height) / 2;
    if (align & Qt::AlignRight)
        xoff = rect.width() - s->width;
    else if (align & Qt::AlignHCenter)
        xoff = (rect.width() - s->width) / 2;
    const QRectF bounds(rect.x() + xoff, rect.y() + yoff, s->width, s->height);
    const bool clip = !(flags & Qt::TextDontClip) && !rect.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    const QTextLine line = s->layout.lineAt(0);
    // The clip test above used the natural width; the drawing position uses the line's advance.
    // Right-aligned in a width of 100, an advance of 60 starts at 40.
    const qreal advance = line.horizontalAdvance();
    if (align & Qt::AlignRight)
        xoff = rect.width() - advance;
    else if (align & Qt::AlignHCenter)
        xoff = (rect.width() - advance) / 2;
    else
        xoff = 0;
    line.draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clip)
        painter.restore();
}

QString ShapedTextCache::elided(const QString& text, const QFont& font, int width) {
    // The width is part of the key, so a resized column cuts its texts afresh.
    Key key{text, font, width};
    if (const QString* found = elided_.object(key))
        return *found;
    const QString cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    elided_.insert(std::move(key), new QString(cut));
    return cut;
}

} // namespace corvane
