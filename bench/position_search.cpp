// The games browser's search of the position after 1. e4 e5 in a library of 100,000 generated games, 60,000
// of them reaching it, and in 10,000 studies, 3,000 of them holding it: times the search itself (the
// library's index, the studies' index, the matches sorted by title) and the position place's rows, capped
// at 500, from a cold row cache. Goals: each under 100 ms.

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/PlaceContents.h"
#include "chess/Legality.h"
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/studies/StudiesStore.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

constexpr int gameCount = 100000;
constexpr int reaching = 60000;
constexpr int studyCount = 10000;
constexpr int holding = 3000;
// Distinct games cycled through; the records are distinct all the same.
constexpr int distinctGames = 4000;

// `plies` random legal moves after `opening`, as SAN texts.
QStringList randomLine(std::mt19937& random, const QStringList& opening, int plies) {
    chess::Position position = chess::Position::standard();
    QStringList sans;
    for (const QString& san : opening) {
        const std::optional<chess::Move> move = chess::parseSan(position, san.toStdString());
        if (!move)
            return {};
        sans << san;
        position = position.after(*move);
    }
    while (sans.size() < opening.size() + plies) {
        const chess::MoveList moves = chess::legalMoves(position);
        if (moves.size() == 0)
            break;
        const chess::Move move = moves[int(random() % unsigned(moves.size()))];
        sans << QString::fromStdString(chess::toSan(position, move));
        position = position.after(move);
    }
    return sans;
}

// Games that open 1. e4 e5, and games that open 1. d4 and so never come back to it.
QStringList pgns(std::mt19937& random, bool reachingPosition, int count, int plies) {
    QStringList texts;
    const QStringList opening = reachingPosition ? QStringList{"e4", "e5"} : QStringList{"d4"};
    while (texts.size() < count)
        if (const QStringList line = randomLine(random, opening, plies); !line.isEmpty())
            texts << bench::pgnOf(line);
    return texts;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installQueuedMainThreadForTests();
    std::mt19937 random(168);
    QTemporaryDir dir;

    QList<LibraryGame> games =
        bench::libraryGamesOf(pgns(random, true, distinctGames, 38), reaching, {.classified = true});
    games += bench::libraryGamesOf(pgns(random, false, distinctGames, 38), gameCount - reaching,
                                   {.classified = true});
    const auto library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    library->setGames(games);
    library->setSaveDelay(std::chrono::hours(1));
    auto start = Clock::now();
    library->ensurePositionIndexNow();
    const double libraryIndexMs = msSince(start);

    const QString studiesFolder = dir.filePath(QStringLiteral("Études"));
    const QStringList holdingStudies = pgns(random, true, 200, 18);
    const QStringList otherStudies = pgns(random, false, 200, 18);
    bench::writeStudyFiles(studiesFolder, studyCount, [&](const QString&, int i) {
        // Every third study or so, spread over the titles.
        return i % 10 < 3 ? holdingStudies[i % holdingStudies.size()] : otherStudies[i % otherStudies.size()];
    });
    StudiesStore studies(studiesFolder, true);
    studies.reload();
    start = Clock::now();
    studies.positionIndex().refresh(studies.entries());
    while (studies.positionIndex().isBuilding() || !studies.positionIndex().isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double studiesIndexMs = msSince(start);

    const PositionQuery query(QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
    std::vector<double> searchMs, rowsMs;
    PositionSearchResult result;
    DisplayedItems rows;
    for (int round = 0; round < 7; ++round) {
        start = Clock::now();
        result = computePositionSearch(query, *library, studies);
        searchMs.push_back(msSince(start));
        // A new view model: the rows are built, not taken from its cache.
        AllGamesBrowserViewModel vm;
        const PlaceFilter filter{.place = BrowserPlace::position(query),
                                 .analysisFilterID = QStringLiteral("all"),
                                 .externalPrefilter = std::nullopt,
                                 .positionResult = &result,
                                 .smartFolder = std::nullopt,
                                 .myNames = {},
                                 .analyzedLibraryIDs = {},
                                 .analyzedSourceIDs = {}};
        start = Clock::now();
        rows = displayedItems(vm, library->games(), library->contentRevision(), filter);
        rowsMs.push_back(msSince(start));
    }

    std::printf("%d generated games (%d after 1. e4 e5), %d studies (%d holding it)\n", gameCount, reaching,
                studyCount, holding);
    std::printf("  library index built                     %8.0f ms\n", libraryIndexMs);
    std::printf("  studies index built                     %8.0f ms\n", studiesIndexMs);
    std::printf("  computePositionSearch, median of 7      %8.1f ms (limit 100): %lld games, %lld studies\n",
                median(searchMs), static_cast<long long>(result.targets.size()),
                static_cast<long long>(result.studies.size()));
    std::printf("  position place's rows, median of 7      %8.1f ms (limit 100): %lld shown of %lld\n",
                median(rowsMs), static_cast<long long>(rows.items.size()),
                static_cast<long long>(rows.total));
    const bool ok = result.targets.size() == reaching && result.studies.size() == holding &&
                    rows.items.size() == PositionSearchLimits::maxShown && rows.total == reaching;
    if (!ok)
        std::fprintf(stderr, "unexpected counts\n");
    return ok ? 0 : 1;
}
