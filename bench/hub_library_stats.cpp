// Times the welcome hub's statistics pass on a library of 10,000 games of 40
// moves, 2,000 of them analysed with their rows in "analyses.sqlite" and their
// keys in the records: the analysis marks brought up to date, every row read,
// the rows kept by library and account, the mean accuracy. The pass runs once
// per change of the library or the accounts; goal for its UI thread share
// < 150 ms. The first pass is shown apart: it is the one that finds the
// analysis cache cold.
#include "app/hub/WelcomeModel.h"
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
    // The model reads the result files on its worker and publishes on the UI
    // thread; each half is timed apart, the UI half against the goal.
    std::vector<double> reads;
    std::vector<double> ui;
    std::vector<double> uiCpu;
    LibraryStats stats;
    for (int run = 0; run < 9; ++run) {
        LibraryAnalysisStatus::KnownKeysScan scan;
        reads.push_back(bench::msOf([&] { scan = LibraryAnalysisStatus::scanKnownKeys(games); }));
        const double cpuStart = bench::processCpuMs();
        ui.push_back(bench::msOf([&] {
            status.publishKnownKeys(std::move(scan));
            stats = WelcomeModel::statsFromDatabase(games, accounts, &analyses);
        }));
        uiCpu.push_back(bench::processCpuMs() - cpuStart);
    }
    if (stats.analyzed != analysedCount || status.analyzedGameIDs().size() != analysedCount) {
        std::printf("analysed games: %d counted, %lld marked, expected %d\n", stats.analyzed,
                    qint64(status.analyzedGameIDs().size()), analysedCount);
        return 1;
    }
    // The first pass reads the 2,000 result files into the analysis cache's
    // completion cache, off the UI thread.
    std::printf("statistics pass over %d games (%d analysed, mean %.1f%%): first pass UI thread %.1f ms "
                "(CPU %.1f ms; reads on the worker %.1f ms), then UI thread median %.1f ms (CPU %.1f ms; "
                "reads %.1f ms); goal UI thread < 150 ms\n",
                gameCount, analysedCount, stats.avgAccuracy, ui.front(), uiCpu.front(), reads.front(),
                bench::median({ui.begin() + 1, ui.end()}), bench::median({uiCpu.begin() + 1, uiCpu.end()}),
                bench::median({reads.begin() + 1, reads.end()}));
    return 0;
}
