// The library at scale, through the application's own paths, each case in a
// process of its own:
//
//   --relaunch [N]   a relaunch on N games (100,000) imported by an earlier
//                    release, without their opening classification, the
//                    games browser opened at once: the longest UI-thread turn
//                    while the library comes in, through the opening pass and
//                    for 5 s after it (goal < 50 ms), the pass's batches and
//                    the browser's merges.
//   --imports [F]    F files (150) of 2,000 games imported one after the other
//                    into that library, its position index in memory: peak
//                    resident memory against the library's at rest (goal:
//                    about twice), the saves written and the time each took,
//                    the snapshots that waited.
//   --table [N]      the games browser over N games (300,000): its opening,
//                    a column sort and the first preview, each as the longest
//                    UI-thread turn until it shows (goal < 100 ms).
//   --write-pgns DIR F   writes F generated files of 2,000 games into DIR.
//   --write-library DATA N   a data folder holding N games imported by an
//                    earlier release, for the application to relaunch on.
//
// With no argument, the three cases at their default sizes. Run in Release,
// on idle cores; offscreen unless a display is given.

#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GamePreviewPane.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/look/AppStyle.h"
#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"
#include "app/windows/AppNavigator.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryFileImport.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"
#include "support/UiTurns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

using namespace corvane;

namespace {

constexpr int gamesPerFile = 2000;

// Resident and peak resident memory of this process, in MB, from /proc/self/status.
struct Memory {
    double residentMB = 0;
    double peakMB = 0;
};

Memory memory() {
    QFile status(QStringLiteral("/proc/self/status"));
    Memory read;
    if (!status.open(QIODevice::ReadOnly))
        return read;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&](const char* key) {
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ')[0];
        };
        if (line.startsWith("VmRSS:"))
            read.residentMB = kb("VmRSS:").toDouble() / 1024;
        else if (line.startsWith("VmHWM:"))
            read.peakMB = kb("VmHWM:").toDouble() / 1024;
    }
    return read;
}

// The peak resident memory counted from now on.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the event loop until `done` holds or `limitMs` pass; false on the limit.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    spinUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// The games of the generated files 0 … as one PGN text each, `count` of them.
QStringList generatedGames(int count) {
    QStringList games;
    games.reserve(count);
    for (int file = 0; games.size() < count; ++file) {
        const QStringList texts = PGNContainer::split(bench::generatedPGNFile(file, gamesPerFile));
        if (texts.isEmpty())
            break;
        for (const QString& text : texts)
            if (games.size() < count)
                games.push_back(text);
    }
    return games;
}

// `count` records as an earlier release imported them: dated, the ECO tag as
// their code, no classification.
QList<LibraryGame> unclassifiedGames(int count) {
    QList<LibraryGame> games = bench::libraryGamesOf(generatedGames(count), count, {.dated = true});
    for (LibraryGame& game : games)
        game.ecoCode = PGNDocumentImporter::tagValue(QStringLiteral("ECO"), game.pgn);
    return games;
}

void writeLibrary(const QString& dataFolder, QList<LibraryGame> games, bool withIndex) {
    auto library = bench::quietLibrary(dataFolder + QStringLiteral("/Library"));
    library->setGames(std::move(games));
    if (withIndex)
        library->rebuildPositionIndexNow(), library->markIndexDirty();
    library->scheduleSave();
    library->flush();
}

// Settings of its own, the tour seen: whoever has such a library has.
struct Isolated {
    QTemporaryDir settings;
    QTemporaryDir data;
    QString folder = data.filePath(QStringLiteral("Corvane"));
    Isolated() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QSettings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        appDataDirectoryProvider().install([folder = folder] { return folder; });
    }
    ~Isolated() {
        SQLiteEvaluationCache::shared().close().get();
        appDataDirectoryProvider().reset();
    }
};

AllGamesBrowserView* browserOf(AppNavigator& navigator) {
    return navigator.mainWindow() ? navigator.mainWindow()->findChild<AllGamesBrowserView*>() : nullptr;
}

// "longest UI turn 12.3 ms (CPU 8.1 ms)" since the last call.
std::string longestTurn(bench::TurnProbe& probe) {
    const bench::TurnProbe::Longest longest = probe.take();
    char text[96];
    std::snprintf(text, sizeof text, "longest UI turn %.1f ms (CPU %.1f ms)", longest.ms, longest.cpuMs);
    return text;
}

int relaunch(int count) {
    Isolated isolated;
    std::printf("relaunch on %d games imported without their openings\n", count);
    writeLibrary(isolated.folder, unclassifiedGames(count), false);

    AppState state(nullptr, AppState::LibraryLoading::inBackground);
    GameLibrary& library = state.gameLibrary();
    int changes = 0, batches = 0;
    bool finished = false;
    QElapsedTimer pass;
    QObject::connect(&library, &GameLibrary::gamesChanged, [&] { ++changes; });
    QObject::connect(&library, &GameLibrary::reclassificationApplied, [&] { ++batches; });
    QObject::connect(&library, &GameLibrary::reclassificationFinished, [&] { finished = true; });
    QObject::connect(&library, &GameLibrary::loaded, [&] { pass.start(); });
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    delegate.applicationDidFinishLaunching();
    bench::TurnProbe probe;
    QElapsedTimer opening;
    opening.start();
    navigator.openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    std::printf("  games browser opened at once: %.1f ms\n", opening.nsecsElapsed() / 1e6);

    spinUntil([&] { return !library.isLoading(); }, 120000);
    spinFor(200);
    std::printf("  library in (%lld games): %s\n", static_cast<long long>(library.games().size()),
                longestTurn(probe).c_str());
    bench::printSlowestTurns("as it came in");
    changes = 0;
    if (!spinUntil([&] { return finished; }, 30 * 60 * 1000)) {
        std::printf("  the pass did not end\n");
        return 1;
    }
    const double passMs = pass.nsecsElapsed() / 1e6;
    const bench::TurnProbe::Longest during = probe.take();
    bench::printSlowestTurns("through the pass");
    const int changesDuring = changes;
    probe.take();
    spinFor(5000);
    const bench::TurnProbe::Longest after = probe.take();
    bench::printSlowestTurns("after the pass");
    qint64 classified = 0;
    for (const LibraryGame& game : library.games())
        classified += game.hasCurrentOpening();
    const AllGamesBrowserView* browser = browserOf(navigator);
    std::printf(
        "  pass %.1f s: %lld games classified, %d batches, %d changes of the games, %lld merges of the "
        "browser's list\n",
        passMs / 1000, static_cast<long long>(classified), batches, changesDuring,
        browser ? static_cast<long long>(const_cast<AllGamesBrowserView*>(browser)->vm().buildCount())
                : -1LL);
    std::printf(
        "  longest UI turn through the pass %.1f ms (CPU %.1f ms), in the 5 s after it %.1f ms (CPU %.1f "
        "ms) (goal < 50 ms)\n",
        during.ms, during.cpuMs, after.ms, after.cpuMs);
    library.flush();
    return 0;
}

int imports(int files, int count) {
    Isolated isolated;
    QTemporaryDir pgns;
    std::printf("importing %d files of %d games into a library of %d games\n", files, gamesPerFile, count);
    const QStringList paths =
        bench::writeGeneratedPGNFiles(pgns.path(), count / gamesPerFile, files, gamesPerFile);
    if (paths.size() != files)
        return 1;
    {
        // As imported with this release: classified, with its index written.
        QList<LibraryGame> games =
            bench::libraryGamesOf(generatedGames(count), count, {.classified = true, .dated = true});
        writeLibrary(isolated.folder, std::move(games), true);
    }
    AppState state(nullptr, AppState::LibraryLoading::now);
    GameLibrary& library = state.gameLibrary();
    library.setReclassifyDelay(std::chrono::hours(1));
    // What a position search does first: the index is in memory, as it is for
    // whoever imports into a library searched once, or started empty.
    library.ensurePositionIndexNow();
    malloc_trim(0);
    const Memory atStart = memory();
    std::printf("  at rest before: %lld games, resident %.0f MB\n",
                static_cast<long long>(library.games().size()), atStart.residentMB);

    resetPeak();
    int waitingMost = 0;
    LibraryFileImport& importer = state.fileImport();
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < paths.size(); ++i) {
        bool done = false;
        QMetaObject::Connection connection =
            QObject::connect(&importer, &LibraryFileImport::finished, [&] { done = true; });
        importer.start(paths[i], false);
        spinUntil([&] { return done; }, 10 * 60 * 1000);
        QObject::disconnect(connection);
        waitingMost = std::max(waitingMost, library.waitingSaveSnapshots());
        if ((i + 1) % 25 == 0) {
            const Memory now = memory();
            std::printf("  %3d files, %lld games: resident %.0f MB, peak so far %.0f MB, %d writes begun\n",
                        i + 1, static_cast<long long>(library.games().size()), now.residentMB, now.peakMB,
                        library.fileWriter().sequencesRun());
        }
    }
    const double importMs = all.nsecsElapsed() / 1e6;
    // The saves the import made, finished: the one writing and the one waiting.
    spinUntil([&] { return !library.hasPendingChanges(); }, 10 * 60 * 1000);
    const LibraryFileWriter& writer = library.fileWriter();
    const int saves = writer.sequencesRun();
    const double savesMs = writer.sequencesMs(), longestSaveMs = writer.longestSequenceMs();
    // A whole save, index included, timed alone.
    library.markIndexDirty();
    library.scheduleSave();
    QElapsedTimer flushing;
    flushing.start();
    library.flush();
    const double flushMs = flushing.nsecsElapsed() / 1e6;
    GameLibrary::waitForDeferredSaves();
    const Memory peak = memory();
    malloc_trim(0);
    const Memory atEnd = memory();
    std::printf("  %d files in %.1f s; %d saves written, at most %d snapshot(s) waiting\n", files,
                importMs / 1000, saves, waitingMost);
    if (saves > 0)
        std::printf("  time per save: mean %.1f s, longest %.1f s\n", savesMs / saves / 1000,
                    longestSaveMs / 1000);
    std::printf("  one whole save (%lld games, index included), timed alone: %.1f s\n",
                static_cast<long long>(library.games().size()), flushMs / 1000);
    std::printf("  peak resident %.0f MB; at rest after %.0f MB: peak / at rest %.2f (goal about 2)\n",
                peak.peakMB, atEnd.residentMB, peak.peakMB / atEnd.residentMB);
    return 0;
}

// Notes when the widget is first painted.
class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

// Sends a press and release of the left button at `at` in `widget`.
void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

int table(int count) {
    Isolated isolated;
    std::printf("the games browser over %d games, opened after a relaunch\n", count);
    writeLibrary(isolated.folder,
                 bench::libraryGamesOf(generatedGames(count), count, {.classified = true, .dated = true}),
                 false);
    AppState state(nullptr, AppState::LibraryLoading::inBackground);
    GameLibrary& library = state.gameLibrary();
    library.setReclassifyDelay(std::chrono::hours(1));
    spinUntil([&] { return !library.isLoading(); }, 120000);
    spinFor(300);

    bench::printSlowestTurns("as the library came in");
    bench::TurnProbe probe;
    QElapsedTimer opening;
    opening.start();
    AllGamesBrowserView view(state, [] {});
    view.resize(1280, 800);
    FirstPaint painted;
    view.installEventFilter(&painted);
    view.show();
    spinUntil([&] { return painted.painted; }, 60000);
    const double shownMs = opening.nsecsElapsed() / 1e6;
    spinFor(500);
    std::printf("  opening: painted after %.1f ms, %s\n", shownMs, longestTurn(probe).c_str());
    bench::printSlowestTurns("opening");

    LibraryGamesTable& games = view.tableSection()->table();
    GameTableHeader* header = games.header();
    const auto titles = header->titles();
    const auto white = std::find_if(titles.begin(), titles.end(), [](const GameTableHeader::Title& title) {
        return title.key == LibraryQuery::SortKey::white;
    });
    if (white == titles.end()) {
        std::printf("  no White column\n");
        return 1;
    }
    for (int round = 0; round < 2; ++round) {
        const QString first = games.items().isEmpty() ? QString() : games.items()[0].idString();
        QElapsedTimer sorting;
        sorting.start();
        click(header, white->rect.center());
        spinUntil([&] { return !games.items().isEmpty() && games.items()[0].idString() != first; }, 60000);
        const double shownMs = sorting.nsecsElapsed() / 1e6;
        spinFor(300);
        std::printf("  sort by White (%s): shown after %.1f ms, %s\n",
                    round == 0 ? "first" : "again, descending", shownMs, longestTurn(probe).c_str());
        bench::printSlowestTurns("sorting");
    }

    RowMenuTableView* rows = games.view()->table()->view();
    GamePreviewPane& preview = view.tableSection()->preview();
    for (int row : {3, 4}) {
        const QRect cell = rows->visualRect(rows->model()->index(row, 0));
        QElapsedTimer previewing;
        previewing.start();
        click(rows->viewport(), cell.center());
        spinUntil([&] { return preview.isVisible() && preview.showsPreview(); }, 60000);
        const double shownMs = previewing.nsecsElapsed() / 1e6;
        spinFor(300);
        std::printf("  %s preview: shown after %.1f ms, %s\n", row == 3 ? "first" : "next", shownMs,
                    longestTurn(probe).c_str());
        bench::printSlowestTurns("previewing");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Whatever reaches for the user's folders finds the bench's own.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8() + '/' + name);
    bench::TimedApplication app(argc, argv);
    AppStyle::install();
    QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    const auto number = [&](int fallback) { return args.isEmpty() ? fallback : args.front().toInt(); };
    // A data folder as an earlier release left it after importing N games,
    // their openings not classified: the application launched on it (HOME
    // pointing above it) runs the pass the relaunch case times.
    if (mode == QLatin1String("--write-library")) {
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: app_library_scale --write-library DATA_FOLDER GAMES\n");
            return 2;
        }
        writeLibrary(args[0], unclassifiedGames(args[1].toInt()), false);
        return 0;
    }
    if (mode == QLatin1String("--write-pgns")) {
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: app_library_scale --write-pgns DIR FILES\n");
            return 2;
        }
        return bench::writeGeneratedPGNFiles(args[0], 0, args[1].toInt()).size() == args[1].toInt() ? 0 : 1;
    }
    if (mode.isEmpty()) {
        for (const QString& which :
             {QStringLiteral("--relaunch"), QStringLiteral("--imports"), QStringLiteral("--table")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), QStringList{which});
            child.waitForFinished(-1);
            if (child.exitCode() != 0)
                return child.exitCode();
        }
        return 0;
    }
    bench::postToEventLoop();
    ToastCenter toasts;
    installToastSink(toasts);
    if (mode == QLatin1String("--relaunch"))
        return relaunch(number(100000));
    if (mode == QLatin1String("--imports"))
        return imports(number(150), args.size() > 1 ? args[1].toInt() : 100000);
    if (mode == QLatin1String("--table"))
        return table(number(300000));
    std::fprintf(stderr, "unknown case %s\n", qPrintable(mode));
    return 2;
}
