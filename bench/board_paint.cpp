// Paint cost of the board at the size a 1920 × 1080 window gives it (side
// 1064): full repaints, the first paint after a resize and the exact one
// that follows it, and drag frames, which repaint only the region under the
// moving piece.
#include "app/board/BoardView.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace corvane;
using bench::median;

namespace {

// The parse result is dereferenced without a check, so the name must be a valid square such as
// "e4".
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// Loads the board with marks of each kind at once: last move, move badge, mated king, engine
// arrows, and user arrows and circles in four colours, so that a full repaint has all of them to
// draw.
BoardInputs markedInputs() {
    BoardInputs in;
    // Black is mated by the queen on f7, which the bishop on c4 protects; the last move h5 to f7
    // and the king on e8 below match this position.
    in.position =
        *chess::Position::fromFen("r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4");
    in.lastMoveFrom = sq("h5");
    in.lastMoveTo = sq("f7");
    in.moveClassification = MoveClassification::brilliant;
    in.checkmatedKingSquare = sq("e8");
    // Black has no legal move in a mate, so these three arrows are there for the painting only.
    in.engineSuggestions = {{sq("g8"), sq("f6"), 0}, {sq("d7"), sq("d6"), 1}, {sq("c6"), sq("d4"), 2}};
    in.showAllEngineSuggestions = true;
    const QUuid id = QUuid::createUuid();
    in.userArrows = {BoardArrow(id, sq("a2"), sq("a4"), AnnotationColor::green),
                     BoardArrow(id, sq("b1"), sq("c3"), AnnotationColor::red),
                     BoardArrow(id, sq("d2"), sq("d4"), AnnotationColor::blue),
                     BoardArrow(id, sq("g1"), sq("f3"), AnnotationColor::yellow)};
    in.userCircles = {
        BoardCircle(id, sq("e4"), AnnotationColor::green), BoardCircle(id, sq("c4"), AnnotationColor::red),
        BoardCircle(id, sq("d5"), AnnotationColor::yellow), BoardCircle(id, sq("f5"), AnnotationColor::blue)};
    return in;
}

// sendEvent returns only after the widget has handled the event, so the handler's time falls
// inside a running timer. The event can live on the stack because sendEvent does not take
// ownership.
void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. It has to come before
    // the QApplication, which picks its platform when it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    BoardView view;
    view.setTheme(BoardTheme::walnut);
    view.resize(1080, 1080);
    view.setInputs(markedInputs());
    std::printf("board side: %.0f\n", view.boardSide());

    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;

    // First paint at a new size: pieces, shadows and texture rasterised again.
    view.resize(1000, 1000);
    // Painted once at 1000, outside the timer, so that going back to 1080 is a real change of size
    // for the next paint.
    view.render(&target);
    view.resize(1080, 1080);
    timer.start();
    view.invalidateBoard();
    view.render(&target);
    const double firstPaint = timer.nsecsElapsed() / 1e6;
    // The next repaint at that size, with every picture exact again.
    timer.start();
    view.invalidateBoard();
    view.render(&target);
    const double settledPaint = timer.nsecsElapsed() / 1e6;

    std::vector<double> full;
    std::vector<double> fullCpu;
    for (int i = 0; i < 60; ++i) {
        view.invalidateBoard();
        // The CPU reading is taken before the timer starts and again after it is read, so its span
        // encloses the wall-clock one. CPU time above wall time would mean that several threads
        // worked.
        const double cpu = bench::processCpuMs();
        timer.start();
        view.render(&target);
        full.push_back(timer.nsecsElapsed() / 1e6);
        fullCpu.push_back(bench::processCpuMs() - cpu);
    }

    // The white bishop on c4 dragged about the board.
    const QPointF start = view.squareCenter(sq("c4"));
    // The press and a first move of 20 pixels pick the piece up, and one full render follows, all
    // before the timed frames. A move event names no button of its own; the held one is passed in
    // the buttons.
    send(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, start + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
    view.render(&target);
    std::vector<double> drag;
    const double squareSize = view.boardSide() / 8;
    for (int i = 0; i < 120; ++i) {
        // The horizontal offset repeats after 40 frames and the vertical after 30, so no two of
        // the 120 frames share a position. Frame 45 is at 20 + 5 × 7 = 55 right and 15 × 5 = 75
        // up.
        const QPointF at = start + QPointF(20 + (i % 40) * 7.0, -(i % 30) * 5.0);
        // A box 2.4 squares wide centred on the pointer. With a board side of 1064 a square is 133
        // pixels, so the box is 319 wide.
        const QRect before(QPointF(at - QPointF(squareSize * 1.2, squareSize * 1.2)).toPoint(),
                           QSize(int(squareSize * 2.4), int(squareSize * 2.4)));
        timer.start();
        send(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        // The target offset equals the region's corner, so the part lands in the image where it
        // lies in the widget.
        view.render(&target, before.topLeft(), QRegion(before));
        drag.push_back(timer.nsecsElapsed() / 1e6);
    }
    send(view, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);

    std::printf("full repaint, median of %zu: %.2f ms (CPU %.2f ms) (goal < 8 ms)\n", full.size(),
                median(full), median(fullCpu));
    // This and the settled figure are single samples, so they vary more between runs than the
    // medians.
    std::printf("first paint after a resize: %.2f ms (goal < 100 ms)\n", firstPaint);
    std::printf("settled repaint after a resize: %.2f ms\n", settledPaint);
    std::printf("drag frame (overlay region only), median of %zu: %.2f ms\n", drag.size(), median(drag));
    return 0;
}
