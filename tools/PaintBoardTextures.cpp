// Paints the four textured board pictures (walnut, oak, marble, slate) into
// the folder given as argument: "board-<name>.jpg", 1024 × 1024, each a whole
// 8 × 8 board whose light and dark squares average the theme's flat colours.
// Run: build/bin/paint_board_textures resources/Boards

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Squares come out as size / 8 = 128 pixels. Keep this a multiple of 8: with 1030, x / sq would
// reach 8 at x = 1024 and start a ninth column.
constexpr int size = 1024;

// Deterministic value noise, so a run repaints the same pictures.
double hashNoise(int x, int y, int seed) {
    // The coordinates are cast to unsigned before multiplying because these products overflow, and
    // only unsigned arithmetic wraps in a defined way.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits, so the result lies between 0 and 1, both included.
    return (h & 0xffffff) / double(0xffffff);
}

double smoothNoise(double x, double y, int seed) {
    // floor, not a plain cast, keeps fx within 0 to 1 for negative coordinates too: -0.25 gives
    // cell -1 and fx 0.75.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // This curve is flat at 0 and 1, so neighbouring cells join without a crease; 0.25 becomes
    // 0.15625.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double a = hashNoise(x0, y0, seed);
    const double b = hashNoise(x0 + 1, y0, seed);
    const double c = hashNoise(x0, y0 + 1, seed);
    const double d = hashNoise(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Each octave adds finer detail at half the weight of the one before. The weights sum to less than
// 1: five octaves reach at most 0.96875, three at most 0.875.
double fbm(double x, double y, int seed, int octaves = 5) {
    double sum = 0;
    double amplitude = 0.5;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * smoothNoise(x, y, seed + i * 17);
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum;
}

QRgb shade(QColor base, double factor) {
    // The clamp matters because qRgb keeps only the low eight bits: 239 * 1.1 rounds to 263, which
    // would wrap to 7 instead of staying at 255.
    const auto c = [&](int v) { return std::clamp(static_cast<int>(std::lround(v * factor)), 0, 255); };
    return qRgb(c(base.red()), c(base.green()), c(base.blue()));
}

// Wood: rings stretched along the grain, each square cut with its own grain
// direction and offset so the board reads as inlaid pieces.
QImage paintWood(QColor light, QColor dark, double ringScale, int seed) {
    QImage image(size, size, QImage::Format_RGB32);
    const int sq = size / 8;
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int col = x / sq;
            const int row = y / sq;
            const bool isLight = (col + row) % 2 == 0;
            // row * 3 has the parity of row, so the grain is vertical on light squares and
            // horizontal on dark ones, and turns at each joint.
            const bool vertical = (col + row * 3) % 2 == 0;
            const double u = vertical ? x : y;
            const double v = vertical ? y : x;
            // Constant within a square, so the rings break at its edges instead of running on into
            // the next one.
            const double offset = hashNoise(col, row, seed) * 40;
            const double warp = fbm(u / 90.0 + offset, v / 400.0, seed) * 6;
            // The sine repeats every 2 * ringScale pixels before warping: 18 for a scale of 9, 28
            // for 14.
            const double rings = std::sin((u / ringScale + warp + offset) * 3.14159);
            const double fine = fbm(u / 3.0, v / 60.0, seed + 5, 3);
            double factor = 1 + 0.07 * rings + 0.08 * (fine - 0.5);
            // Slightly darker at the joints between squares.
            const int ex = std::min(x % sq, sq - 1 - x % sq);
            const int ey = std::min(y % sq, sq - 1 - y % sq);
            // ex and ey count pixels to the nearest edge, so two pixels darken on either side of a
            // joint, making a line four wide.
            if (std::min(ex, ey) < 2)
                factor *= 0.9;
            line[x] = shade(isLight ? light : dark, factor);
        }
    }
    return image;
}

QImage paintMarble(QColor light, QColor dark, int seed) {
    QImage image(size, size, QImage::Format_RGB32);
    const int sq = size / 8;
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const bool isLight = (x / sq + y / sq) % 2 == 0;
            const double turbulence = fbm(x / 160.0, y / 160.0, seed, 6);
            // The sine crosses zero along diagonals, which the turbulence bends; those zeros are
            // the middle of the veins.
            const double veins = std::abs(std::sin((x + y) / 70.0 + turbulence * 9));
            // The eighth power keeps veins thin: 0 gives 1, 0.1 gives about 0.43, 0.5 only about
            // 0.004.
            const double vein = std::pow(1 - veins, 8);
            const double cloud = fbm(x / 40.0, y / 40.0, seed + 3, 4) - 0.5;
            const double factor = 1 + 0.05 * cloud - (isLight ? 0.22 : 0.35) * vein;
            line[x] = shade(isLight ? light : dark, factor);
        }
    }
    return image;
}

QImage paintSlate(QColor light, QColor dark, int seed) {
    QImage image(size, size, QImage::Format_RGB32);
    const int sq = size / 8;
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const bool isLight = (x / sq + y / sq) % 2 == 0;
            // The noise is stretched twelve times wider than high, which gives flat horizontal
            // layers that cross the squares.
            const double layers = fbm(x / 300.0, y / 25.0, seed, 5) - 0.5;
            const double grit = hashNoise(x, y, seed + 9) - 0.5;
            const double factor = 1 + 0.12 * layers + 0.04 * grit;
            line[x] = shade(isLight ? light : dark, factor);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    struct Job {
        const char* name;
        QImage image;
    };
    const Job jobs[] = {
        {"board-walnut", paintWood(QColor(201, 165, 123), QColor(107, 68, 35), 9.0, 11)},
        {"board-oak", paintWood(QColor(232, 207, 160), QColor(166, 124, 66), 14.0, 23)},
        {"board-marble", paintMarble(QColor(239, 239, 239), QColor(110, 115, 120), 37)},
        {"board-slate", paintSlate(QColor(184, 194, 204), QColor(74, 87, 100), 53)},
    };
    for (const Job& job : jobs) {
        const QString path = out.filePath(QString::fromLatin1(job.name) + QStringLiteral(".jpg"));
        // The first failed write ends the run, and pictures already written stay in the folder.
        if (!job.image.save(path, "JPG", 88)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
