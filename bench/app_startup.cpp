// Start-up to the first shown window, as the application runs it: the state
// built on the data folder (studies listed, library loaded), the delegate,
// the hub shown and painted once. On an empty data folder and on a library
// of 10,000 games from ../shared/data/pgn/collections (or the PGN file given
// as argument), read off the UI thread as the application does: the window
// paints first, the library comes in after. Run under xvfb-run for a real X
// server; offscreen otherwise.

#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/MainThread.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/storage/AppDataDirectory.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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

// Every event delivered on the UI thread timed, so that the slow turns are
// named by what received them: a profile of the start-up without a profiler.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    struct Turn {
        double ms;
        QByteArray what;
    };

    // The slowest turns since the last call, slowest first.
    std::vector<Turn> takeSlowest(std::size_t count) {
        std::vector<Turn> slowest = std::move(turns_);
        turns_.clear();
        std::sort(slowest.begin(), slowest.end(), [](const Turn& a, const Turn& b) { return a.ms > b.ms; });
        if (slowest.size() > count)
            slowest.resize(count);
        return slowest;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0)
            return QApplication::notify(receiver, event);
        // Read before the delivery, which may delete the receiver.
        const char* className = receiver->metaObject()->className();
        const QEvent::Type type = event->type();
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms >= 5) {
            const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            turns_.push_back({ms, QByteArray(className) + ' ' + (typeName ? typeName : "?")});
        }
        return done;
    }

  private:
    int depth_ = 0;
    std::vector<Turn> turns_;
};

void printSlowest(const char* when) {
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    for (const auto& turn : app->takeSlowest(4))
        std::printf("%-28s   slow turn %s: %6.1f ms %s\n", "", when, turn.ms, turn.what.constData());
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

void measure(const char* label, const QString& dataFolder, double goalMs) {
    appDataDirectoryProvider().install([dataFolder] { return dataFolder; });
    QElapsedTimer timer;
    timer.start();
    AppState state(nullptr, AppState::LibraryLoading::inBackground);
    const double stateMs = timer.nsecsElapsed() / 1e6;
    bool loaded = !state.gameLibrary().isLoading();
    double loadedMs = stateMs;
    QObject::connect(&state.gameLibrary(), &GameLibrary::loaded, [&] {
        loaded = true;
        loadedMs = timer.nsecsElapsed() / 1e6;
    });
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    const double builtMs = timer.nsecsElapsed() / 1e6;
    delegate.applicationDidFinishLaunching();
    const double launchedMs = timer.nsecsElapsed() / 1e6;
    FirstPaint paint;
    navigator.panel()->installEventFilter(&paint);
    while (!paint.painted && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double shownMs = timer.nsecsElapsed() / 1e6;
    std::printf("%-28s navigator and delegate built at %.1f ms, launch done at %.1f ms\n", label, builtMs,
                launchedMs);
    printSlowest("before the first paint");
    // The longest the UI thread is held until the library is in: the widest gap
    // between the ticks of a 1 ms timer.
    double longestTurnMs = 0;
    QElapsedTimer gap;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestTurnMs = std::max(longestTurnMs, gap.nsecsElapsed() / 1e6);
        gap.start();
    });
    QEventLoop waiting;
    QObject::connect(&state.gameLibrary(), &GameLibrary::loaded, &waiting, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    gap.start();
    tick.start();
    if (!loaded)
        waiting.exec();
    // What the arrival set off (models, views) runs in the turns after it.
    QTimer::singleShot(100, &waiting, &QEventLoop::quit);
    waiting.exec();
    tick.stop();
    printSlowest("while the library came in");
    std::printf("%-28s state %8.1f ms, first window painted %8.1f ms (goal < %.0f ms)\n", label, stateMs,
                shownMs, goalMs);
    std::printf("%-28s library in at %8.1f ms (%lld games), longest UI-thread turn meanwhile %6.1f ms "
                "(goal < 50 ms)\n",
                "", loadedMs, static_cast<long long>(state.gameLibrary().games().size()), longestTurnMs);
    navigator.panel()->removeEventFilter(&paint);
    // The cache opened in the data folder: closed before the folder goes.
    SQLiteEvaluationCache::shared().close().get();
    appDataDirectoryProvider().reset();
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    ToastCenter toasts;
    installToastSink(toasts);
    QStringList args = app.arguments().mid(1);
    const QString mode =
        args.isEmpty() || !args.front().startsWith(QStringLiteral("--")) ? QString() : args.takeFirst();
    const QString path = !args.isEmpty() ? args.front() : bench::defaultCollectionPath();
    // Each case in a process of its own, so that neither pays the other's first paint.
    if (mode.isEmpty()) {
        for (const QString& which : {QStringLiteral("--empty"), QStringLiteral("--library")}) {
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
    if (mode == QLatin1String("--empty")) {
        QTemporaryDir empty;
        measure("empty data folder", empty.filePath(QStringLiteral("Corvane")), 300);
        return 0;
    }
    QTemporaryDir full;
    const QString data = full.filePath(QStringLiteral("Corvane"));
    {
        GameLibrary library(data + QStringLiteral("/Library"));
        library.setGames(libraryGames(path, 10000));
        library.scheduleSave();
        library.flush();
        if (library.games().size() != 10000) {
            std::fprintf(stderr, "app_startup: no games read from %s\n", qPrintable(path));
            return 1;
        }
    }
    QSettings().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    measure("library of 10,000 games", data, 500);
    return 0;
}
