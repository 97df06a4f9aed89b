#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace corvane {

// Start-up work that no window needs to show: run once the first window has
// painted, so that it does not delay that paint, or after `latest` when no
// window paints by then. Jobs added after that run at once.
class AfterFirstPaint : public QObject {
    Q_OBJECT
  public:
    explicit AfterFirstPaint(std::chrono::milliseconds latest = std::chrono::seconds(2),
                             QObject* parent = nullptr);

    void add(std::function<void()> job);
    bool hasRun() const { return ran_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void run();

    std::vector<std::function<void()>> jobs_;
    QTimer latest_;
    bool ran_ = false;
};

} // namespace corvane
