// A store folder of 2,000 studies whose organisation index gives each one a
// folder, two tags and a position: times reading and applying the index
// (median of 20), and a burst of 2,000 list metadata records stored then
// written once.

#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace corvane;
using bench::Clock;
using bench::msSince;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int studies = 2000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Studies"));
    bench::writeStudyFiles(folder, studies, [](const QString& title, int) {
        return QStringLiteral("[Event \"%1\"]\n[Type \"Study\"]\n\n1. e4 e5 *\n").arg(title);
    });

    StudiesStore store(folder, false);
    // Gives the entries whose ids key the index below; without it there would be nothing to file.
    store.reload();
    QList<QUuid> folders, tags;
    for (int i = 0; i < 20; ++i)
        folders.append(QUuid::createUuid());
    for (int i = 0; i < 10; ++i)
        tags.append(QUuid::createUuid());
    QHash<QUuid, StudyIndexEntry> index;
    int position = 0;
    // The study at position 23 gets folder 3 and tags 3 and 6; the offset of 3 keeps its two tags
    // different. The increment stands last because braced initialisers are evaluated left to
    // right, so the folder and tags use the value before it.
    for (const StudyEntry& entry : store.entries())
        index.insert(entry.id, StudyIndexEntry{folders[position % 20],
                                               {tags[position % 10], tags[(position + 3) % 10]},
                                               position++});
    bench::writeFixtureFile(QDir(folder).filePath(studyfiles::indexFileName), studyfiles::encodeIndex(index));

    std::vector<double> times;
    for (int round = 0; round < 20; ++round) {
        // An index with nothing in it makes every apply a full one.
        store.setEntries({});
        store.reload();
        // The clock starts after the reload, so reading the study files is left out of the
        // measure.
        const auto start = Clock::now();
        store.loadIndex();
        store.applyIndex();
        times.push_back(msSince(start));
    }
    std::printf("%d studies, studies-index.json %.0f kB\n", studies,
                double(QFileInfo(QDir(folder).filePath(studyfiles::indexFileName)).size()) / 1e3);
    std::printf("  loadIndex + applyIndex, median of 20   %8.2f ms (limit 30)\n", bench::median(times));

    int writes = 0;
    // Counts the calls and still syncs for real, so the write times below include the cost of the
    // disk.
    fileDataSync().install([&writes](int fd) {
        ++writes;
        return ::fdatasync(fd);
    });
    // Taken once, so that the loop times the storing of records and not 2,000 readings of the
    // system clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto start = Clock::now();
    for (const StudyEntry& entry : store.entries())
        store.storeMetaRecord(
            {40,
             6,
             {"e4", "e5", "Nf3", "Nc6", "Bb5"},
             QStringLiteral("r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"),
             now},
            entry.id);
    const double storeMs = msSince(start);
    start = Clock::now();
    // The save that the records scheduled runs from the event loop, so the loop has to turn until
    // nothing is scheduled any more. The time printed is therefore mostly the delay before the
    // write, not its cost.
    while (store.metaSaveScheduled())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double waitMs = msSince(start);
    // Copied before the explicit write below, which would otherwise raise the count reported for
    // the burst.
    const int burstWrites = writes;
    start = Clock::now();
    // Called directly, so that the cost of one write is measured without the delay.
    store.writeMeta();
    const double writeMs = msSince(start);
    // The installed function holds a reference to the local `writes`, so it must be gone before
    // main returns.
    fileDataSync().reset();
    std::printf("  2,000 storeMetaRecord calls            %8.2f ms\n", storeMs);
    std::printf("  then the debounced write came after    %8.1f ms (%d write%s)\n", waitMs, burstWrites,
                burstWrites == 1 ? "" : "s");
    std::printf("  one write of studies-meta.json         %8.2f ms, %.0f kB (stores + write: limit 100)\n",
                writeMs, double(QFileInfo(QDir(folder).filePath(studyfiles::metaFileName)).size()) / 1e3);
    return 0;
}
