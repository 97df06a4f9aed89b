// Paint cost of one mini board as a report page draws it: 240 pixels, a
// middlegame position, last move, best-move arrow and coordinates, into a
// QImage. The positions and arrows change from one board to the next, as on
// a page of critical positions; the piece pictures are warm after the first.
#include "app/board/MiniBoardView.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

using namespace corvane;
using bench::median;

namespace {

// measure paints 300 boards into one reused image and keeps the first time apart from the medians
// of the rest. For each board, inputsFor turns a row of the table into paint inputs, with sq
// parsing the square names. main measures the default colours before walnut, so the walnut run's
// first board can profit from pictures that are already loaded.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

struct Board {
    const char* fen;
    const char* lastFrom;
    const char* lastTo;
    const char* bestFrom;
    const char* bestTo;
};

// Each FEN and square name must parse, since inputsFor and sq dereference the results without
// testing them.
const Board boards[] = {
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "g8", "f6", "f3", "g5"},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2Q1RK1 w - - 0 10", "f8", "g8", "c4", "d5"},
    {"2r3k1/pp3ppp/4pn2/8/3P4/P1R2N2/1P3PPP/6K1 b - - 0 24", "c1", "c3", "c8", "c3"},
    {"r4rk1/1bq1bppp/p2ppn2/1p6/3NP3/1BN1BQ2/PPP2PPP/R4RK1 w - - 2 13", "a8", "c8", "d4", "f5"},
    {"6k1/5pp1/7p/3Q4/8/6P1/5P1P/3q2K1 w - - 0 40", "d8", "d1", "g1", "g2"},
    {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", "c7", "c5", "g1", "f3"},
};

MiniBoardInputs inputsFor(const Board& b, bool flipped, std::optional<BoardTheme> theme) {
    MiniBoardInputs in;
    in.position = *chess::Position::fromFen(b.fen);
    in.lastMove = {{sq(b.lastFrom), sq(b.lastTo)}};
    in.bestMoveArrow = {{sq(b.bestFrom), sq(b.bestTo)}};
    // Has to agree with the 240 by 240 image that measure paints into.
    in.size = 240;
    in.showCoordinates = true;
    in.flipped = flipped;
    in.boardTheme = theme;
    return in;
}

struct Figures {
    double first = 0;
    double median = 0;
    double medianCpu = 0;
};

Figures measure(std::optional<BoardTheme> theme) {
    QImage target(240, 240, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    Figures figures;
    std::vector<double> wall;
    std::vector<double> cpu;
    // The first board is left out of the medians, hence the 299 written into main's output; change
    // both together.
    for (int i = 0; i < 300; ++i) {
        // Six rows is an even number, so a row keeps the same orientation throughout: row 1 comes
        // up at i = 1, 7, 13 and is flipped each time. The inputs are built before the clocks
        // start, which keeps FEN parsing out of the figures.
        const MiniBoardInputs in = inputsFor(boards[i % std::size(boards)], i % 2 == 1, theme);
        const double cpuStart = bench::processCpuMs();
        timer.start();
        target.fill(Qt::transparent);
        QPainter painter(&target);
        MiniBoardView::paint(painter, in);
        // Ending the painter before the clock is read counts its closing work as part of the
        // board.
        painter.end();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (i == 0) {
            figures.first = ms;
            continue;
        }
        wall.push_back(ms);
        cpu.push_back(bench::processCpuMs() - cpuStart);
    }
    figures.median = median(wall);
    figures.medianCpu = median(cpu);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // The 0 keeps a platform already set in the environment. It must come before QApplication,
    // which reads the variable when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const Figures plain = measure(std::nullopt);
    const Figures walnut = measure(BoardTheme::walnut);
    std::printf("mini board 240 px, pieces + last move + arrow + coordinates\n");
    std::printf("  default colours: median of 299 boards %.3f ms (CPU %.3f ms), first board %.2f ms\n",
                plain.median, plain.medianCpu, plain.first);
    std::printf("  walnut: median of 299 boards %.3f ms (CPU %.3f ms), first board %.2f ms\n", walnut.median,
                walnut.medianCpu, walnut.first);
    return 0;
}
