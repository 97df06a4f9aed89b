// Saves and loads libraries of 10,000 and 100,000 games built from the games of
// ../shared/data/pgn/collections (or the PGN file given as argument), and times what the UI thread spends on
// a deferred save (the snapshot) against the write that runs off it. The file's
// QJsonDocument form, which the library used before its direct reader and writer,
// is timed beside them on the same games.

#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/library/LibraryGamesJson.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace corvane;
using bench::Clock;
using bench::msSince;

namespace {

// main builds one list of source games and gives it to run twice, for 10,000 and for 100,000
// games, so that the closing table can divide the large figures by the small ones. run enlarges
// the list, passes it to compareCodecs, which works in memory only, then saves it through a
// GameLibrary in a temporary folder and reads it back, first in separate steps and then through
// load(). The order matters: the reading blocks need the games.json that the saving block leaves
// in that folder.
struct CodecFigures {
    double documentWrite = 0, directWrite = 0, documentRead = 0, directRead = 0;
};

CodecFigures compareCodecs(const QList<LibraryGame>& games) {
    CodecFigures figures;
    auto start = Clock::now();
    QJsonArray array;
    // Building the QJsonArray counts towards the document form's time, because the direct encoder
    // also starts from the games and ends at the bytes.
    for (const LibraryGame& game : games)
        array.append(game.toJson());
    const QByteArray documentBytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    figures.documentWrite = msSince(start);
    start = Clock::now();
    const QByteArray directBytes = LibraryGamesJson::encode(games);
    figures.directWrite = msSince(start);

    start = Clock::now();
    qsizetype documentCount = 0;
    // has_value() adds 1 for a game that decodes and 0 for one that does not, so the count can be
    // held against the direct reader's list.
    for (const QJsonValue& value : QJsonDocument::fromJson(documentBytes).array())
        documentCount += LibraryGame::fromJson(value).has_value();
    figures.documentRead = msSince(start);
    start = Clock::now();
    const auto direct = LibraryGamesJson::decode(directBytes);
    figures.directRead = msSince(start);

    // The bytes must match exactly, so even a different key order counts as a difference. `direct`
    // is tested before its size is read. A mismatch only adds a remark to the printed line, and
    // the run goes on.
    const bool same = documentBytes == directBytes && direct && direct->size() == documentCount;
    std::printf("  games.json codec          QJsonDocument     direct     goal\n");
    std::printf("    write                   %10.1f ms %8.1f ms  < 1500 ms\n", figures.documentWrite,
                figures.directWrite);
    std::printf("    read                    %10.1f ms %8.1f ms  < 1500 ms%s\n", figures.documentRead,
                figures.directRead, same ? "" : "  (THE TWO FORMS DIFFER)");
    return figures;
}

CodecFigures run(const QList<LibraryGame>& source, int count) {
    QList<LibraryGame> games;
    games.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The source is walked round and round: with 4,000 games in it, i = 9,999 takes game
        // 1,999. It must hold at least one game, or the remainder would divide by zero.
        LibraryGame game = source[i % source.size()];
        // Repeated games differ only in this new id, which keeps them separate entries in the
        // library.
        games.push_back(LibraryGame(QUuid::createUuid(), game.folderID, game.tagIDs, game.white, game.black,
                                    game.whiteElo, game.blackElo, game.timeControl, game.result, game.date,
                                    game.ecoCode, game.ecoName, game.ecoFamily, game.openingClassVersion,
                                    game.platform, game.url, game.pgn, game.addedAt, game.analysisCacheKey));
    }
    const CodecFigures figures = compareCodecs(games);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Library"));
    {
        GameLibrary library(folder);
        // Without a delay, the wait timed below measures the write and not the pause before it.
        library.setSaveDelay(std::chrono::milliseconds(0));
        library.setGames(games);
        auto start = Clock::now();
        library.scheduleSave();
        const double scheduleMs = msSince(start);
        start = Clock::now();
        GameLibrary::waitForDeferredSaves();
        const double backgroundMs = msSince(start);
        // Work posted to the main thread is run here, outside the timings, before another save is
        // scheduled.
        drainMainThread();

        // This call stays outside the clock and gives flush a pending save to write.
        library.scheduleSave();
        start = Clock::now();
        library.flush();
        const double flushMs = msSince(start);
        const double megabytes = double(QFileInfo(folder + QStringLiteral("/games.json")).size()) / 1e6;
        std::printf("%7d games, games.json %6.1f MB\n", count, megabytes);
        std::printf("  scheduleSave on the UI thread          %8.2f ms\n", scheduleMs);
        std::printf("  deferred write, off the UI thread      %8.1f ms\n", backgroundMs);
        std::printf("  flush (write on the calling thread)    %8.1f ms\n", flushMs);
        GameLibrary::waitForDeferredSaves();
        drainMainThread();
    }
    {
        // The same file is taken through reading, decoding and installing one at a time, to show
        // where the time of a load goes. The install figure includes constructing the GameLibrary.
        auto start = Clock::now();
        QFile file(folder + QStringLiteral("/games.json"));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const double readMs = msSince(start);
        start = Clock::now();
        const auto outcome = GameLibrary::decodeGames(bytes);
        const double decodeMs = msSince(start);
        start = Clock::now();
        GameLibrary installed(folder);
        installed.applyLoadedGames(outcome.games);
        std::printf("  of which read %.1f ms, decode %.1f ms, install (keys, lookups) %.1f ms\n", readMs,
                    decodeMs, msSince(start));
    }
    // A new library starts empty, so load() has to do the whole job again from the file.
    GameLibrary loaded(folder);
    const auto start = Clock::now();
    loaded.load();
    std::printf("  load                                   %8.1f ms  (%lld games; goal < 1500 ms)\n",
                msSince(start), static_cast<long long>(loaded.games().size()));
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to come before run, whose drainMainThread calls decide when the queued work executes.
    installQueuedMainThreadForTests();
    // The collection's path may be given when the shared data lies elsewhere.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const QStringList pgns = bench::collectionPGNs(path);
    const QList<LibraryGame> source = bench::libraryGamesOf(pgns, int(pgns.size()), {.dated = true});
    std::printf("library_store: %lld games in the collection\n", static_cast<long long>(source.size()));
    const CodecFigures small = run(source, 10000);
    const CodecFigures large = run(source, 100000);
    // Cost in proportion to the number of games gives 10: from 120 ms to 1,200 ms prints 10.0x. A
    // clearly higher ratio means the cost grows faster than the library.
    std::printf("growth for 10x the games     QJsonDocument     direct     goal\n");
    std::printf("    write                   %10.1fx %9.1fx  ~10x\n",
                large.documentWrite / small.documentWrite, large.directWrite / small.directWrite);
    std::printf("    read                    %10.1fx %9.1fx  ~10x\n", large.documentRead / small.documentRead,
                large.directRead / small.directRead);
    return 0;
}
