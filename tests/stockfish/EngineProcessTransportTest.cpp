/*
 * Checks the layer that launches an engine process, cuts its output into lines and reports its
 * end. Most cases drive a fake engine: a "raw" command makes it write chosen bytes, the transport
 * hands the resulting lines to a callback, and a channel carries them to the test. That a line was
 * not delivered is shown by a later one: order is kept, so a wrongly delivered line would be
 * received first.
 */
#include "stockfish/EngineProcessTransport.h"
#include "stockfish/EngineThermal.h"

#include "EngineProcessTestSupport.h"
#include "concurrency/Channel.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace corvane::stockfish {
namespace {

using namespace std::chrono_literals;
using test::fakeEnginePath;
using test::isOurChild;
using test::waitUntil;

// Encodes bytes so that line breaks and invalid UTF-8 can travel inside a one-line command.
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Unsigned, because a negative char would give a negative index. Byte 0xE9 gives digits[14]
    // and digits[9], so "e9".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A transport on the fake engine; every delivered line lands in a channel.
class TransportTest : public testing::Test {
  protected:
    void SetUp() override {
        auto channel = Channel<std::string>::make();
        lines = std::move(channel.receiver);
        ASSERT_TRUE(launch(std::move(channel.sender)));
    }

    bool launch(Channel<std::string>::Sender sender) {
        return transport.launch(
            fakeEnginePath(), false, [sender](const std::string& line) mutable { sender.send(line); },
            [this] { ++exits; });
    }

    // Has the fake engine write these bytes, in a read of their own.
    void engineWrites(std::string_view bytes) { transport.sendLine("raw " + hex(bytes)); }

    // Gives nothing after 20 s of silence, so a missing line fails the comparison instead of
    // hanging the test.
    std::optional<std::string> next() { return lines.receiveFor(20s); }

    EngineProcessTransport transport;
    Channel<std::string>::Receiver lines;
    // Atomic because the exit callback may run on a thread of the transport while the test reads
    // the count.
    std::atomic<int> exits{0};
};

// Both "\n" and "\r\n" end a line, and just one "\r" is removed before the "\n": "three\r\r\n"
// arrives as "three\r". A "\r" within a line stays. The second write holds two empty lines, and
// "three" coming right after "two" shows they were skipped.
TEST_F(TransportTest, LineEndingsAndEmptyLines) {
    engineWrites("one\r\ntwo\r\n");
    engineWrites("\n\r\n");
    engineWrites("three\r\r\n");
    engineWrites("a\rb\n");
    EXPECT_EQ(next(), "one");
    EXPECT_EQ(next(), "two");
    EXPECT_EQ(next(), "three\r");
    EXPECT_EQ(next(), "a\rb");
}

// The first write has no line end, so its text must wait for the second. Receiving "end" next
// shows that no fragment was delivered besides the whole line.
TEST_F(TransportTest, LineSplitAcrossTwoWritesArrivesOnceWhole) {
    engineWrites("bestmove e2");
    engineWrites("e4 ponder e7e5\n");
    engineWrites("end\n");
    EXPECT_EQ(next(), "bestmove e2e4 ponder e7e5");
    EXPECT_EQ(next(), "end");
}

TEST_F(TransportTest, OverlongPendingTextIsDroppedAndReadingGoesOn) {
    transport.sendLine("flood 1048577");
    engineWrites("after\n");
    // Must arrive alone, with nothing of the flood stuck to its front.
    EXPECT_EQ(next(), "after");
}

// The kept lines hold a two-byte and a four-byte character. The others hold bytes that UTF-8 never
// uses, a lead byte without its continuation, an overlong form, a surrogate, a value above
// U+10FFFF and a truncated sequence.
TEST_F(TransportTest, LinesThatAreNotUTF8AreDropped) {
    const std::pair<std::string, bool> cases[] = {
        {"caf\xC3\xA9", true},         {"\xFF\xFE", false},     {"caf\xE9", false},
        {"\xC0\xAF", false},           {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
        {"\xF0\x9F\x99\x82 ok", true}, {"\xE2\x82", false},
    };
    for (const auto& [bytes, kept] : cases)
        engineWrites(bytes + "\n");
    engineWrites("end\n");
    // Only kept lines are awaited. A bad line let through would take the place of the next
    // expected one.
    for (const auto& [bytes, kept] : cases) {
        if (kept) {
            EXPECT_EQ(next(), bytes);
        }
    }
    EXPECT_EQ(next(), "end");
}

TEST_F(TransportTest, EndIsNoticedOnceAndAnUnfinishedLineIsNeverDelivered) {
    const int pid = transport.childPID();
    ASSERT_GT(pid, 0);
    engineWrites("partial");
    transport.sendLine("exit");
    ASSERT_TRUE(waitUntil([&] { return exits > 0; }));
    EXPECT_FALSE(transport.isAlive());
    // Both the end of output and the reaping notice it; only one may tell.
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(pid); })) << "not reaped";
    // Leaves time for a wrong second call of the exit callback before the count is compared.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(lines.tryReceive().has_value());

    // Ended but attached: no relaunch, and writes go nowhere.
    auto channel = Channel<std::string>::make();
    EXPECT_FALSE(launch(channel.sender));
    transport.sendLine("uci");
    EXPECT_EQ(transport.childPID(), pid);

    transport.shutdown();
    EXPECT_EQ(transport.childPID(), -1);
    EXPECT_EQ(exits, 1) << "detaching never calls the exit callback";
    // The receiver is swapped only now, after shutdown() has detached the old process, whose lines
    // went to the previous channel.
    lines = std::move(channel.receiver);
    ASSERT_TRUE(launch(channel.sender));
    EXPECT_NE(transport.childPID(), pid);
    transport.sendLine("uci");
    EXPECT_EQ(next(), "id name Fake Engine");
}

// The pid is read first because shutdown() resets it to -1. A second shutdown() must change
// nothing, and a requested stop is not reported through the exit callback.
TEST_F(TransportTest, ShutdownStopsDeliveryAndReapsTheChild) {
    const int pid = transport.childPID();
    transport.sendLine("isready");
    EXPECT_EQ(next(), "readyok");
    transport.shutdown();
    transport.shutdown();
    EXPECT_FALSE(transport.isAlive());
    EXPECT_FALSE(transport.isProcessRunning());
    EXPECT_EQ(transport.childPID(), -1);
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(pid); })) << "not reaped";
    EXPECT_EQ(exits, 0);
}

TEST(Transport, BackgroundLaunchIsBatchScheduledAndEveryLaunchIsRegistered) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "foreground");
        EngineProcessTransport transport;
        ASSERT_TRUE(transport.launch(
            fakeEnginePath(), background, [](const std::string&) {}, [] {}));
        const int pid = transport.childPID();
        EXPECT_EQ(::sched_getscheduler(pid), background ? SCHED_BATCH : SCHED_OTHER);
        // The pid is registered from launch() to shutdown(), for foreground engines as well.
        EXPECT_TRUE(EngineThermal::enginePIDs().count(pid));
        transport.shutdown();
        EXPECT_FALSE(EngineThermal::enginePIDs().count(pid));
    }
}

// A leaked pipe end would keep another engine's output open after its death.
TEST(Transport, NoDescriptorOfOursLeaksIntoAnEngine) {
    // Stays running while the second is launched, so its pipe ends are open in this process and
    // would show up in the second engine if they were inherited.
    EngineProcessTransport first;
    EngineProcessTransport second;
    ASSERT_TRUE(first.launch(
        fakeEnginePath(), false, [](const std::string&) {}, [] {}));
    auto lines = Channel<std::string>::make();
    ASSERT_TRUE(second.launch(
        fakeEnginePath(), false,
        [sender = lines.sender](const std::string& line) mutable { sender.send(line); }, [] {}));
    second.sendLine("isready");
    ASSERT_EQ(lines.receiver.receiveFor(20s), "readyok"); // the fake has set itself up
    std::vector<int> open;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(second.childPID()) + "/fd"))
        open.push_back(std::stoi(entry.path().filename().string()));
    // A directory iterator promises no order.
    std::sort(open.begin(), open.end());
    // Standard input, output and error, and the fake engine's own signal descriptor.
    EXPECT_THAT(open, testing::ElementsAre(0, 1, 2, 3));
}

TEST(Transport, NewTransportIsIdleAndShutdownDoesNothing) {
    EngineProcessTransport transport;
    EXPECT_FALSE(transport.isAlive());
    EXPECT_FALSE(transport.isProcessRunning());
    EXPECT_EQ(transport.childPID(), -1);
    // The captured text must stay empty: stopping an idle transport logs nothing.
    testing::internal::CaptureStderr();
    transport.shutdown();
    transport.terminateProcess();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Transport, LaunchFailureIsReportedAndLeavesTheTransportIdle) {
    corvane::test::TempDir tmp;
    const auto notExecutable = tmp.fsPath() / "engine";
    std::ofstream(notExecutable) << "not a program\n";
    EngineProcessTransport transport;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(transport.launch(
        notExecutable, false, [](const std::string&) {}, [] {}));
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::StartsWith("[SF ERROR] échec du lancement de " + notExecutable.string() + " : "));
    EXPECT_FALSE(transport.isAlive());
    EXPECT_EQ(transport.childPID(), -1);
    // A failed launch leaves nothing attached, so the next one works without shutdown(), unlike
    // after a process that has ended.
    EXPECT_TRUE(transport.launch(
        fakeEnginePath(), false, [](const std::string&) {}, [] {}));
}

} // namespace
} // namespace corvane::stockfish
