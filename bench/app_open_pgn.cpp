// Opening a large PGN file as the File menu does: read, capped, added to the
// library, the first game shown and the library written. Prints the time until
// the game is shown, until "games.json" holds the games, and the longest
// stretch the UI thread was busy meanwhile (goal: under 2 s and under 50 ms).
// On ../shared/data/pgn/collections' 10,000-game file, or the file given.

#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace corvane;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::postToEventLoop();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(CORVANE_SHARED_DATA_DIR
                                                   "/pgn/collections/gnuchess-book-1.02-first10000.pgn");
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "missing %s\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir data;
    appDataDirectoryProvider().install([folder = data.path()] { return folder; });
    ToastCenter toasts;
    {
        AppState state;
        state.setServices({.toasts = &toasts});
        AppNavigator navigator(state);
        navigator.ensureMainWindow()->show();

        // A tick every millisecond: the widest gap between two is the longest the UI thread was held.
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });

        double shownMs = -1;
        QObject::connect(&state, &AppState::sessionWindowRequested, [&] {
            if (shownMs < 0)
                shownMs = clock.nsecsElapsed() / 1e6;
        });
        const QString gamesFile = state.gameLibrary().folder() + QStringLiteral("/games.json");
        clock.start();
        ticker.start();
        state.openPGNFile(path);
        while (state.fileImport().isRunning() && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The written library, without the pause the library leaves before a save.
        state.gameLibrary().flush();
        while (!QFile::exists(gamesFile) && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        GameLibrary::waitForDeferredSaves();
        const double writtenMs = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        std::printf("open %lld games: game shown %8.1f ms, library written %8.1f ms (goal 2000), "
                    "UI thread busy at most %6.1f ms (goal 50)\n",
                    static_cast<long long>(state.gameLibrary().games().size()), shownMs, writtenMs,
                    longest / 1e6);
        state.closeAllSessions();
    }
    SQLiteEvaluationCache::shared().close().get();
    appDataDirectoryProvider().reset();
    return 0;
}
