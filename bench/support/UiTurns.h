// How long the UI thread is held: every event it delivers timed, so that the
// slow turns are named by what received them (a profile without a profiler),
// and a 1 ms timer whose widest gap between ticks is the longest the thread
// did not answer. Each is given in wall time and in the UI thread's own CPU
// time, which a busy machine stretches far less. Header only: the programs
// that use it link the widgets.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace corvane::bench {

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    struct Turn {
        double ms;
        double cpuMs;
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
        const double cpu = threadCpuMs();
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms >= 5) {
            const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            turns_.push_back(
                {ms, threadCpuMs() - cpu, QByteArray(className) + ' ' + (typeName ? typeName : "?")});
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
        std::printf("%-28s   slow turn %s: %6.1f ms (CPU %5.1f ms) %s\n", "", when, turn.ms, turn.cpuMs,
                    turn.what.constData());
}

// The widest gap between the ticks of a 1 ms timer while it runs, and the
// most CPU time the UI thread spent between two ticks.
class TurnProbe {
  public:
    TurnProbe() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, gap_.nsecsElapsed() / 1e6);
            const double cpu = threadCpuMs();
            longestCpuMs_ = std::max(longestCpuMs_, cpu - cpuAtTick_);
            cpuAtTick_ = cpu;
            gap_.start();
        });
        gap_.start();
        cpuAtTick_ = threadCpuMs();
        tick_.start();
    }
    struct Longest {
        double ms = 0;
        double cpuMs = 0;
    };
    // The longest gap and the most CPU time between two ticks since the last
    // call, or since the probe began, the turn under way counted; what the
    // caller does next counts from now.
    Longest take() {
        const double cpu = threadCpuMs();
        const Longest longest{std::max(longestMs_, gap_.nsecsElapsed() / 1e6),
                              std::max(longestCpuMs_, cpu - cpuAtTick_)};
        longestMs_ = longestCpuMs_ = 0;
        gap_.start();
        cpuAtTick_ = cpu;
        return longest;
    }

  private:
    QTimer tick_;
    QElapsedTimer gap_;
    double longestMs_ = 0;
    double cpuAtTick_ = 0;
    double longestCpuMs_ = 0;
};

} // namespace corvane::bench
