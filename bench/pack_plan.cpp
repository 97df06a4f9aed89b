// Plans a 20,000-item pack against 20,000 installed copies and 100,000 known
// hashes, and builds 20,000 drafts of real games (about 100 MB of PGN) into
// a pack, new and as a next version. Prints the median milliseconds of each.
#include "core/packs/PackBuilder.h"
#include "core/packs/PackInstallPlan.h"
#include "core/util/SHA256Portable.h"

#include "support/BenchFixtures.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

// The number ranges given to hashOf are offsets of this count: items use 0 to 19,999, marks 20,000
// to 39,999, edited copies 40,000 to 59,999 and the known hashes start at 60,000. Changing it
// moves them all together, so the ranges stay apart.
constexpr int itemCount = 20'000;

// Hashes the decimal text of n, so the same number gives the same hash wherever it is asked for,
// and different numbers stand for different contents.
QString hashOf(int n) {
    return SHA256Portable::hexDigest(QByteArray::number(n));
}

// One entry per run, in order and with the first run kept; callers take the median, which damps a
// slow first run.
std::vector<double> timed(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(bench::msOf(work));
    return times;
}

} // namespace

int main() {
    PackMetadata metadata;
    metadata.id = QUuid::createUuid();
    metadata.name = QStringLiteral("Banc d'essai");
    metadata.author = QStringLiteral("Corvane");
    metadata.createdAt = QDateTime::currentDateTimeUtc();

    // Planning: a quarter of the copies untouched and older, a quarter edited,
    // a quarter as in the pack, a quarter from another pack; then hashes.
    CorvanePack pack;
    pack.pack = metadata;
    for (int i = 0; i < itemCount; ++i)
        pack.items.append({QUuid::createUuid(),
                           PackItemKinds::allCases[i % 3],
                           QStringLiteral("Élément %1").arg(i),
                           std::nullopt,
                           {},
                           std::nullopt,
                           std::nullopt,
                           1,
                           hashOf(i),
                           QString()});
    PackLocalState local;
    const QUuid otherPack = QUuid::createUuid();
    for (int i = 0; i < itemCount; ++i) {
        const PackItem& item = pack.items[i];
        // A copy from the other pack still carries this pack's item id, so the id alone doesn't
        // tell the two packs apart.
        const QUuid packID = i % 4 == 3 ? otherPack : metadata.id;
        const QString marks = hashOf(itemCount + i);
        // An untouched copy has the hash in its marks, and an edited one matches neither marks nor
        // pack. For i = 5 the marks hold hashOf(20005), the current text hashOf(40005) and the
        // pack hashOf(5). Remainders 2 and 3 both take the pack's own hash and differ only in
        // packID.
        const QString current = i % 4 == 0   ? marks
                                : i % 4 == 1 ? hashOf(2 * itemCount + i)
                                             : item.contentHash;
        local.installed.append(
            {{packID, item.id, 1, 1, marks}, current, item.kind, item.title, std::nullopt});
    }
    // Numbers 60,000 to 159,999, which no item uses, so these add to the size of the set without
    // matching any item.
    for (int i = 0; i < 100'000; ++i)
        local.knownContentHashes.insert(hashOf(3 * itemCount + i));
    qsizetype included = 0;
    // The count is inside the timed work, so its pass over the entries is part of the figure; the
    // number printed comes from the last run.
    const auto plans = timed(20, [&] {
        const PackInstallPlan plan = PackInstallPlanner::plan(pack, local);
        included = std::count_if(plan.entries.cbegin(), plan.entries.cend(),
                                 [](const PackItemPlan& entry) { return entry.isIncluded; });
    });
    std::printf("plan %d items against %lld copies and %lld hashes: %.1f ms (median of 20; aim under 50), "
                "%lld included\n",
                itemCount, qlonglong(local.installed.size()), qlonglong(local.knownContentHashes.size()),
                bench::median(plans), qlonglong(included));

    const QStringList texts = bench::joinedCollectionTexts(itemCount, 4'900);
    // The loop below indexes texts by item number, so a list of another length ends the run here,
    // after the planning figures are printed.
    if (texts.size() != itemCount) {
        std::fprintf(stderr, "the collection of ../shared/data is missing: %s\n",
                     qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    QList<PackDraftItem> drafts;
    qsizetype pgnSize = 0;
    for (int i = 0; i < itemCount; ++i) {
        PackDraftItem draft;
        draft.kind = PackItemKinds::allCases[i % 3];
        draft.title = QStringLiteral("Élément %1").arg(i);
        draft.pgn = texts[i];
        // Spreads the drafts evenly: 400 in each of 50 folders, and 2,000 under each of 10 tags.
        draft.folderPath = QStringLiteral("Ouvertures/Dossier %1").arg(i % 50);
        draft.tagNames = {QStringLiteral("Club %1").arg(i % 10)};
        drafts.append(draft);
        pgnSize += texts[i].size();
    }
    const QHash<QString, QString> colors{{QStringLiteral("club 1"), QStringLiteral("red")}};
    const auto builds = timed(3, [&] { PackBuilder::build(metadata, drafts, colors); });
    std::printf("build %d drafts (%.0f MB of PGN): %.0f ms (median of 3; aim under 1000)\n", itemCount,
                double(pgnSize) / 1e6, bench::median(builds));
    // The next version matches every draft by title and hashes each previous text again.
    const CorvanePack built = PackBuilder::build(metadata, drafts, colors);
    // The previous version is built once, outside the timing, from the same drafts, so each title
    // has its match and no text has changed.
    const auto nextBuilds = timed(3, [&] { PackBuilder::build(built, metadata, drafts, colors); });
    std::printf("build the next version: %.0f ms (median of 3)\n", bench::median(nextBuilds));
    return 0;
}
