// Indexes the positions of a library built from ../shared/data/pgn/collections (10,000 games, or the count
// given as second argument), then times the position search after 1. e4 e5 and the move statistics of the
// starting position, the write of "index.json" and its reading back, at once and in the background.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/PositionIndexFile.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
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
using bench::residentKilobytes;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const QList<LibraryGame> games =
        bench::libraryGamesOf(bench::collectionPGNs(path), count, {.classified = true});
    if (games.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(path));
        return 1;
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Library"));
    const auto library = bench::quietLibrary(folder);
    library->setGames(games);

    const long before = residentKilobytes();
    auto start = Clock::now();
    library->ensurePositionIndexNow();
    const double buildMs = msSince(start);
    const long after = residentKilobytes();
    qsizetype occurrences = 0;
    for (const auto& list : library->positionIndex())
        occurrences += list.size();

    const QString afterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    const QString startFEN = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<double> searchMs, statsMs;
    qsizetype hits = 0;
    PositionMatches stats;
    for (int round = 0; round < 9; ++round) {
        start = Clock::now();
        hits = library->searchPosition(afterE4E5).size();
        searchMs.push_back(msSince(start));
        start = Clock::now();
        stats = library->moveStats(startFEN, std::nullopt, std::nullopt, true);
        statsMs.push_back(msSince(start));
    }

    start = Clock::now();
    const qsizetype encodedBytes = PositionIndexFile::encode(library->positionIndex(), games.size()).size();
    const double encodeMs = msSince(start);

    start = Clock::now();
    library->flush();
    const double writeMs = msSince(start);
    const double indexMB = double(QFileInfo(folder + QStringLiteral("/index.json")).size()) / 1e6;

    const auto reloaded = bench::quietLibrary(folder);
    reloaded->setGames(games);
    start = Clock::now();
    const bool read = reloaded->loadPositionIndexFile();
    const double readMs = msSince(start);

    // The first query of a fresh launch: the UI thread only starts the read.
    const auto launched = bench::quietLibrary(folder);
    launched->setGames(games);
    start = Clock::now();
    const qsizetype hitsWhileLoading = launched->searchPosition(afterE4E5).size();
    const double blockedMs = msSince(start);
    while (launched->isBuildingIndex())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double readyMs = msSince(start);
    const bool loadedInBackground = launched->isIndexLoaded() && !launched->isIndexDirty() &&
                                    launched->searchPosition(afterE4E5).size() == hits;

    const double scale = 100000.0 / double(games.size());
    std::printf("library_position_index: %lld games, %lld positions, %lld occurrences\n",
                static_cast<long long>(games.size()), static_cast<long long>(library->positionIndex().size()),
                static_cast<long long>(occurrences));
    std::printf("  index built at once                  %9.1f ms  (goal 3000 ms; resident growth %.1f MB, "
                "goal 50 MB)\n",
                buildMs, double(after - before) / 1024.0);
    std::printf(
        "  search after 1. e4 e5 (%lld hits)     %9.2f ms  (median of 9; x%.0f for 100,000 games: %.1f "
        "ms, goal 200 ms)\n",
        static_cast<long long>(hits), median(searchMs), scale, median(searchMs) * scale);
    std::printf("  move statistics of the start (%lld games, %lld moves) %9.2f ms  (x%.0f: %.1f ms)\n",
                static_cast<long long>(stats.totalGames), static_cast<long long>(stats.moves.size()),
                median(statsMs), scale, median(statsMs) * scale);
    std::printf("  index.json encoded                   %9.1f ms  (%.1f MB)\n", encodeMs,
                double(encodedBytes) / 1e6);
    std::printf("  index.json written with the library  %9.1f ms  (%.1f MB)\n", writeMs, indexMB);
    std::printf("  index.json read back at once         %9.1f ms  (goal 600 ms; %s)\n", readMs,
                read ? "valid" : "REJECTED");
    std::printf(
        "  first query of a launch              %9.2f ms on the UI thread (%lld hits), index ready after "
        "%.1f ms (%s)\n",
        blockedMs, static_cast<long long>(hitsWhileLoading), readyMs,
        loadedInBackground ? "read from the file" : "NOT READ");
    GameLibrary::waitForDeferredSaves();
    return read && loadedInBackground ? 0 : 1;
}
