#include "app/tables/DotImageCache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Fill then ring, as a row painted its dots before they were cached.
void paintCurves(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& rim) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect);
    p.setPen(QPen(rim, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect);
}

} // namespace

// Drawn from the cache or as curves, a dot must not change a pixel: over any
// background, at any opacity, twice in a row, and where the cache cannot be
// used (a fractional position, a scaled painter).
TEST(DotImageCache, DrawsTheSamePixelsAsTheCurves) {
    QColor rim(120, 120, 130);
    rim.setAlphaF(0.5f);
    QColor tag = QColor::fromRgbF(0.3f, 0.6f, 0.86f);
    tag.setAlphaF(0.8f);
    struct Case {
        QRectF rect;
        QColor fill;
        qreal opacity;
        qreal scale;
    };
    const Case cases[] = {
        {{4, 5, 8, 8}, Qt::white, 1, 1},     {{4, 5, 8, 8}, QColor(20, 20, 24), 0.7, 1},
        {{30, 6, 6, 6}, tag, 1, 1},          {{30, 6, 6, 6}, tag, 0.7 * 0.85, 1},
        {{4.5, 5.5, 8, 8}, Qt::white, 1, 1}, {{4, 5, 8, 8}, QColor(20, 20, 24), 1, 2},
    };
    DotImageCache cache;
    for (const QColor background : {QColor(Qt::white), QColor(235, 235, 240), QColor(40, 90, 200)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.rect.x() << "," << c.rect.y() << " opacity " << c.opacity << " scale "
                         << c.scale << " on " << background.name().toStdString());
            const auto canvas = [&](const auto& paint) {
                QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
                image.fill(background);
                QPainter p(&image);
                p.scale(c.scale, c.scale);
                p.setRenderHint(QPainter::Antialiasing);
                p.setOpacity(c.opacity);
                paint(p);
                p.end();
                return image;
            };
            const QImage expected = canvas([&](QPainter& p) { paintCurves(p, c.rect, c.fill, rim); });
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(canvas([&](QPainter& p) { cache.draw(p, c.rect, c.fill, rim, 0.5); }), expected)
                    << "round " << round;
        }
    }
}
