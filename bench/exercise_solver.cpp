// Solves 20 exercises that hold only their position, mates in 2 to 4, one
// after the other with Stockfish at the solver's depth, as the exercises
// browser's run does: prints the seconds each took and the mean per exercise.
#include "core/engine/EngineDriver.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/model/GameDocument.h"
#include "core/studies/ExerciseSolver.h"
#include "core/studies/StudiesStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

using namespace corvane;

namespace {

// White is to move in each position and no castling rights are left; the order here gives the
// exercises their numbers.
const char* const mates[] = {
    "7k/4K3/8/8/5R2/8/7B/8 w - - 0 1",   "1Q6/5K2/8/7k/8/8/8/8 w - - 0 1",
    "8/5R2/8/5K2/8/1R6/7k/8 w - - 0 1",  "1k6/8/8/8/8/7Q/R3K3/8 w - - 0 1",
    "8/1k1K4/8/2Q5/8/8/4R3/8 w - - 0 1", "8/4R2K/8/8/6Q1/8/7k/8 w - - 0 1",
    "1k6/8/2Q5/2B5/8/6K1/8/8 w - - 0 1", "RR6/6k1/8/8/1K6/8/8/8 w - - 0 1",
    "B7/8/1K5k/8/6Q1/8/8/8 w - - 0 1",   "8/8/1k6/8/5Q2/2K5/4R3/8 w - - 0 1",
    "8/8/8/1K6/Q7/8/7k/1R6 w - - 0 1",   "8/8/8/8/4Q3/8/3k1K1B/8 w - - 0 1",
    "1Q6/4k3/8/8/2RK4/8/8/8 w - - 0 1",  "8/7B/8/1k1K4/8/6Q1/8/8 w - - 0 1",
    "Q7/5k2/8/1K6/3R4/8/8/8 w - - 0 1",  "8/2K5/3Q4/8/2k5/8/R7/8 w - - 0 1",
    "8/R7/8/5R2/6k1/8/2K5/8 w - - 0 1",  "8/6Q1/k7/8/8/2K5/8/8 w - - 0 1",
    "8/8/k7/4K3/8/8/1B1Q4/8 w - - 0 1",  "8/7B/8/1k6/3Q4/4K3/8/8 w - - 0 1",
};

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes. If the file
// cannot be read the strings stay empty, and only the two spaces are returned.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath("Exercices");
    QDir().mkpath(folder);
    int n = 0;
    for (const char* fen : mates) {
        // The number is padded to two digits, from "Mat 01" to "Mat 20", so sorting by name keeps
        // the order of the table. The title serves as both the file name and the Event tag.
        const QString title = QStringLiteral("Mat %1").arg(++n, 2, 10, QLatin1Char('0'));
        // The file object lives for one pass of the loop, so its destructor closes and flushes
        // each file before the store reads the folder.
        QFile file(folder + QLatin1Char('/') + title + QStringLiteral(".pgn"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The game has no moves, only a result; SetUp and FEN make it start from the given
        // position rather than the usual one.
        file.write(QStringLiteral("[Event \"%1\"]\n[SetUp \"1\"]\n[FEN \"%2\"]\n\n*\n")
                       .arg(title)
                       .arg(QString::fromLatin1(fen))
                       .toUtf8());
    }
    StudiesStore store(folder, false);
    // Must follow the writing of the files, so that the store's entries include them.
    store.reload();

    // The application's batch engine: 512 MB of hash, no cache in front of it.
    EngineDriver driver(std::make_unique<StockfishProcess>(20), nullptr, 512, std::chrono::seconds(60));
    AnalysisCoordinator coordinator(driver, AnalysisCoordinator::applicationBatchDepth, TablebaseLookup{});
    QEventLoop started;
    coordinator.ensureEngineStarted([&] { started.quit(); });
    started.exec();

    std::printf("load before: %s\n", loadAverage().c_str());
    double total = 0;
    int solved = 0;
    // Held by value, so the loop goes through the same list even if the store's own changes while
    // exercises are being solved.
    const QList<StudyEntry> entries = store.entries();
    for (const StudyEntry& entry : entries) {
        QEventLoop loop;
        // Stays empty until the callback has run, which is how the code below tells whether the
        // answer is already in.
        std::optional<ExerciseSolver::Outcome> outcome;
        QElapsedTimer clock;
        clock.start();
        ExerciseSolver::solve(entry, store, coordinator, [&](ExerciseSolver::Outcome answer, const QString&) {
            outcome = answer;
            loop.quit();
        });
        // The answer may arrive before solve returns. quit() has no effect on a loop that is not
        // yet running, so entering it then would wait forever.
        if (!outcome)
            loop.exec();
        // Taken before the file is parsed again for its theme, so that reading stays out of the
        // exercise's time.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        total += seconds;
        QString theme;
        try {
            // The entry is looked up again by its file and the study parsed afresh, so the tag
            // comes from the store's present state and not from the list taken before solving.
            theme = store.parseStudyFile(store.entryForFile(entry.fileURL))->tags().other.value("Theme");
        } catch (const std::exception&) {
        }
        // An empty optional never equals a value, so an exercise without an answer counts as not
        // solved.
        if (outcome == ExerciseSolver::Outcome::solved)
            ++solved;
        std::printf("%-8s %6.3f s  %s\n", qPrintable(entry.title), seconds,
                    outcome == ExerciseSolver::Outcome::solved ? qPrintable(theme) : "not solved");
    }
    std::printf("solved %d of %lld, %.3f s in all, %.3f s per exercise (depth %d, %d lines)\n", solved,
                static_cast<long long>(entries.size()), total, total / double(entries.size()),
                ExerciseSolver::searchDepth, ExerciseSolver::lineCount);
    std::printf("load after: %s\n", loadAverage().c_str());
    // Comes after the last load reading, so that figure is taken before the shutdown begins.
    coordinator.shutdown();
    // The exit code is 0 only if every entry the store listed was solved.
    return solved == entries.size() ? 0 : 1;
}
