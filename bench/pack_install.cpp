// Installs a pack of 1,000 new studies into a studies store that already
// holds 2,000, as "Installer" does on the UI thread. Prints the milliseconds
// of each of two runs with the load average (aim: under 20,000).
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "core/storage/AppDataDirectory.h"

#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace corvane;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::mt19937 random(11);
    QStringList games;
    for (int i = 0; i < 1000; ++i)
        games << bench::pgnOf(bench::randomGame(random, 60));
    CorvanePack pack;
    pack.pack.id = QUuid::createUuid();
    pack.pack.name = QStringLiteral("Banc d'essai");
    pack.pack.author = QStringLiteral("Corvane");
    pack.pack.createdAt = QDateTime::currentDateTimeUtc();
    pack.folders.append({QUuid::createUuid(), QStringLiteral("Paquet"), std::nullopt, PackItemKind::study});
    for (int i = 0; i < 1000; ++i)
        pack.items.append(PackItem::make(QUuid::createUuid(), PackItemKind::study,
                                         QStringLiteral("Ligne %1").arg(i), pack.folders[0].id, {},
                                         std::nullopt, std::nullopt, 1, games[i]));
    for (int run = 0; run < 2; ++run) {
        QTemporaryDir data;
        appDataDirectoryProvider().install([folder = data.path()] { return folder; });
        AppState state;
        bench::writeStudyFiles(state.studiesStore().folder(), 2000, [&](const QString&, int i) {
            // Texts of their own: the pack's are all new here.
            return games[i % games.size()] + QStringLiteral("\n{ Étude %1 }\n").arg(i);
        });
        state.studiesStore().reload();
        const PackInstallPlan plan = PackInstallPlanner::plan(pack, state.collectPackLocalState());
        const double ms = bench::msOf([&] { installPack(state, plan); });
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("install 1000 studies into %d: %10.1f ms (aim 20000), %lld listed after [load %.2f]\n",
                    2000, ms, static_cast<long long>(state.studiesStore().entries().size()), load[0]);
    }
    return 0;
}
