// Start-up to the first shown window, twice over: the state built on the
// data folder (studies listed, library loaded), the delegate, the hub shown
// and painted once; then the whole application object, every service built
// in its order before the same window. On an empty data folder and on a
// library of 10,000 games from ../shared/data/pgn/collections (or the PGN
// file given as argument), read off the UI thread as the application does:
// the window paints first, the library comes in after. Run under xvfb-run
// for a real X server; offscreen otherwise.

#include "app/look/AppStyle.h"
#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Keychain.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"
#include "support/UiTurns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

// `count` records cycling through the file's games, each text made distinct so that none is a duplicate.
QList<LibraryGame> libraryGames(const QString& path, int count) {
    const QStringList pgns = bench::collectionPGNs(path);
    QStringList texts;
    for (int i = 0; !pgns.isEmpty() && i < count; ++i)
        texts.append(QStringLiteral("[Round \"%1\"]\n").arg(i) + pgns[i % pgns.size()]);
    return bench::libraryGamesOf(texts, count, {.dated = true});
}

// The library of 10,000 games in `dataFolder`, from the games of `pgnPath`.
bool writeLibrary(const QString& dataFolder, const QString& pgnPath) {
    GameLibrary library(dataFolder + QStringLiteral("/Library"));
    library.setGames(libraryGames(pgnPath, 10000));
    library.scheduleSave();
    library.flush();
    if (library.games().size() != 10000) {
        std::fprintf(stderr, "app_startup: no games read from %s\n", qPrintable(pgnPath));
        return false;
    }
    return true;
}

void printSlowest(const char* when) {
    bench::printSlowestTurns(when);
}

class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// When the library came in, watched from right after it started loading.
struct LibraryArrival {
    LibraryArrival(GameLibrary& library, const QElapsedTimer& timer)
        : loaded(!library.isLoading()), atMs(timer.nsecsElapsed() / 1e6) {
        QObject::connect(&library, &GameLibrary::loaded, &guard, [this, &timer] {
            loaded = true;
            atMs = timer.nsecsElapsed() / 1e6;
        });
    }
    bool loaded;
    double atMs;
    QObject guard;
};

// The longest the UI thread is held until the library is in, and the slow
// turns meanwhile.
void waitForLibrary(const char* label, GameLibrary& library, const LibraryArrival& arrival) {
    bench::TurnProbe probe;
    QEventLoop waiting;
    QObject::connect(&library, &GameLibrary::loaded, &waiting, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    if (!arrival.loaded)
        waiting.exec();
    // What the arrival set off (models, views) runs in the turns after it.
    QTimer::singleShot(100, &waiting, &QEventLoop::quit);
    waiting.exec();
    const double longestTurnMs = probe.take().ms;
    printSlowest("while the library came in");
    std::printf("%-28s library in at %8.1f ms (%lld games), longest UI-thread turn meanwhile %6.1f ms "
                "(goal < 50 ms)\n",
                label, arrival.atMs, static_cast<long long>(library.games().size()), longestTurnMs);
}

// Waits for the first paint of `window`, or of any window when none.
double waitForFirstPaint(QObject* window, const QElapsedTimer& timer) {
    FirstPaint paint;
    QObject* watched = window ? window : QCoreApplication::instance();
    watched->installEventFilter(&paint);
    while (!paint.painted && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    watched->removeEventFilter(&paint);
    return timer.nsecsElapsed() / 1e6;
}

void measure(const char* label, const QString& dataFolder, double goalMs) {
    appDataDirectoryProvider().install([dataFolder] { return dataFolder; });
    QElapsedTimer timer;
    timer.start();
    AppState state(nullptr, AppState::LibraryLoading::inBackground);
    const double stateMs = timer.nsecsElapsed() / 1e6;
    const LibraryArrival arrival(state.gameLibrary(), timer);
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    const double builtMs = timer.nsecsElapsed() / 1e6;
    delegate.applicationDidFinishLaunching();
    const double launchedMs = timer.nsecsElapsed() / 1e6;
    const double shownMs = waitForFirstPaint(navigator.panel(), timer);
    std::printf("%-28s navigator and delegate built at %.1f ms, launch done at %.1f ms\n", label, builtMs,
                launchedMs);
    printSlowest("before the first paint");
    std::printf("%-28s state %8.1f ms, first window painted %8.1f ms (goal < %.0f ms)\n", label, stateMs,
                shownMs, goalMs);
    waitForLibrary("", state.gameLibrary(), arrival);
    // The cache opened in the data folder: closed before the folder goes.
    SQLiteEvaluationCache::shared().close().get();
    appDataDirectoryProvider().reset();
}

// Answers at once that it holds nothing: the bench reaches no real keychain.
class EmptyKeychain final : public Keychain {
  public:
    void read(const KeychainItem&, std::function<void(Outcome, QString)> done) override {
        done(Outcome::notFound, {});
    }
    void write(const KeychainItem&, const QString&, std::function<void(Outcome)> done) override {
        done(Outcome::refused);
    }
    void remove(const KeychainItem&, std::function<void(Outcome)> done) override { done(Outcome::notFound); }
};

// The application as `corvane` starts it: every service, then the first window.
void measureApplication(const char* label, const QString& dataFolder, double goalMs) {
    appDataDirectoryProvider().install([dataFolder] { return dataFolder; });
    QElapsedTimer timer;
    std::vector<std::pair<QString, double>> services;
    CorvaneApp::Options options;
    options.useInstanceChannel = false;
    options.makeKeychain = [] { return std::make_unique<EmptyKeychain>(); };
    options.trace = [&](const QString& event) {
        if (timer.isValid() && event.startsWith(QLatin1Char('+')))
            services.emplace_back(event.mid(1), timer.nsecsElapsed() / 1e6);
    };
    timer.start();
    {
        CorvaneApp application(options);
        application.start({});
        const double startedMs = timer.nsecsElapsed() / 1e6;
        GameLibrary& library = application.appState().gameLibrary();
        const LibraryArrival arrival(library, timer);
        const double shownMs = waitForFirstPaint(nullptr, timer);
        // The services that took longest to build, each timed from the one before.
        std::vector<std::pair<double, QString>> costs;
        double previous = 0;
        for (const auto& [name, at] : services) {
            costs.emplace_back(at - previous, name);
            previous = at;
        }
        std::sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < costs.size() && i < 5 && costs[i].first >= 1; ++i)
            std::printf("%-28s   slow service %-24s %6.1f ms\n", "", qPrintable(costs[i].second),
                        costs[i].first);
        printSlowest("before the first paint");
        std::printf("%-28s services built, launched at %8.1f ms, first window painted %8.1f ms (goal < %.0f "
                    "ms)\n",
                    label, startedMs, shownMs, goalMs);
        waitForLibrary("", library, arrival);
    }
    appDataDirectoryProvider().reset();
}

} // namespace

int main(int argc, char** argv) {
    bench::TimedApplication app(argc, argv);
    AppStyle::install();
    QStringList args = app.arguments().mid(1);
    const QString mode =
        args.isEmpty() || !args.front().startsWith(QStringLiteral("--")) ? QString() : args.takeFirst();
    const bool application = mode.startsWith(QLatin1String("--app-"));
    // The application object installs its own.
    std::optional<ToastCenter> toasts;
    if (!application) {
        bench::postToEventLoop();
        installToastSink(toasts.emplace());
    }
    // The library alone, left in the data folder given: corvane launched on it
    // (HOME pointing above that folder) shows what the measures time.
    if (mode == QLatin1String("--write-library")) {
        if (args.isEmpty()) {
            std::fprintf(stderr, "usage: app_startup --write-library DATA_FOLDER [PGN]\n");
            return 2;
        }
        const QString folder = args.takeFirst();
        return writeLibrary(folder, args.isEmpty() ? bench::defaultCollectionPath() : args.front()) ? 0 : 1;
    }
    const QString path = !args.isEmpty() ? args.front() : bench::defaultCollectionPath();
    // Each case in a process of its own, so that neither pays the other's first paint.
    if (mode.isEmpty()) {
        for (const QString& which : {QStringLiteral("--empty"), QStringLiteral("--library"),
                                     QStringLiteral("--app-empty"), QStringLiteral("--app-library")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), QStringList{which} + args);
            child.waitForFinished(-1);
            if (child.exitCode() != 0)
                return child.exitCode();
        }
        return 0;
    }
    // Settings of their own: a first launch shows the tour; whoever has a
    // library of 10,000 games has seen it and gets the hub.
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    if (mode.endsWith(QLatin1String("-empty"))) {
        QTemporaryDir empty;
        const QString data = empty.filePath(QStringLiteral("Corvane"));
        if (application)
            measureApplication("application, empty folder", data, 300);
        else
            measure("empty data folder", data, 300);
        return 0;
    }
    QTemporaryDir full;
    const QString data = full.filePath(QStringLiteral("Corvane"));
    if (!writeLibrary(data, path))
        return 1;
    QSettings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    if (application)
        measureApplication("application, 10,000 games", data, 500);
    else
        measure("library of 10,000 games", data, 500);
    return 0;
}
