// Opening the exercises browser on a store of 5,000 exercises in 50 folders,
// a third of them drilled: the folder memory, the toolbar's counts and the
// chosen folder's list (limit 150 ms). Each launch is a fresh process that
// starts as the application does, its store listing every file's header; the
// first opening then reads every drill state and the chosen folder's
// exercises, from a warm system file cache as on a second launch of the day.
// The later openings find them in memory. The start-up listing is timed apart.

#include "app/exercises/ExerciseLotMemory.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "app/state/AppState.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyFolderFiles.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

// Exercise i is filed in folder i % folders, so each folder receives 5000 / 50 = 100 exercises.
constexpr int exercises = 5000;
constexpr int folders = 50;

// Builds on disk what the launches later read. The PGN files and the index are written directly,
// not through the store. Folders come first because the index entries carry their ids, and drill
// states last because they are saved under the ids of the reloaded entries.
void fill(AppState& state) {
    StudiesStore& store = state.exercisesStore();
    QList<QUuid> folderIDs;
    for (int f = 0; f < folders; ++f)
        folderIDs << store.createFolder(QStringLiteral("Lot %1").arg(f), std::nullopt).id;
    QHash<QUuid, StudyIndexEntry> index;
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < exercises; ++i) {
        const QString name = QStringLiteral("Exercice %1.pgn").arg(i);
        // Every seventh one still waits for its solution.
        const QByteArray moves = i % 7 ? "1. Ra8# *" : "*";
        const QString path = QDir(store.folder()).filePath(name);
        bench::writeFixtureFile(path, "[Event \"Exercice " + QByteArray::number(i) +
                                          "\"]\n[Type \"Study\"]\n[SetUp \"1\"]\n"
                                          "[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n" +
                                          moves + "\n");
        // Written on an earlier day, as a user's exercises are.
        QFile file(path);
        // setFileTime needs an open file. ReadWrite keeps the text just written, where WriteOnly
        // alone would truncate it.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(yesterday, QFileDevice::FileModificationTime);
        StudyIndexEntry entry;
        entry.folderID = folderIDs[i % folders];
        // The key is derived from the file name, so it has to be the very name the file was
        // written under.
        index.insert(StudiesStore::studyID(name), entry);
    }
    bench::writeFixtureFile(QDir(store.folder()).filePath(studyfiles::indexFileName),
                            studyfiles::encodeIndex(index));
    // The files were written without the store's knowledge, so it must read its folder again
    // before entries() is walked.
    store.reload();
    const QDateTime now = store.drillState().now();
    int i = 0;
    for (const StudyEntry& entry : store.entries()) {
        // Entries 0, 3, 6 and so on are drilled, 1,667 of 5,000. The increment comes before the
        // box is chosen: entry 0 sees i = 1 and gets box 1, entry 3 sees i = 4 and gets box 5, and
        // so on in turn.
        if (i++ % 3)
            continue;
        StudyDrillState drilled;
        drilled.positions.insert(QStringLiteral("k"),
                                 PositionStats{.hits = 1, .box = i % 2 ? 1 : 5, .lastSeen = now.addDays(-2)});
        store.drillState().save(drilled, entry.id);
    }
}

// Must run before the QApplication is built, which picks its platform plugin then, and before
// anything looks up a data or settings path. Parent and launches pass the same home, so they share
// one store.
void useHome(const QString& home) {
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void installDrillRoot(const QString& home) {
    // The path is computed once and captured by value, so the stored function does not depend on
    // the caller's string.
    RepertoirePerformance::storageRoot().install(
        [path = QDir(home).filePath(QStringLiteral("drill"))] { return path; });
}

// One launch: the first opening, then five more. Prints the first's wall and
// CPU time, the later ones' median, and what the browser showed.
int launch() {
    // Timed on a store of its own, gone when the lambda ends, so that this cost stays out of the
    // opening times.
    const double listing = bench::msOf([] {
        StudiesStore store(QDir(appDataDirectory()).filePath(QStringLiteral("Exercices")), false);
        store.reload();
    });
    AppState state;
    Settings settings;
    state.setServices({.settings = &settings});
    ExerciseSessionLog log(state.exercisesStore().folder());
    std::vector<double> runs;
    double firstCpu = 0;
    int shown = 0;
    ExercisesBrowserModel::Counts counts;
    for (int run = 0; run < 6; ++run) {
        const double cpu = bench::processCpuMs();
        // The model is built and destroyed inside the timed block, while state and log outlive all
        // six runs. What they keep in memory is therefore what separates the later openings from
        // the first.
        runs.push_back(bench::msOf([&] {
            ExercisesBrowserModel model(state, &log);
            model.browserDidAppear();
            shown = int(model.shownExercises().size());
            counts = model.counts();
        }));
        if (run == 0)
            firstCpu = bench::processCpuMs() - cpu;
    }
    const double first = runs.front();
    runs.erase(runs.begin());
    // main() splits this line at its spaces and expects exactly eight figures in this order: four
    // times, then four counts. Change both ends together.
    std::printf("%.2f %.2f %.2f %.2f %d %d %d %d\n", first, firstCpu, bench::median(runs), listing, shown,
                counts.solvable, counts.due, counts.session);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Read from argv because QCoreApplication::arguments() needs an application object, and
    // useHome() has to come before that.
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.size() == 2 && args[0] == QLatin1String("--launch")) {
        useHome(args[1]);
        QApplication app(argc, argv);
        installDrillRoot(args[1]);
        return launch();
    }

    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);
    installDrillRoot(home.path());
    {
        // The scope ends the state and settings used for filling before the first launch starts.
        AppState state;
        Settings settings;
        state.setServices({.settings = &settings});
        fill(state);
        // Stores the folder at index 7 as the remembered one, which needs at least eight folders.
        settings.setValue(
            QString::fromLatin1(ExerciseLotMemory::settingKey),
            ExerciseLotMemory::storedText(state.exercisesStore().childFolders(std::nullopt)[7].id));
        // The launches are separate processes: the setting has to be on disk before they start.
        settings.sync();
    }

    constexpr int launches = 7;
    std::vector<double> firsts, cpus, laters, listings;
    QList<QByteArray> facts;
    for (int i = 0; i < launches; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launch"), home.path()});
        // Waits without a time limit, one launch at a time. A child that could not start also ends
        // up here as false.
        const bool ran = child.waitForFinished(-1) && child.exitCode() == 0;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (!ran || figures.size() != 8) {
            std::fprintf(stderr, "exercises_browser: a launch failed: %s\n",
                         child.readAllStandardError().constData());
            return 1;
        }
        firsts.push_back(figures[0].toDouble());
        cpus.push_back(figures[1].toDouble());
        laters.push_back(figures[2].toDouble());
        listings.push_back(figures[3].toDouble());
        // Overwritten by each launch, so the counts reported are those of the last one.
        facts = figures.mid(4);
    }
    std::printf(
        "exercises_browser: %d exercises in %d folders; folder shown %s, solvable %s, due %s, session %s\n",
        exercises, folders, facts[0].constData(), facts[1].constData(), facts[2].constData(),
        facts[3].constData());
    std::printf("  %d launches: first opening median %.1f ms (min %.1f, max %.1f; CPU %.1f ms), "
                "later openings median %.1f ms (limit 150 ms)\n",
                launches, bench::median(firsts), *std::min_element(firsts.begin(), firsts.end()),
                *std::max_element(firsts.begin(), firsts.end()), bench::median(cpus), bench::median(laters));
    std::printf("  start-up listing of the store (every header read) median %.1f ms\n",
                bench::median(listings));
    // The limit is printed for the reader and does not affect the exit code; 1 means that a launch
    // failed.
    return 0;
}
