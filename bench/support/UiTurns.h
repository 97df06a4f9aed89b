// How long the UI thread is held: every event it delivers timed, so that the
// slow turns are named by what received them (a profile without a profiler),
// and a 1 ms timer whose widest gap between ticks is the longest the thread
// did not answer. Header only: the programs that use it link the widgets.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace corvane::bench {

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

// Prints the slowest turns since the last call, under `when`.
inline void printSlowestTurns(const char* when, std::size_t count = 4) {
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    for (const auto& turn : app->takeSlowest(count))
        std::printf("%-28s   slow turn %s: %6.1f ms %s\n", "", when, turn.ms, turn.what.constData());
}

// The widest gap between the ticks of a 1 ms timer while it runs.
class TurnProbe {
  public:
    TurnProbe() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, gap_.nsecsElapsed() / 1e6);
            gap_.start();
        });
        gap_.start();
        tick_.start();
    }
    // The longest gap since the last call, or since the probe began.
    double takeLongestMs() {
        longestMs_ = std::max(longestMs_, gap_.nsecsElapsed() / 1e6);
        return std::exchange(longestMs_, 0.0);
    }

  private:
    QTimer tick_;
    QElapsedTimer gap_;
    double longestMs_ = 0;
};

} // namespace corvane::bench
