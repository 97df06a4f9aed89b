// Times one study's drill state of 10,000 positions: its first read (a new
// instance each time, so the file is decoded), a recorded hit with the whole
// file's rewrite, and the due count over every position.
#include "core/studies/RepertoirePerformance.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace corvane;
using bench::median;
using bench::msOf;

namespace {

constexpr int positionCount = 10000;
constexpr int rounds = 15;

// A drill key of FEN's shape, distinct for each index.
QString keyOf(int index) {
    return QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq %1").arg(index);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QUuid study = QUuid::createUuid();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    std::mt19937 random(58);
    StudyDrillState state;
    for (int i = 0; i < positionCount; ++i) {
        PositionStats stats{.hits = std::int64_t(random() % 20),
                            .misses = std::int64_t(random() % 5),
                            .box = std::int64_t(1 + random() % 5)};
        // Most positions dated within the last three weeks, some never seen.
        if (i % 10 != 0)
            stats.lastSeen = now.addSecs(-qint64(random() % (21 * 86400)));
        state.positions.insert(keyOf(i), stats);
    }
    RepertoirePerformance(dir.path()).save(state, study);

    std::vector<double> reads, hits, dues, encodes, decodes;
    QByteArray bytes;
    for (int round = 0; round < rounds; ++round) {
        encodes.push_back(msOf([&] { bytes = RepertoirePerformance::encode(state); }));
        decodes.push_back(msOf([&] { RepertoirePerformance::decode(bytes); }));
    }
    int due = 0;
    for (int round = 0; round < rounds; ++round) {
        RepertoirePerformance drills(dir.path(), [&] { return now; });
        reads.push_back(msOf([&] { drills.drillState(study); }));
        hits.push_back(msOf([&] { drills.recordHit(keyOf(round * 7), study); }));
        dues.push_back(msOf([&] { due = drills.dueCount(study, now); }));
    }
    if (RepertoirePerformance(dir.path()).drillState(study).positions.size() != positionCount) {
        std::printf("the state lost positions\n");
        return 1;
    }
    std::printf("%d positions, %d due\n", positionCount, due);
    std::printf("first read: median %.1f ms, worst %.1f ms (goal < 50)\n", median(reads),
                *std::max_element(reads.begin(), reads.end()));
    std::printf("recordHit with its save: median %.1f ms, worst %.1f ms (goal < 30)\n", median(hits),
                *std::max_element(hits.begin(), hits.end()));
    std::printf("of which encoding %.1f ms and decoding %.1f ms (medians, %lld bytes)\n", median(encodes),
                median(decodes), qlonglong(bytes.size()));
    std::printf("dueCount: median %.2f ms, worst %.2f ms (goal < 2)\n", median(dues),
                *std::max_element(dues.begin(), dues.end()));
    return 0;
}
