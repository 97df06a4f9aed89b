/*
 * Holds a shaped-text cache to plain Qt drawing and measuring, on small off-screen images. The
 * drawing test paints each text once with QPainter::drawText, then twice through one cache, so the
 * second round meets whatever the first one left there. That cache also outlives the change of
 * font, so an entry made for one font must not serve the other. The second test compares widths
 * and elided strings with the font metrics.
 */
#include "app/tables/ShapedTextCache.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Both sides of a comparison start from the same opaque white, because the blended edges of the
// glyphs depend on what lies under them.
QImage canvas() {
    QImage image(160, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// A size in pixels does not vary with the screen's resolution, as one in points would.
QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

// The cached drawing must not change a pixel of what drawText draws, shaped
// once or drawn again from the cache, clipped or not, in every alignment.
TEST(ShapedTextCache, DrawsTheSamePixelsAsDrawText) {
    struct Case {
        QString text;
        QRect rect;
        int flags;
        // Under RightToLeft drawText mirrors AlignLeft to the right edge, so the painter's
        // direction has to count in the cached drawing too.
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };
    const Case cases[] = {
        {QStringLiteral("Chloé Lefèvre"), {4, 4, 150, 18}, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("14 mai 23:00"), {4, 4, 150, 18}, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("42"), {4, 4, 60, 18}, Qt::AlignHCenter | Qt::AlignVCenter},
        // Narrower and lower than the text: drawText clips it to the rectangle.
        {QStringLiteral("Jean-Baptiste Dupont-Moretti"), {4, 6, 70, 12}, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("fin "), {4, 4, 150, 18}, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Gagné"), {4, 4, 150, 18}, Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft},
        {QStringLiteral("שלום עולם"), {4, 4, 150, 18}, Qt::AlignLeft | Qt::AlignVCenter},
        // Texts drawText lays out on its own terms go through it.
        {QStringLiteral("a\tb\nc"), {4, 4, 150, 18}, Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("court\u009clong"), {4, 4, 150, 18}, Qt::AlignLeft | Qt::AlignVCenter},
    };
    ShapedTextCache cache;
    for (const QFont& font : {pixelFont(14, QFont::DemiBold), pixelFont(12, QFont::Normal)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            QImage expected = canvas();
            {
                QPainter p(&expected);
                p.setLayoutDirection(c.direction);
                p.setFont(font);
                p.setPen(QColor(20, 30, 120));
                p.drawText(c.rect, c.flags, c.text);
            }
            for (int round = 0; round < 2; ++round) {
                QImage drawn = canvas();
                QPainter p(&drawn);
                p.setLayoutDirection(c.direction);
                p.setFont(font);
                p.setPen(QColor(20, 30, 120));
                cache.draw(p, c.rect, c.flags, c.text);
                // The painter is still open on the image at this point, so it is ended before the
                // pixels are read.
                p.end();
                EXPECT_EQ(drawn, expected) << "round " << round;
            }
        }
    }
}

TEST(ShapedTextCache, WidthsAndElisionMatchTheFontMetrics) {
    const QFont font = pixelFont(13, QFont::Normal);
    QImage image = canvas();
    QPainter p(&image);
    p.setFont(font);
    ShapedTextCache cache(2); // smaller than the texts: entries are dropped and made again
    const QString texts[] = {QStringLiteral("C84 · Partie espagnole"), QStringLiteral("(1850)"),
                             QStringLiteral("espace "), QStringLiteral("Éloïse"), QString()};
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_DOUBLE_EQ(cache.width(p, text), QFontMetricsF(font).horizontalAdvance(text));
            // The same text is cut to several widths, from no room at all to 400 pixels, so a
            // string elided for one room must not be returned for another.
            for (int room : {0, 30, 80, 400})
                EXPECT_EQ(cache.elided(text, font, room),
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
        }
    }
}
