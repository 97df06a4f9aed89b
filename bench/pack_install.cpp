// Installs packs as "Installer" does, the files written on a background
// executor: 1,000 new studies into a store of 2,000; 1,000 studies in 1,000
// folders; one study at the end of a 10,000-folder chain; 20,000 small
// studies, alone, in 10 folders with a tag (the whole organisation filed at
// the end), and with a study of the store renamed halfway. Opens a
// 20,000-study pack into a store of 20,000 as "Installer un paquet…" does,
// until its plan is there. Prints the milliseconds of each, and the UI
// thread's longest turn meanwhile, with the load average (aims: 20,000,
// 10,000, 10,000 and 60,000 ms; turns under 50 ms).
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "concurrency/SerialExecutor.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"

#include "support/BenchFixtures.h"
#include "support/TurnWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

using namespace corvane;

namespace {

CorvanePack emptyPack() {
    CorvanePack pack;
    pack.pack.id = QUuid::createUuid();
    pack.pack.name = QStringLiteral("Banc d'essai");
    pack.pack.author = QStringLiteral("Corvane");
    pack.pack.createdAt = QDateTime::currentDateTimeUtc();
    return pack;
}

void addStudy(CorvanePack& pack, const QString& title, const std::optional<QUuid>& folder,
              const QString& pgn) {
    pack.items.append(PackItem::make(QUuid::createUuid(), PackItemKind::study, title, folder, {},
                                     std::nullopt, std::nullopt, 1, pgn));
}

void report(const char* label, const bench::TurnWatch& watch, double aimMs, AppState& state) {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const QByteArray aim = aimMs > 0 ? QStringLiteral("aim %1").arg(aimMs).toUtf8() : QByteArray("no aim");
    const auto& entries = state.studiesStore().entries();
    const auto filed = std::count_if(entries.cbegin(), entries.cend(),
                                     [](const StudyEntry& e) { return e.folderID.has_value(); });
    std::printf("%-50s %10.1f ms (%s), longest UI turn %5lld ms (aim 50), %lld studies (%lld in a folder), "
                "%lld folders [load %.2f]\n",
                label, double(watch.elapsed()), aim.constData(), static_cast<long long>(watch.longest()),
                static_cast<long long>(entries.size()), static_cast<long long>(filed),
                static_cast<long long>(state.studiesStore().studyFolders().size()), load[0]);
    std::fflush(stdout);
}

// A state on a data folder of its own, its store holding `count` studies.
struct Bench {
    explicit Bench(int count, const QStringList& texts) {
        appDataDirectoryProvider().install([folder = data.path()] { return folder; });
        state.emplace();
        tags.emplace(data.path());
        state->setServices({.background = &background, .tags = &*tags});
        if (count > 0) {
            bench::writeStudyFiles(state->studiesStore().folder(), count, [&](const QString&, int i) {
                // Texts of their own: the pack's are all new here.
                return texts[i % texts.size()] + QStringLiteral("\n{ Étude %1 }\n").arg(i);
            });
            state->studiesStore().reload();
        }
    }
    ~Bench() {
        state.reset();
        background.shutdown();
        tags.reset();
    }
    QTemporaryDir data;
    SerialExecutor background{"pack-install-bench"};
    std::optional<TagsStore> tags;
    std::optional<AppState> state;
};

// `during` runs on the UI thread once, when the install has done about half its items.
void run(const char* label, const CorvanePack& pack, double aimMs, int storeStudies = 0,
         const QStringList& storeTexts = {}, const std::function<void(AppState&)>& during = {}) {
    Bench bench(storeStudies, storeTexts);
    AppState& state = *bench.state;
    const PackInstallPlan plan = PackInstallPlanner::plan(pack, state.collectPackLocalState());

    bench::TurnWatch watch;
    if (during)
        QObject::connect(&state.ui(), &UIFlagsStore::packInstallProgressChanged, &state,
                         [&, done = false]() mutable {
                             const auto& progress = state.ui().packInstallProgress();
                             if (done || !progress || progress->done * 2 < progress->total)
                                 return;
                             done = true;
                             during(state);
                         });
    installPack(state, plan, writePackFileAtomically, [&] { watch.quit(); });
    watch.start();
    watch.exec();
    report(label, watch, aimMs, state);
}

// Opens the pack file as "Installer un paquet…" does, until its plan is there.
void open(const char* label, const CorvanePack& pack, double aimMs, int storeStudies,
          const QStringList& storeTexts) {
    Bench bench(storeStudies, storeTexts);
    AppState& state = *bench.state;
    const QString path = QDir(bench.data.path()).filePath(QStringLiteral("banc.corvane"));
    bench::writeFixtureFile(path, pack.encode());

    bench::TurnWatch watch;
    QObject::connect(&state.ui(), &UIFlagsStore::packInstallPlanChanged, &state, [&] {
        if (state.ui().packInstallPlan())
            watch.quit();
    });
    state.readPackFile(QUrl::fromLocalFile(path));
    watch.start();
    watch.exec();
    report(label, watch, aimMs, state);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::postToEventLoop();
    std::mt19937 random(11);
    QStringList games;
    for (int i = 0; i < 1000; ++i)
        games << bench::pgnOf(bench::randomGame(random, 60));

    CorvanePack intoStore = emptyPack();
    intoStore.folders.append(
        {QUuid::createUuid(), QStringLiteral("Paquet"), std::nullopt, PackItemKind::study});
    for (int i = 0; i < 1000; ++i)
        addStudy(intoStore, QStringLiteral("Ligne %1").arg(i), intoStore.folders[0].id, games[i]);

    CorvanePack siblings = emptyPack();
    for (int i = 0; i < 1000; ++i) {
        siblings.folders.append(
            {QUuid::createUuid(), QStringLiteral("Dossier %1").arg(i), std::nullopt, PackItemKind::study});
        addStudy(siblings, QStringLiteral("Ligne %1").arg(i), siblings.folders.back().id, games[i]);
    }

    CorvanePack chain = emptyPack();
    std::optional<QUuid> parent;
    for (int i = 0; i < 10000; ++i) {
        chain.folders.append(
            {QUuid::createUuid(), QStringLiteral("D%1").arg(i), parent, PackItemKind::study});
        parent = chain.folders.back().id;
    }
    addStudy(chain, QStringLiteral("Au fond"), parent, games[0]);

    CorvanePack small = emptyPack();
    for (int i = 0; i < 20000; ++i)
        addStudy(small, QStringLiteral("Petite %1").arg(i), std::nullopt,
                 QStringLiteral("[Event \"Petite %1\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n").arg(i));

    CorvanePack filed = emptyPack();
    filed.tags.append({QUuid::createUuid(), QStringLiteral("Thème"), QStringLiteral("blue")});
    for (int f = 0; f < 10; ++f)
        filed.folders.append(
            {QUuid::createUuid(), QStringLiteral("Dossier %1").arg(f), std::nullopt, PackItemKind::study});
    for (int i = 0; i < 20000; ++i)
        filed.items.append(
            PackItem::make(QUuid::createUuid(), PackItemKind::study, QStringLiteral("Rangée %1").arg(i),
                           filed.folders[i % 10].id, {filed.tags[0].id}, std::nullopt, std::nullopt, 1,
                           QStringLiteral("[Event \"Rangée %1\"]\n\n1. d4 d5 2. c4 e6 *\n").arg(i)));

    run("20000 studies in 10 folders with a tag", filed, 60000);
    // "pack_install filed" measures that case alone.
    if (QCoreApplication::arguments().contains(QStringLiteral("filed")))
        return 0;
    run("1000 studies into a store of 2000", intoStore, 20000, 2000, games);
    run("1000 studies in 1000 folders", siblings, 10000);
    run("1 study at the end of a 10000-folder chain", chain, 10000);
    run("20000 small studies", small, 60000);
    open("opening a 20000-study pack into a store of 20000", small, 0, 20000, games);
    // A study of the store renamed halfway through: the listing it makes stale is made again off the UI
    // thread.
    run("20000 small studies, one renamed halfway", small, 60000, 1, games, [](AppState& state) {
        state.studiesStore().renameStudy(state.studiesStore().entries().front(), QStringLiteral("Renommée"));
    });
    return 0;
}
