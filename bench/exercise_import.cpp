// Imports exercise lots as "Importer un lot… › Depuis un fichier PGN…" does,
// the exercises browser open and showing the new lot once it is in: a file of
// 500 games of 60 plies, then a file of 200,000 games of headers alone (of
// which the reader keeps 2,000). Prints the milliseconds of each and the UI
// thread's longest turn meanwhile, with the load average (aim: turns under
// 50 ms); then how long quitting waits for the import, reading or writing.
#include "app/exercises/ExercisesBrowserModel.h"
#include "app/state/AppState.h"
#include "concurrency/SerialExecutor.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/StudiesStore.h"

#include "support/BenchFixtures.h"
#include "support/TurnWatch.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stop_token>

using namespace corvane;

namespace {

void run(const char* label, const QByteArray& pgn) {
    QTemporaryDir data;
    appDataDirectoryProvider().install([folder = data.path()] { return folder; });
    const QString source = QDir(data.path()).filePath(QStringLiteral("Lot.pgn"));
    bench::writeFixtureFile(source, pgn);
    SerialExecutor background("exercise-import-bench");
    std::optional<AppState> state;
    state.emplace();
    state->setServices({.background = &background});
    ExercisesBrowserModel browser(*state, nullptr);

    bench::TurnWatch watch;
    QObject::connect(&state->ui(), &UIFlagsStore::exerciseImportProgressChanged, &*state, [&] {
        if (!state->ui().exerciseImportProgress())
            watch.quit();
    });
    state->importExercisesFromFile(source, [&](const std::optional<ExerciseImporter::Result>& result) {
        if (result)
            browser.setSelectedLot(result->folder.id);
    });
    watch.start();
    watch.exec();

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%-44s %9lld ms, longest UI turn %4lld ms (aim 50), %lld exercises shown [load %.2f]\n",
                label, static_cast<long long>(watch.elapsed()), static_cast<long long>(watch.longest()),
                static_cast<long long>(browser.shownExercises().size()), load[0]);
    std::fflush(stdout);
    state.reset();
    background.shutdown();
}

// Quits as Corvane does once the import reached `phase` (its source read, or
// its files written): how long the background executor's shutdown waits.
void quitDuring(const char* label, const QByteArray& pgn, bool writing) {
    QTemporaryDir data;
    appDataDirectoryProvider().install([folder = data.path()] { return folder; });
    const QString source = QDir(data.path()).filePath(QStringLiteral("Lot.pgn"));
    bench::writeFixtureFile(source, pgn);
    SerialExecutor background("exercise-import-bench");
    AppState state;
    state.setServices({.background = &background});
    QEventLoop loop;
    QObject::connect(&state.ui(), &UIFlagsStore::exerciseImportProgressChanged, &state, [&] {
        const auto& progress = state.ui().exerciseImportProgress();
        if (progress && progress->done > 0 && progress->lot.isEmpty() != writing)
            loop.quit();
    });
    state.importExercisesFromFile(source);
    loop.exec();
    const double waited = bench::msOf([&] { background.shutdown(); });
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%-44s quit waited %6.1f ms [load %.2f]\n", label, waited, load[0]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::postToEventLoop();
    std::mt19937 random(7);
    QByteArray games;
    for (int i = 0; i < 500; ++i)
        games += bench::pgnOf(bench::randomGame(random, 60))
                     .replace(QStringLiteral("Bench"), QStringLiteral("Combinaison %1").arg(i))
                     .toUtf8() +
                 "\n";
    QByteArray headers;
    for (int i = 0; i < 200000; ++i) {
        const QByteArray n = QByteArray::number(i);
        headers += "[Event \"Partie " + n +
                   "\"]\n[Site \"?\"]\n[Date \"2024.01.01\"]\n[Round \"-\"]\n[White \"A" + n +
                   "\"]\n[Black \"B" + n + "\"]\n[Result \"*\"]\n\n*\n\n";
    }
    run("500 exercises of 60 plies", games);
    run("200000 games of headers (2000 kept)", headers);
    quitDuring("quit while 200000 games are read", headers, false);
    {
        // Stopped once the 2000 games kept are read, while the others are only counted.
        QTemporaryDir data;
        const QString source = QDir(data.path()).filePath(QStringLiteral("Lot.pgn"));
        bench::writeFixtureFile(source, headers);
        std::stop_source stop;
        bench::Clock::time_point asked;
        ExerciseImporter::readFile(source, stop.get_token(), [&](int done) {
            if (done == 2000) {
                asked = bench::Clock::now();
                stop.request_stop();
            }
        });
        std::printf("%-44s quit waited %6.1f ms\n", "quit after the 2000th game of 200000 is read",
                    bench::msSince(asked));
    }
    quitDuring("quit while 2000 exercises are written", headers, true);
    return 0;
}
