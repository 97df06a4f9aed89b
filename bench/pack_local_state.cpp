// Gathers what a pack is planned against (every study, exercise and library
// game read and hashed, marked copies kept) over 2,000 studies, 500 exercises
// and 100,000 library games, as opening a pack does while the UI waits.
// Prints the median milliseconds (goal: under 1,500).
#include "app/state/AppState.h"
#include "core/packs/PackPGNMarks.h"
#include "core/storage/AppDataDirectory.h"

#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace corvane;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir data;
    appDataDirectoryProvider().install([folder = data.path()] { return folder; });
    std::mt19937 random(7);
    QStringList games;
    for (int i = 0; i < 1000; ++i)
        games << bench::pgnOf(bench::randomGame(random, 80));
    // One study in four was installed from a pack.
    const QUuid pack = QUuid::createUuid();
    const auto body = [&](const QString&, int i) {
        const QString text = games[i % games.size()];
        return i % 4 ? text : PackPGNMarks::write({pack, QUuid::createUuid(), 1, 1, QString(64, u'a')}, text);
    };
    AppState state;
    bench::writeStudyFiles(state.studiesStore().folder(), 2000, body);
    bench::writeStudyFiles(state.exercisesStore().folder(), 500, body);
    state.studiesStore().reload();
    state.exercisesStore().reload();
    state.gameLibrary().setGames(bench::libraryGamesOf(games, 100'000));
    std::vector<double> times;
    qsizetype installed = 0;
    for (int run = 0; run < 5; ++run)
        times.push_back(bench::msOf([&] { installed = state.collectPackLocalState().installed.size(); }));
    std::printf(
        "local state of %lld studies, %lld exercises, %lld games (%lld marked): %8.1f ms (goal 1500)\n",
        static_cast<long long>(state.studiesStore().entries().size()),
        static_cast<long long>(state.exercisesStore().entries().size()),
        static_cast<long long>(state.gameLibrary().games().size()), static_cast<long long>(installed),
        bench::median(times));
    return 0;
}
