#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace corvane::tools {

// Points HOME and the XDG folders into `home`, so a tour never touches the user's own files.
inline void useHome(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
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

} // namespace corvane::tools
