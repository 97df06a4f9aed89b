// Times a summaries pass over a month of 300 online games with no stored key,
// 100 of them with complete analyses (index entries removed, so their files are
// read), then a second pass over the same games once their keys are stored.
// Every piece of work the pass runs on the UI thread is timed: the start and
// each posted slice. The window stays fluid when the longest is under 16 ms.
#include "concurrency/MainThread.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "core/session/OnlineAnalysisSummaries.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int gameCount = 300;
constexpr int analysedCount = 100;
constexpr int plies = 80;

std::vector<double> slices;

struct PassFigures {
    double totalMs = 0;
    double longestSliceMs = 0;
    int sliceCount = 0;
    OnlineAnalysisSummaries::PassReport report;
};

PassFigures runPass(OnlineAnalysisSummaries& summaries, const QList<OnlineGame>& games) {
    slices.clear();
    PassFigures figures;
    QEventLoop loop;
    QObject::connect(&summaries, &OnlineAnalysisSummaries::passFinished, &loop,
                     [&](const OnlineAnalysisSummaries::PassReport& report) {
                         figures.report = report;
                         loop.quit();
                     });
    QElapsedTimer clock;
    clock.start();
    const double startMs = bench::msOf([&] { summaries.start(games); });
    slices.push_back(startMs);
    loop.exec();
    figures.totalMs = double(clock.nsecsElapsed()) / 1e6;
    figures.longestSliceMs = *std::max_element(slices.begin(), slices.end());
    figures.sliceCount = int(slices.size());
    return figures;
}

void print(const char* name, const PassFigures& f) {
    std::printf(
        "%-22s total %8.1f ms  UI slices %3d  longest %6.2f ms  parses %3d  yields %2d  summaries %3d\n",
        name, f.totalMs, f.sliceCount, f.longestSliceMs, f.report.parses, f.report.yields,
        f.report.summaries);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setAppDataDirectoryOverride(dir.path());
    // As the application posts, each posted piece of work timed.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(
            qApp, [fn = std::move(fn)] { slices.push_back(bench::msOf(fn)); }, Qt::QueuedConnection);
    });

    std::mt19937 random(108);
    QList<OnlineGame> games;
    for (int i = 0; i < gameCount; ++i) {
        const QStringList sans = bench::randomGame(random, plies);
        if (i < analysedCount)
            AnalysisIndex::remove(bench::saveCompleteAnalysis(sans));
        OnlineGame game;
        game.id = QStringLiteral("chesscom:%1").arg(i);
        game.platform = OnlinePlatform::chesscom;
        game.pgn = bench::pgnOf(sans);
        games.append(game);
    }

    BatchAnalysisQueue queue;
    OnlineCacheKeyStore keys(dir.filePath(QStringLiteral("onlineCacheKeys.json")));
    OnlineAnalysisSummaries summaries(&queue, &keys);
    print("first pass (parsing)", runPass(summaries, games));
    print("second pass (keys)", runPass(summaries, games));
    std::printf("analysed %lld, keys %lld\n", static_cast<long long>(queue.analyzedSourceIDs().size()),
                static_cast<long long>(keys.keys().size()));
    mainThreadPoster().reset();
    return 0;
}
