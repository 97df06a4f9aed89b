// Times the stored analyses at launch with 10,000 results of 40-move games
// and their index: the start path (version guard, index load, the backfill's
// count) and a completion query of every key, cold (files not yet decoded)
// and warm (answered by the memo).
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/AtomicFile.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;
using bench::median;

namespace {

// Fills a temporary data folder with saved analyses, their index and matching SQLite rows, then
// runs two workloads over it. Each workload runs once cold and then seven times warm in the same
// process, so the cold run has to come first. Counts are checked after each workload, and a
// mismatch ends the program with 1 before any timing is printed.
constexpr int gameCount = 10000;
constexpr int plies = 80;

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The CPU reading starts before the clock and, as braces evaluate left to right, ends after it, so
// it encloses the wall interval. Nanoseconds become milliseconds: 2,500,000 gives 2.5.
Timing timingOf(const std::function<void()>& work) {
    const double cpu = bench::processCpuMs();
    QElapsedTimer clock;
    clock.start();
    work();
    return {double(clock.nsecsElapsed()) / 1e6, bench::processCpuMs() - cpu};
}

// The medians of wall and CPU times taken separately.
Timing medianOf(const std::vector<Timing>& timings) {
    std::vector<double> walls, cpus;
    for (const Timing& timing : timings) {
        walls.push_back(timing.wall);
        cpus.push_back(timing.cpu);
    }
    return {median(walls), median(cpus)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Must precede the first save, so that the results land in the temporary folder.
    setAppDataDirectoryOverride(dir.path());

    std::mt19937 random(46);
    QStringList keys;
    QElapsedTimer setup;
    setup.start();
    for (int i = 0; i < gameCount; ++i) {
        keys << bench::saveCompleteAnalysis(bench::randomGame(random, plies), bench::SavedAccuracies{80, 78},
                                            i % 3, i % 5);
    }
    AnalysisIndex::flushNow();
    writeFileAtomically(QDir(AnalysisCache::folder()).filePath(".version"), "v46");
    // The table's rows, in one transaction on a connection of our own.
    AnalysisDB::shared();
    // The shared() call comes first because the INSERT below needs its table to exist.
    sqlite3* db = nullptr;
    sqlite3_open(QDir(dir.path()).filePath("analyses.sqlite").toUtf8().constData(), &db);
    // One commit for all rows spares SQLite a separate transaction for each insert.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO analyzed_games (cache_key, white, black, result, saved_at) "
                       "VALUES (?, 'W', 'B', '*', 0)",
                       -1, &insert, nullptr);
    for (const QString& key : keys) {
        const QByteArray bytes = key.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since bytes dies at the end of each
        // iteration.
        sqlite3_bind_text(insert, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before it takes the next key.
        sqlite3_reset(insert);
    }
    // Finalized before closing: sqlite3_close refuses a connection with live statements.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::printf("setup: %d results of %d plies in %.0f ms\n", gameCount, plies, double(setup.elapsed()));

    const auto startPath = [] {
        AnalysisCache::migrateIfNeeded();
        AnalysisCache::backfillAnalyzedGames({});
    };
    // Cold for this process only; the files were just written, so the system may still hold them
    // in memory.
    const Timing coldStart = timingOf(startPath);
    std::vector<Timing> warmStarts;
    for (int i = 0; i < 7; ++i)
        warmStarts.push_back(timingOf(startPath));
    if (AnalysisIndex::entries().size() != gameCount || AnalysisDB::shared().count() != gameCount) {
        std::printf("the index or the table lost results\n");
        return 1;
    }

    int complete = 0;
    // Resetting complete on each pass keeps the later check at 10,000 rather than 80,000 after
    // eight passes.
    const auto everyKey = [&] {
        complete = 0;
        for (const QString& key : keys)
            complete += AnalysisCache::completionState(key).complete ? 1 : 0;
    };
    const Timing coldCompletion = timingOf(everyKey);
    std::vector<Timing> warmCompletions;
    for (int i = 0; i < 7; ++i)
        warmCompletions.push_back(timingOf(everyKey));
    if (complete != gameCount) {
        std::printf("only %d complete results\n", complete);
        return 1;
    }

    const Timing warmStart = medianOf(warmStarts);
    const Timing warmCompletion = medianOf(warmCompletions);
    std::printf(
        "start path (guard, index load, backfill count): cold %.1f ms (CPU %.1f), warm median %.1f ms "
        "(CPU %.1f) (goal < 50)\n",
        coldStart.wall, coldStart.cpu, warmStart.wall, warmStart.cpu);
    std::printf(
        "completionState of %d keys: cold %.1f ms (CPU %.1f), warm median %.1f ms (CPU %.1f) (goal < 50)\n",
        gameCount, coldCompletion.wall, coldCompletion.cpu, warmCompletion.wall, warmCompletion.cpu);
    // The goals are only printed; slow times still exit with 0.
    return 0;
}
