// The games browser's merged list over 100,000 library games and 2,000
// online games: the first merge of a new model, the merge after a library
// change, each keystroke while typing "nakamura", a change of column sort and
// an unchanged call. Limits: first and later merges 80 ms; keystroke median
// 8 ms, worst 16 ms; column sort median 16 ms; unchanged 0.1 ms.
// With "--first-merges N" it only runs N first merges, for a profiler.
// Then the rows of four sidebar places, the model unchanged: median 8 ms each.
// Then the sidebar: the library's counts (limit 5 ms) and 20 saved views
// counted in slices (each slice 8 ms at most, all counts within 500 ms).

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/PlaceContents.h"
#include "app/browser/SidebarCounts.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::msSince;

namespace {

// Player names drawn from a pool where a few share a stem, as real libraries do.
QStringList playerPool(std::mt19937& random) {
    const QStringList stems{"Nakamura", "Nakamoto", "Carlsen", "Caruana", "Nepomniachtchi",
                            "Ding",     "Firouzja", "Giri",    "Aronian", "Anand",
                            "So",       "Rapport",  "Duda",    "Vachier"};
    QStringList pool;
    // The running number makes all 600 names distinct even when stem and initial repeat, as in
    // "Giri, B 17" and "Giri, B 204". Nakamura and Nakamoto share their first five letters, so
    // typing "nakamura" separates them only from the sixth letter on.
    for (int i = 0; i < 600; ++i)
        pool << stems[random() % stems.size()] + QStringLiteral(", ") +
                    QChar(char16_t(u'A' + random() % 26)) + QStringLiteral(" %1").arg(i);
    return pool;
}

double worst(const std::vector<double>& values) {
    // max_element returns end() for an empty list, which must not be dereferenced, hence the 0.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList pgns = bench::collectionPGNs(bench::defaultCollectionPath());
    if (pgns.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    // The fixed seed gives the same sequence of draws in every run, so timings of different runs
    // compare like with like. A draw added or removed here shifts all that follow it.
    std::mt19937 random(42);
    const QStringList players = playerPool(random);
    const QStringList timeControls{"60+0", "180+2", "Blitz", "rapid", "600+5", "classical 90+30"};
    constexpr int libraryCount = 100000;
    constexpr int onlineCount = 2000;
    QList<LibraryGame> library = bench::libraryGamesOf(pgns, libraryCount, {.dated = true});
    for (int i = 0; i < libraryCount; ++i) {
        LibraryGame& game = library[i];
        game.white = players[random() % players.size()];
        game.black = players[random() % players.size()];
        game.timeControl = timeControls[random() % timeControls.size()];
        // One minute apart, so no two games share an added date. The last offset is 99,999 * 60 =
        // 5,999,940 seconds, and the sum still fits an int.
        game.addedAt = QDateTime::fromSecsSinceEpoch(1600000000 + i * 60, QTimeZone::utc());
        // The collection's games once each without an address, then downloaded copies.
        if (i >= pgns.size())
            game.url = QUrl(QStringLiteral("https://lichess.org/lib%1").arg(i));
    }
    QList<OnlineGameEntry> online;
    for (int i = 0; i < onlineCount; ++i) {
        // i * 7 stays below 14,000, so every online game has a different source. When i is a
        // multiple of 10 it takes over the source's address, if there is one: game 10 looks at
        // library game 70. A source without an address leaves it with an address of its own.
        const LibraryGame& source = library[i * 7 % libraryCount];
        OnlineGame game;
        game.id = QStringLiteral("on%1").arg(i);
        game.white = players[random() % players.size()];
        game.black = players[random() % players.size()];
        game.result = source.result;
        game.timeControl = timeControls[random() % timeControls.size()];
        game.endDate = source.date;
        game.pgn = source.pgn;
        // One in ten is already in the library.
        game.url =
            i % 10 == 0 && source.url ? *source.url : QUrl(QStringLiteral("https://lichess.org/on%1").arg(i));
        // Odd entries belong to "moi", the user name later given to the saved view counter, and
        // even ones to "autre".
        online.push_back({std::move(game), i % 2 ? QStringLiteral("moi") : QStringLiteral("autre")});
    }

    // Passed with the library on each merge. Raising it stands for a library change in the timings
    // below, even where the games themselves stay the same.
    qint64 revision = 1;
    const QSet<QString> noKeys;
    // Sums the sizes of the results and is printed with the merge timings, so that the measured
    // calls have a visible use.
    qsizetype check = 0;

    // A new model each time: nothing of an earlier merge to reuse.
    const auto firstMerges = [&](int rounds) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            AllGamesBrowserViewModel fresh;
            fresh.setOnlineGames(online);
            // The clock starts after the model has received its online games, so only the merge
            // itself is measured.
            const auto start = Clock::now();
            check += fresh.unifiedItems(library, revision, noKeys, true, true).size();
            times.push_back(msSince(start));
        }
        return times;
    };
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--first-merges")); flag >= 0) {
        // Without a number after the flag, 20 merges are run.
        const std::vector<double> first =
            firstMerges(flag + 1 < arguments.size() ? arguments[flag + 1].toInt() : 20);
        for (const double ms : first)
            std::printf("%.2f ", ms);
        std::printf("\nfirst merge, median of %zu %.2f ms (%lld rows read)\n", first.size(),
                    bench::median(first), static_cast<long long>(check));
        return 0;
    }
    const std::vector<double> first = firstMerges(5);

    // This one model serves all the timings from here on, so its search text and sort carry over
    // from one section to the next.
    AllGamesBrowserViewModel vm;
    vm.setOnlineGames(online);

    // Untimed: it gives the model an earlier merge, without which the first of the later ones
    // would be a first merge too.
    check += vm.unifiedItems(library, revision, noKeys, true, true).size();
    std::vector<double> later;
    for (int round = 0; round < 4; ++round) {
        ++revision;
        const auto start = Clock::now();
        check += vm.unifiedItems(library, revision, noKeys, true, true).size();
        later.push_back(msSince(start));
    }

    std::vector<double> keystrokes;
    const QString word = QStringLiteral("nakamura");
    for (int round = 0; round < 10; ++round) {
        // Each round starts again from the full list, outside the clock. The eight prefixes from
        // "n" to "nakamura" then give 8 timings, 80 over the ten rounds, each covering both the
        // new search text and the merge.
        vm.setSearchText({});
        check += vm.unifiedItems(library, revision, noKeys, true, true).size();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            const auto start = Clock::now();
            vm.setSearchText(word.left(n));
            check += vm.unifiedItems(library, revision, noKeys, true, true).size();
            keystrokes.push_back(msSince(start));
        }
    }
    // The sorts below have to work on all rows, not on those left by the last search.
    vm.setSearchText({});

    // Every sort timed on rows that have never been sorted by it.
    std::vector<double> sorts;
    for (int round = 0; round < 3; ++round) {
        // A new revision and a merge without a sort, both untimed, come before each round. The
        // "median of 36" in the printed label holds while there are six sort keys: 3 rounds * 6
        // keys * 2 directions.
        ++revision;
        vm.setSort(std::nullopt);
        check += vm.unifiedItems(library, revision, noKeys, true, true).size();
        for (const LibraryQuery::SortKey key : LibraryQuery::allSortKeys)
            for (const bool ascending : {true, false}) {
                const auto start = Clock::now();
                vm.setSort(LibraryQuery::Sort{key, ascending});
                check += vm.unifiedItems(library, revision, noKeys, true, true).size();
                sorts.push_back(msSince(start));
            }
    }

    std::vector<double> unchanged;
    // The arguments are those of the last sort timing, so even the first of these calls finds
    // nothing changed. That last sort stays set for the places as well.
    for (int i = 0; i < 1000; ++i) {
        const auto start = Clock::now();
        check += vm.unifiedItems(library, revision, noKeys, true, true).size();
        unchanged.push_back(msSince(start));
    }

    const qsizetype rows = vm.unifiedItems(library, revision, noKeys, true, true).size();
    std::printf("%d library games + %d online games -> %lld rows\n", libraryCount, onlineCount,
                static_cast<long long>(rows));
    // The process's first merge also pays for memory the process never touched before.
    std::printf("  first merge of the process               %8.2f ms (limit 80)\n", first.front());
    std::printf("  first merge, new model, median of 5      %8.2f ms (worst %.2f; limit 80)\n",
                bench::median(first), worst(first));
    // Later merges reuse the identities of the games they share with the last one.
    std::printf("  merge after a library change, median of 4 %7.2f ms (worst %.2f; limit 80)\n",
                bench::median(later), worst(later));
    std::printf("  keystroke typing \"nakamura\", median      %8.2f ms (worst %.2f; limits 8 and 16)\n",
                bench::median(keystrokes), worst(keystrokes));
    std::printf("  column sort change, median of 36         %8.2f ms (worst %.2f; limit 16)\n",
                bench::median(sorts), worst(sorts));
    std::printf("  unchanged call, median of 1000           %8.4f ms (limit 0.1; %lld rows read)\n",
                bench::median(unchanged), static_cast<long long>(check));

    // One game in ten filed, one in three analysed, online games analysed every other one.
    const QUuid folder = QUuid::createUuid();
    PlaceFilter filter;
    // Of the 100,000 games, 10,000 are filed and 33,334 analysed; the multiples of 30 are both.
    for (int i = 0; i < libraryCount; ++i) {
        if (i % 10 == 0)
            library[i].folderID = folder;
        if (i % 3 == 0)
            filter.analyzedLibraryIDs.insert(library[i].id());
    }
    // Online games are marked by the text of their address, library games by their id.
    for (int i = 0; i < onlineCount; i += 2)
        filter.analyzedSourceIDs.insert(online[i].game.url->toString());
    filter.myNames = {QStringLiteral("nakamura, a 1")};
    // The filing above changed the games themselves, so the revision must rise before the next
    // call or the model could not tell.
    ++revision;
    SmartFolder whiteGames{QUuid::createUuid(), QStringLiteral("Blancs"), {}, {}};
    whiteGames.criteria.playerName = QStringLiteral("nakamura");
    whiteGames.criteria.playerColor = QStringLiteral("white");
    struct Place {
        const char* name;
        BrowserPlace place;
        std::optional<SmartFolder> view;
        QString analysis;
    };
    // The last place shows the same games as the first and differs in its analysis filter alone.
    const Place places[] = {
        {"all", BrowserPlace::all(), std::nullopt, QStringLiteral("all")},
        {"folder", BrowserPlace::folder(folder), std::nullopt, QStringLiteral("all")},
        {"saved view", BrowserPlace::smartFolder(whiteGames.id), whiteGames, QStringLiteral("all")},
        {"analyzed", BrowserPlace::all(), std::nullopt, QStringLiteral("analyzed")},
    };
    for (const Place& place : places) {
        // The three fields set here are all that differs between places. Each round must set every
        // one of them, or a place would inherit the view or analysis filter of the one before.
        filter.place = place.place;
        filter.smartFolder = place.view;
        filter.analysisFilterID = place.analysis;
        // The first call builds what the model caches.
        check += placeItems(vm, library, revision, filter).size();
        std::vector<double> runs;
        qsizetype shown = 0;
        for (int round = 0; round < 20; ++round) {
            const auto start = Clock::now();
            shown = placeItems(vm, library, revision, filter).size();
            runs.push_back(msSince(start));
        }
        std::printf("  place %-12s median of 20            %8.2f ms (worst %.2f; limit 8; %lld rows)\n",
                    place.name, bench::median(runs), worst(runs), static_cast<long long>(shown));
    }

    // The sidebar: the library's counts, then 20 saved views counted in slices.
    std::vector<double> libraryCounts;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        check += countLibraryGames(library).rootCount;
        libraryCounts.push_back(msSince(start));
    }
    std::printf("  sidebar library counts, median of 20     %8.2f ms (worst %.2f; limit 5)\n",
                bench::median(libraryCounts), worst(libraryCounts));

    QList<SmartFolder> views;
    const QStringList stems{"nakamura", "carlsen", "caruana", "giri", "so"};
    for (int i = 0; i < 20; ++i) {
        SmartFolder saved{QUuid::createUuid(), QStringLiteral("Vue %1").arg(i), {}, {}};
        SmartFolderCriteria& c = saved.criteria;
        // i % 5 picks the kind of view and i / 5, from 0 to 3, the name it looks for. View 13 is
        // of kind 3 with stem 2, a text search for "caruana". The four views of kind 2 have
        // identical criteria.
        switch (i % 5) {
        case 0:
            c.playerName = stems[i / 5];
            c.playerColor = i % 2 ? QStringLiteral("black") : QStringLiteral("white");
            break;
        case 1:
            c.timeClasses = {i % 2 ? QStringLiteral("blitz") : QStringLiteral("rapid")};
            c.results = {QStringLiteral("win")};
            break;
        case 2:
            c.analyzedOnly = true;
            c.dateFrom = QDateTime(QDate(2015, 1, 1), QTime(0, 0));
            break;
        case 3:
            c.searchText = stems[i / 5];
            break;
        default:
            c.opponentContains = stems[i / 5];
            c.ecoCodes = {QStringLiteral("B20"), QStringLiteral("C50")};
            break;
        }
        views.push_back(saved);
    }
    SmartFolderCounter counter(vm);
    std::vector<double> totals;
    for (int round = 0; round < 5; ++round) {
        // Renaming the first view makes each round's inputs differ from the last. Nothing but
        // countsChanged ends the event loop below, so a round that started no count would wait
        // there for ever.
        views[0].name = QStringLiteral("Vue 0 · %1").arg(round);
        // The merged list is fetched before the clock starts, so the totals cover the counting and
        // not the merge.
        SmartFolderCounter::Inputs inputs{.corpus = vm.unifiedItems(library, revision, noKeys, true, true),
                                          .views = views,
                                          .analyzedLocal = filter.analyzedLibraryIDs,
                                          .analyzedOnline = filter.analyzedSourceIDs,
                                          .playerUsernames = {QStringLiteral("moi")},
                                          .myNames = filter.myNames};
        QEventLoop loop;
        // quit() has no effect on a loop that is not running yet, so the signal has to come after
        // counts() has returned. The connection goes away with the loop at the end of the round.
        QObject::connect(&counter, &SmartFolderCounter::countsChanged, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        const qsizetype returned = counter.counts(std::move(inputs)).size();
        const double asked = msSince(start);
        // The counting goes on from the event loop. The total runs from the request to the signal
        // and so includes the time between slices.
        loop.exec();
        totals.push_back(msSince(start));
        check += returned + qsizetype(asked);
    }
    qint64 matched = 0;
    // A game that matches several views is counted once for each. as_const keeps the loop from
    // detaching a shared Qt container.
    for (const qint64 count : std::as_const(vm.cachedCounts))
        matched += count;
    std::printf(
        "  20 saved views counted in slices, median  %8.2f ms (worst %.2f; limit 500; %lld matches)\n",
        bench::median(totals), worst(totals), static_cast<long long>(matched));
    std::printf("  longest of %5lld slices                  %8.2f ms (limit 8)\n",
                static_cast<long long>(counter.slices()), counter.longestSliceMs());
    // Limits are printed beside the figures and do not affect the exit code.
    return 0;
}
