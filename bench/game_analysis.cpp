// Whole-game analysis of 5 real games at depth 12 with an empty evaluation
// cache, then again from the cache. Prints (a) the first run's wall time over
// the time the engine spent searching (from each search's start to its
// result, as the driver hands it to the cache) and (b) the cached run's wall
// time over the first run's.
#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/TimingCache.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <mutex>

using namespace corvane;
using bench::TimingCache;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QStringLiteral(CORVANE_SHARED_DATA_DIR "/pgn/python-chess/kasparov-deep-blue-1997.pgn");
    const QString text = PGNDocumentImporter::readFileText(path);
    if (text.isEmpty()) {
        std::fprintf(stderr, "missing %s\n", qPrintable(path));
        return 1;
    }
    std::vector<chess::GameRecord> games;
    for (const auto& document : PGNDocumentImporter::parseAll(text, 50))
        if (games.size() < 5 && document->mainLine().size() >= 20)
            games.push_back(document->rulesGame().game);
    if (games.size() < 5) {
        std::fprintf(stderr, "fewer than 5 games in %s\n", qPrintable(path));
        return 1;
    }

    QTemporaryDir folder;
    auto cache = std::make_shared<TimingCache>(
        std::make_shared<SQLiteEvaluationCache>(folder.filePath(QStringLiteral("positions.sqlite"))));
    EngineDriver driver(std::make_unique<StockfishProcess>(20), cache, 512, std::chrono::seconds(60));
    driver.ensureStarted();
    AnalysisCoordinator coordinator(driver, 12, {});

    int moves = 0;
    auto runAll = [&] {
        const auto start = Clock::now();
        for (const auto& game : games) {
            GameAnalysisCallbacks callbacks;
            callbacks.onMoveResult = [&](const chess::MoveIndex&, const BatchMoveResult&) { ++moves; };
            coordinator.analyzeGame(game, false, {}, callbacks);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const double firstMs = runAll();
    const double searchingMs = cache->searchingMs();
    const int searches = cache->searches();
    const double cachedMs = runAll();

    std::printf("5 games, %d moves, depth 12, MultiPV 3\n", moves / 2);
    std::printf("first run: %.0f ms wall, %.0f ms in %d engine searches\n", firstMs, searchingMs, searches);
    std::printf("cached run: %.1f ms wall, %d new searches\n", cachedMs, cache->searches() - searches);
    std::printf("(a) wall / engine search time: %.3f (goal <= 1.05)\n", firstMs / searchingMs);
    std::printf("(b) cached / first: %.4f (goal <= 0.01)\n", cachedMs / firstMs);
    return 0;
}
