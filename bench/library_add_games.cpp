// Adds the first 2,000 games of ../shared/data/pgn/collections/gnuchess-book-1.02-first10000.pgn to a
// loaded library of 8,000 games (the file's others), its position index current, and times addGames.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

LibraryGame gameOf(const QString& pgn) {
    const auto tag = [&](const char* name) {
        return PGNDocumentImporter::tagValue(QString::fromLatin1(name), pgn).value_or(QStringLiteral("?"));
    };
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, tag("White"), tag("Black"), std::nullopt,
                       std::nullopt, std::nullopt, tag("Result"), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, 1, std::nullopt, std::nullopt, pgn, QDateTime::currentDateTimeUtc(),
                       std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(CORVANE_SHARED_DATA_DIR
                                                   "/pgn/collections/gnuchess-book-1.02-first10000.pgn");
    const QStringList pgns = PGNContainer::split(PGNDocumentImporter::readFileText(path));
    if (pgns.size() < 10000) {
        std::fprintf(stderr, "%s holds %lld games, 10,000 needed\n", qPrintable(path),
                     static_cast<long long>(pgns.size()));
        return 1;
    }
    QList<LibraryGame> loaded, added;
    for (qsizetype i = 0; i < 10000; ++i)
        (i < 2000 ? added : loaded).push_back(gameOf(pgns[i]));

    QTemporaryDir dir;
    GameLibrary library(dir.filePath(QStringLiteral("Library")));
    library.setReclassifyDelay(std::chrono::hours(1));
    library.applyLoadedGames(loaded);
    auto start = Clock::now();
    library.ensurePositionIndexNow();
    const double indexMs = msSince(start);

    start = Clock::now();
    const qsizetype count = library.addGames(added).size();
    const double addMs = msSince(start);
    std::printf("library_add_games: %lld games added to %lld (index of the 8,000 built in %.0f ms)\n",
                static_cast<long long>(count), static_cast<long long>(loaded.size()), indexMs);
    std::printf("  addGames                  %8.1f ms  (goal 1000 ms)\n", addMs);
    library.flush();
    GameLibrary::waitForDeferredSaves();
    return 0;
}
