#include "app/board/ArrowOverlay.h"

#include "app/board/BoardGeometry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace corvane {
namespace {

chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

QImage paint(const ArrowOverlay& arrow, double scale, ArrowSpriteCache* cache = nullptr) {
    const int side = static_cast<int>(arrow.boardSize * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (cache)
        arrow.paint(painter, *cache);
    else
        arrow.paint(painter);
    return image;
}

TEST(ArrowOverlay, CachedAndFreshPicturesAreTheSame) {
    const ArrowOverlay arrow{sq("g1"), sq("f3"), QColor(21, 120, 27), 0.75, 400, false};
    ArrowSpriteCache cache;
    const QImage fresh = paint(arrow, 1);
    EXPECT_EQ(paint(arrow, 1, &cache), fresh);
    const auto* first = &cache.sprite(arrow, 1);
    EXPECT_EQ(&cache.sprite(arrow, 1), first);
    EXPECT_EQ(paint(arrow, 1, &cache), fresh);
    // A knight's arrow bends: its long leg runs up from g1, then across to f3.
    const QPointF g2 = squareRect(sq("g2"), false, 400).center();
    const QPointF f3 = squareRect(sq("f3"), false, 400).center();
    EXPECT_LT(fresh.pixelColor(g2.toPoint()).red(), 120);
    EXPECT_LT(fresh.pixelColor((f3 + QPointF(12, 0)).toPoint()).red(), 120);
    EXPECT_EQ(fresh.pixelColor(squareRect(sq("f2"), false, 400).center().toPoint()), QColor(Qt::white));
}

TEST(ArrowOverlay, ScaledPainterDrawsTheSameArrowLarger) {
    // A report page scales its painter: the arrow keeps its place and is drawn at the page's resolution.
    const ArrowOverlay arrow{sq("e2"), sq("e4"), QColor(51, 178, 76), 0.85, 240, true};
    const QImage small = paint(arrow, 1);
    const QImage large = paint(arrow, 3);
    const QPointF e3 = squareRect(sq("e3"), true, 240).center();
    const QColor a = small.pixelColor(e3.toPoint());
    const QColor b = large.pixelColor((e3 * 3).toPoint());
    EXPECT_NEAR(a.green(), b.green(), 12);
    EXPECT_LT(b.red(), 120);
    // Rendered at the page's resolution, not stretched from a smaller picture.
    ArrowSpriteCache cache;
    EXPECT_EQ(paint(arrow, 3, &cache), large);
    EXPECT_EQ(cache.size(), 1);
    const QImage& sprite = cache.sprite(arrow, 3).image;
    EXPECT_EQ(cache.size(), 1);
    EXPECT_NEAR(sprite.height(), 3 * cache.sprite(arrow, 1).image.height(), 12);
}

} // namespace
} // namespace corvane
