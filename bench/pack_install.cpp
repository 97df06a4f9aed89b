// Installs packs as "Installer" does, the files written on a background
// executor: 1,000 new studies into a store of 2,000; 1,000 studies in 1,000
// folders; one study at the end of a 10,000-folder chain; 20,000 small
// studies. Prints the milliseconds of each, and the UI thread's longest turn
// meanwhile, with the load average (aims: 20,000, 10,000, 10,000 and 60,000
// ms; turns under 50 ms).
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/storage/AppDataDirectory.h"

#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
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

void run(const char* label, const CorvanePack& pack, double aimMs, int storeStudies = 0,
         const QStringList& storeTexts = {}) {
    QTemporaryDir data;
    appDataDirectoryProvider().install([folder = data.path()] { return folder; });
    SerialExecutor background{"pack-install-bench"};
    AppState state;
    state.setServices({.background = &background});
    if (storeStudies > 0) {
        bench::writeStudyFiles(state.studiesStore().folder(), storeStudies, [&](const QString&, int i) {
            // Texts of their own: the pack's are all new here.
            return storeTexts[i % storeTexts.size()] + QStringLiteral("\n{ Étude %1 }\n").arg(i);
        });
        state.studiesStore().reload();
    }
    const PackInstallPlan plan = PackInstallPlanner::plan(pack, state.collectPackLocalState());

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    // The last turn, which lists and files what was written, ends here and is counted too.
    installPack(state, plan, writePackFileAtomically, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        loop.quit();
    });
    longest = clock.elapsed();
    last = longest;
    ticker.start();
    loop.exec();
    const double ms = double(clock.elapsed());
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%-44s %10.1f ms (aim %.0f), longest UI turn %5lld ms (aim 50), %lld studies, %lld folders "
                "[load %.2f]\n",
                label, ms, aimMs, static_cast<long long>(longest),
                static_cast<long long>(state.studiesStore().entries().size()),
                static_cast<long long>(state.studiesStore().studyFolders().size()), load[0]);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As the application does: the worker's results come back through the event loop.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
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

    run("1000 studies into a store of 2000", intoStore, 20000, 2000, games);
    run("1000 studies in 1000 folders", siblings, 10000);
    run("1 study at the end of a 10000-folder chain", chain, 10000);
    run("20000 small studies", small, 60000);
    return 0;
}
