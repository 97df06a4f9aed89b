// 10,000 games browser rows, half library games and half downloaded ones,
// from the shared collection: times the library's sort by date and the
// "recently opened" order (median of 10 each, limit 100 ms).

#include "core/library/LibraryQuery.h"
#include "core/library/UnifiedGameItem.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::msSince;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList pgns = bench::collectionPGNs(bench::defaultCollectionPath());
    // An empty collection ends the run with a failure status, since there would be nothing to
    // build the rows from.
    if (pgns.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    constexpr int count = 10000;
    // The loop below reads this list up to index count - 1, so it must hold at least count games.
    const QList<LibraryGame> games = bench::libraryGamesOf(pgns, count, {.dated = true});
    QList<UnifiedGameItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const LibraryGame& game = games[i];
        // Even rows are local and odd ones online, and half of the online ones carry a page
        // address: of rows 0 to 3, 0 and 2 are local, 1 has an address and 3 has none.
        if (i % 2 == 0) {
            rows.push_back(UnifiedGameItem::local(game));
            continue;
        }
        OnlineGame online;
        online.id = QStringLiteral("lichess:%1").arg(i);
        online.white = game.white;
        online.black = game.black;
        online.result = game.result;
        online.endDate = game.date;
        online.pgn = game.pgn;
        if (i % 4 == 1)
            online.url = QUrl(QStringLiteral("https://lichess.org/g%1").arg(i));
        rows.push_back(UnifiedGameItem::online(std::move(online), QStringLiteral("moi")));
    }

    std::vector<double> byDate, byRecent;
    // Summing and later printing the result sizes keeps both sorts in use. With every row kept, 10
    // rounds of 2 sorts over 10,000 rows give 200,000.
    qsizetype check = 0;
    for (int round = 0; round < 10; ++round) {
        auto start = Clock::now();
        check += LibraryQuery::sorted(rows, {LibraryQuery::SortKey::date, false}).size();
        byDate.push_back(msSince(start));
        // The clock is read again so that the second figure covers its own sort alone.
        start = Clock::now();
        check += UnifiedGameItem::sortedByRecentlyOpened(rows).size();
        byRecent.push_back(msSince(start));
    }
    std::printf("%lld rows (half local, half online)\n", static_cast<long long>(rows.size()));
    std::printf("  sort by date, median of 10               %8.2f ms (limit 100)\n", bench::median(byDate));
    std::printf("  recently opened, median of 10            %8.2f ms (limit 100; %lld rows sorted)\n",
                bench::median(byRecent), static_cast<long long>(check));
    return 0;
}
