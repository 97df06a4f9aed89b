#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace corvane::bench {

// Counts the UI thread's longest turn while an event loop runs, the last
// turn (which ends it) included.
class TurnWatch {
  public:
    TurnWatch() {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { turn(); });
        clock_.start();
    }
    // After the call that started the work, itself a turn.
    void start() {
        turn();
        ticker_.start();
    }
    void turn() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    void quit() {
        turn();
        loop_.quit();
    }
    void exec() { loop_.exec(); }
    qint64 elapsed() const { return clock_.elapsed(); }
    qint64 longest() const { return longest_; }

  private:
    QEventLoop loop_;
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace corvane::bench
