// A library of 100,000 games (../shared/data/pgn/collections/gnuchess-book-1.02-first10000.pgn, cycled)
// with its position index current: times removeGames of 1,000 games spread over the library, five
// times on fresh sets (the median counts), and moveGames of 1,000 games into a folder.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace corvane;
using bench::Clock;
using bench::msSince;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const QStringList pgns = bench::collectionPGNs(path);
    if (pgns.isEmpty()) {
        std::fprintf(stderr, "%s holds no game\n", qPrintable(path));
        return 1;
    }
    constexpr int libraryCount = 100000;
    constexpr int removedCount = 1000;
    constexpr int rounds = 5;

    QTemporaryDir dir;
    const auto library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    library->applyLoadedGames(bench::libraryGamesOf(pgns, libraryCount, {.classified = true}));
    auto start = Clock::now();
    library->ensurePositionIndexNow();
    const double indexMs = msSince(start);
    // Each edit is timed with no write of the files running beside it.
    const auto settle = [&] {
        // The flush comes first, so that a save it defers is covered by the wait after it.
        library->flush();
        GameLibrary::waitForDeferredSaves();
    };
    settle();
    // Read before the removals, so the printed figure describes the index of the full library.
    const qsizetype occurrences = library->positionIndex().occurrenceCount();

    std::vector<double> removals;
    qint64 saves = 0;
    for (int round = 0; round < rounds; ++round) {
        // Fetched anew in each round because the library shrinks. As the rounds take out 1,000
        // games each, the stride goes 100, 99, 98, 97, 96 and the ids still spread over the whole
        // list.
        const QList<LibraryGame>& games = library->games();
        const qsizetype stride = games.size() / removedCount;
        QList<QUuid> ids;
        // Starting at `round` shifts the picks a little each time. The size test caps them at
        // 1,000 when the division has rounded the stride down. The ids are copied out, so they do
        // not depend on the list that removeGames changes.
        for (qsizetype i = round; i < games.size() && ids.size() < removedCount; i += stride)
            ids.push_back(games[i].id());
        settle();
        const qint64 before = library->revision();
        start = Clock::now();
        library->removeGames(ids);
        removals.push_back(msSince(start));
        // The growth of the revision serves as the number of saves. Each round overwrites it, so
        // the last round's value is printed.
        saves = library->revision() - before;
    }

    const GameFolder folder = library->createFolder(QStringLiteral("Bench"));
    QList<QUuid> moved;
    // About 95,000 games are left after five rounds. The 1,000th pick is at 999 * 90 = 89,910, so
    // the step of 90 still fills the list.
    for (qsizetype i = 0; i < library->games().size() && moved.size() < removedCount; i += 90)
        moved.push_back(library->games()[i].id());
    // Also settles the save of the new folder, which would otherwise run beside the timed move.
    settle();
    start = Clock::now();
    library->moveGames(moved, folder.id());
    const double moveMs = msSince(start);

    std::printf("library_edits: %d games, position index of %lld occurrences built in %.0f ms\n",
                libraryCount, static_cast<long long>(occurrences), indexMs);
    std::printf("  removeGames of %d          %8.1f ms  (median of %d; goal 100 ms; %lld save each)\n",
                removedCount, bench::median(removals), rounds, static_cast<long long>(saves));
    std::printf("  moveGames of %d            %8.1f ms\n", removedCount, moveMs);
    library->flush();
    GameLibrary::waitForDeferredSaves();
    return 0;
}
