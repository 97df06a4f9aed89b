// Start-up to the first shown window, as the application runs it: the state
// built on the data folder (studies listed, library loaded), the delegate,
// the hub shown and painted once. On an empty data folder and on a library
// of 10,000 games from ../shared/data/pgn/collections (or the PGN file given
// as argument). Run under xvfb-run for a real X server; offscreen otherwise.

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
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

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

void measure(const char* label, const QString& dataFolder) {
    appDataDirectoryProvider().install([dataFolder] { return dataFolder; });
    QElapsedTimer timer;
    timer.start();
    AppState state;
    const double stateMs = timer.nsecsElapsed() / 1e6;
    AppNavigator navigator(state);
    AppDelegate delegate(state, navigator);
    delegate.applicationDidFinishLaunching();
    FirstPaint paint;
    navigator.panel()->installEventFilter(&paint);
    while (!paint.painted && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double shownMs = timer.nsecsElapsed() / 1e6;
    std::printf("%-28s state %8.1f ms, first window painted %8.1f ms (%lld games)\n", label, stateMs, shownMs,
                static_cast<long long>(state.gameLibrary().games().size()));
    navigator.panel()->removeEventFilter(&paint);
    // The cache opened in the data folder: closed before the folder goes.
    SQLiteEvaluationCache::shared().close().get();
    appDataDirectoryProvider().reset();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    if (mode == QLatin1String("--empty")) {
        QTemporaryDir empty;
        measure("empty data folder", empty.filePath(QStringLiteral("Corvane")));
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
    measure("library of 10,000 games", data);
    return 0;
}
