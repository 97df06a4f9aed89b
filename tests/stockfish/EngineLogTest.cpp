/*
 * Checks which log lines reach standard error for different values of SF_IO_LOG. Each value is
 * tried in a child process that sets the variable, writes one line of each kind and exits with 0,
 * while the parent matches the captured output. Errors must appear whatever the value; the other
 * kinds only when the switch is on.
 */
#include "stockfish/EngineLog.h"
#include "stockfish/EngineThermal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::stockfish {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Runs in a fresh child process, so the switch is read for the first time
// with the environment this case sets.
void writeEveryKind(const char* value) {
    if (value)
        setenv("SF_IO_LOG", value, 1);
    else
        unsetenv("SF_IO_LOG");
    sfLog("journal");
    sfError("panne");
    sfSend("isready");
    sfRecv("readyok");
    // Read once: a later change has no effect.
    setenv("SF_IO_LOG", sfIOLogEnabled() ? "0" : "1", 1);
    // The variable now says the opposite of what was read. This line must still appear if logging
    // began switched on, and stay absent if it began switched off.
    sfLog("second");
    std::exit(0);
}

struct Setting {
    const char* name;
    const char* value; // nullptr: unset
    // The expected outcome: only unset, empty and exactly "0" mean off, so "00", " 0" and even
    // "false" mean on.
    bool verbose;
};

// GoogleTest finds this by its name and would otherwise print the raw bytes of the struct.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << setting.name;
}

class EngineLogChild : public testing::TestWithParam<Setting> {
  protected:
    // This style runs the test program anew for the child, so it cannot inherit a switch the
    // parent has already read.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(EngineLogChild, PrefixesReachingStandardError) {
    const auto [name, value, verbose] = GetParam();
    if (verbose) {
        EXPECT_EXIT(writeEveryKind(value), testing::ExitedWithCode(0),
                    AllOf(HasSubstr("[SF LOG] journal\n"), HasSubstr("[SF ERROR] panne\n"),
                          HasSubstr("[SF SEND] isready\n"), HasSubstr("[SF RECV] readyok\n"),
                          HasSubstr("[SF LOG] second\n")));
    } else {
        EXPECT_EXIT(writeEveryKind(value), testing::ExitedWithCode(0),
                    AllOf(HasSubstr("[SF ERROR] panne\n"), Not(HasSubstr("[SF LOG]")),
                          Not(HasSubstr("[SF SEND]")), Not(HasSubstr("[SF RECV]"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, EngineLogChild,
                         testing::Values(Setting{"Unset", nullptr, false}, Setting{"Empty", "", false},
                                         Setting{"Zero", "0", false}, Setting{"One", "1", true},
                                         Setting{"WordFalse", "false", true}, Setting{"TwoZeros", "00", true},
                                         Setting{"BlankZero", " 0", true}),
                         [](const testing::TestParamInfo<Setting>& info) {
                             // Becomes part of the test's name, so it must be unique and free of
                             // blanks and punctuation.
                             return std::string(info.param.name);
                         });

void logPriorityFailure() {
    setenv("SF_IO_LOG", "1", 1);
    EngineThermal::apply(true, 2147483600); // no such process
    std::exit(0);
}

TEST(EngineLog, FailedPriorityChangeIsLoggedWhenVerbose) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        logPriorityFailure(), testing::ExitedWithCode(0),
        testing::ContainsRegex("\\[SF LOG\\] setpriority\\(.*true\\) a échoué sur le pid 2147483600 — errno "
                               "[0-9]+\n"));
}

} // namespace
} // namespace corvane::stockfish
