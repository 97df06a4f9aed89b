// Filters and sorts a generated library of 100,000 games the way the games
// browser does: a free-text search, then the table's date column, newest first;
// once on the bare records and once through the library store, which keeps a
// lower-cased search key per game; then through the games browser's list,
// which keeps each game's sort keys with its row (goal: under 10 ms).

#include "app/browser/AllGamesBrowserViewModel.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/library/LibraryGame.h"
#include "core/library/LibraryQuery.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvane;
using bench::residentKilobytes;

namespace {

constexpr int gameCount = 100000;
// An odd number, so the median is a measured round: the fourth of seven once sorted.
constexpr int rounds = 7;

const char* const names[] = {"Carlsen",        "Nakamura", "Caruana",      "Firouzja", "Ding",
                             "Nepomniachtchi", "Giri",     "So",           "Aronian",  "Vachier-Lagrave",
                             "Rapport",        "Duda",     "Érigaisi",     "Gukesh",   "Praggnanandhaa",
                             "Abdusattorov",   "alice_42", "bob-the-rook", "Kasparov", "Polgar"};
// Only the first name contains the word searched for, and pick draws evenly, so about 100,000 / 8
// = 12,500 games carry it.
const char* const openings[] = {"Sicilienne Najdorf", "Partie espagnole", "Gambit dame refusé",
                                "Défense française",  "Caro-Kann",        "Défense est-indienne",
                                "Partie italienne",   "Défense Grünfeld"};
const char* const controls[] = {"60+0", "180+2", "300+0", "600+5", "900+10", "5400+30", "-"};
const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};

// Gives a game the accessors that LibraryQuery::sorted works with. The game is borrowed, not
// copied, so the list it comes from must stay alive and unmoved as long as its rows. The key is
// computed once, when the row is made.
struct Row {
    const LibraryGame* game;
    QString key;
    QString rowID() const { return key; }
    QString white() const { return game->white; }
    QString black() const { return game->black; }
    QString result() const { return game->result; }
    std::optional<QString> timeControl() const { return game->timeControl; }
    std::optional<QString> ecoCode() const { return game->ecoCode; }
    std::optional<QDateTime> date() const { return game->date; }
};

// The seed fixes the numbers drawn, but the ids and the last timestamp differ from run to run.
// Several draws are arguments of one call, and C++ leaves their order open, so another compiler
// may spread the same numbers differently over the fields.
std::vector<LibraryGame> generate() {
    QRandomGenerator random(20260101);
    // Takes the array by reference, which std::size needs to know its length. bounded() excludes
    // its upper limit, so the index stays inside. The texts hold accented letters and are decoded
    // as UTF-8.
    const auto pick = [&](const auto& list) {
        return QString::fromUtf8(list[random.bounded(int(std::size(list)))]);
    };
    const QDateTime start = QDateTime::fromString("2015-01-01T00:00:00Z", Qt::ISODate);
    std::vector<LibraryGame> games;
    games.reserve(gameCount);
    for (int i = 0; i < gameCount; ++i) {
        // Drawn once and used twice below, so the source name and the URL are either both set or
        // both absent.
        const bool online = random.bounded(2) == 0;
        std::optional<QDateTime> date;
        // About one game in twenty gets no date, so the sort also has to place missing ones. The
        // range is 315,360,000 seconds, which fits an int and reaches to the end of December 2024.
        if (random.bounded(20) != 0)
            date = start.addSecs(random.bounded(10 * 365 * 86400));
        // One number from 0 to 499 makes the whole code: the hundreds choose the letter A to E,
        // the rest fills two digits. 237 becomes C37 and 4 becomes A04. The opening name is drawn
        // separately and need not belong to the code.
        const int eco = random.bounded(500);
        games.emplace_back(
            QUuid::createUuid(), std::nullopt, QSet<QUuid>(), pick(names), pick(names),
            qint64(1200 + random.bounded(1600)), qint64(1200 + random.bounded(1600)), pick(controls),
            pick(results), date,
            QStringLiteral("%1%2").arg(QChar(u'A' + eco / 100)).arg(eco % 100, 2, 10, QChar(u'0')),
            pick(openings), std::nullopt, 1, online ? std::optional<QString>("lichess") : std::nullopt,
            online ? std::optional<QUrl>(QUrl(QStringLiteral("https://lichess.org/g%1").arg(i)))
                   : std::nullopt,
            QStringLiteral("[Event \"Bench %1\"]\n\n1. e4 e5 2. Nf3 Nc6 *").arg(i),
            QDateTime::currentDateTimeUtc(), std::nullopt);
    }
    return games;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<LibraryGame> games = generate();

    SmartFolderCriteria criteria;
    // The outer blanks and the lower case differ from "Sicilienne Najdorf" in the data, so finding
    // it depends on the search trimming and ignoring case.
    criteria.searchText = QStringLiteral("  sicilienne ");
    const QSet<QString> handles{QStringLiteral("alice_42")};
    // The false asks for descending order, which puts the newest date first.
    const LibraryQuery::Sort sort{LibraryQuery::SortKey::date, false};

    // Built once outside the rounds, so the sort of the whole library is timed without the cost of
    // making rows and keys.
    std::vector<Row> everyRow;
    everyRow.reserve(games.size());
    for (const auto& game : games)
        everyRow.push_back(Row{&game, game.sourceKey()});

    std::vector<double> filterMs, sortMs, totalMs, sortAllMs;
    qsizetype kept = 0;
    for (int round = 0; round < rounds; ++round) {
        // t0 to t1 covers the matching and the making of the kept rows with their keys, t1 to t2
        // the sort alone. t2 is also the start for the unfiltered sort at the end of the round.
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<Row> rows;
        for (const auto& game : games) {
            const LibraryQuery::MatchSubject subject{
                game.white,       game.black,   game.result, game.date,   game.ecoCode, game.ecoName,
                game.timeControl, std::nullopt, game.url,    game.tagIDs, false};
            if (LibraryQuery::matches(subject, criteria, handles))
                rows.push_back(Row{&game, game.sourceKey()});
        }
        const auto t1 = std::chrono::steady_clock::now();
        const std::vector<Row> ordered = LibraryQuery::sorted(rows, sort);
        const auto t2 = std::chrono::steady_clock::now();
        kept = qsizetype(ordered.size());
        filterMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        sortMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        totalMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        const std::vector<Row> all = LibraryQuery::sorted(everyRow, sort);
        sortAllMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t2).count());
    }
    // Works on a copy, so the caller's figures keep their order. The list must not be empty.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("library_query: %d games, %lld kept by the text filter\n", gameCount,
                static_cast<long long>(kept));
    std::printf("  filter (text search)   %8.1f ms\n", median(filterMs));
    std::printf("  sort (date, newest)    %8.1f ms\n", median(sortMs));
    std::printf("  filter + sort          %8.1f ms  (median of %d rounds)\n", median(totalMs), rounds);
    std::printf("  sort of all %d games by date, unfiltered  %8.1f ms\n", gameCount, median(sortAllMs));

    QTemporaryDir dir;
    GameLibrary library(dir.filePath(QStringLiteral("Library")));
    const QList<LibraryGame> list(games.begin(), games.end());
    // Read after `list` has been filled, so the copy of the games is not counted as growth caused
    // by the store.
    const long before = residentKilobytes();
    const auto keysStart = std::chrono::steady_clock::now();
    // The time printed for the search keys is that of the whole setGames call.
    library.setGames(list);
    const double keysMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - keysStart).count();
    const long after = residentKilobytes();
    // An estimate to set beside the resident growth: two bytes for each UTF-16 unit of capacity
    // plus a flat 40 per game. A capacity of 60 counts as 160 bytes, or 16 MB over 100,000 games.
    double keyBytes = 0;
    for (const auto& game : games)
        keyBytes +=
            double(LibraryQuery::searchKey(game.white, game.black, game.ecoCode, game.ecoName, game.url)
                       .capacity()) *
                2 +
            40;
    std::vector<double> storeMs, storeTotalMs;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        // Must live to the end of the round, because the rows below point into it.
        const QList<LibraryGame> found = library.gamesMatching(criteria, {});
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<Row> rows;
        rows.reserve(size_t(found.size()));
        for (const auto& game : found)
            rows.push_back(Row{&game, game.sourceKey()});
        const std::vector<Row> ordered = LibraryQuery::sorted(rows, sort);
        // Each section sets this again, so its printed count comes from its own last round and can
        // be compared with the others.
        kept = qsizetype(ordered.size());
        storeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        storeTotalMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("library store, %lld kept:\n", static_cast<long long>(kept));
    std::printf("  filter (kept search keys)  %8.1f ms\n", median(storeMs));
    std::printf("  filter + sort              %8.1f ms\n", median(storeTotalMs));
    // The estimate is in millions of bytes and the growth in units of 1,024 kilobytes, so equal
    // sizes print about 5 percent apart.
    std::printf("  search keys: built in %.1f ms, about %.1f MB (resident growth %.1f MB)\n", keysMs,
                keyBytes / 1e6, double(after - before) / 1024.0);

    // The list the games browser shows: rows built once per library revision,
    // so a new search and sort neither copy games nor compute their keys again.
    AllGamesBrowserViewModel browser;
    const QSet<QString> noKeys;
    // An untimed call that lets the browser build its rows for revision 1. The later calls pass
    // the same number, since a new revision would have them built again inside the timing.
    browser.unifiedItems(list, 1, noKeys, true, false);
    std::vector<double> browserMs;
    for (int round = 0; round < rounds; ++round) {
        // Clearing the search and the sort, then asking for the list, makes the timed call filter
        // and sort afresh and not repeat the previous round's answer.
        browser.setSearchText({});
        browser.setSort(std::nullopt);
        browser.unifiedItems(list, 1, noKeys, true, false);
        const auto t0 = std::chrono::steady_clock::now();
        browser.setSearchText(criteria.searchText.value_or(QString()));
        browser.setSort(sort);
        kept = browser.unifiedItems(list, 1, noKeys, true, false).size();
        browserMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("games browser list, sort keys kept per game, %lld kept:\n", static_cast<long long>(kept));
    std::printf("  filter + sort              %8.1f ms  (goal < 10 ms)\n", median(browserMs));
    return 0;
}
