// Writes then reads 100,000 evaluations through the SQLite evaluation cache
// and prints both rates.
#include "core/evaluation/SQLiteEvaluationCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using namespace corvane;

namespace {

constexpr int count = 100000;

QString keyFor(int i) {
    // Shaped like a real key: placement, side, castling, en passant, clock.
    return QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - %1").arg(i);
}

CachedEvaluation evaluationFor(int i) {
    CachedEvaluation evaluation;
    evaluation.fenKey = keyFor(i);
    evaluation.depth = 20;
    evaluation.multiPV = 3;
    for (int line = 0; line < 3; ++line) {
        evaluation.lines.push_back(
            CachedLine{double(35 - 10 * line),
                       std::nullopt,
                       {"e1g1", "f8c5", "c2c3", "d7d6", "d2d4", "e5d4", "c3d4", "c5b6", "b1c3", "e8g8"}});
    }
    evaluation.timestamp = CachedEvaluation::now();
    evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
    return evaluation;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    SQLiteEvaluationCache cache(QDir(dir.path()).filePath(SQLiteEvaluationCache::fileName));
    if (!cache.isOpen().get()) {
        std::fprintf(stderr, "the cache did not open\n");
        return 1;
    }
    std::vector<CachedEvaluation> evaluations;
    evaluations.reserve(count);
    for (int i = 0; i < count; ++i)
        evaluations.push_back(evaluationFor(i));

    auto start = std::chrono::steady_clock::now();
    std::vector<std::future<void>> writes;
    writes.reserve(count);
    for (const auto& evaluation : evaluations)
        writes.push_back(cache.store(evaluation));
    for (auto& write : writes)
        write.get();
    const double writeSeconds = seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    std::vector<std::future<std::optional<CachedEvaluation>>> reads;
    reads.reserve(count);
    for (int i = 0; i < count; ++i)
        reads.push_back(cache.lookup(keyFor(i), 18, 3));
    int hits = 0;
    for (auto& read : reads)
        hits += read.get().has_value() ? 1 : 0;
    const double readSeconds = seconds(std::chrono::steady_clock::now() - start);

    const auto stats = cache.stats().get();
    std::printf("evaluations: %d written, %d rows, %d read back\n", count, stats.positionCount, hits);
    std::printf("write: %.0f evaluations/s (%.2f s)\n", count / writeSeconds, writeSeconds);
    std::printf("read:  %.0f evaluations/s (%.2f s)\n", count / readSeconds, readSeconds);
    return hits == count && stats.positionCount == count && cache.writeFailureCount().get() == 0 ? 0 : 1;
}
