// The batch queue on the first 5 games of the GNU Chess book collection at
// depth 15, with empty evaluation and analysis caches. Prints the games per
// minute and the wall time from the enqueue to the empty queue over the time
// the engine spent searching (from each search's start to its result, as the
// driver hands it to the cache).
#include "concurrency/MainThread.h"
#include "core/engine/EngineDriver.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"
#include "support/TimingCache.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace corvane;
using bench::TimingCache;
using Clock = std::chrono::steady_clock;

// Wires a queue to one engine driver, starts it from the enqueue and lets the event loop run until
// the pending list is empty; two handlers on the queue's signals keep the counts and end the loop,
// and the figures are read only after that. A missing file or too few games ends the run with exit
// code 1 before anything is started.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::postToEventLoop();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(CORVANE_SHARED_DATA_DIR
                                                   "/pgn/collections/gnuchess-book-1.02-first10000.pgn");
    const QString text = PGNDocumentImporter::readFileText(path);
    if (text.isEmpty()) {
        std::fprintf(stderr, "missing %s\n", qPrintable(path));
        return 1;
    }
    // The 5 caps the parse and appears again in the check below, in the printed text and in the
    // games per minute, so all of them have to change together.
    const auto documents = PGNDocumentImporter::parseAll(text, 5);
    if (documents.size() < 5) {
        std::fprintf(stderr, "fewer than 5 games in %s\n", qPrintable(path));
        return 1;
    }
    int plies = 0;
    for (const auto& document : documents)
        plies += int(document->mainLine().size());

    // Declared ahead of the cache, the driver and the queue, so the folder is removed only after
    // they are destroyed. The override comes before any of them is built.
    QTemporaryDir folder;
    setAppDataDirectoryOverride(folder.filePath(QStringLiteral("data")));
    // Kept under its concrete type because the search time and count are read from it at the end;
    // the driver gets the same object, so its searches are the ones counted.
    auto cache = std::make_shared<TimingCache>(
        std::make_shared<SQLiteEvaluationCache>(folder.filePath(QStringLiteral("positions.sqlite"))));
    EngineDriver driver(std::make_unique<StockfishProcess>(20), cache, 512, std::chrono::seconds(60));
    // Called before the clock is read, so the time this call takes stays out of the wall time.
    driver.ensureStarted();

    BatchAnalysisQueue queue;
    // Both callbacks hold the driver by reference, which works because it is declared before the
    // queue and so destroyed after it. The first builds a new coordinator at depth 15, with an
    // empty tablebase lookup, on each call.
    queue.setEngine({[&driver] {
                         return std::shared_ptr<AnalysisCoordinating>(
                             std::make_shared<AnalysisCoordinator>(driver, 15, TablebaseLookup{}));
                     },
                     [&driver](std::function<void()> done) {
                         // The start runs on a thread of its own so that the event loop keeps
                         // turning meanwhile; done goes back through the main-thread poster
                         // instead of being called from that thread.
                         std::thread([&driver, done = std::move(done)] {
                             driver.ensureStarted();
                             postToMainThread(done);
                         }).detach();
                     }});
    int finished = 0;
    int succeeded = 0;
    // The finished count is taken from the list's size, while the succeeded count grows by one per
    // signal. It is therefore right only if the signal comes once for each finished game, with the
    // newest at the back.
    QObject::connect(&queue, &BatchAnalysisQueue::completedChanged, [&] {
        if (queue.completed().empty())
            return;
        finished = int(queue.completed().size());
        succeeded = queue.completed().back().success ? succeeded + 1 : succeeded;
    });
    // The quit goes through a zero timer, so it runs from the event loop once the queue's own code
    // has returned. That also covers a signal sent during enqueueAll, since a quit called before
    // exec would have no effect.
    QObject::connect(&queue, &BatchAnalysisQueue::pendingChanged, [&] {
        if (queue.pending().empty())
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });

    const auto start = Clock::now();
    queue.enqueueAll({documents.begin(), documents.end()}, false);
    app.exec();
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double searchingMs = cache->searchingMs();

    std::printf("batch queue: 5 games, %d plies, depth 15, MultiPV 3, empty caches\n", plies);
    std::printf("%d finished, %d complete\n", finished, succeeded);
    std::printf("wall %.0f ms, engine %.0f ms in %d searches\n", wallMs, searchingMs, cache->searches());
    // Dividing by 60,000 turns milliseconds into minutes: a wall time of 150,000 ms is 2.5
    // minutes, which gives 2.00 games per minute.
    std::printf("games per minute: %.2f\n", 5 / (wallMs / 60000.0));
    std::printf("wall / engine search time: %.3f (goal <= 1.05)\n", wallMs / searchingMs);
    mainThreadPoster().reset();
    return 0;
}
