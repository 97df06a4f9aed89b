// Opening the exercises browser on a store of 5,000 exercises in 50 folders,
// a third of them drilled: the folder memory, the toolbar's counts and the
// chosen folder's list (limit 150 ms). The first opening reads every file
// and drill state; the later ones find the store's caches warm.

#include "app/exercises/ExerciseLotMemory.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "app/state/AppState.h"
#include "core/settings/Settings.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyFolderFiles.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

constexpr int exercises = 5000;
constexpr int folders = 50;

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
        file.open(QIODevice::ReadWrite);
        file.setFileTime(yesterday, QFileDevice::FileModificationTime);
        StudyIndexEntry entry;
        entry.folderID = folderIDs[i % folders];
        index.insert(StudiesStore::studyID(name), entry);
    }
    bench::writeFixtureFile(QDir(store.folder()).filePath(studyfiles::indexFileName),
                            studyfiles::encodeIndex(index));
    store.reload();
    const QDateTime now = store.drillState().now();
    int i = 0;
    for (const StudyEntry& entry : store.entries()) {
        if (i++ % 3)
            continue;
        StudyDrillState drilled;
        drilled.positions.insert(QStringLiteral("k"),
                                 PositionStats{.hits = 1, .box = i % 2 ? 1 : 5, .lastSeen = now.addDays(-2)});
        store.drillState().save(drilled, entry.id);
    }
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RepertoirePerformance::storageRoot().install(
        [path = home.filePath(QStringLiteral("drill"))] { return path; });

    AppState state;
    Settings settings;
    state.setServices({.settings = &settings});
    ExerciseSessionLog log(state.exercisesStore().folder());
    fill(state);
    // A fresh state, as at launch: nothing read yet.
    AppState launched;
    launched.setServices({.settings = &settings});
    settings.setValue(
        QString::fromLatin1(ExerciseLotMemory::settingKey),
        ExerciseLotMemory::storedText(launched.exercisesStore().childFolders(std::nullopt)[7].id));

    std::vector<double> runs;
    int shown = 0;
    ExercisesBrowserModel::Counts counts;
    for (int run = 0; run < 6; ++run) {
        runs.push_back(bench::msOf([&] {
            ExercisesBrowserModel model(launched, &log);
            model.browserDidAppear();
            shown = int(model.shownExercises().size());
            counts = model.counts();
        }));
    }
    const double first = runs.front();
    runs.erase(runs.begin());
    std::printf(
        "exercises_browser: %d exercises in %d folders; folder shown %d, solvable %d, due %d, session %d\n",
        exercises, folders, shown, counts.solvable, counts.due, counts.session);
    std::printf("  first opening %.1f ms, later openings median %.1f ms (limit 150 ms)\n", first,
                bench::median(runs));
    return 0;
}
