// A store folder of 2,000 study files, each a short repertoire with a
// variation, and an organisation index filing every study: times a full
// reload of the folder (median of 10) and reading a study whose parsed
// document is cached (median of 2,000 reads).

#include "core/model/GameDocument.h"
#include "core/studies/StudiesStore.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::msSince;

// The steps depend on each other: the files must exist before the store can list them, and the
// list gives the ids that the index file needs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int studies = 2000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Studies"));
    // Even numbers give a White study and odd ones a Black study: study 0 is White, study 1 is
    // Black.
    bench::writeStudyFiles(folder, studies, [](const QString& title, int i) {
        return QStringLiteral("[Event \"%1\"]\n[Site \"?\"]\n[Date \"2025.01.01\"]\n"
                              "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n"
                              "[Type \"Study\"]\n[StudyColor \"%2\"]\n\n"
                              "1. e4 c5 2. Nf3 d6 (2... Nc6 3. d4 cxd4 4. Nxd4) "
                              "3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *\n")
            .arg(title, i % 2 ? QStringLiteral("Black") : QStringLiteral("White"));
    });
    StudiesStore store(folder, false);
    // The index written below is keyed by entry ids, so the store has to list the files once
    // before there is anything to key it with. This reload is not timed.
    store.reload();
    const QUuid shelf = QUuid::createUuid();
    QHash<QUuid, StudyIndexEntry> index;
    int position = 0;
    // The studies share one shelf and have no tags; positions run from 0 in the order the store
    // lists them.
    for (const StudyEntry& entry : store.entries())
        index.insert(entry.id, StudyIndexEntry{shelf, {}, position++});
    bench::writeFixtureFile(QDir(folder).filePath(studyfiles::indexFileName), studyfiles::encodeIndex(index));

    std::vector<double> reloads;
    for (int round = 0; round < 10; ++round) {
        // Dropped before the clock starts, so that a round does not begin with the entries of the
        // round before.
        store.setEntries({});
        const auto start = Clock::now();
        store.reload();
        reloads.push_back(msSince(start));
    }
    std::printf("%d study files with an index\n", int(store.entries().size()));
    std::printf("  reload, median of 10                   %8.2f ms (limit 400)\n", bench::median(reloads));

    std::vector<double> reads;
    // An untimed pass over the documents, so that the loop below measures reads of studies already
    // asked for once.
    for (const StudyEntry& entry : store.entries())
        store.document(entry);
    int moves = 0;
    for (const StudyEntry& entry : store.entries()) {
        const auto start = Clock::now();
        moves += int(store.document(entry)->mainLine().size());
        reads.push_back(msSince(start));
    }
    std::printf("  document of a cached study, median     %8.4f ms (limit 1; %d moves read)\n",
                bench::median(reads), moves);
    return 0;
}
