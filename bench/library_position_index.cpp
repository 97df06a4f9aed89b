// Indexes the positions of a library built from ../shared/data/pgn/collections at 10,000 and then 100,000
// games (the collection repeated; or only the count given as second argument), then times the position search
// after 1. e4 e5, the move statistics of the starting position and after 1. e4 e5 (the first query and a
// repeated one), the write of "index.json" alone and with the library, and its reading back, at once and in
// the background. Goals: at 100,000 games, built under 6 s with under 200 MB of resident growth, "index.json"
// encoded and written under 2.5 s, read under 1.5 s, the first query of a launch answered within 2 s, the
// move statistics of the start under 20 ms and after 1. e4 e5 under 5 ms; at 10,000 games, written under 0.3
// s and read under 0.2 s.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/PositionIndexFile.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::median;
using bench::msSince;
using bench::processCpuMs;
using bench::residentKilobytes;

namespace {

// Figures taken while other work runs are slower: the machine's load is printed beside them.
QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine().split(' ').mid(0, 3).join(' '));
}

bool measure(const QStringList& pgns, int count) {
    const QList<LibraryGame> games = bench::libraryGamesOf(pgns, count, {.classified = true});

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Library"));
    const auto library = bench::quietLibrary(folder);
    library->setGames(games);
    // The save the build asks for waits for the timed flush, which then writes the index.
    library->setSaveDelay(std::chrono::hours(1));

    const long before = residentKilobytes();
    double cpuStart = processCpuMs();
    auto start = Clock::now();
    library->ensurePositionIndexNow();
    const double buildMs = msSince(start);
    const double buildCpuMs = processCpuMs() - cpuStart;
    const long after = residentKilobytes();
    qsizetype occurrences = 0;
    for (const auto& list : library->positionIndex())
        occurrences += list.size();

    const QString afterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    const QString startFEN = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<double> searchMs, statsMs;
    qsizetype hits = 0;
    start = Clock::now();
    PositionMatches stats = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
    const double firstStatsMs = msSince(start);
    start = Clock::now();
    const PositionMatches afterE4E5Stats = library->moveStats(afterE4E5, std::nullopt, std::nullopt, true);
    const double firstE4E5StatsMs = msSince(start);
    for (int round = 0; round < 9; ++round) {
        start = Clock::now();
        hits = library->searchPosition(afterE4E5).size();
        searchMs.push_back(msSince(start));
        start = Clock::now();
        stats = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
        statsMs.push_back(msSince(start));
    }

    cpuStart = processCpuMs();
    start = Clock::now();
    const QString alone = dir.filePath(QStringLiteral("alone.json"));
    const bool wroteAlone = PositionIndexFile::write(alone, library->positionIndex(), games.size(),
                                                     PositionIndexFile::digestOf(games));
    const double encodeMs = msSince(start);
    const double encodeCpuMs = processCpuMs() - cpuStart;
    const qsizetype encodedBytes = QFileInfo(alone).size();
    QFile::remove(alone);

    cpuStart = processCpuMs();
    start = Clock::now();
    library->flush();
    const double writeMs = msSince(start);
    const double writeCpuMs = processCpuMs() - cpuStart;
    const double indexMB = double(QFileInfo(folder + QStringLiteral("/index.json")).size()) / 1e6;

    const auto reloaded = bench::quietLibrary(folder);
    reloaded->setGames(games);
    cpuStart = processCpuMs();
    start = Clock::now();
    const bool read = reloaded->loadPositionIndexFile();
    const double readMs = msSince(start);
    const double readCpuMs = processCpuMs() - cpuStart;

    // The first query of a fresh launch: the UI thread only starts the read.
    const auto launched = bench::quietLibrary(folder);
    launched->setGames(games);
    cpuStart = processCpuMs();
    start = Clock::now();
    const qsizetype hitsWhileLoading = launched->searchPosition(afterE4E5).size();
    const double blockedMs = msSince(start);
    while (launched->isBuildingIndex())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double readyMs = msSince(start);
    const double readyCpuMs = processCpuMs() - cpuStart;
    const bool loadedInBackground = launched->isIndexLoaded() && !launched->isIndexDirty() &&
                                    launched->searchPosition(afterE4E5).size() == hits;

    const double scale = 100000.0 / double(games.size());
    std::printf("library_position_index: %lld games, %lld positions, %lld occurrences (load %s)\n",
                static_cast<long long>(games.size()), static_cast<long long>(library->positionIndex().size()),
                static_cast<long long>(occurrences), qPrintable(machineLoad()));
    std::printf(
        "  index built at once                  %9.1f ms  (resident growth %.1f MB; %.0f ms of CPU)\n",
        buildMs, double(after - before) / 1024.0, buildCpuMs);
    std::printf(
        "  search after 1. e4 e5 (%lld hits)     %9.2f ms  (median of 9; x%.0f for 100,000 games: %.1f "
        "ms, goal 200 ms)\n",
        static_cast<long long>(hits), median(searchMs), scale, median(searchMs) * scale);
    std::printf("  move statistics of the start (%lld games, %lld moves) %9.2f ms first, %.3f ms again "
                "(median of 9)\n",
                static_cast<long long>(stats.totalGames), static_cast<long long>(stats.moves.size()),
                firstStatsMs, median(statsMs));
    std::printf("  move statistics after 1. e4 e5 (%lld games) %9.2f ms first\n",
                static_cast<long long>(afterE4E5Stats.totalGames), firstE4E5StatsMs);
    std::printf("  index.json encoded and written alone %9.1f ms  (%.1f MB, %s; %.0f ms of CPU)\n", encodeMs,
                double(encodedBytes) / 1e6, wroteAlone ? "written" : "FAILED", encodeCpuMs);
    std::printf("  index.json written with the library  %9.1f ms  (%.1f MB; %.0f ms of CPU)\n", writeMs,
                indexMB, writeCpuMs);
    std::printf("  index.json read back at once         %9.1f ms  (%s; %.0f ms of CPU)\n", readMs,
                read ? "valid" : "REJECTED", readCpuMs);
    std::printf(
        "  first query of a launch              %9.2f ms on the UI thread (%lld hits), index ready after "
        "%.1f ms (%s; %.0f ms of CPU)\n",
        blockedMs, static_cast<long long>(hitsWhileLoading), readyMs,
        loadedInBackground ? "read from the file" : "NOT READ", readyCpuMs);
    GameLibrary::waitForDeferredSaves();
    return read && loadedInBackground && wroteAlone;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path =
        argc > 1 && argv[1][0] != '\0' ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const QStringList pgns = bench::collectionPGNs(path);
    if (pgns.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(path));
        return 1;
    }
    const std::vector<int> counts =
        argc > 2 ? std::vector<int>{std::max(1, atoi(argv[2]))} : std::vector<int>{10000, 100000};
    bool ok = true;
    for (const int count : counts)
        ok = measure(pgns, count) && ok;
    return ok ? 0 : 1;
}
