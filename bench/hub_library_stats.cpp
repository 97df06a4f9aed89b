// Times the welcome hub's statistics pass on a library of 10,000 games of 40
// moves, 2,000 of them analysed with their rows in "analyses.sqlite" and their
// keys in the records: the analysis marks brought up to date, every row read,
// the rows kept by library and account, the mean accuracy. The pass runs on the
// UI thread once per change of the library or the accounts; goal < 150 ms.
// The first pass is shown apart: it is the one that finds the analysis
// cache cold.
#include "app/windows/WelcomeModel.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int gameCount = 10000;
constexpr int analysedCount = 2000;
constexpr int plies = 80;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setAppDataDirectoryOverride(dir.path());

    AnalysisDB analyses(QDir(dir.path()).filePath("analyses.sqlite"));
    std::mt19937 random(64);
    QList<LibraryGame> games;
    for (int i = 0; i < gameCount; ++i) {
        const QStringList sans = bench::randomGame(random, plies);
        LibraryGame game = bench::libraryGameOf(bench::pgnOf(sans));
        if (i < analysedCount) {
            const double white = 60 + i % 35;
            const double black = i % 7 ? 55 + i % 40 : 0;
            const QString key = bench::saveCompleteAnalysis(sans, bench::SavedAccuracies{white, black});
            game.analysisCacheKey = key;
            AnalyzedGameRow row;
            row.cacheKey = key;
            row.white = game.white;
            row.black = game.black;
            row.result = game.result;
            row.whiteAccuracy = white;
            row.blackAccuracy = black;
            analyses.upsert(row);
        }
        games.append(game);
    }
    AnalysisIndex::flushNow();
    QList<OnlineAccount> accounts(2);
    accounts[0].username = QStringLiteral("anna");
    accounts[1].platform = OnlinePlatform::chesscom;
    accounts[1].username = QStringLiteral("bob");
    accounts[1].isActive = false;

    LibraryAnalysisStatus status(QDir(dir.path()).filePath("analysisStatusKeys.json"));
    std::vector<double> wall;
    std::vector<double> cpu;
    LibraryStats stats;
    for (int run = 0; run < 9; ++run) {
        const double cpuStart = bench::processCpuMs();
        wall.push_back(bench::msOf(
            [&] { stats = WelcomeModel::computeLibraryStats(games, accounts, &status, &analyses); }));
        cpu.push_back(bench::processCpuMs() - cpuStart);
    }
    if (stats.analyzed != analysedCount || status.analyzedGameIDs().size() != analysedCount) {
        std::printf("analysed games: %d counted, %lld marked, expected %d\n", stats.analyzed,
                    qint64(status.analyzedGameIDs().size()), analysedCount);
        return 1;
    }
    // The first pass reads the 2,000 result files into the analysis cache's
    // completion cache; in the app the library's status refresh at launch has
    // done so before the hub's first pass.
    std::printf("statistics pass over %d games (%d analysed, mean %.1f%%): cold %.1f ms (CPU %.1f ms), "
                "then median %.1f ms (CPU %.1f ms; goal < 150 ms)\n",
                gameCount, analysedCount, stats.avgAccuracy, wall.front(), cpu.front(),
                bench::median({wall.begin() + 1, wall.end()}), bench::median({cpu.begin() + 1, cpu.end()}));
    return 0;
}
