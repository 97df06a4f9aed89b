// Times an opening drill over 2,000 library games, as the application runs
// it: the games read 25 at a time (the longest slice is what the UI thread
// waits at once, goal < 50 ms), then the tree of their first 20 plies built
// (goal for the whole < 2 s). Two sets: random games of 80 plies, and the
// real games of the shared collection.
#include "core/library/LibraryGame.h"
#include "core/model/GameDocument.h"
#include "core/session/OpeningDrillGames.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int gameCount = 2000;
constexpr int rounds = 5;

qsizetype countNodes(const MoveNode& node) {
    qsizetype count = 1;
    for (const auto& child : node.children())
        count += countNodes(*child);
    return count;
}

void measure(const char* label, const QList<LibraryGame>& games) {
    std::vector<double> totals;
    double longestSlice = 0;
    double longestBuild = 0;
    std::vector<double> builds;
    qsizetype nodes = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = bench::Clock::now();
        OpeningDrillGames drill(OpeningDrillGames::from(games));
        while (!drill.atEnd())
            longestSlice = std::max(longestSlice, bench::msOf([&] { drill.readSlice(); }));
        std::unique_ptr<GameDocument> document;
        const double buildMs = bench::msOf([&] { document = drill.build(QStringLiteral("Bench")); });
        longestBuild = std::max(longestBuild, buildMs);
        builds.push_back(buildMs);
        totals.push_back(bench::msSince(start));
        nodes = document ? countNodes(*document->root()) - 1 : 0;
    }
    std::printf("%-28s %5lld games  total %8.1f ms (median of %d)  longest slice %6.2f ms  build %6.2f ms "
                "(longest %6.2f)  tree %lld nodes\n",
                label, static_cast<long long>(games.size()), bench::median(totals), rounds, longestSlice,
                bench::median(builds), longestBuild, static_cast<long long>(nodes));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::mt19937 random(7);
    QStringList generated;
    for (int i = 0; i < gameCount; ++i)
        generated << bench::pgnOf(bench::randomGame(random, 80));
    measure("random games of 80 plies", bench::libraryGamesOf(generated, gameCount));

    const QStringList collection = bench::collectionPGNs(bench::defaultCollectionPath());
    if (collection.isEmpty()) {
        std::fprintf(stderr, "missing %s\n", qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    measure("collection games", bench::libraryGamesOf(collection.mid(0, gameCount), gameCount));
    return 0;
}
