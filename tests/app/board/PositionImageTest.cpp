#include "app/board/PositionImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>

namespace corvane {
namespace {

constexpr double scale = PositionImage::pixelsPerPoint;

chess::Position fen(const char* text) {
    return *chess::Position::fromFen(text);
}

const chess::Position start = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
const chess::Position empty;
const chess::Position kingsBlackToMove = fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");

// The colour at a point measured from the image's top left corner.
QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(qRound(x * scale), qRound(y * scale));
}

// The pixels of a rectangle given in points.
QImage crop(const QImage& image, double x, double y, double w, double h) {
    QImage part = image.copy(qRound(x * scale), qRound(y * scale), qRound(w * scale), qRound(h * scale));
    part.setDevicePixelRatio(1);
    return part;
}

const QColor light(240, 217, 181), dark(181, 136, 99), background(30, 30, 34);

TEST(PositionImage, SizeFrameAndSquaresInBothOrientations) {
    for (bool flipped : {false, true}) {
        const QImage image = renderPositionImage(start, flipped, 96, PieceStyle::miravel);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(824, 898));
        EXPECT_EQ(image.size(), QSize(1648, 1796));
        EXPECT_EQ(at(image, 5, 5), background);
        // The lower left square spans x 28–124 and y 700–796 from the top, dark both ways.
        EXPECT_EQ(at(image, 30, 702), dark) << flipped;
        EXPECT_EQ(at(image, 122, 794), dark) << flipped;
        EXPECT_EQ(at(image, 126, 702), light) << flipped;
        EXPECT_EQ(at(image, 30, 698), light) << flipped;
        EXPECT_EQ(at(image, 26, 702), background) << flipped;
        EXPECT_EQ(at(image, 797, 30), background) << flipped << " right of the board";
    }
    const QImage small = renderPositionImage(start, false, 40, PieceStyle::miravel);
    EXPECT_EQ(small.deviceIndependentSize(), QSizeF(376, 450));
}

TEST(PositionImage, CoordinatesNameTheSquaresOfTheOrientation) {
    const QImage white = renderPositionImage(empty, false, 96, PieceStyle::miravel);
    const QImage black = renderPositionImage(empty, true, 96, PieceStyle::miravel);
    // The letter under a column and the number left of a row, in points from the top left.
    const auto letterUnder = [](const QImage& image, int column) {
        return crop(image, 28 + column * 96, 797, 96, 30);
    };
    const auto numberBeside = [](const QImage& image, int rowFromBottom) {
        return crop(image, 0, 700 - rowFromBottom * 96, 27, 96);
    };
    // "a" and "1" are at the lower left for White, at the far end for Black.
    EXPECT_EQ(letterUnder(white, 0), letterUnder(black, 7));
    EXPECT_EQ(letterUnder(white, 7), letterUnder(black, 0));
    EXPECT_NE(letterUnder(white, 0), letterUnder(black, 0));
    EXPECT_EQ(numberBeside(white, 0), numberBeside(black, 7));
    EXPECT_NE(numberBeside(white, 0), numberBeside(black, 0));
    // Something is written there in the coordinate grey, and nothing inside the board.
    bool grey = false;
    const QImage a = letterUnder(white, 0);
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            grey = grey || a.pixelColor(x, y) == QColor(199, 199, 199);
    EXPECT_TRUE(grey);

    for (auto [s, points] : {std::pair{40.0, 11.0}, {96.0, 17.28}, {50.0, 11.0}, {200.0, 36.0}})
        EXPECT_DOUBLE_EQ(PositionImage::coordinateFontSize(s), points) << s;
}

// The badge's extent on its middle row (y 849 from the top at s = 96), and
// whether the row holds pure white or pure black.
struct Badge {
    double left = -1, right = -1;
    bool white = false, black = false;
};

Badge badgeOf(const QImage& image) {
    Badge badge;
    const int y = qRound(849 * scale);
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c != background) {
            if (badge.left < 0)
                badge.left = x / scale;
            badge.right = (x + 1) / scale;
        }
        badge.white = badge.white || c == QColor(Qt::white);
        badge.black = badge.black || c == QColor(Qt::black);
    }
    return badge;
}

double expectedBadgeWidth(const QString& text) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(font, &device).horizontalAdvance(text) + 52;
}

TEST(PositionImage, TheBadgeSaysWhoIsToMoveWithADotOfThatColour) {
    const Badge black = badgeOf(renderPositionImage(kingsBlackToMove, false, 96, PieceStyle::miravel));
    EXPECT_TRUE(black.black);
    EXPECT_FALSE(black.white);
    EXPECT_NEAR(black.right - black.left, expectedBadgeWidth("Trait : Noirs"), 1);
    EXPECT_NEAR((black.left + black.right) / 2, 412, 1) << "centred";

    const Badge white = badgeOf(renderPositionImage(start, false, 96, PieceStyle::miravel));
    EXPECT_TRUE(white.white);
    EXPECT_FALSE(white.black);
    EXPECT_NEAR(white.right - white.left, expectedBadgeWidth("Trait : Blancs"), 1);
}

TEST(PositionImage, PiecesAreDrawnOnlyWhereThePositionHasThem) {
    const QImage full = renderPositionImage(start, false, 96, PieceStyle::miravel);
    const QImage bare = renderPositionImage(empty, false, 96, PieceStyle::miravel);
    const QImage flipped = renderPositionImage(start, true, 96, PieceStyle::miravel);
    // Square centres: e1 (column 4, bottom row), e4 (column 4, fourth row).
    const auto centre = [](int column, int row) {
        return QPointF(28 + column * 96 + 48, 796 - row * 96 - 48);
    };
    for (auto [column, row] : {std::pair{4, 0}, {0, 1}, {7, 7}}) {
        const QPointF p = centre(column, row);
        const QColor plain = (row + column) % 2 ? light : dark;
        EXPECT_EQ(at(bare, p.x(), p.y()), plain);
        EXPECT_NE(at(full, p.x(), p.y()), plain) << column << row;
    }
    EXPECT_EQ(at(full, centre(4, 3).x(), centre(4, 3).y()), light) << "e4 is empty";
    // From Black's side the white king stands on the fourth column from the left.
    EXPECT_EQ(crop(full, 28 + 4 * 96, 700, 96, 96), crop(flipped, 28 + 3 * 96, 28, 96, 96));
    EXPECT_NE(crop(full, 28 + 4 * 96, 700, 96, 96), crop(flipped, 28 + 4 * 96, 28, 96, 96));
}

// A middlegame from Black's side, to be looked at in build/screenshots/.
TEST(PositionImage, Screenshot) {
    const chess::Position middlegame =
        fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2Q1RK1 b - - 0 9");
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    const auto png = pngData(renderPositionImage(middlegame, true, 96, PieceStyle::miravel));
    ASSERT_TRUE(png);
    QFile file(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/position-image.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(*png), png->size());
}

TEST(PositionImage, PngRoundTripsAtTheSameSize) {
    const QImage image = renderPositionImage(start, false, 40, PieceStyle::miravel);
    const auto png = pngData(image);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    const QImage back = QImage::fromData(*png);
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(pngData(QImage()));
}

} // namespace
} // namespace corvane
