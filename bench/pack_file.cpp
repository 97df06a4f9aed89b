// Reads and writes a pack at the install limit: 20,000 items of real games
// from ../shared/data, about 100 MB. Prints the file's size, the median
// milliseconds of decoding (with validation and every content hash) and of
// encoding, and the peak resident memory of a fresh process that reads the
// file and decodes it, against the file's size.
#include "core/packs/CorvanePack.h"
#include "core/util/AtomicFile.h"

#include "support/BenchFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// Both processes rely on this number: the parent refuses a shorter pack, and rejects a child's
// answer that reports another count.
constexpr int itemCount = 20'000;
// About 5 KB of JSON each: the whole file near the install limit of 100 MiB.
constexpr int itemBytes = 4'100;

// Returns the number after a field of /proc/self/status, or 0 when the file can't be opened or no
// line starts with the field. The field must include its colon, since atol starts right behind it,
// skips the blanks and stops at the unit: "VmHWM:   51200 kB" gives 51200.
long statusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long value = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            value = std::atol(line + std::strlen(field));
    std::fclose(status);
    return value;
}

// The pack gets one item per text found, so a missing or small collection yields fewer than
// itemCount items; main checks for that before it measures.
CorvanePack benchPack() {
    const QStringList texts = bench::joinedCollectionTexts(itemCount, itemBytes);
    CorvanePack pack;
    pack.pack.id = QUuid::createUuid();
    pack.pack.name = QStringLiteral("Banc d'essai");
    pack.pack.author = QStringLiteral("Corvane");
    pack.pack.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    // Folders are appended kind by kind, twenty at a time, so the kind at position k in allCases
    // owns indexes 20k to 20k + 19. The items below compute their folder from this order.
    for (const PackItemKind kind : PackItemKinds::allCases)
        for (int f = 0; f < 20; ++f)
            pack.folders.append(
                {QUuid::createUuid(), QStringLiteral("Dossier %1").arg(f), std::nullopt, kind});
    for (int t = 0; t < 10; ++t)
        pack.tags.append(
            {QUuid::createUuid(), QStringLiteral("Étiquette %1").arg(t), QStringLiteral("blue")});
    for (int i = 0; i < texts.size(); ++i) {
        // Item 7 takes the kind at position 7 % 3 = 1, folder 1 * 20 + (7 / 3) % 20 = 22, which
        // belongs to that kind, and tag 7. Changing one of these formulas alone would put items in
        // folders of another kind.
        const PackItemKind kind = PackItemKinds::allCases[i % 3];
        pack.items.append(PackItem::make(QUuid::createUuid(), kind, QStringLiteral("Élément %1").arg(i),
                                         pack.folders[(i % 3) * 20 + (i / 3) % 20].id, {pack.tags[i % 10].id},
                                         std::nullopt, i, 1, texts[i]));
    }
    return pack;
}

// The child's part: one decode in a process that did nothing else before.
int decodeInFreshProcess(const char* path) {
    // Read before the file is loaded, so the file's own bytes count in the growth up to the peak.
    // They stay in memory throughout the decode.
    const long before = statusKilobytes("VmRSS:");
    const auto bytes = readWholeFile(QString::fromLocal8Bit(path));
    if (!bytes)
        return 1;
    const auto start = bench::Clock::now();
    const CorvanePack pack = CorvanePack::decode(*bytes);
    const double ms = bench::msSince(start);
    // The parent scans these four fields in this order. VmHWM is the highest resident size the
    // process has reached, so it can be read after the decode and still show its peak.
    std::printf("%.1f %ld %ld %lld\n", ms, before, statusKilobytes("VmHWM:"), qlonglong(pack.items.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The child branches off before benchPack(), whose texts and items would otherwise raise the
    // very peak it is there to measure.
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0)
        return decodeInFreshProcess(argv[2]);

    const CorvanePack pack = benchPack();
    if (pack.items.size() != itemCount) {
        std::fprintf(stderr, "the collection of ../shared/data is missing: %s\n",
                     qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    QByteArray bytes;
    std::vector<double> encodes;
    for (int run = 0; run < 3; ++run)
        encodes.push_back(bench::msOf([&] { bytes = pack.encode(); }));
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bench.corvane"));
    if (!bench::writeFixtureFile(path, bytes))
        return 1;
    // The size is taken here because the buffer is emptied just after, and the ratio at the end
    // still needs it.
    const double fileMB = double(bytes.size()) / 1e6;
    bytes.clear();
    bytes.squeeze();

    std::vector<double> decodes;
    double peakMB = 0;
    double baseMB = 0;
    for (int run = 0; run < 3; ++run) {
        int pipes[2];
        if (pipe(pipes) != 0)
            return 1;
        std::fflush(stdout);
        // If fork fails, pid is -1 and the parent's path runs: with the write end closed, read
        // meets the end of the pipe and the run is reported as failed.
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output becomes the pipe, then exec replaces the forked copy of
            // the parent with a new image of the same program. Without the exec, the parent's pack
            // would count in the child's memory.
            dup2(pipes[1], STDOUT_FILENO);
            execl("/proc/self/exe", argv[0], "--decode", path.toLocal8Bit().constData(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop its own write end, or read would wait forever on a child that died
        // without printing.
        close(pipes[1]);
        char answer[256] = {};
        // One byte is held back so that the zeroed buffer stays terminated for sscanf.
        const ssize_t got = read(pipes[0], answer, sizeof answer - 1);
        close(pipes[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double ms = 0;
        long before = 0, peak = 0;
        long long items = 0;
        if (got <= 0 || std::sscanf(answer, "%lf %ld %ld %lld", &ms, &before, &peak, &items) != 4 ||
            items != itemCount) {
            std::fprintf(stderr, "decoding failed\n");
            return 1;
        }
        decodes.push_back(ms);
        peakMB = double(peak) / 1e3;
        baseMB = double(before) / 1e3;
    }
    std::printf("pack of %d items: %.1f MB\n", itemCount, fileMB);
    std::printf("decode and validate: %.0f ms (median of 3; aim under 3000)\n", bench::median(decodes));
    std::printf("encode: %.0f ms (median of 3; aim under 1500)\n", bench::median(encodes));
    // The memory held before reading is subtracted: a peak of 350 MB over a base of 30 MB, for a
    // file of 100 MB, gives 3.20.
    std::printf("decoding process: peak %.0f MB, %.0f MB before reading: %.2f x the file (aim under 4)\n",
                peakMB, baseMB, (peakMB - baseMB) / fileMB);
    return 0;
}
