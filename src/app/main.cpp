#include "app/look/ToastCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/LaunchHooks.h"
#include "app/shell/OpenedURLRouter.h"
#include "app/shell/TerminationSignals.h"
#include "app/state/AppState.h"
#include "app/state/LaterServices.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/UpdaterManager.h"

#include "concurrency/MainThread.h"
#include "core/storage/AppDataDirectory.h"

#include <QApplication>
#include <QDir>
#include <QMetaObject>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane");
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // One style on every desktop, so the palette draws the same everywhere.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The hub and the main window hide rather than close; quitting is explicit.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM and SIGINT end the event loop, so the quit path runs as on a
    // normal close; first of all, so that no signal finds the default action.
    corvane::TerminationSignals signalsWatcher;
    // Not QApplication::quit(): the windows that hide instead of closing would refuse it.
    QObject::connect(&signalsWatcher, &corvane::TerminationSignals::received, &app,
                     [] { QCoreApplication::exit(0); });

    // Files and links given on the command line (the desktop's "%U") go to
    // the Corvane already running, when there is one.
    const QList<QUrl> opened =
        corvane::OpenedURLRouter::urlsFromArguments(app.arguments().mid(1), QDir::currentPath());
    if (corvane::InstanceChannel::sendToRunningInstance(opened))
        return 0;

    // Core code posts its UI work through this hook onto Qt's event loop.
    corvane::mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    corvane::installToastSink();
    corvane::migrateLegacyDataFolder();

    // Before the state is built: its start-up reads the stored analyses that
    // an outdated cache would lose.
    corvane::installAnalysisStoreServices();
    corvane::LaterServices::analysisCacheMigrateIfNeeded().notify();
    corvane::AppDelegate delegate(corvane::AppStateHolder::shared().appState(),
                                  corvane::AppNavigator::shared());
    // Before any window, as the menus' update item reads it.
    corvane::UpdaterManager::shared();
    corvane::InstanceChannel channel;
    channel.listen();
    QObject::connect(&channel, &corvane::InstanceChannel::urlsReceived, &delegate,
                     &corvane::AppDelegate::openURLs);
    delegate.applicationDidFinishLaunching();
    if (!opened.isEmpty())
        delegate.openURLs(opened);
    int rc = app.exec();
    corvane::toastSink().reset();
    corvane::mainThreadPoster().reset();
    return rc;
}
