// Adds the first 2,000 games of ../shared/data/pgn/collections/gnuchess-book-1.02-first10000.pgn to a
// loaded library of 8,000 games (the file's others), its position index current, and times addGames.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace corvane;
using bench::Clock;
using bench::msSince;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const QStringList pgns = bench::collectionPGNs(path);
    // The loop below reads pgns[0] to pgns[9999] without checking again, so a shorter collection
    // has to stop here.
    if (pgns.size() < 10000) {
        std::fprintf(stderr, "%s holds %lld games, 10,000 needed\n", qPrintable(path),
                     static_cast<long long>(pgns.size()));
        return 1;
    }
    QList<LibraryGame> loaded, added;
    // Games 0 to 1999 go to `added` and 2000 to 9999 to `loaded`, so the two lists share no
    // position in the file.
    for (qsizetype i = 0; i < 10000; ++i)
        (i < 2000 ? added : loaded).push_back(bench::libraryGameOf(pgns[i], {.classified = true}));

    QTemporaryDir dir;
    const auto library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    library->applyLoadedGames(loaded);
    auto start = Clock::now();
    // Built and timed on its own, so that addGames meets a current index and its figure holds only
    // the work for the new games.
    library->ensurePositionIndexNow();
    const double indexMs = msSince(start);

    start = Clock::now();
    // The count comes from the list addGames returns and not from the 2,000 passed in, so the
    // printed line shows what it reported as added.
    const qsizetype count = library->addGames(added).size();
    const double addMs = msSince(start);
    std::printf("library_add_games: %lld games added to %lld (index of the 8,000 built in %.0f ms)\n",
                static_cast<long long>(count), static_cast<long long>(loaded.size()), indexMs);
    std::printf("  addGames                  %8.1f ms  (goal 1000 ms)\n", addMs);
    // Both calls come after the timings, while the temporary folder still exists.
    library->flush();
    GameLibrary::waitForDeferredSaves();
    return 0;
}
