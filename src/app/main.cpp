#include "app/shell/LaunchHooks.h"
#include "app/shell/MainWindow.h"
#include "app/shell/TerminationSignals.h"

#include "concurrency/MainThread.h"
#include "core/gameanalysis/ThermalGovernor.h"

#include <QApplication>
#include <QMetaObject>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Corvane");
    QApplication::setApplicationName("Corvane");

    // Core code posts its UI work through this hook onto Qt's event loop.
    corvane::mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    corvane::installLaunchHooks();
    corvane::ThermalGovernor::shared();
    // SIGTERM and SIGINT end the event loop, so the quit path runs as on a normal close.
    corvane::TerminationSignals signalsWatcher;
    QObject::connect(&signalsWatcher, &corvane::TerminationSignals::received, &app, &QApplication::quit);

    corvane::MainWindow window;
    window.show();
    int rc = app.exec();
    corvane::mainThreadPoster().reset();
    return rc;
}
