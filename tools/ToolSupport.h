#pragma once

#include "app/shell/CorvaneApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace corvane::tools {

// Points HOME and the XDG folders into `home`, so a tour never touches the user's own files.
inline void useHome(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
}

// The action of that object name in a shown window.
inline QAction* visibleMenuItem(const QString& objectName) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            if (auto* action = window->findChild<QAction*>(objectName))
                return action;
    return nullptr;
}

// The first widget of that class in a shown window that `match` accepts.
template <class W> W* shownWidget(const std::function<bool(W&)>& match) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            for (W* widget : window->findChildren<W*>())
                if (match(*widget))
                    return widget;
    return nullptr;
}

// Runs the event loop until `done` holds or `ms` pass; on a busy machine a
// step may come before the work it checks has landed.
inline bool eventually(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Every shown window of the application is on the screen.
inline bool windowsExposed() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !(window->windowHandle() && window->windowHandle()->isExposed()))
            return false;
    return true;
}

// The whole screen as `folder`/`name`, once every shown window is on it and
// painted as it stands; its path is printed.
inline bool grabScreen(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (!eventually(windowsExposed, 15000)) {
        std::fprintf(stderr, "a window is still not on the screen for %s\n", qPrintable(path));
        return false;
    }
    // Painted now: the display reads its requests in order, so the grab sees them.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    if (saved)
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return saved;
}

// Failed checks of a tour, counted for its exit code.
inline int& failureCount() {
    static int count = 0;
    return count;
}

inline void check(bool condition, const char* what) {
    if (!condition) {
        ++failureCount();
        std::fprintf(stderr, "FAILED: %s\n", what);
    }
}

// 0 when every check held.
inline int exitCode() {
    return failureCount() == 0 ? 0 : 1;
}

// Where the tour saves its pictures: the first argument, else "screenshots"; made when missing.
inline QString& screenshotFolder() {
    static QString folder;
    return folder;
}

inline void useScreenshotFolder(int argc, char** argv) {
    screenshotFolder() = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(screenshotFolder());
}

// HOME and the XDG folders in a throwaway folder for as long as it lives.
struct ThrowawayHome {
    ThrowawayHome() { useHome(folder); }
    QTemporaryDir folder;
};

// What a tour of the running application starts from: a throwaway home, the
// Qt application, the screenshot folder from the arguments, and Corvane
// without the single-instance channel, still to be started.
struct AppTour {
    AppTour(int& argc, char** argv)
        : qapp(argc, argv), app(CorvaneApp::Options{.useInstanceChannel = false}) {
        useScreenshotFolder(argc, argv);
    }

    ThrowawayHome home;
    QApplication qapp;
    CorvaneApp app;
};

// The whole screen into the screenshot folder, as a check.
inline void grab(const QString& name) {
    check(grabScreen(screenshotFolder(), name), "the screenshot is written");
}

// One step of a tour: what it does, then what shows that it has landed; the
// next step waits for that and for every shown window to be on the screen.
struct Step {
    std::function<void()> act = [] {};
    std::function<bool()> landed = [] { return true; };
    const char* awaited = "";
};

// Runs the event loop, taking the steps in turn as each one lands; ends it
// with the tour's exit code after the last. A step that has not landed after
// `timeoutMs` ends the tour as failed, naming what it waited for.
inline int runSteps(QApplication& app, const std::vector<Step>& steps, int timeoutMs = 30000) {
    std::size_t next = 0;
    bool acting = false;
    QElapsedTimer waited;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A step that runs a loop of its own (a modal dialog, a menu) brings the poll back here.
        if (acting)
            return;
        const bool landed = next == 0 || steps[next - 1].landed();
        if (!landed || !windowsExposed()) {
            if (waited.elapsed() < timeoutMs)
                return;
            const QByteArray what = QStringLiteral("step %1 lands: %2 (waited %3 s)")
                                        .arg(next)
                                        .arg(landed ? QStringLiteral("every shown window on the screen")
                                                    : QString::fromUtf8(steps[next - 1].awaited))
                                        .arg(timeoutMs / 1000)
                                        .toUtf8();
            check(false, what.constData());
            next = steps.size();
        }
        if (next == steps.size()) {
            poll.stop();
            app.exit(exitCode());
            return;
        }
        acting = true;
        steps[next++].act();
        acting = false;
        waited.restart();
    });
    waited.start();
    poll.start();
    return app.exec();
}

// Runs `open`, which returns once what it shows is closed (a modal dialog, a
// menu's own loop); grabs the screen as `name` once `shown` gives that
// widget, then closes it.
inline void grabWhileOpen(const QString& name, const std::function<QWidget*()>& shown,
                          const std::function<void()>& open, int timeoutMs = 30000) {
    bool grabbed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* widget = shown();
        const bool timedOut = clock.elapsed() > timeoutMs;
        if ((!widget || !widget->isVisible()) && !timedOut)
            return;
        poll.stop();
        if (widget && widget->isVisible())
            grabbed = grabScreen(screenshotFolder(), name);
        // Whatever holds `open` is closed, shown as expected or not.
        if (!widget || !widget->isVisible())
            widget = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                       : QApplication::activeModalWidget();
        if (!widget)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    });
    poll.start();
    open();
    poll.stop();
    check(grabbed, qPrintable(QStringLiteral("%1 shows and is written").arg(name)));
}

enum class Shown { yes, notExposed, notAsPainted };

// Runs the event loop until the screen shows `window` as `ready` wants it,
// grabbing it into `shot` each time; gives up after 15 s.
inline Shown grabWhenShown(QApplication& app, QWidget& window, QImage& shot,
                           const std::function<bool(const QImage&)>& ready) {
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool timedOut = clock.elapsed() > 15000;
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
            if (timedOut)
                app.exit(int(Shown::notExposed));
            return;
        }
        shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (!shot.isNull() && ready(shot))
            app.exit(int(Shown::yes));
        else if (timedOut)
            app.exit(int(Shown::notAsPainted));
    });
    poll.start();
    const int waited = app.exec();
    poll.stop();
    return Shown(waited);
}

// Waits until `window` shows as `ready` wants it, then saves it into the
// screenshot folder as `name`, both steps as checks; gives the picture back.
inline QImage saveWhenShown(QApplication& app, QWidget& window, const QString& name,
                            const std::function<bool(const QImage&)>& ready) {
    QImage shot;
    check(grabWhenShown(app, window, shot, ready) == Shown::yes, "the window is shown");
    const QString path = QDir(screenshotFolder()).filePath(name);
    check(shot.save(path), "the window's picture is written");
    std::printf("%s\n", qPrintable(path));
    return shot;
}

// Saves `window` as the screen shows it into the screenshot folder as `name`,
// once exposed, both steps as checks. Unlike saveWhenShown it runs no event
// loop of the application's own: the application object ends its services
// when that loop returns, so tours that go on afterwards use this one.
inline void saveExposedWindow(QWidget& window, const QString& name) {
    check(QTest::qWaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 15000),
          "the window is shown");
    // Painted now: the display reads its requests in order, so the grab sees it.
    window.repaint();
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    const QString path = QDir(screenshotFolder()).filePath(name);
    check(shot.save(path), "the window's picture is written");
    std::printf("%s\n", qPrintable(path));
}

} // namespace corvane::tools
