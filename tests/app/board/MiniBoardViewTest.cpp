/*
 * Renders MiniBoardView into off-screen images and reads pixels back to check its cells, pieces,
 * marks, textures, labels and border. The tests start from emptyBoard(), change a few fields, and
 * pass the result to render(). Samples are then compared with flat cell colours, with a second
 * render, or with a mix computed by blend(). Fixed coordinates rely on the default size of 240,
 * where a cell is 30 pixels wide. Tests that redirect the texture folder reset it at the end,
 * because that setting outlives them.
 */
#include "app/board/MiniBoardView.h"

#include "app/board/BoardTheme.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace corvane {
namespace {

// The parse result is dereferenced without a check, so the name must be a valid square such as
// "e4".
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// The position is left at its default, which the tests rely on to mean a board without pieces.
MiniBoardInputs emptyBoard(double size = 240) {
    MiniBoardInputs in;
    in.size = size;
    return in;
}

QImage render(const MiniBoardInputs& in) {
    // Rounding up keeps a fractional size inside the image: 200.5 gives 201 pixels.
    const int side = static_cast<int>(std::ceil(in.size));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it also lets the corner test recognise what
    // paint() left untouched, by its alpha of 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MiniBoardView::paint(painter, in);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

QColor at(const QImage& image, QPointF point) {
    // toPoint() rounds to the nearest pixel, so a coordinate of 234.5 reads pixel 235.
    return image.pixelColor(point.toPoint());
}

// The default tolerance of 2 per channel absorbs the rounding of alpha blending. Pass 0 where a
// flat colour is expected untouched.
void expectColor(const QColor& actual, const QColor& expected, int tolerance = 2) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

// Computes source-over on an opaque background, channel by channel. The result is opaque, so the
// colour underneath must be opaque too.
QColor blend(const QColor& under, const QColor& over, double alpha) {
    return QColor::fromRgbF(static_cast<float>(over.redF() * alpha + under.redF() * (1 - alpha)),
                            static_cast<float>(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            static_cast<float>(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Share of a screen cell's pixels that are not the cell's own colour.
double markedShare(const QImage& image, int column, int row, const QColor& cell) {
    // Integer division makes this exact only for widths that are a multiple of 8.
    const int side = image.width() / 8;
    int marked = 0;
    // Two pixels are left out on each side, so that neighbouring cells and the border don't count.
    // For a 240 image that leaves 26 × 26 = 676 pixels. The comparison is exact, so even a faint
    // tint marks a pixel.
    for (int y = row * side + 2; y < (row + 1) * side - 2; ++y)
        for (int x = column * side + 2; x < (column + 1) * side - 2; ++x)
            marked += image.pixelColor(x, y) != cell;
    return double(marked) / ((side - 4) * (side - 4));
}

// Cell colours of a board with no theme set, equal to those of BoardTheme::brown.
const QColor light(240, 217, 181);
const QColor dark(181, 136, 99);

TEST(MiniBoardView, CellsKeepTheirScreenPlacesWhilePiecesFollowTheOrientation) {
    MiniBoardInputs in = emptyBoard();
    // Kings on e8 and e1 and a single rook on a1. With no piece on h8, the corner opposite the
    // rook is empty in both orientations.
    in.position = *chess::Position::fromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        in.flipped = flipped;
        const QImage image = render(in);
        // a8's corner when upright, h1's when flipped: light either way.
        EXPECT_EQ(at(image, QPointF(4, 15)), light);
        EXPECT_EQ(at(image, QPointF(45, 15)), dark);
        const QPointF a1 = MiniBoardView::squareCenter(sq("a1"), flipped, 240);
        // Upright, a1 is column 0, row 7: x = 15, y = 7 × 30 + 15 = 225. Flipping is a half turn,
        // which swaps these two values.
        EXPECT_EQ(a1, flipped ? QPointF(225, 15) : QPointF(15, 225));
        // The rook stands in the bottom-left cell upright, in the top-right one flipped.
        const double topRight = markedShare(image, 7, 0, dark);
        const double bottomLeft = markedShare(image, 0, 7, dark);
        EXPECT_GT(flipped ? topRight : bottomLeft, 0.15);
        // Exactly 0 in the opposite corner shows that the rook moved with the flip and was not
        // drawn in both places.
        EXPECT_EQ(flipped ? bottomLeft : topRight, 0);
    }
    // Without pieces the top-left cell's centre is the light colour in both orientations.
    for (bool flipped : {false, true}) {
        MiniBoardInputs none = emptyBoard();
        none.flipped = flipped;
        EXPECT_EQ(at(render(none), QPointF(15, 15)), light);
    }
}

TEST(MiniBoardView, WithoutMarksOnlyTheCellsAreDrawn) {
    // Empty: every pixel inside the border and clear of the rounded corners is its cell's colour.
    const QImage empty = render(emptyBoard());
    // Leaves out a block of 4 × 4 pixels at each corner: indices 0 to 3 and 236 to 239.
    const auto inCorner = [](int x, int y) { return (x < 4 || x > 235) && (y < 4 || y > 235); };
    int wrong = 0;
    // Starts at 1 and stops at 238 because the outermost pixels carry the border. A cell is light
    // when column plus row is even: (45, 15) gives 1 + 0, so dark.
    for (int y = 1; y < 239; ++y)
        for (int x = 1; x < 239; ++x)
            wrong += !inCorner(x, y) && empty.pixelColor(x, y) != ((x / 30 + y / 30) % 2 == 0 ? light : dark);
    EXPECT_EQ(wrong, 0);

    // The start position without last move or arrow leaves ranks 3 to 6 untouched.
    MiniBoardInputs start = emptyBoard();
    start.position = chess::Position::standard();
    const QImage image = render(start);
    // Screen rows 2 to 5 are ranks 6 down to 3 on an upright board.
    for (int row = 2; row < 6; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(markedShare(image, column, row, (row + column) % 2 == 0 ? light : dark), 0)
                << column << "," << row;
    // The king's cell, e1, shows that pieces were drawn at all. Without this check, a board that
    // ignored its position would pass the loop above.
    EXPECT_GT(markedShare(image, 4, 7, dark), 0.15);
}

TEST(MiniBoardView, LastMoveTintIsTheSameAmberOverEveryTheme) {
    test::TempDir textures;
    QImage blue(64, 64, QImage::Format_RGB32);
    // A single flat colour survives JPEG compression and scaling nearly unchanged, so the expected
    // pixels can be computed. The save below uses the file name that walnut's texture is looked up
    // by.
    blue.fill(QColor(40, 60, 200));
    ASSERT_TRUE(blue.save(QDir(textures.path()).filePath("board-walnut.jpg")));
    BoardThemeInfo::setTextureFolderForTesting(textures.path());
    // Covers the three kinds of background: no theme, a flat theme and a textured one.
    for (std::optional<BoardTheme> theme :
         {std::optional<BoardTheme>(), std::optional(BoardTheme::blue), std::optional(BoardTheme::walnut)}) {
        for (bool flipped : {false, true}) {
            SCOPED_TRACE(theme ? BoardThemeInfo::rawValue(*theme).toStdString() : "none");
            SCOPED_TRACE(flipped);
            MiniBoardInputs in = emptyBoard();
            in.boardTheme = theme;
            in.flipped = flipped;
            // Rendered with the same inputs but no last move, so the tint is measured against the
            // board's own background, whichever theme is set.
            const QImage plain = render(in);
            in.lastMove = {{sq("e2"), sq("e4")}};
            const QImage tinted = render(in);
            for (const char* name : {"e2", "e4"}) {
                const QPointF c = MiniBoardView::squareCenter(sq(name), flipped, 240);
                // An alpha of 128/255 is about 0.502: amber's red of 245 over a light cell's 240
                // gives about 242.5.
                expectColor(at(tinted, c), blend(at(plain, c), QColor(245, 166, 35), 128 / 255.0));
                // One pixel short of the cell's lower-left corner, since half a cell is 15. It
                // shows that the tint fills the cell and is not just a spot in the middle.
                expectColor(at(tinted, c + QPointF(-14, 14)),
                            blend(at(plain, c + QPointF(-14, 14)), QColor(245, 166, 35), 128 / 255.0));
            }
            // e3 lies between the two squares of the move and must stay as it was.
            const QPointF e3 = MiniBoardView::squareCenter(sq("e3"), flipped, 240);
            EXPECT_EQ(at(tinted, e3), at(plain, e3));
        }
    }
    BoardThemeInfo::setTextureFolderForTesting({});
}

TEST(MiniBoardView, BestMoveArrowJoinsItsSquaresInGreen) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        MiniBoardInputs in = emptyBoard();
        in.flipped = flipped;
        in.bestMoveArrow = {{sq("e2"), sq("e4")}};
        const QImage image = render(in);
        // At 0.85 over the dark cell this comes to about (71, 172, 80). The tolerance of 14 leaves
        // room for the shadow.
        const QColor green = QColor::fromRgbF(0.2f, 0.7f, 0.3f);
        // The fill is drawn at 0.85 over the cell, which the arrow's soft
        // shadow darkens a little: e3 is dark, e2 light.
        expectColor(at(image, MiniBoardView::squareCenter(sq("e3"), flipped, 240)), blend(dark, green, 0.85),
                    14);
        // Samples five pixels from e2's centre towards e4, which is up on an upright board and
        // down on a flipped one.
        expectColor(
            at(image, MiniBoardView::squareCenter(sq("e2"), flipped, 240) + QPointF(0, flipped ? 5 : -5)),
            blend(light, green, 0.85), 14);
        // Beyond the head and beside the shaft the cells are untouched.
        EXPECT_EQ(at(image, MiniBoardView::squareCenter(sq("e5"), flipped, 240)), dark);
        EXPECT_EQ(at(image, MiniBoardView::squareCenter(sq("c3"), flipped, 240)), dark);
    }
}

TEST(MiniBoardView, TexturedThemeShowsItsPictureUnderClearCells) {
    test::TempDir textures;
    QImage blue(64, 64, QImage::Format_RGB32);
    blue.fill(QColor(40, 60, 200));
    ASSERT_TRUE(blue.save(QDir(textures.path()).filePath("board-walnut.jpg")));
    BoardThemeInfo::setTextureFolderForTesting(textures.path());
    // With a texture loaded, both cell colours are fully transparent, otherwise they would cover
    // the picture.
    EXPECT_EQ(MiniBoardView::squareColor(BoardTheme::walnut, true).alpha(), 0);
    EXPECT_EQ(MiniBoardView::squareColor(BoardTheme::walnut, false).alpha(), 0);
    EXPECT_EQ(MiniBoardView::squareColor(BoardTheme::blue, true), QColor(222, 227, 230));
    EXPECT_EQ(MiniBoardView::squareColor(std::nullopt, false), dark);

    MiniBoardInputs in = emptyBoard(200);
    in.boardTheme = BoardTheme::walnut;
    in.showCoordinates = true;
    const QImage image = render(in);
    // Light and dark squares show the same blue, as the picture alone colours them. The centres
    // lie clear of the coordinate labels.
    for (chess::Square s : {sq("d4"), sq("e4"), sq("a8"), sq("h1")})
        expectColor(at(image, MiniBoardView::squareCenter(s, false, 200)), QColor(40, 60, 200), 4);
    // The letters keep walnut's own colours: light on even columns, dark on odd ones.
    const QColor walnutLight = BoardThemeInfo::lightSquareColor(BoardTheme::walnut);
    const QColor walnutDark = BoardThemeInfo::darkSquareColor(BoardTheme::walnut);
    // The second argument is the font size in pixels: 7 points at 96 dots per inch is 7 × 96 / 72,
    // about 9.33.
    const auto labels = MiniBoardView::coordinateLabels(in, 7 * 96 / 72.0);
    EXPECT_EQ(labels[0].color, walnutLight);
    EXPECT_EQ(labels[1].color, walnutDark);
    // Finds the highest red in an 11 × 11 window around a label. The picture's red is only about
    // 40, so a higher value comes from a letter.
    const auto reddest = [&](QPointF center) {
        int best = 0;
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx) {
                const QPoint p = (center + QPointF(dx, dy)).toPoint();
                // Labels sit close to the board's edge, so part of the window can fall outside the
                // image.
                if (image.rect().contains(p))
                    best = std::max(best, image.pixelColor(p).red());
            }
        return best;
    };
    // Over the blue picture only the letters carry red: near 201 for the light ones, 107 for the dark.
    EXPECT_GT(reddest(labels[0].center), 170);
    // The lower bound shows that the dark letter was drawn, the upper one that it did not take the
    // light colour.
    EXPECT_GT(reddest(labels[1].center), 85);
    EXPECT_LT(reddest(labels[1].center), 125);

    // Without its picture the theme falls back to its flat colours.
    test::TempDir none;
    // Pointing at an empty folder must also discard the blue picture loaded above.
    BoardThemeInfo::setTextureFolderForTesting(none.path());
    EXPECT_EQ(MiniBoardView::squareColor(BoardTheme::walnut, true), walnutLight);
    expectColor(at(render(in), MiniBoardView::squareCenter(sq("d4"), false, 200)), walnutDark, 0);
    BoardThemeInfo::setTextureFolderForTesting({});
}

TEST(MiniBoardView, CoordinateFontSizeAndLabels) {
    // The values fit 2.25 % of the size with a floor of 7 points: 400 gives 9 and 480 gives 10.8,
    // while 311 would give 6.9975 and is raised to 7.
    const struct {
        double size;
        double points;
    } sizes[] = {{100, 7}, {200, 7}, {240, 7}, {311, 7}, {400, 9}, {480, 10.8}};
    for (const auto& s : sizes) {
        const QFont font = MiniBoardView::coordinateFont(s.size);
        EXPECT_NEAR(font.pointSizeF(), s.points, 1e-9) << s.size;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }

    MiniBoardInputs in = emptyBoard();
    for (bool flipped : {false, true}) {
        in.flipped = flipped;
        QString files;
        QString ranks;
        // Letters go to files and digits to ranks in the order received, so the comparison checks
        // the order of the labels as well as their text.
        for (const auto& label : MiniBoardView::coordinateLabels(in, 10)) {
            (label.text.front().isLetter() ? files : ranks) += label.text;
        }
        EXPECT_EQ(files, flipped ? "hgfedcba" : "abcdefgh");
        EXPECT_EQ(ranks, flipped ? "12345678" : "87654321");
    }
    // The loop left the board flipped, so labels[0] is "h" here. Entries 0 to 7 run along the
    // bottom and 8 to 15 down the left side.
    const auto labels = MiniBoardView::coordinateLabels(in, 10);
    // Each centre is 5.5 in from two edges of its cell: 30 − 5.5 = 24.5 across and 240 − 5.5 =
    // 234.5 down. For labels[15] it is 7 × 30 + 5.5 = 215.5 down.
    EXPECT_EQ(labels[0].center, QPointF(24.5, 234.5));
    EXPECT_EQ(labels[7].center, QPointF(234.5, 234.5));
    EXPECT_EQ(labels[8].center, QPointF(5.5, 5.5));
    EXPECT_EQ(labels[15].center, QPointF(5.5, 215.5));
    // Each label takes the colour opposite to its cell.
    EXPECT_EQ(labels[0].color, light);
    EXPECT_EQ(labels[1].color, dark);
    EXPECT_EQ(labels[8].color, dark);
    EXPECT_EQ(labels[9].color, light);

    // Drawn, the labels change only the pixels around their centres.
    in.flipped = false;
    in.showCoordinates = true;
    // With flipped back to false, the two renders differ in showCoordinates alone.
    const QImage with = render(in);
    const QImage without = render(emptyBoard());
    const double fs = 7 * 96 / 72.0;
    // Accepts a pixel within one font size of a label's centre, horizontally and vertically.
    const auto near = [&](QPoint p) {
        for (const auto& label : MiniBoardView::coordinateLabels(in, fs))
            if (std::abs(p.x() - label.center.x()) <= fs && std::abs(p.y() - label.center.y()) <= fs)
                return true;
        return false;
    };
    int stray = 0;
    for (int y = 1; y < 239; ++y)
        for (int x = 1; x < 239; ++x)
            stray += with.pixelColor(x, y) != without.pixelColor(x, y) && !near(QPoint(x, y));
    EXPECT_EQ(stray, 0);
    for (const auto& label : MiniBoardView::coordinateLabels(in, fs)) {
        int changed = 0;
        // At least 5 of these 81 pixels must change, so a label that is listed but not drawn
        // fails.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const QPoint p = (label.center + QPointF(dx, dy)).toPoint();
                changed += with.pixelColor(p) != without.pixelColor(p);
            }
        EXPECT_GT(changed, 4) << label.text.toStdString();
    }
}

TEST(MiniBoardView, RoundedCornersAndBorderInBothAppearances) {
    MiniBoardInputs in = emptyBoard();
    const struct {
        ColorScheme scheme;
        QColor border;
    } cases[] = {{ColorScheme::light, QColor(224, 224, 232)}, {ColorScheme::dark, QColor(42, 42, 74)}};
    for (const auto& c : cases) {
        in.colorScheme = c.scheme;
        const QImage image = render(in);
        // The corners are cut away.
        for (QPoint corner : {QPoint(0, 0), QPoint(239, 0), QPoint(0, 239), QPoint(239, 239)})
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
        EXPECT_EQ(image.pixelColor(4, 4), light);
        // The half-point border covers about half of the outer pixel row, all round.
        const auto share = [&](QPoint p, const QColor& cell) {
            const QColor seen = image.pixelColor(p);
            return double(seen.red() - cell.red() + seen.green() - cell.green() + seen.blue() - cell.blue()) /
                   (c.border.red() - cell.red() + c.border.green() - cell.green() + c.border.blue() -
                    cell.blue());
        };
        // One point on each side, with the colour of the cell it falls in: (0, 105) is column 0,
        // row 3, an odd sum, so dark.
        const struct {
            QPoint at;
            QColor cell;
        } edges[] = {{{120, 0}, light}, {{0, 105}, dark}, {{239, 105}, light}, {{105, 239}, light}};
        for (const auto& e : edges) {
            EXPECT_GT(share(e.at, e.cell), 0.3) << e.at.x() << "," << e.at.y();
            EXPECT_LT(share(e.at, e.cell), 0.7) << e.at.x() << "," << e.at.y();
        }
        // One pixel further in, the border no longer shows.
        EXPECT_EQ(image.pixelColor(120, 1), light);
    }
}

TEST(MiniBoardView, WidgetShowsThePaintedPicture) {
    MiniBoardView view;
    MiniBoardInputs in = emptyBoard(160);
    in.position = chess::Position::standard();
    in.lastMove = {{sq("g1"), sq("f3")}};
    in.bestMoveArrow = {{sq("d2"), sq("d4")}};
    in.showCoordinates = true;
    view.setInputs(in);
    EXPECT_EQ(view.sizeHint(), QSize(160, 160));
    // With this attribute, mouse events go to whatever lies beneath the board.
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    view.resize(view.sizeHint());
    // Both images are brought to one format before comparing. Their pixels line up only at a
    // device pixel ratio of 1, since grab() scales its picture by that ratio.
    const QImage grabbed = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage painted = render(in);
    int differing = 0;
    // The margin of four pixels leaves out the border and the rounded corners.
    for (int y = 4; y < 156; ++y)
        for (int x = 4; x < 156; ++x)
            differing += grabbed.pixelColor(x, y) != painted.pixelColor(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace corvane
