/*
 * Tests ThermalGovernor without real time or real heat, and readThermalState on directories laid
 * out like the Linux thermal zones. The Harness supplies the state, records every quiet switch and
 * moves a ManualClock by hand, so the 45 second delay passes instantly. The last test writes zone
 * files into a temporary directory and compares the state read from them.
 */
#include "core/gameanalysis/ThermalGovernor.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// The governor owns its clock through a unique_ptr, so time and the pending callback live in a
// Shared block that the test can still reach.
class ManualClock final : public ThermalClock {
  public:
    struct Shared {
        std::chrono::milliseconds now{0};
        // The absolute due time and its callback. There is one slot, so a new schedule replaces
        // the old one.
        std::optional<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    };
    explicit ManualClock(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn) override {
        shared_->pending = std::make_pair(shared_->now + delay, std::move(fn));
    }
    void cancel() override { shared_->pending.reset(); }
    static void advance(Shared& shared, std::chrono::milliseconds by) {
        shared.now += by;
        if (shared.pending && shared.pending->first <= shared.now) {
            // The callback is moved out and the slot cleared before the call, so that it may
            // schedule again. Clearing afterwards would wipe the new entry.
            auto fn = std::move(shared.pending->second);
            shared.pending.reset();
            fn();
        }
    }

  private:
    std::shared_ptr<Shared> shared_;
};

// The governor's callbacks capture this object by pointer, so a Harness must stay where it is once
// start() has run.
struct Harness {
    ThermalState state = ThermalState::nominal;
    std::vector<bool> switches;
    std::shared_ptr<ManualClock::Shared> clock = std::make_shared<ManualClock::Shared>();
    std::unique_ptr<ThermalGovernor> governor;

    void start() {
        governor = std::make_unique<ThermalGovernor>([this] { return state; },
                                                     [this](bool quiet) { switches.push_back(quiet); },
                                                     std::make_unique<ManualClock>(clock));
    }
    void change(ThermalState next) {
        // Set before the notice, because stateChanged() carries no value and the governor reads
        // the state through its callback.
        state = next;
        governor->stateChanged();
    }
    void advance(std::chrono::milliseconds by) { ManualClock::advance(*clock, by); }
};

TEST(ThermalGovernor, StartingHotIsQuietAtOnceStartingCoolChangesNothing) {
    Harness hot;
    // Set directly, as there is no governor to notify before start().
    hot.state = ThermalState::critical;
    hot.start();
    EXPECT_TRUE(hot.governor->isQuiet());
    EXPECT_EQ(hot.switches, std::vector<bool>{true});

    Harness cool;
    cool.start();
    EXPECT_FALSE(cool.governor->isQuiet());
    EXPECT_FALSE(cool.governor->restorePending());
    EXPECT_TRUE(cool.switches.empty());
}

TEST(ThermalGovernor, RestoresFortyFiveSecondsAfterCoolingUnlessItHeatsAgain) {
    Harness h;
    h.start();
    h.change(ThermalState::serious);
    h.change(ThermalState::critical); // a second hot notice switches nothing
    EXPECT_EQ(h.switches, std::vector<bool>{true});

    h.change(ThermalState::fair);
    EXPECT_TRUE(h.governor->restorePending());
    h.advance(30s);
    h.change(ThermalState::serious);
    EXPECT_FALSE(h.governor->restorePending());
    // Takes the clock to 90 s, well past the 45 s at which the first restore was due, to show that
    // it was really dropped.
    h.advance(60s);
    EXPECT_TRUE(h.governor->isQuiet());
    EXPECT_EQ(h.switches, std::vector<bool>{true});

    // Cooling at 90 s puts the restore at 135 s: 44 s later the clock shows 134 s and all is quiet
    // still, and one more second triggers it.
    h.change(ThermalState::nominal);
    h.advance(44s);
    EXPECT_TRUE(h.governor->isQuiet());
    h.advance(1s);
    EXPECT_FALSE(h.governor->isQuiet());
    EXPECT_EQ(h.switches, (std::vector<bool>{true, false}));
}

TEST(ThermalGovernor, StaysQuietWhenHotAgainAtTheRestore) {
    Harness h;
    h.state = ThermalState::serious;
    h.start();
    h.change(ThermalState::fair);
    // Bypasses change(), so the governor can notice the heat only by reading the state again when
    // the restore falls due. It then stays quiet and schedules no further restore.
    h.state = ThermalState::critical; // no notice came yet
    h.advance(45s);
    EXPECT_TRUE(h.governor->isQuiet());
    EXPECT_FALSE(h.governor->restorePending());
    EXPECT_EQ(h.switches, std::vector<bool>{true});
}

TEST(ThermalState, ReadFromTheKernelZones) {
    struct Zone {
        // Thousandths of a degree Celsius, as in the kernel's files: 50000 is 50 °C.
        int milli;
        std::vector<std::pair<int, QString>> trips;
    };
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        ThermalState expected;
    };
    const std::vector<std::pair<int, QString>> laptop = {{90000, "passive"}, {105000, "critical"}};
    // With the laptop trips, 82 °C is 8 degrees short of the passive trip and already fair, 91 °C
    // is past it and serious, and 106 °C is past the critical one. Without trips, 86 °C counts as
    // serious and 96 °C as critical. The last case puts the hot zone second, so reading only the
    // first zone would fail.
    const std::vector<Case> cases = {
        {"no zone", {}, ThermalState::nominal},
        {"cool", {{50000, laptop}}, ThermalState::nominal},
        {"near the first trip", {{82000, laptop}}, ThermalState::fair},
        {"past passive", {{91000, laptop}}, ThermalState::serious},
        {"past critical", {{106000, laptop}}, ThermalState::critical},
        {"no trip points", {{86000, {}}}, ThermalState::serious},
        {"worst zone wins", {{40000, laptop}, {96000, {}}}, ThermalState::critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no zone is left over from the one before.
        TempDir root;
        for (std::size_t z = 0; z < c.zones.size(); ++z) {
            QDir zone(root.path());
            const QString name = QStringLiteral("thermal_zone%1").arg(z);
            ASSERT_TRUE(zone.mkpath(name));
            zone.cd(name);
            // An ASSERT in here leaves only the lambda, not the test. The newline is added because
            // kernel files end with one, so the reader has to cope with it.
            auto write = [&](const QString& file, const QByteArray& text) {
                QFile f(zone.filePath(file));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(text + "\n");
            };
            write("temp", QByteArray::number(c.zones[z].milli));
            for (std::size_t t = 0; t < c.zones[z].trips.size(); ++t) {
                // A trip's temperature and type are separate files, tied together by the number in
                // their names.
                write(QStringLiteral("trip_point_%1_temp").arg(t),
                      QByteArray::number(c.zones[z].trips[t].first));
                write(QStringLiteral("trip_point_%1_type").arg(t), c.zones[z].trips[t].second.toLatin1());
            }
        }
        EXPECT_EQ(readThermalState(root.path()), c.expected);
    }
}

} // namespace
} // namespace corvane::test
