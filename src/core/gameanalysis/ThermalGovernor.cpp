/*
 * Reads the temperatures of the thermal zones and switches the engines between quiet and normal. A
 * timer calls poll(), which passes a changed reading to stateChanged(); that either enters quiet
 * mode at once or schedules a delayed return. quiet_ and restorePending_ keep repeated readings
 * from switching twice or restarting the delay. The switch itself is a function given to the
 * constructor, and forSharedEngines() supplies the one for the two shared drivers.
 */
#include "core/gameanalysis/ThermalGovernor.h"

#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "stockfish/EngineThermal.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

std::optional<double> readCelsius(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const double milli = file.readAll().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // The kernel gives thousandths of a degree: 45500 becomes 45.5.
    return milli / 1000.0;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

ThermalState zoneState(const QDir& zone) {
    const auto temp = readCelsius(zone.filePath(QStringLiteral("temp")));
    if (!temp)
        return ThermalState::nominal;
    std::optional<double> hot, critical, lowest;
    // Trip points are numbered from 0, and the first one that can't be read ends the list.
    for (int i = 0;; ++i) {
        const auto tripTemp = readCelsius(zone.filePath(QStringLiteral("trip_point_%1_temp").arg(i)));
        if (!tripTemp)
            break;
        if (*tripTemp <= 0)
            continue; // a disabled trip point
        const QString type = readText(zone.filePath(QStringLiteral("trip_point_%1_type").arg(i)));
        if (type == QLatin1String("critical"))
            critical = std::min(critical.value_or(*tripTemp), *tripTemp);
        else if (type == QLatin1String("hot") || type == QLatin1String("passive"))
            hot = std::min(hot.value_or(*tripTemp), *tripTemp);
        // Trip points of other types count here too: one at 50 °C makes the zone fair from 40 °C
        // without ever making it serious.
        lowest = std::min(lowest.value_or(*tripTemp), *tripTemp);
    }
    if (!critical && !hot) {
        critical = 95;
        hot = 85;
        lowest = 85;
    }
    // Tested from the worst state down. With a passive trip at 70 °C and a critical one at 100 °C,
    // 62 °C is fair, 70 °C serious and 100 °C critical.
    if (critical && *temp >= *critical)
        return ThermalState::critical;
    if (hot && *temp >= *hot)
        return ThermalState::serious;
    if (lowest && *temp >= *lowest - 10)
        return ThermalState::fair;
    return ThermalState::nominal;
}

class TimerClock final : public ThermalClock {
  public:
    TimerClock() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The function is taken out before it runs, so it may call schedule() again without
            // destroying itself in mid-call.
            if (auto fn = std::exchange(fn_, nullptr))
                fn();
        });
    }
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn) override {
        fn_ = std::move(fn);
        timer_.start(delay);
    }
    void cancel() override {
        timer_.stop();
        fn_ = nullptr;
    }

  private:
    QTimer timer_;
    std::function<void()> fn_;
};

} // namespace

ThermalState readThermalState(const QString& root) {
    const QDir dir(root);
    ThermalState worst = ThermalState::nominal;
    for (const auto& name :
         dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        worst = std::max(worst, zoneState(QDir(dir.filePath(name))));
    return worst;
}

ThermalGovernor::ThermalGovernor(Source source, Switch apply, std::unique_ptr<ThermalClock> clock,
                                 QObject* parent)
    : QObject(parent), source_(std::move(source)), apply_(std::move(apply)),
      clock_(clock ? std::move(clock) : std::make_unique<TimerClock>()) {
    connect(&poller_, &QTimer::timeout, this, &ThermalGovernor::poll);
    poller_.start(pollInterval);
    // A cool start changes nothing: scheduleRestore() returns at once while quiet_ is false.
    lastSeen_ = source_();
    if (isHot(lastSeen_))
        enterQuiet();
    else
        scheduleRestore();
}

ThermalGovernor::~ThermalGovernor() {
    // The delayed call captures this object, so it is withdrawn before the members go.
    clock_->cancel();
}

std::unique_ptr<ThermalGovernor> ThermalGovernor::forSharedEngines() {
    // The drivers are switched off the UI thread, one after the other.
    auto switcher = std::make_shared<SerialExecutor>("thermal-switch");
    return std::make_unique<ThermalGovernor>([] { return readThermalState(); },
                                             [switcher](bool quiet) {
                                                 stockfish::EngineThermal::setBackground(quiet);
                                                 // One serial executor keeps the switches in order,
                                                 // so a quick true then false leaves both drivers at
                                                 // false. The lambda shares ownership of it, which
                                                 // keeps it alive as long as the governor's switch
                                                 // function.
                                                 switcher->post([quiet] {
                                                     SharedEngineDrivers::interactive().setThermalQuiet(
                                                         quiet);
                                                     SharedEngineDrivers::batch().setThermalQuiet(quiet);
                                                 });
                                             });
}

namespace {
SharedInstance<ThermalGovernor>& sharedSlot() {
    static SharedInstance<ThermalGovernor> slot;
    return slot;
}
} // namespace

ThermalGovernor& ThermalGovernor::shared() {
    return sharedSlot().getOr([] { return forSharedEngines().release(); });
}

void ThermalGovernor::installShared(ThermalGovernor* instance) {
    sharedSlot().install(instance);
}

void ThermalGovernor::poll() {
    const ThermalState now = source_();
    if (now == lastSeen_)
        return;
    stateChanged();
}

void ThermalGovernor::stateChanged() {
    lastSeen_ = source_();
    if (isHot(lastSeen_))
        enterQuiet();
    else
        scheduleRestore();
}

void ThermalGovernor::enterQuiet() {
    // Heat during the delay withdraws the pending return; the next cool reading starts a full 45 s
    // again.
    clock_->cancel();
    restorePending_ = false;
    if (quiet_)
        return;
    quiet_ = true;
    apply_(true);
}

void ThermalGovernor::scheduleRestore() {
    // A change between two cool states, such as fair to nominal, finds the return pending and does
    // not restart the delay.
    if (!quiet_ || restorePending_)
        return;
    restorePending_ = true;
    clock_->schedule(restoreDelay, [this] {
        restorePending_ = false;
        // Read afresh, because up to one poll interval may have passed since the last reading. If
        // it is hot again the engines stay quiet, and the next change to a cool state schedules a
        // new return.
        lastSeen_ = source_();
        if (quiet_ && !isHot(lastSeen_)) {
            quiet_ = false;
            apply_(false);
        }
    });
}

} // namespace corvane
