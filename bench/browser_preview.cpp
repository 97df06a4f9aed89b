// Times what selecting a row of the games browser costs the UI thread: the
// preview pane's first turn (header and placeholder), then the longest of the
// turns until the preview shows (the read itself runs off the UI thread; the
// last turn shows the board and the card). The game has 300 plies and a
// complete stored analysis; two such games are selected in turn so that every
// selection reads. Prints the median and the worst of each in milliseconds,
// and the read alone; the budget is 8 ms for each turn.

#include "app/browser/GamePreviewPane.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/settings/Settings.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The stored analyses go to a folder of the bench's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    bench::postToEventLoop();

    std::mt19937 random(7);
    std::vector<UnifiedGameItem> items;
    LibraryAnalysisStatus status(home.filePath("keys.json"));
    LibraryAnalysisStatus::KnownKeysScan scan;
    for (int i = 0; i < 2; ++i) {
        const QStringList sans = bench::randomGame(random, 300);
        bench::saveCompleteAnalysis(sans, bench::SavedAccuracies{81.2, 77.9}, 1, 4);
        const LibraryGame game = bench::libraryGameOf(bench::pgnOf(sans));
        scan.working.accuracy.insert(game.id(), {81.2, 77.9});
        items.push_back(UnifiedGameItem::local(game));
    }
    status.publishKnownKeys(scan);

    Settings settings;
    GamePreviewPane pane(settings, {.analysisStatus = &status});
    pane.resize(280, 900);
    pane.show();
    QApplication::processEvents();

    std::vector<double> selects, loads;
    for (int run = 0; run < 40; ++run) {
        const int before = pane.publishCount();
        QElapsedTimer clock;
        clock.start();
        pane.setItem(items[std::size_t(run % 2)]);
        selects.push_back(clock.nsecsElapsed() / 1e6);
        // Each turn with the layout and paint the event loop does after it.
        double longest = 0;
        QElapsedTimer waited;
        waited.start();
        while (pane.publishCount() == before && waited.elapsed() < 10000) {
            clock.restart();
            QApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        }
        loads.push_back(longest);
        if (!pane.showsPreview() || !pane.curve()) {
            std::fprintf(stderr, "the preview was not shown\n");
            return 1;
        }
    }
    std::vector<double> reads;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer clock;
        clock.start();
        const UnifiedGameItem& item = items[std::size_t(run % 2)];
        GamePreviewLoader::load(item.id(), item.pgn());
        reads.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("read alone: median %.2f ms\n", bench::median(reads));
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("selection turn: median %.2f ms, worst %.2f ms\n", bench::median(selects), worst(selects));
    std::printf("longest turn until shown (300 plies, complete record): median %.2f ms, worst %.2f ms "
                "(budget 8 ms)\n",
                bench::median(loads), worst(loads));
    return 0;
}
