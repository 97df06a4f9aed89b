// Kills a pack install with SIGKILL at random moments, again and again: each
// try installs a 1,000-study pack (10 folders, one tag) into a data folder of
// its own in a child process, kills it, then opens the stores there and
// installs the pack again. Counts the studies not in their pack folder or
// without their tag, after the opening and after the second install, and
// those there twice (aim: 0 unfiled, 0 twice after the second install).
//
//   build/bench/pack_install_killed [kills=50] [studies=1000]
//   build/bench/pack_install_killed --pack PATH [studies]   writes the pack alone
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "concurrency/SerialExecutor.h"
#include "core/packs/CorvanePack.h"
#include "core/packs/PackInstallPlan.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"
#include "core/util/AtomicFile.h"

#include "support/BenchFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace corvane;

namespace {

// Used both to make the pack and to check it: packOf files the studies through folderOf, and
// countIn expects them there through the same function.
constexpr int folderCount = 10;
const QString tagName = QStringLiteral("Thème");

// The number after the space is how countIn finds which study an entry is, so the title must keep
// this shape. Four digits is a minimum width: study 42 is "Étude 0042", study 12345 keeps its five
// digits.
QString titleOf(int i) {
    return QStringLiteral("Étude %1").arg(i, 4, 10, QLatin1Char('0'));
}

// The folders have no parent, so this name is also the whole path that countIn compares with.
QString folderOf(int i) {
    return QStringLiteral("Dossier %1").arg(i % folderCount);
}

// Study i goes to "Dossier i mod 10", with the one tag.
CorvanePack packOf(int studies) {
    CorvanePack pack;
    pack.pack.id = QUuid::createUuid();
    pack.pack.name = QStringLiteral("Paquet interrompu");
    pack.pack.author = QStringLiteral("Corvane");
    pack.pack.createdAt = QDateTime::currentDateTimeUtc();
    for (int f = 0; f < folderCount; ++f)
        pack.folders.append({QUuid::createUuid(), folderOf(f), std::nullopt, PackItemKind::study});
    pack.tags.append({QUuid::createUuid(), tagName, QStringLiteral("blue")});
    // The fixed seed gives the same games on every run, while the pack, folder, tag and item ids
    // are new at each call.
    std::mt19937 random(7);
    for (int i = 0; i < studies; ++i) {
        // Replaces whatever pgnOf puts before the first blank line with a lone Event header that
        // carries the title, and keeps all that follows.
        const QString pgn = QStringLiteral("[Event \"%1\"]\n\n").arg(titleOf(i)) +
                            bench::pgnOf(bench::randomGame(random, 40)).section(QStringLiteral("\n\n"), 1);
        pack.items.append(PackItem::make(QUuid::createUuid(), PackItemKind::study, titleOf(i),
                                         pack.folders[i % folderCount].id, {pack.tags[0].id}, std::nullopt,
                                         std::nullopt, 1, pgn));
    }
    return pack;
}

// An application's state on one data folder, as Corvane has it.
struct Session {
    // The provider is pointed at this data folder before the state is created, so that an AppState
    // asking for the folder while it is built gets this one. Sessions of successive tries each
    // install their own.
    explicit Session(const QString& data) : tags(data) {
        appDataDirectoryProvider().install([data] { return data; });
        state.emplace();
        state->setServices({.background = &background, .tags = &tags});
    }
    // The state goes first because it was given pointers to the executor and the tags; the
    // executor is shut down once nothing can hand it work through the state.
    ~Session() {
        state.reset();
        background.shutdown();
    }
    // Blocks until the install reports its end, while the event loop keeps turning. The report has
    // to come from within exec(), as a quit() before it starts has no effect. The plan is made
    // from the stores as they are now, so an install after a kill takes account of what the first
    // one left.
    void install(const CorvanePack& pack) {
        QEventLoop loop;
        installPack(*state, PackInstallPlanner::plan(pack, state->collectPackLocalState()),
                    writePackFileAtomically, [&] { loop.quit(); });
        loop.exec();
    }
    TagsStore tags;
    SerialExecutor background{"pack-install-killed"};
    std::optional<AppState> state;
};

// The child: installs, says when it starts and when it is done.
int installAsChild(const QString& data, const QString& packPath) {
    const std::optional<QByteArray> bytes = readWholeFile(packPath);
    if (!bytes)
        return 2;
    const CorvanePack pack = CorvanePack::decode(*bytes);
    Session session(data);
    // Printed once the pack is decoded and the stores are open, so the parent's delay falls on the
    // install and not on the preparation. The flush matters: into a pipe the line would otherwise
    // stay in the buffer, and the parent would go on waiting.
    std::fputs("start\n", stdout);
    std::fflush(stdout);
    session.install(pack);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
}

// Counts entries of the store, and one entry may be both unfiled and twice. The first of several
// equal titles is not counted in twice: three copies of a study make 2.
struct Count {
    int studies = 0;
    int unfiled = 0;
    int twice = 0;
};

// Judges each entry by its title alone: the number in it gives the folder the study belongs in, so
// "Étude 0042" must lie in "Dossier 2" and carry the tag.
Count countIn(Session& session, int studies) {
    Count count;
    const StudiesStore& store = session.state->studiesStore();
    QSet<QString> seen;
    for (const StudyEntry& entry : store.entries()) {
        ++count.studies;
        if (seen.contains(entry.title))
            ++count.twice;
        seen.insert(entry.title);
        const int i = entry.title.section(u' ', 1).toInt();
        bool tagged = false;
        // The tag is matched by name through the tags store, so an id that the store doesn't know
        // leaves the study untagged, as does a study with no ids.
        for (const QUuid& id : entry.tagIDs)
            if (const auto tag = session.tags.tag(id); tag && tag->name == tagName)
                tagged = true;
        // A study with several faults, say a wrong folder and no tag, adds just one to unfiled.
        if (i < 0 || i >= studies || store.folderPath(entry.folderID) != folderOf(i) || !tagged)
            ++count.unfiled;
    }
    return count;
}

// Starts the child on its own data folder and waits for its install to begin.
bool startChild(QProcess& child, const QString& data, const QString& packPath) {
    // Runs this same program in its child role. The result is false when the process can't start,
    // prints nothing within 60 seconds, or begins with another line; the callers then give up the
    // whole bench.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), data, packPath});
    return child.waitForStarted() && child.waitForReadyRead(60000) && child.readLine().startsWith("start");
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication, which picks its platform when it is built. The children inherit it,
    // so they need no display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::postToEventLoop();
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return installAsChild(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("--pack")) {
        const int studies = args.size() > 3 ? args[3].toInt() : 20000;
        return bench::writeFixtureFile(args[2], packOf(studies).encode()) ? 0 : 1;
    }
    const int kills = args.size() > 1 ? args[1].toInt() : 50;
    const int studies = args.size() > 2 ? args[2].toInt() : 1000;

    QTemporaryDir root;
    const QString packPath = root.filePath(QStringLiteral("paquet.corvane"));
    // The children read this pack from the file and the second install takes it from memory, with
    // the same ids. Calling packOf again would make a pack with other ids, and the second install
    // would no longer repeat the first.
    const CorvanePack pack = packOf(studies);
    if (!bench::writeFixtureFile(packPath, pack.encode()))
        return 2;

    // An install left to its end sets the span the kills fall in.
    qint64 spanMs = 0;
    {
        QProcess child;
        QElapsedTimer clock;
        if (!startChild(child, root.filePath(QStringLiteral("whole")), packPath))
            return 2;
        // The clock starts after the child's first line, so the span holds the install and the
        // exit of the process, without its launch or the decoding.
        clock.start();
        child.waitForFinished(600000);
        spanMs = clock.elapsed();
    }
    std::printf("an install left to its end: %lld ms\n", static_cast<long long>(spanMs));

    std::mt19937 random(42);
    int interrupted = 0;
    Count reopenedTotal;
    Count reinstalledTotal;
    int shortTries = 0;
    int worstUnfiledAfterOpening = 0;
    for (int k = 0; k < kills; ++k) {
        const QString data = root.filePath(QStringLiteral("try-%1").arg(k));
        QProcess child;
        if (!startChild(child, data, packPath))
            return 2;
        // The delay goes up to a tenth beyond the span, so that the last moments of an install are
        // hit too: for 400 ms it lies between 0 and 439 ms, and some children may end unharmed.
        // The lower bound of 1 avoids a division by zero when the span is 0.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(random() % std::max<qint64>(1, spanMs * 11 / 10)));
        const bool ended = child.state() == QProcess::NotRunning;
        if (!ended)
            child.kill();
        // The stores are opened below only after the child is gone, so two processes don't work on
        // one data folder.
        child.waitForFinished();
        // The exit status decides, not the call to kill(): a child that finished by itself just
        // before the signal counts as ended.
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        interrupted += killed ? 1 : 0;

        Session session(data);
        // Counted before the second install, to show what opening the stores alone makes of the
        // interrupted one.
        const Count reopened = countIn(session, studies);
        session.install(pack);
        const Count reinstalled = countIn(session, studies);
        std::printf("try %2d: %s, after opening %4d studies (%d unfiled, %d twice), after installing again "
                    "%4d (%d unfiled, %d twice)\n",
                    k + 1, killed ? "killed" : "ended ", reopened.studies, reopened.unfiled, reopened.twice,
                    reinstalled.studies, reinstalled.unfiled, reinstalled.twice);
        std::fflush(stdout);
        worstUnfiledAfterOpening = std::max(worstUnfiledAfterOpening, reopened.unfiled);
        reopenedTotal.unfiled += reopened.unfiled;
        reopenedTotal.twice += reopened.twice;
        // Counts a try whose total differs from the pack's in either direction, with too many
        // studies as well as too few.
        shortTries += reinstalled.studies == studies ? 0 : 1;
        reinstalledTotal.unfiled += reinstalled.unfiled;
        reinstalledTotal.twice += reinstalled.twice;
        QDir(data).removeRecursively();
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("kills: %d, interrupted: %d; after opening: %d unfiled (worst try %d), %d twice; after "
                "installing again: %d unfiled, %d twice, %d tries short of %d studies [load %.2f]\n",
                kills, interrupted, reopenedTotal.unfiled, worstUnfiledAfterOpening, reopenedTotal.twice,
                reinstalledTotal.unfiled, reinstalledTotal.twice, shortTries, studies, load[0]);
    // Success depends on the state after the second installs alone; studies found unfiled or twice
    // after the opening are printed but don't make the bench fail.
    return reinstalledTotal.unfiled == 0 && reinstalledTotal.twice == 0 && shortTries == 0 ? 0 : 1;
}
