// Times the library's analysis status over 10,000 games of 40 moves without
// stored keys, 2,000 of them with complete analyses: the first refresh, which
// parses every game to find its key, then a fresh status object that reads the
// remembered keys from "analysisStatusKeys.json" and parses nothing. The
// analyses are saved as the app saves them, their index entries included.
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int gameCount = 10000;
constexpr int analysedCount = 2000;
constexpr int plies = 80;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setAppDataDirectoryOverride(dir.path());

    std::mt19937 random(34);
    QList<LibraryGame> games;
    for (int i = 0; i < gameCount; ++i) {
        const QStringList sans = bench::randomGame(random, plies);
        if (i < analysedCount)
            bench::saveCompleteAnalysis(sans);
        games.append(bench::libraryGameOf(bench::pgnOf(sans)));
    }

    AnalysisIndex::flushNow();

    // No UI-thread poster is installed: the job runs inline, yields included.
    QElapsedTimer clock;
    LibraryAnalysisStatus first(LibraryAnalysisStatus::defaultKeysPath());
    double cpu = bench::processCpuMs();
    clock.start();
    first.refresh(games);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    const double firstCpu = bench::processCpuMs() - cpu;

    cpu = bench::processCpuMs();
    clock.restart();
    LibraryAnalysisStatus second(LibraryAnalysisStatus::defaultKeysPath());
    second.refresh(games);
    const double secondMs = double(clock.nsecsElapsed()) / 1e6;
    const double secondCpu = bench::processCpuMs() - cpu;

    if (first.analyzedGameIDs().size() != analysedCount ||
        second.analyzedGameIDs() != first.analyzedGameIDs()) {
        std::printf("analysed games: %lld then %lld, expected %d\n", qint64(first.analyzedGameIDs().size()),
                    qint64(second.analyzedGameIDs().size()), analysedCount);
        return 1;
    }
    std::printf("refresh of %d games (%d analysed), keys derived by parsing: %.0f ms (CPU %.0f)\n", gameCount,
                analysedCount, firstMs, firstCpu);
    std::printf(
        "fresh status reading analysisStatusKeys.json, then refresh: %.0f ms (CPU %.0f) (%.3f of the first, "
        "CPU %.3f; goal < 0.1)\n",
        secondMs, secondCpu, secondMs / firstMs, secondCpu / firstCpu);
    return 0;
}
