// The games browser's search of the position after 1. e4 e5 in a library of 100,000 generated games, 60,000
// of them reaching it, and in 10,000 studies, 3,000 of them holding it: times the search itself (the
// library's index, the studies' index, the matches sorted by title) and the position place's rows, capped
// at 500, for each new result; the library's first merge into rows, done once per library change, is shown
// apart. Goals: each under 100 ms.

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

    // Each record its own text: the browser lists a text once.
    QList<LibraryGame> games;
    games.reserve(gameCount);
    for (const auto& [texts, count] : {std::pair{pgns(random, true, distinctGames, 38), reaching},
                                       {pgns(random, false, distinctGames, 38), gameCount - reaching}})
        for (int i = 0; i < count; ++i)
            games.push_back(bench::libraryGameOf(
                QString(texts[i % texts.size()])
                    .replace(QStringLiteral("[Event \"Bench\"]"),
                             QStringLiteral("[Event \"Bench\"]\n[Round \"%1\"]").arg(games.size())),
                {.classified = true}));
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
    // The search's parts, for where its time goes.
    std::vector<double> refreshMs, libraryMs, studiesMs;
    for (int round = 0; round < 7; ++round) {
        refreshMs.push_back(bench::msOf([&] { studies.positionIndex().refresh(studies.entries()); }));
        libraryMs.push_back(bench::msOf([&] { (void)library->searchPosition(query.fen); }));
        studiesMs.push_back(bench::msOf(
            [&] { (void)studyMatches(studies.positionIndex().hits(query.fen), studies.entries()); }));
    }
    std::vector<double> searchMs, rowsMs;
    PositionSearchResult result{.query = query, .targets = {}, .studies = {}};
    DisplayedItems rows;
    AllGamesBrowserViewModel vm;
    PlaceFilter filter{.place = BrowserPlace::position(query),
                       .analysisFilterID = QStringLiteral("all"),
                       .externalPrefilter = std::nullopt,
                       .positionResult = &result,
                       .smartFolder = std::nullopt,
                       .myNames = {},
                       .analyzedLibraryIDs = {},
                       .analyzedSourceIDs = {}};
    // The first rows merge the whole library, once per library revision.
    const double coldRowsMs =
        bench::msOf([&] { rows = displayedItems(vm, library->games(), library->contentRevision(), filter); });
    for (int round = 0; round < 7; ++round) {
        start = Clock::now();
        result = computePositionSearch(query, *library, studies);
        searchMs.push_back(msSince(start));
        // A result just computed: the place's rows from the merged list.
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
    std::printf("    of which the studies' index refresh   %8.1f ms\n", median(refreshMs));
    std::printf("    of which the library's hits           %8.1f ms\n", median(libraryMs));
    std::printf("    of which the studies' matches sorted  %8.1f ms\n", median(studiesMs));
    std::printf("  position place's rows, median of 7      %8.1f ms (limit 100): %lld shown of %lld\n",
                median(rowsMs), static_cast<long long>(rows.items.size()),
                static_cast<long long>(rows.total));
    std::printf("  the first rows, the library merged      %8.1f ms (once per library change)\n", coldRowsMs);
    const bool ok = result.targets.size() == reaching && result.studies.size() == holding &&
                    rows.items.size() == PositionSearchLimits::maxShown && rows.total == reaching;
    if (!ok)
        std::fprintf(stderr, "unexpected counts\n");
    return ok ? 0 : 1;
}
