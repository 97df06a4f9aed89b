// Shows a window of mini boards (start position, flipped, with coordinates,
// with arrow and last move, walnut), takes a screenshot of it from the
// display once it shows what the boards paint, saves it to the path given as
// argument and checks it: the pieces sit inside their squares, the file
// letters in the lower-right corners of the bottom row, and the arrow joins
// its two squares. Exits with 1 when a check fails. Meant for a real display
// server: xvfb-run -a build/tools/mini_board_gallery build/screenshots/mini-boards.png

#include "ToolSupport.h"
#include "app/board/BoardGeometry.h"
#include "app/board/MiniBoardView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

// Divides evenly by 8, giving cells of 30 px; checkLetters() truncates the cell side to an int and
// loses nothing at this size.
constexpr double boardSize = 240;

// The name must be a valid square, as the parsed value is taken without a test; the callers pass
// literals only.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// The inputs are kept beside the view because the checks paint them again, changed or not, to
// compare with the screen. The view is null until main() creates it and is not owned here.
struct Entry {
    QString caption;
    MiniBoardInputs inputs;
    MiniBoardView* view = nullptr;
};

// Each variant starts as a copy of an earlier one, so a change to one carries over to those built
// from it. Which checks main() runs on an entry depends on its flags: pieces for the first two,
// letters for the third, the arrow for the last two.
std::vector<Entry> entries() {
    MiniBoardInputs start;
    start.position = chess::Position::standard();
    start.size = boardSize;

    MiniBoardInputs flipped = start;
    flipped.flipped = true;

    MiniBoardInputs coordinates = start;
    coordinates.position =
        *chess::Position::fromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    coordinates.showCoordinates = true;

    MiniBoardInputs arrow = coordinates;
    arrow.showCoordinates = false;
    arrow.lastMove = {{sq("g8"), sq("f6")}};
    // A knight's move, so checkArrow() follows a bent path here; the walnut board's d2 to d4
    // covers the straight one, on a flipped board.
    arrow.bestMoveArrow = {{sq("f3"), sq("g5")}};

    MiniBoardInputs walnut = coordinates;
    walnut.boardTheme = BoardTheme::walnut;
    walnut.flipped = true;
    walnut.lastMove = {{sq("g8"), sq("f6")}};
    walnut.bestMoveArrow = {{sq("d2"), sq("d4")}};

    return {{QStringLiteral("Position initiale"), start},
            {QStringLiteral("Retourné"), flipped},
            {QStringLiteral("Avec coordonnées"), coordinates},
            {QStringLiteral("Flèche et dernier coup"), arrow},
            {QStringLiteral("Noyer, retourné"), walnut}};
}

// Paints on a copy, so the caller's background can be used again, and what the board leaves
// unpainted keeps the window's colour.
QImage paintAlone(const MiniBoardInputs& in, const QImage& background) {
    QImage image = background.copy();
    QPainter painter(&image);
    MiniBoardView::paint(painter, in);
    return image;
}

// Pixels of `a` that differ from `b`, away from the outermost two rows and
// columns where the rounded corners and the border meet the window.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    // The bounds come from the first image only, so the second must be at least as large.
    std::vector<QPoint> out;
    for (int y = 2; y < a.height() - 2; ++y)
        for (int x = 2; x < a.width() - 2; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out.emplace_back(x, y);
    return out;
}

QRectF cellAround(QPointF center, double side) {
    return {center.x() - side / 2, center.y() - side / 2, side, side};
}

int failures = 0;

// A failure is only counted, so the later checks still run and report; main() turns the count into
// the exit code.
void check(bool ok, const QString& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok)
        ++failures;
}

// Everything a piece changes lies inside its own square, and every piece shows.
void checkPieces(const Entry& e, const QImage& shot, const QImage& background) {
    // Only the position is replaced, so what differs from the screenshot is what the pieces
    // painted.
    MiniBoardInputs bare = e.inputs;
    bare.position = chess::Position();
    const auto diff = differences(shot, paintAlone(bare, background));
    const double sq = e.inputs.size / 8;
    int outside = 0;
    std::vector<int> perSquare(64, 0);
    for (QPoint p : diff) {
        bool inside = false;
        for (const chess::Piece& piece : e.inputs.position.pieces()) {
            const QRectF cell = cellAround(MiniBoardView::squareCenter(piece.square, e.inputs.flipped, e.inputs.size), sq);
            // The cell shrinks by 5% on each side, 1.5 px of 30, so a piece touching its square's
            // edge counts as stray. Adding 0.5 tests the pixel's centre. The shrunken cells do not
            // overlap, so a pixel counts for one piece at most.
            if (cell.adjusted(0.05 * sq, 0.05 * sq, -0.05 * sq, -0.05 * sq).contains(QPointF(p) + QPointF(0.5, 0.5))) {
                inside = true;
                ++perSquare[piece.square];
            }
        }
        outside += !inside;
    }
    int missing = 0;
    // A piece counts as seen from a tenth of its cell's area: 90 of 900 pixels with 30 px cells.
    for (const chess::Piece& piece : e.inputs.position.pieces())
        missing += perSquare[piece.square] < 0.1 * sq * sq;
    check(outside == 0 && missing == 0,
          QStringLiteral("%1: pieces inside their squares (%2 stray pixels, %3 pieces not seen)")
              .arg(e.caption)
              .arg(outside)
              .arg(missing));
}

// The file letters change only the lower-right corner of the bottom cells.
void checkLetters(const Entry& e, const QImage& shot, const QImage& background) {
    MiniBoardInputs plain = e.inputs;
    plain.showCoordinates = false;
    const auto diff = differences(shot, paintAlone(plain, background));
    const double sq = e.inputs.size / 8;
    // The boxes start empty and grow to enclose the differing pixels of their cell.
    std::vector<QRect> letterBoxes(8);
    int elsewhere = 0;
    for (QPoint p : diff) {
        // With 30 px cells, the pixel at 55,230 falls in column 1, row 7, the bottom row.
        const int column = p.x() / static_cast<int>(sq);
        const int row = p.y() / static_cast<int>(sq);
        // The left half of the bottom-left cell holds the digit "1" or "8".
        if (row == 7 && column < 8 && !(column == 0 && p.x() < sq / 2))
            letterBoxes[column] |= QRect(p, QSize(1, 1));
        else if (column != 0)
            ++elsewhere;
    }
    int misplaced = 0;
    for (int column = 0; column < 8; ++column) {
        const QRect box = letterBoxes[column];
        const QPointF cellCenter((column + 0.5) * sq, 7.5 * sq);
        // An empty box means no letter was drawn. Otherwise the whole box must lie right of and
        // below the cell's centre, which is 105,225 for column 3.
        if (box.isEmpty() || box.left() < cellCenter.x() || box.top() < cellCenter.y()) {
            std::printf("     column %d: letter at %d,%d %dx%d\n", column, box.x(), box.y(), box.width(), box.height());
            ++misplaced;
        }
    }
    check(misplaced == 0 && elsewhere == 0,
          QStringLiteral("%1: letters in the lower-right corners of the bottom row (%2 misplaced, %3 stray pixels)")
              .arg(e.caption)
              .arg(misplaced)
              .arg(elsewhere));
}

// The arrow's pixels run from one square to the other and stay between them.
void checkArrow(const Entry& e, const QImage& shot, const QImage& background) {
    MiniBoardInputs plain = e.inputs;
    // The entry must have an arrow, since its squares are read below; main() calls this only for
    // those that do.
    plain.bestMoveArrow.reset();
    const QImage without = paintAlone(plain, background);
    const auto diff = differences(shot, without);
    const double sq = e.inputs.size / 8;
    const QPointF from = MiniBoardView::squareCenter(e.inputs.bestMoveArrow->first, e.inputs.flipped, e.inputs.size);
    const QPointF to = MiniBoardView::squareCenter(e.inputs.bestMoveArrow->second, e.inputs.flipped, e.inputs.size);
    // The smallest rectangle around both cells, with 3 px of slack. From d2 to d4 it is 30 by 90
    // px, widened to 36 by 96.
    const QRectF span = cellAround(from, sq).united(cellAround(to, sq)).adjusted(-3, -3, 3, 3);
    int outside = 0;
    for (QPoint p : diff)
        outside += !span.contains(p);
    // A knight's arrow bends: follow its long leg, then the short one.
    const bool knight = isKnightMove(e.inputs.bestMoveArrow->first, e.inputs.bestMoveArrow->second);
    std::vector<std::pair<QPointF, QPointF>> legs;
    if (knight) {
        // The bend lies at the end of the longer leg. From f3 to g5 the arrow covers one column
        // and two rows, so the corner keeps the x of f3 and takes the y of g5.
        const QPointF corner = std::abs(to.y() - from.y()) < std::abs(to.x() - from.x()) ? QPointF(to.x(), from.y())
                                                                                         : QPointF(from.x(), to.y());
        legs = {{from, corner}, {corner, to}};
    } else {
        legs = {{from, to}};
    }
    int notGreen = 0;
    int samples = 0;
    for (const auto& [a, b] : legs) {
        for (int i = 0; i <= 10; ++i) {
            // Eleven samples per leg, from 2% to 82% of its length; the last part is not sampled.
            // A knight's arrow thus gives 22 samples, a straight one 11.
            const QPointF p = a + (b - a) * (0.02 + 0.8 * i / 10.0);
            const QColor c = shot.pixelColor(p.toPoint());
            ++samples;
            // Green must lead both red and blue by more than 40, which accepts various shades of
            // green over light and dark squares.
            if (!(c.green() > c.red() + 40 && c.green() > c.blue() + 40)) {
                std::printf("     not green at %.1f,%.1f: %d,%d,%d\n", p.x(), p.y(), c.red(), c.green(), c.blue());
                ++notGreen;
            }
        }
    }
    // Without the last condition, an arrow that changed no pixel would pass the stray pixel test.
    check(outside == 0 && notGreen == 0 && !diff.empty(),
          QStringLiteral("%1: the green arrow joins its two squares (%2 of %3 samples not green, %4 stray pixels)")
              .arg(e.caption)
              .arg(notGreen)
              .arg(samples)
              .arg(outside));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("mini-boards.png");
    // Saving does not create folders, so the target's folder is made first.
    QDir().mkpath(QFileInfo(output).absolutePath());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Mini échiquiers"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFE));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(16);
    std::vector<Entry> boards = entries();
    for (size_t i = 0; i < boards.size(); ++i) {
        auto* cell = new QVBoxLayout;
        auto* caption = new QLabel(boards[i].caption);
        caption->setTextFormat(Qt::PlainText);
        cell->addWidget(caption);
        // Created without a parent; the window takes ownership once the cell's layout joins the
        // grid installed on it.
        boards[i].view = new MiniBoardView;
        boards[i].view->setInputs(boards[i].inputs);
        cell->addWidget(boards[i].view);
        // Three boards to a row: the fifth, i = 4, goes to row 1, column 1.
        grid->addLayout(cell, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    window.show();

    // Waits until the display shows what every board paints.
    QImage shot;
    // One differing pixel inside the compared area of one board is enough to reject the picture,
    // so the checks below start from a screen that matches what paint() draws.
    const tools::Shown shown = tools::grabWhenShown(app, window, shot, [&](const QImage& image) {
        for (const Entry& e : boards) {
            const QRect r(e.view->mapTo(&window, QPoint(0, 0)), e.view->size());
            const QImage region = image.copy(r);
            QImage background(region.size(), QImage::Format_RGB32);
            background.fill(region.pixel(0, 0));
            if (!differences(region, paintAlone(e.inputs, background).convertToFormat(QImage::Format_RGB32))
                     .empty())
                return false;
        }
        return true;
    });
    if (shown != tools::Shown::yes) {
        std::printf("FAIL the window never showed its boards (%s)\n",
                    shown == tools::Shown::notExposed ? "not exposed" : "screen differs from the painted boards");
        // The last picture is still saved, to show what was on screen, but the checks are skipped.
        if (!shot.isNull())
            shot.save(output);
        return 1;
    }
    check(shot.save(output), QStringLiteral("screenshot saved to %1").arg(output));

    for (const Entry& e : boards) {
        const QRect r(e.view->mapTo(&window, QPoint(0, 0)), e.view->size());
        const QImage region = shot.copy(r);
        // The window's colour, where the rounded corners leave it showing.
        QImage background(region.size(), QImage::Format_RGB32);
        background.fill(region.pixel(0, 0));
        if (!e.inputs.showCoordinates && !e.inputs.bestMoveArrow)
            checkPieces(e, region, background);
        // checkLetters() expects the digits in the left column and the letters in the bottom row
        // of an unflipped board; the walnut board is left out.
        if (e.inputs.showCoordinates && !e.inputs.flipped && !e.inputs.boardTheme)
            checkLetters(e, region, background);
        if (e.inputs.bestMoveArrow)
            checkArrow(e, region, background);
    }
    return failures == 0 ? 0 : 1;
}
