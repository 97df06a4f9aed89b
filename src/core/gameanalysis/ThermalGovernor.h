#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

enum class ThermalState { nominal, fair, serious, critical };

constexpr bool isHot(ThermalState state) {
    return state == ThermalState::serious || state == ThermalState::critical;
}

// The machine's thermal state from the kernel's thermal zones under `root`:
// the hottest zone measured against its own trip points ("passive" and "hot"
// make it serious, "critical" critical, 10 °C below the first trip fair), or
// against 75, 85 and 95 °C when it has none. Without any zone: nominal.
ThermalState readThermalState(const QString& root = QStringLiteral("/sys/class/thermal"));

// Delayed calls the governor makes; tests give it a clock they advance.
class ThermalClock {
  public:
    virtual ~ThermalClock() = default;
    // Calls fn once after the delay, unless cancel() comes first.
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    virtual void cancel() = 0;
};

// Keeps the engines quiet while the machine runs hot: at once when the state
// turns serious or critical, and until it has stayed cool for 45 s. Lives on
// the UI thread; it polls the state and acts on each change it sees.
class ThermalGovernor : public QObject {
  public:
    using Source = std::function<ThermalState()>;
    // Receives true on entering quiet mode, false on leaving it.
    using Switch = std::function<void(bool quiet)>;

    static constexpr std::chrono::seconds restoreDelay{45};
    static constexpr std::chrono::seconds pollInterval{5};

    // Evaluates the current state at once.
    ThermalGovernor(Source source, Switch apply, std::unique_ptr<ThermalClock> clock = nullptr,
                    QObject* parent = nullptr);
    ~ThermalGovernor() override;

    // A governor of the kernel's zones over the engines' background class and
    // both shared drivers, the interactive one first; the drivers are switched
    // on a thread of its own, joined when it goes.
    static std::unique_ptr<ThermalGovernor> forSharedEngines();
    // The application object's governor while it is installed; else one for
    // the shared engines made on first use and kept to the end.
    static ThermalGovernor& shared();
    static void installShared(ThermalGovernor* instance);

    // What a change notification does: reads the state and acts on it.
    void stateChanged();
    bool isQuiet() const { return quiet_; }
    bool restorePending() const { return restorePending_; }

  private:
    void enterQuiet();
    void scheduleRestore();
    void poll();

    Source source_;
    Switch apply_;
    std::unique_ptr<ThermalClock> clock_;
    bool quiet_ = false;
    bool restorePending_ = false;
    ThermalState lastSeen_ = ThermalState::nominal;
    QTimer poller_;
};

} // namespace corvane
