// Times the statistics report over 100,000 library games (the user in 60,000,
// four time controls, about 500 ECO codes, ratings, three years of dates), each
// with accuracies, and 10,000 analysed rows outside the library: without the
// annotation pass for the user's games and for every game, then with the pass
// over 10,000 stored analyses of 80 plies among the library's games. Last, the
// dashboard's share of the UI thread while a report builds: the capture, and the
// longest gap an event-loop probe sees until the report is published.
#include "app/statistics/DashboardModel.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/statistics/DashboardStats.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/Clock.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <random>

using namespace corvane;
using namespace corvane::DashboardStats;

namespace {

// Generates games, accuracies and outside rows in memory, then times buildReport over them,
// directly at first and then through a DashboardModel running in an event loop. The build closure
// refers to the shared game list instead of copying it, so the cache keys written into that list
// later reach the annotated builds. The plain timings and the dashboard part therefore come first,
// and the stored analyses are created only for the last part. The exit code reports whether the
// annotation pass counted any moves.
constexpr int libraryGames = 100000;
constexpr int userGames = 60000;
constexpr int outsideRows = 10000;
// Must not exceed userGames: the stride userGames / storedAnalyses would become 0 and all the keys
// would land on the first game.
constexpr int storedAnalyses = 10000;
constexpr int runs = 5;

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three fields, the load averages: "0.50 0.40 0.30 2/345 6789" becomes "0.50
    // 0.40 0.30".
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

const QString controls[] = {QStringLiteral("60+0"), QStringLiteral("180+2"), QStringLiteral("600"),
                            QStringLiteral("1800+20")};
const QString results[] = {QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("1/2-1/2"),
                           QStringLiteral("*")};

QString ecoOf(std::mt19937& random) {
    // The hundreds choose the letter and the rest is padded to two digits, giving A00 to E99: 237
    // becomes "C37" and 5 becomes "A05".
    const int n = int(random() % 500);
    return QString(QChar(u'A' + n / 100)) + QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

// The work runs five times and the median is returned, so one run slowed by other load hardly
// moves the result.
double medianMs(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(bench::msOf(work));
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the settings, library and analyses are created, so that paths resolved through
    // the override fall in the temporary directory.
    setAppDataDirectoryOverride(dir.path());
    std::mt19937 random(15);

    QStringList players;
    for (int i = 0; i < 2000; ++i)
        players << QStringLiteral("Player%1").arg(i);
    const QStringList user = {QStringLiteral("Me"), QStringLiteral("me_online")};
    // UTC, as the library and the analysed-games table hand their dates over.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QList<LibraryGame> games;
    games.reserve(libraryGames);
    AccuracyByGameID accuracy;
    for (int i = 0; i < libraryGames; ++i) {
        QString white = players[int(random() % players.size())];
        QString black = players[int(random() % players.size())];
        // The first 60,000 games get the user, as White for odd i and Black for even i, under two
        // names: i = 6 gives Black as "me_online". Both random names are drawn beforehand, so the
        // replacement doesn't alter the sequence of draws.
        if (i < userGames)
            (i % 2 ? white : black) = user[i % 4 < 2 ? 0 : 1];
        // The cast to a signed type comes before the minus sign, since negating the generator's
        // unsigned value would wrap to a huge positive number. Three years are 94,608,000 seconds.
        const std::optional<QDateTime> date = now.addSecs(-qint64(random() % (3 * 365 * 86400)));
        // Ratings fall between 1200 and 2399. C++ leaves the evaluation order of these arguments
        // open, so ratings, result and ECO code may take their draws in a different order under
        // another compiler.
        LibraryGame game(QUuid::createUuid(), std::nullopt, {}, white, black, 1200 + qint64(random() % 1200),
                         1200 + qint64(random() % 1200), controls[i % 4], results[random() % 4], date,
                         ecoOf(random), QStringLiteral("Opening %1").arg(i % 500), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, QString(), now, std::nullopt);
        // The id has to be read before the game is moved into the list.
        accuracy.insert(game.id(), {50 + double(random() % 45), 50 + double(random() % 45)});
        games.append(std::move(game));
    }
    QList<AnalyzedGameRow> rows;
    for (int i = 0; i < outsideRows; ++i) {
        AnalyzedGameRow row;
        // The index as 32 hexadecimal digits padded with zeros, so each row has its own key: 255
        // ends in "ff".
        row.cacheKey = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        row.white = i % 2 ? user[0] : players[i % players.size()];
        row.black = i % 2 ? players[i % players.size()] : user[1];
        row.whiteElo = 1500;
        row.blackElo = 1600;
        row.result = results[i % 4];
        row.eco = ecoOf(random);
        row.timeControl = controls[i % 4];
        row.playedAt = now.addSecs(-qint64(random() % (3 * 365 * 86400)));
        row.whiteAccuracy = 70;
        row.blackAccuracy = 75;
        rows.append(row);
    }

    // The captures are references, so changes made to games after this point are seen by later
    // builds.
    const auto build = [&](Scope scope, bool annotations) {
        return buildReport(games, rows, user, accuracy, scope, annotations, std::nullopt, Clock::system());
    };
    // This untimed build supplies the printed counts and also goes over the data once before the
    // timed runs.
    const Report check = build(Scope::me, false);
    std::printf("report: %lld games, %lld counted for the user, %zu openings\n", check.totalGames,
                check.analyzedGames, check.openingStats.size());
    const double mine = medianMs([&] { build(Scope::me, false); });
    std::printf("buildReport, no annotations, scope me: median %.1f ms (goal < 100) [load %s]\n", mine,
                qPrintable(loadAverage()));
    const double all = medianMs([&] { build(Scope::all, false); });
    std::printf("buildReport, no annotations, scope all: median %.1f ms (goal < 100) [load %s]\n", all,
                qPrintable(loadAverage()));

    {
        GameLibrary library(dir.filePath(QStringLiteral("library")));
        library.setGames(games);
        Settings settings;
        // Declared after the library and the settings, so the model is destroyed before them.
        DashboardModel model({.settings = settings, .library = library}, user);
        // The rows come from the generated list and the annotation pass is switched off. The stop
        // token is unnamed and unused, so a build that has begun runs to its end.
        model.setBuilder([&rows](const DashboardModel::Inputs& in, std::stop_token) {
            return buildReport(in.games, rows, in.users, in.accuracies, in.scope, false, in.granularity,
                               Clock::system());
        });
        model.setShown(true);
        std::vector<double> captures;
        double longestGap = 0;
        for (int i = 0; i < runs; ++i) {
            // A new loop for each run: as the receiver of the connection, it takes the connection
            // with it when destroyed, so signals of later runs don't reach old loops.
            QEventLoop loop;
            QObject::connect(&model, &DashboardModel::reportChanged, &loop, &QEventLoop::quit);
            QElapsedTimer gap;
            QTimer probe;
            // The probe fires about every millisecond, so even an idle loop shows gaps of about 1
            // ms.
            probe.setInterval(1);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                longestGap = std::max(longestGap, double(gap.nsecsElapsed()) / 1e6);
                gap.restart();
            });
            model.scheduleRecompute();
            // Called directly, so msOf covers just what startBuild does before it returns. The gap
            // clock starts afterwards and leaves the capture out.
            captures.push_back(bench::msOf([&] { model.startBuild(); }));
            gap.start();
            probe.start();
            loop.exec();
            // The publication itself ran inside the loop; its gap is counted once more here.
            longestGap = std::max(longestGap, double(gap.nsecsElapsed()) / 1e6);
        }
        std::printf(
            "dashboard on the UI thread: capture median %.1f ms, longest event-loop gap while building and "
            "publishing %.1f ms (goal < 16) [load %s]\n",
            bench::median(captures), longestGap, qPrintable(loadAverage()));
    }

    // Leaves before the 10,000 analyses are generated and saved, for a run that needs only the
    // plain figures.
    if (qEnvironmentVariableIsSet("STATS_BENCH_PLAIN_ONLY"))
        return 0;
    // Stored analyses for 10,000 of the user's games, saved as the application saves them.
    qint64 bytes = 0;
    for (int i = 0; i < storedAnalyses; ++i) {
        const QString key = bench::saveCompleteAnalysis(bench::randomGame(random, 80));
        // The stride is 6, so the last key goes to game 59,994, still one of the user's. These
        // indices are even, so the user has Black in each of these games.
        games[i * (userGames / storedAnalyses)].analysisCacheKey = key;
        bytes += QFileInfo(AnalysisCache::resultPath(key)).size();
    }
    const QString folder = AnalysisCache::folder();
    // The folder is resolved once and the closure returns its own copy, so lookups through it
    // don't resolve the path again.
    analysisCacheDirectory().install([folder] { return folder; });
    const Report annotated = build(Scope::me, true); // also brings the files into the page cache
    const qint64 moves = annotated.classifications.whiteTotal() + annotated.classifications.blackTotal();
    std::printf("annotation pass: %lld moves counted from %d files, %.1f MB read per report\n", moves,
                storedAnalyses, double(bytes) / 1e6);
    const double whole = medianMs([&] { build(Scope::me, true); });
    const double without = medianMs([&] { build(Scope::me, false); });
    // The share of the pass is the difference between two medians: 450 ms with it and 60 ms
    // without it would print 390.
    std::printf("buildReport with the annotation pass, scope me: median %.1f ms (goal < 600), the pass about "
                "%.1f ms of it [load %s]\n",
                whole, whole - without, qPrintable(loadAverage()));
    // A pass that counted no moves would look very fast, so it ends the run with a failure code.
    return moves > 0 ? 0 : 1;
}
