// Cost of the exported position image at 96 points a square (1648 × 1796
// pixels) with a full board, and of its PNG encoding. The piece pictures are
// warm after the first image, as for a user copying positions in turn.
#include "app/board/PositionImage.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane;
using bench::median;

namespace {

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const chess::Position full =
        *chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    QElapsedTimer timer;
    std::vector<double> render, renderCpu, png;
    double first = 0;
    std::size_t bytes = 0;
    for (int i = 0; i < 41; ++i) {
        const double cpuStart = bench::processCpuMs();
        timer.start();
        const QImage image = renderPositionImage(full, i % 2 == 1, 96, PieceStyle::miravel);
        const double ms = timer.nsecsElapsed() / 1e6;
        const double cpu = bench::processCpuMs() - cpuStart;
        if (i == 0) {
            first = ms;
        } else {
            render.push_back(ms);
            renderCpu.push_back(cpu);
        }
        if (i % 4 == 0) {
            timer.start();
            bytes = pngData(image).value_or(QByteArray()).size();
            png.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("position image, s = 96, full board, load average %.2f\n", loadAverage());
    std::printf("  render: median of 40 %.2f ms (CPU %.2f ms), first %.2f ms\n", median(render),
                median(renderCpu), first);
    std::printf("  pngData: median of %zu %.2f ms, %zu bytes\n", png.size(), median(png), bytes);
    return 0;
}
