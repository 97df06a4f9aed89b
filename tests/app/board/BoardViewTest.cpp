#include "app/board/BoardView.h"
#include "app/board/PieceStyle.h"
#include "core/storage/CoreResourceLocator.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <functional>
#include <utility>
#include <vector>

namespace corvane {
namespace {

chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// A 416 × 416 board: side 400, squares of 50, the board's corner at (16, 0).
struct Board {
    BoardView view;
    Board() {
        view.setTheme(BoardTheme::brown);
        view.setDarkAppearance(false);
        view.resize(416, 416);
    }
    QImage grab() { return view.grab().toImage(); }
    // A pixel near a square's lower-left corner, clear of pieces and badges.
    QColor cornerOf(const QImage& image, const char* square) {
        const QPointF c = view.squareCenter(sq(square));
        return image.pixelColor((c + QPointF(-21, 21)).toPoint());
    }
};

// Share of nearly white pixels in the middle of a square.
double whiteShare(const QImage& image, QPointF center) {
    int white = 0;
    int total = 0;
    for (int dy = -15; dy <= 15; ++dy)
        for (int dx = -15; dx <= 15; ++dx, ++total)
            white += image.pixelColor((center + QPointF(dx, dy)).toPoint()).lightness() > 245;
    return double(white) / total;
}

void expectColor(const QColor& actual, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(actual.red(), r, tolerance);
    EXPECT_NEAR(actual.green(), g, tolerance);
    EXPECT_NEAR(actual.blue(), b, tolerance);
}

// An install without the piece pictures says so over the board, and tells the
// missing file to the reporter (the journal) once.
TEST(BoardView, MissingPiecePicturesAreSaidOverTheBoard) {
    test::TempDir empty;
    PieceStyleInfo::setPiecesFolderForTesting(empty.path());
    QStringList heard;
    CoreResourceLocator::setMissingReporter([&](const QString& name) { heard << name; });
    Board b;
    const QImage image = b.grab();
    b.grab();
    CoreResourceLocator::setMissingReporter({});
    PieceStyleInfo::setPiecesFolderForTesting({});

    EXPECT_EQ(heard.count("Pieces/miravel/bR.svg"), 1) << heard.join(' ').toStdString();
    // The note's dark band across the middle of the board, its text in white.
    const QRectF band(16 + 400 * 0.1, 400 * 0.36, 400 * 0.8, 400 * 0.28);
    EXPECT_LT(image.pixelColor(band.topLeft().toPoint() + QPoint(12, 4)).lightness(), 90);
    int white = 0;
    for (int x = int(band.left()); x < int(band.right()); ++x)
        white += image.pixelColor(x, int(band.center().y())).lightness() > 200;
    EXPECT_GT(white, 20) << "its words";
    EXPECT_TRUE(BoardView::missingPiecesText().startsWith("Les pièces sont introuvables"));
}

TEST(BoardView, StartPositionColoursAndOrientation) {
    Board b;
    EXPECT_EQ(b.view.boardSide(), 400);
    EXPECT_EQ(b.view.boardRect(), QRectF(16, 0, 400, 400));
    QImage image = b.grab();
    expectColor(b.cornerOf(image, "a8"), 240, 217, 181, 0);
    expectColor(b.cornerOf(image, "b8"), 181, 136, 99, 0);

    BoardInputs in;
    in.flipped = true;
    b.view.setInputs(in);
    image = b.grab();
    EXPECT_EQ(b.view.squareLayout().squareAt({1, 1}), sq("h1"));
    // The white rook of h1 stands top-left: a white body in the middle of the square.
    EXPECT_EQ(b.view.squareCenter(sq("h1")), QPointF(16 + 25, 25));
    EXPECT_GT(whiteShare(image, b.view.squareCenter(sq("h1"))), 0.3);
    EXPECT_LT(whiteShare(image, b.view.squareCenter(sq("h8"))), 0.05);
}

// The squares kept between repaints follow every change that alters them: a
// board brought to a state through other states paints as one built in it.
TEST(BoardView, KeptSquaresFollowThemeSizeAndMarks) {
    BoardInputs marked;
    marked.selectedSquare = sq("e2");
    marked.lastMoveFrom = sq("d7");
    marked.lastMoveTo = sq("d5");
    marked.legalMoveTargets.insert(sq("e3"));
    marked.legalMoveTargets.insert(sq("e4"));
    struct Step {
        const char* name;
        std::function<void(BoardView&)> apply;
    };
    const std::vector<Step> steps{
        {"textured theme", [](BoardView& v) { v.setTheme(BoardTheme::walnut); }},
        {"marks on the texture", [&](BoardView& v) { v.setInputs(marked); }},
        {"plain theme", [](BoardView& v) { v.setTheme(BoardTheme::green); }},
        {"smaller", [](BoardView& v) { v.resize(336, 336); }},
        {"marks gone", [](BoardView& v) { v.setInputs(BoardInputs{}); }},
        {"flipped with marks",
         [&](BoardView& v) {
             BoardInputs flipped = marked;
             flipped.flipped = true;
             v.setInputs(flipped);
         }},
        {"dark", [](BoardView& v) { v.setDarkAppearance(true); }},
    };
    Board travelled;
    travelled.grab();
    std::vector<const Step*> done;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(travelled.view);
        done.push_back(&step);
        Board fresh;
        for (const Step* earlier : done)
            earlier->apply(fresh.view);
        EXPECT_EQ(travelled.grab(), fresh.grab());
    }
}

// A resize paints at once from the pictures of the size before, then, once
// the size has held, exactly as a board built at that size.
TEST(BoardView, ResizedBoardSettlesToTheExactPicture) {
    BoardInputs in;
    in.userArrows = {BoardArrow(QUuid::createUuid(), sq("b1"), sq("c3"), AnnotationColor::green)};
    in.lastMoveTo = sq("e4");
    in.moveClassification = MoveClassification::blunder;
    std::vector<std::function<void()>> tasks;
    Board travelled;
    travelled.view.setScheduler(
        [&](double, std::function<void()> task) { tasks.push_back(std::move(task)); });
    travelled.view.setInputs(in);
    travelled.grab();
    EXPECT_TRUE(tasks.empty()) << "a first paint has nothing to refine";

    // A size no other test paints at, so no exact pictures exist yet.
    travelled.view.resize(472, 472);
    const QImage rough = travelled.grab();
    ASSERT_EQ(tasks.size(), 1u);
    std::exchange(tasks, {}).front()();
    const QImage settled = travelled.grab();
    EXPECT_TRUE(tasks.empty());
    EXPECT_NE(rough, settled);
    // The scaled pieces stand where the exact ones do, a little softer.
    for (const char* square : {"h1", "e2", "h8"}) {
        const QPointF center = travelled.view.squareCenter(sq(square));
        EXPECT_NEAR(whiteShare(rough, center), whiteShare(settled, center), 0.12) << square;
    }

    Board fresh;
    fresh.view.setInputs(in);
    fresh.view.resize(472, 472);
    EXPECT_EQ(settled, fresh.grab());
}

TEST(BoardView, ClassifiedMoveTintsBothSquaresInEachScheme) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        Board b;
        b.view.setDarkAppearance(dark);
        BoardInputs in;
        in.position = *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
        in.lastMoveFrom = sq("e2");
        in.lastMoveTo = sq("e4");
        in.moveClassification = MoveClassification::blunder;
        b.view.setInputs(in);
        const QImage image = b.grab();
        const QColor tint = dark ? QColor(0xE6, 0x66, 0x66) : QColor(0xD2, 0x22, 0x22);
        // e2 is a light square, e4 a light one too.
        for (const char* s : {"e2", "e4"}) {
            const QColor base(240, 217, 181);
            expectColor(b.cornerOf(image, s), qRound(0.45 * tint.red() + 0.55 * base.red()),
                        qRound(0.45 * tint.green() + 0.55 * base.green()),
                        qRound(0.45 * tint.blue() + 0.55 * base.blue()));
        }
        // The badge, in the class colour, towards e4's upper-right corner.
        const QPointF badge =
            b.view.boardRect().topLeft() + badgeCenter(sq("e4"), b.view.squareLayout(), 400);
        const QColor mark = image.pixelColor((badge + QPointF(0, -8)).toPoint());
        expectColor(mark, tint.red(), tint.green(), tint.blue(), 3);
    }
}

TEST(BoardView, PieceOpacities) {
    Board b;
    BoardInputs in;
    in.preMoveFrom = sq("g1");
    in.preMoveTo = sq("f3");
    b.view.setInputs(in);
    EXPECT_EQ(b.view.pieceOpacity(sq("g1")), 0.5);
    EXPECT_EQ(b.view.pieceOpacity(sq("e2")), 1);
    EXPECT_FALSE(b.view.pieceOpacity(sq("e4")));

    in.ghostPosition =
        *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    in.legalMoveTargets.insert(sq("e3"));
    b.view.setInputs(in);
    EXPECT_EQ(b.view.pieceOpacity(sq("e4")), 0.55);
    EXPECT_EQ(b.view.pieceOpacity(sq("d2")), 1);
    // No legal-target dot over a preview position.
    const QImage image = b.grab();
    const QColor e3 = image.pixelColor(b.view.squareCenter(sq("e3")).toPoint());
    expectColor(e3, 181, 136, 99, 0);
}

TEST(BoardView, HiddenEngineArrowsKeepThePreviewGhosts) {
    Board b;
    BoardInputs in;
    in.hideEngineArrows = true;
    in.engineSuggestions = {{sq("d2"), sq("d4"), 0}};
    in.reviewArrowFrom = sq("c2");
    in.reviewArrowTo = sq("c4");
    in.variationPreviewGhost = chess::Piece{chess::Color::black, chess::PieceKind::queen, sq("e5")};
    b.view.setInputs(in);
    const QImage image = b.grab();
    // Arrows hidden: d3 and c3 show their plain squares.
    expectColor(image.pixelColor(b.view.squareCenter(sq("d3")).toPoint()), 240, 217, 181, 0);
    expectColor(image.pixelColor(b.view.squareCenter(sq("c3")).toPoint()), 181, 136, 99, 0);
    // The ghost queen darkens e5's centre.
    EXPECT_LT(image.pixelColor((b.view.squareCenter(sq("e5")) + QPointF(0, 8)).toPoint()).lightness(), 150);
}

TEST(BoardView, SavesMarkedBoardsForInspection) {
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    Board b;
    b.view.resize(560, 560);
    b.view.setTheme(BoardTheme::walnut);
    BoardInputs in;
    in.position =
        *chess::Position::fromFen("r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4");
    in.lastMoveFrom = sq("h5");
    in.lastMoveTo = sq("f7");
    in.moveClassification = MoveClassification::best;
    in.checkmatedKingSquare = sq("e8");
    in.engineSuggestions = {{sq("g1"), sq("f3"), 0}, {sq("d2"), sq("d4"), 1}};
    in.showAllEngineSuggestions = true;
    in.userArrows = {BoardArrow(QUuid::createUuid(), sq("a2"), sq("a4"), AnnotationColor::red),
                     BoardArrow(QUuid::createUuid(), sq("b1"), sq("c3"), AnnotationColor::green)};
    in.userCircles = {BoardCircle(QUuid::createUuid(), sq("d5"), AnnotationColor::red)};
    b.view.setInputs(in);
    EXPECT_TRUE(b.grab().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/board-marked.png")));
    b.view.setTheme(BoardTheme::brown);
    b.view.setInputs(BoardInputs{});
    EXPECT_TRUE(b.grab().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/board-plain.png")));
}

} // namespace
} // namespace corvane
