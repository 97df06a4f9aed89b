// Counts the players of a 10,000-game collection the way the preview-source
// menu does each time it opens: the folder's games read from the library,
// then the eight most frequent names. Budget: 20 ms.

#include "core/gamelibrary/GameLibrary.h"
#include "core/library/CollectionPlayers.h"
#include "core/library/LibraryGame.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

constexpr int gameCount = 10000;
constexpr int rounds = 15;
constexpr double budgetMs = 20;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::unique_ptr<GameLibrary> library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    const GameFolder folder = library->createFolder(QStringLiteral("Tournois"));
    const GameFolder other = library->createFolder(QStringLiteral("Autres"));

    // A few regulars among many occasional opponents, as a club's games are.
    QRandomGenerator random(20261215);
    const auto name = [&random] {
        return random.bounded(3) == 0 ? QStringLiteral("Habitué %1").arg(random.bounded(30))
                                      : QStringLiteral("Joueur %1").arg(random.bounded(4000));
    };
    QList<LibraryGame> games;
    for (int i = 0; i < 2 * gameCount; ++i)
        games << LibraryGame(QUuid::createUuid(), i % 2 ? other.id() : folder.id(), {}, name(), name(),
                             QStringLiteral("*"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, QStringLiteral("1. e4 e5 *"), QDateTime::currentDateTimeUtc());
    library->appendGames(games);

    std::vector<double> totalMs, copiedMs;
    QStringList players;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = bench::Clock::now();
        players = mostFrequentPlayers(library->games(), folder.id(), 8);
        totalMs.push_back(bench::msSince(t0));
        // For comparison: through a sorted copy of the folder's games.
        const auto t1 = bench::Clock::now();
        (void)mostFrequentPlayers(library->gamesInFolder(folder.id()), std::nullopt, 8);
        copiedMs.push_back(bench::msSince(t1));
    }
    const double total = bench::median(totalMs);
    std::printf("collection_players: %d games in the folder (of %d), %lld players offered, first \"%s\"\n",
                gameCount, 2 * gameCount, static_cast<long long>(players.size()),
                players.isEmpty() ? "" : qPrintable(players.front()));
    std::printf("  via a sorted copy of the folder  %8.2f ms\n", bench::median(copiedMs));
    std::printf("  menu opening (counted in place)  %8.2f ms  (median of %d rounds; budget %.0f ms: %s)\n",
                total, rounds, budgetMs, total <= budgetMs ? "met" : "NOT MET");
    return 0;
}
