/*
 * Checks an engine from start() to shutdown() or destruction, first on a fake program and then on
 * the real Stockfish. CORVANE_STOCKFISH_PATH picks the program, FAKE_ENGINE its behaviours and
 * FAKE_ENGINE_LOG the file where it notes what it received and when. Answers come back through the
 * stream given by responses(), which belongs to one run and ends with it. A typical case waits for
 * isReady(), takes the pid and the stream, sends commands, shuts down, and then judges the log,
 * the stream and whether the child was reaped.
 */
#include "stockfish/Engine.h"

#include "EngineProcessTestSupport.h"
#include "stockfish/EngineExecutableLocator.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

namespace corvane::stockfish {
namespace {

using namespace std::chrono_literals;
using test::isOurChild;
using test::ScopedEnv;
using test::waitUntil;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Clock = std::chrono::steady_clock;

// Subtracted from the times in the fake engine's log, so both must count from the same steady
// clock.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Reads responses until one satisfies the predicate; none when the stream
// ended or stayed silent for 60 s.
template <class Predicate>
std::optional<EngineResponse> readUntil(Engine::ResponseStream& stream, Predicate predicate,
                                        std::vector<EngineResponse>* seen = nullptr) {
    while (auto response = stream.receiveFor(60s)) {
        // Stored before the test below, so the response that ends the search is in the list too.
        if (seen)
            seen->push_back(*response);
        if (predicate(*response))
            return response;
    }
    return std::nullopt;
}

// A search limited by depth ends by itself with a best move, so no stop has to be sent.
EngineCommand goDepth(int depth) {
    EngineCommand::Go go;
    go.depth = depth;
    return EngineCommand::go(go);
}

bool isReadyOk(const EngineResponse& response) {
    return response.is<EngineResponse::ReadyOk>();
}

// True once the stream is closed; what is still buffered is read and discarded.
bool streamEnds(Engine::ResponseStream& stream) {
    while (stream.receiveFor(20s)) {
    }
    // The loop ends both on a closed stream and after 20 s of silence; this tells the two apart.
    return stream.isFinished();
}

// An engine on the fake program with the given behaviours, logging what it reads.
class FakeEngineTest : public testing::Test {
  protected:
    // Must be called before start(), because the child process takes its environment at launch.
    void useFake(const std::string& behaviours) {
        env.set("CORVANE_STOCKFISH_PATH", test::fakeEnginePath().string());
        env.set("FAKE_ENGINE", behaviours);
        env.set("FAKE_ENGINE_LOG", logPath);
    }
    std::vector<std::string> received() const { return test::fakeEngineLines(logPath); }
    // Gives the first match, or nothing if the text was never logged. Tests also use it as a yes
    // or no for "signal TERM".
    std::optional<std::int64_t> timeOf(const std::string& text) const {
        for (const auto& event : test::readFakeEngineLog(logPath)) {
            if (event.text == text)
                return event.atNs;
        }
        return std::nullopt;
    }
    void startAndWaitReady(Engine& engine, std::optional<int> threads = 2) {
        // The 5 is the value InitialOptionsFollowReadyok later expects for MultiPV.
        engine.start(threads, 5);
        ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
    }

    corvane::test::TempDir tmp;
    // Built from tmp, so it has to be declared after it.
    std::string logPath = tmp.filePath("fake.log").toStdString();
    ScopedEnv env;
};

// An engine that was never started already has a stream. shutdown() closes it and lets go of it,
// so responses() then gives null, while the test's own pointer stays valid for checking the end.
TEST_F(FakeEngineTest, StoppedEngineHasNoProcessAndShutdownEndsItsStream) {
    useFake("");
    Engine engine;
    EXPECT_EQ(engine.processIdentifier(), -1);
    auto stream = engine.responses();
    ASSERT_NE(stream, nullptr);
    engine.shutdown();
    EXPECT_TRUE(streamEnds(*stream));
    EXPECT_EQ(engine.responses(), nullptr);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.isReady());
}

struct ThreadsCase {
    std::optional<int> given;
    int expected;
};

// The engine gets one thread fewer than given, but at least one: 4 gives 3 and 1 stays 1. With
// none given, the count starts from the processors less one: 8 processors give 7, then 6. A single
// processor, or an unknown count of 0, gives 1.
TEST_F(FakeEngineTest, InitialOptionsFollowReadyok) {
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    const ThreadsCase cases[] = {
        {1, 1}, {4, 3}, {std::nullopt, std::max(std::max(processors - 1, 1) - 1, 1)}};
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given ? std::to_string(*given) : "none");
        // Otherwise received() could return lines of the round before.
        std::filesystem::remove(logPath);
        useFake("");
        Engine engine;
        startAndWaitReady(engine, given);
        EXPECT_TRUE(engine.isRunning());
        // isReady() can turn true before the fake engine has read and logged the options, so the
        // test waits for all five lines.
        ASSERT_TRUE(waitUntil([&] { return received().size() >= 5; }));
        EXPECT_THAT(received(),
                    ElementsAre("uci", "isready", "setoption name Threads value " + std::to_string(expected),
                                "setoption name MultiPV value 5", "setoption name Hash value 128"));
        engine.shutdown();
    }
}

// The fake never completes the opening exchange, so the three commands sent meanwhile must be
// dropped: none of them is in the log. The "stop" and "quit" of shutdown() get through all the
// same, and the process obeys them without a signal.
TEST_F(FakeEngineTest, CommandsAreRefusedBeforeTheExchangeEndsAndShutdownWritesDirectly) {
    useFake("silent");
    Engine engine;
    engine.start(2, 3);
    const int pid = engine.processIdentifier();
    ASSERT_GT(pid, 0);
    engine.start(2, 3);
    EXPECT_EQ(engine.processIdentifier(), pid) << "a second start is ignored";
    engine.send(goDepth(5));
    engine.send(EngineCommand::setoption("Hash", "64"));
    engine.send(EngineCommand::isready());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.isReady());
    engine.shutdown();
    EXPECT_THAT(received(), ElementsAre("uci", "isready", "stop", "quit"));
    EXPECT_FALSE(timeOf("signal TERM"));
}

// Written as it stands, "Name\nisready" would reach the engine as two commands. A command with a
// line break in it is dropped whole, which is why no logged line may contain "Name".
TEST_F(FakeEngineTest, CommandsWithLineBreaksNeverReachTheEngine) {
    useFake("");
    Engine engine;
    startAndWaitReady(engine);
    auto stream = engine.responses();
    engine.send(EngineCommand::setoption("Name\nisready", "1"));
    engine.send(EngineCommand::setoption("Name", "1\r"));
    engine.send(EngineCommand::position(EngineCommand::PositionString::startpos(), {{"e2e4\ngo"}}));
    engine.send(goDepth(1));
    // The search was sent last, so once its answer is here the refused commands have had their
    // chance to be written.
    ASSERT_TRUE(readUntil(*stream, [](const EngineResponse& r) { return r.is<EngineResponse::BestMove>(); }));
    engine.shutdown();
    for (const auto& line : received())
        EXPECT_THAT(line, Not(HasSubstr("Name")));
}

TEST_F(FakeEngineTest, ResponsiveEngineStopsWithoutSignal) {
    useFake("");
    Engine engine;
    startAndWaitReady(engine);
    // Pid and stream are taken now because shutdown() resets both in the engine.
    const int pid = engine.processIdentifier();
    auto stream = engine.responses();
    const auto begin = Clock::now();
    engine.shutdown();
    std::cout << "[          ] shutdown took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count()
              << " ms\n";
    EXPECT_FALSE(timeOf("signal TERM"));
    EXPECT_EQ(received().back(), "quit");
    EXPECT_EQ(engine.processIdentifier(), -1);
    // Checked without waiting: when an engine obeys quit, its process is already reaped by the
    // time shutdown() returns.
    EXPECT_FALSE(isOurChild(pid)) << "left a zombie";
    EXPECT_TRUE(streamEnds(*stream));
    EXPECT_FALSE(engine.isRunning());
}

// Times are lower bounds from the moment shutdown began: a loaded machine can
// make every step later, never earlier.
struct StagedStop {
    int pid = -1;
    // Stays 0 if no SIGTERM was logged, which then fails the lower bounds below.
    std::int64_t termAfterNs = 0;
    std::int64_t returnedAfterNs = 0;
};

// Runs one whole life of an engine that will not stop when asked, and measures how long shutdown()
// waits before each stronger step.
class StubbornEngineTest : public FakeEngineTest {
  protected:
    StagedStop stop(const std::string& behaviours) {
        useFake(behaviours);
        Engine engine;
        startAndWaitReady(engine);
        StagedStop result;
        result.pid = engine.processIdentifier();
        // Taken right before the call, so that no step can be measured as earlier than it was.
        const auto began = nowNs();
        engine.shutdown();
        result.returnedAfterNs = nowNs() - began;
        EXPECT_EQ(engine.processIdentifier(), -1);
        const auto term = timeOf("signal TERM");
        EXPECT_TRUE(term) << testing::PrintToString(received());
        result.termAfterNs = term ? *term - began : 0;
        std::cout << "[          ] SIGTERM after " << result.termAfterNs / 1000000
                  << " ms, shutdown returned after " << result.returnedAfterNs / 1000000 << " ms\n";
        return result;
    }
};

TEST_F(StubbornEngineTest, EngineIgnoringQuitGetsSIGTERMAfterOneSecond) {
    const auto stopped = stop("ignore-quit");
    // One second in nanoseconds: the time the engine is given to obey quit.
    EXPECT_GE(stopped.termAfterNs, 1'000'000'000);
    EXPECT_EQ(received().back(), "signal TERM") << "quit was written first";
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(stopped.pid); })) << "not reaped";
}

TEST_F(StubbornEngineTest, EngineIgnoringSIGTERMIsKilledHalfASecondLater) {
    const auto stopped = stop("ignore-quit,ignore-term");
    EXPECT_GE(stopped.termAfterNs, 1'000'000'000);
    // One second for quit plus half a second for SIGTERM. The fake cannot log SIGKILL, so the time
    // of return and the reaping below stand in for it.
    EXPECT_GE(stopped.returnedAfterNs, 1'500'000'000);
    // It ignores quit and SIGTERM: only SIGKILL ends it.
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(stopped.pid); })) << "not killed and reaped";
}

TEST_F(FakeEngineTest, EngineThatStopsReadingCannotHoldOffTheSignals) {
    useFake("stop-reading");
    Engine engine;
    startAndWaitReady(engine);
    const int pid = engine.processIdentifier();
    // Far more than a pipe holds: this writer waits for room that never comes.
    auto writer = std::async(std::launch::async, [&engine] {
        for (int i = 0; i < 400; ++i)
            engine.send(EngineCommand::setoption("Filler", std::string(1000, 'x')));
    });
    // Not finished after 300 ms means the writer is stuck in send(), which is the state the test
    // needs before it calls shutdown().
    ASSERT_EQ(writer.wait_for(300ms), std::future_status::timeout);
    // Must get past the blocked writer: were it to wait for the writer to finish, neither would
    // ever move on.
    engine.shutdown();
    EXPECT_TRUE(timeOf("signal TERM"));
    // The end of the process has to release the writer. The future is declared after the engine
    // and its destructor waits for the thread, so the writer is done before the engine is
    // destroyed.
    EXPECT_EQ(writer.wait_for(20s), std::future_status::ready) << "the blocked writer never let go";
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(pid); })) << "not reaped";
}

TEST_F(FakeEngineTest, LinesOfAnEarlierProcessNeverReachTheNextStream) {
    // Each process writes lines that carry its pid without pause, so lines of
    // the one being stopped are on their way through every restart.
    useFake("chatter");
    Engine engine;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        engine.start(2, 1);
        const int pid = engine.processIdentifier();
        auto stream = engine.responses();
        ASSERT_NE(stream, nullptr);
        int chatter = 0;
        // 500 lines in each of 15 rounds, to give a late line of the previous process many chances
        // to appear.
        while (chatter < 500) {
            const auto response = stream->receiveFor(20s);
            ASSERT_TRUE(response) << "the stream ended or stayed silent";
            // Other answers, such as those of the opening exchange, carry no pid and are not
            // counted.
            if (const auto* info = response->get<EngineResponse::Info>()) {
                // The fake puts its pid in the nodes field, so a line left over from the round
                // before would show the old pid.
                ASSERT_EQ(info->nodes, pid);
                ++chatter;
            }
        }
        engine.shutdown();
    }
}

// The engine's own worker threads alive in this process, by name; the
// process-wide reaper is not one of them.
std::vector<std::string> engineThreads() {
    std::vector<std::string> names;
    // Linux keeps one folder here for each thread of the process. If a thread ends between the
    // listing and the read, its name stays empty and is not counted.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Linux cuts thread names to 15 characters, so the reaper has to be compared in its cut
        // form.
        if ((name.rfind("stockfish-", 0) == 0 || name == "engine-config") && name != "stockfish-reape")
            names.push_back(name);
    }
    // Sorted so that two lists can be compared whatever order the folder gives.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FakeEngineTest, NoWorkOfAReleasedEngineOutlivesIt) {
    // Chatter leaves a long queue of lines still to be handled when it goes.
    useFake("chatter");
    // A baseline rather than an empty list, so that only threads added by this engine count.
    const auto before = engineThreads();
    {
        Engine engine;
        engine.start(2, 1);
        auto stream = engine.responses();
        ASSERT_NE(stream, nullptr);
        for (int chatter = 0; chatter < 2000;) {
            const auto response = stream->receiveFor(20s);
            ASSERT_TRUE(response) << "the stream ended or stayed silent";
            // Adds 1 for an Info and 0 for anything else.
            chatter += response->is<EngineResponse::Info>();
        }
    }
    // Compared at once, without waiting: the destructor must not return before its worker threads
    // have ended.
    EXPECT_EQ(engineThreads(), before);
}

// shutdown() is not called here, so the destructor alone has to end the process and the stream.
// The shared pointer keeps the stream readable after the engine is gone.
TEST_F(FakeEngineTest, ReleasingTheEngineEndsItsProcess) {
    useFake("");
    int pid;
    std::shared_ptr<Engine::ResponseStream> stream;
    {
        Engine engine;
        startAndWaitReady(engine);
        pid = engine.processIdentifier();
        stream = engine.responses();
    }
    EXPECT_TRUE(streamEnds(*stream));
    EXPECT_TRUE(waitUntil([&] { return !isOurChild(pid); })) << "not reaped";
}

// The layout leaves the source root empty, so no Vendor-stockfish path is listed, and the helper
// is absent because it does not exist.
TEST(EngineNotFound, ReportsEveryCandidateAndStaysStopped) {
    corvane::test::TempDir tmp;
    ScopedEnv env;
    env.set("CORVANE_STOCKFISH_PATH", (tmp.fsPath() / "missing").string());
    // PATH is the temporary folder itself, hence the last candidate directly inside it.
    env.set("PATH", tmp.path().toStdString());
    EngineExecutableLocator::Layout layout;
    layout.executableDirectory = tmp.fsPath() / "bin";
    layout.systemExecutables = {tmp.fsPath() / "games" / "stockfish"};
    EngineExecutableLocator::layoutOverride().install([layout] { return layout; });

    Engine engine;
    testing::internal::CaptureStderr();
    engine.start(std::nullopt, 3);
    const std::string error = testing::internal::GetCapturedStderr();
    // There is no fixture to do this, and the tests after this one must search the real layout
    // again.
    EngineExecutableLocator::layoutOverride().reset();

    EXPECT_EQ(error, "[SF ERROR] binaire Stockfish introuvable — le moteur ne démarrera pas.\n"
                     "Chemins essayés :\n"
                     "  - " +
                         (tmp.fsPath() / "missing").string() +
                         "\n"
                         "  - " +
                         (tmp.fsPath() / "libexec/corvane/stockfish").string() +
                         "\n"
                         "  - " +
                         (tmp.fsPath() / "games/stockfish").string() +
                         "\n"
                         "  - " +
                         (tmp.fsPath() / "stockfish").string() +
                         "\n"
                         "Poser CORVANE_STOCKFISH_PATH pour surcharger.\n");
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.processIdentifier(), -1);
    // A new engine has a stream before any start, so the failed start must have taken it away.
    EXPECT_EQ(engine.responses(), nullptr);
}

// Needs Stockfish installed at realStockfish; the override makes it the first place tried.
class RealStockfishTest : public testing::Test {
  protected:
    void SetUp() override { env.set("CORVANE_STOCKFISH_PATH", test::realStockfish); }
    ScopedEnv env;
};

TEST_F(RealStockfishTest, OpeningExchangeThenASearch) {
    Engine engine;
    const auto begin = Clock::now();
    engine.start(std::nullopt, 3);
    ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
    std::cout << "[          ] ready after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count()
              << " ms\n";
    EXPECT_TRUE(engine.isRunning());

    auto stream = engine.responses();
    ASSERT_NE(stream, nullptr);
    std::vector<EngineResponse> opening;
    // The stream is taken after the engine became ready, yet the whole opening exchange can still
    // be read: responses are buffered until someone takes them.
    ASSERT_TRUE(readUntil(*stream, isReadyOk, &opening));
    // Two identity lines, uciok and readyok. The options that Stockfish announces in between do
    // not come out as responses.
    ASSERT_EQ(opening.size(), 4u);
    const auto* name = opening[0].get<EngineResponse::ID>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, EngineResponse::ID::Kind::name);
    EXPECT_THAT(name->text, testing::StartsWith("Stockfish"));
    // Kept for the About window, as the handshake gave it.
    EXPECT_EQ(Engine::lastName(), name->text);
    EXPECT_TRUE(opening[1].is<EngineResponse::ID>());
    EXPECT_TRUE(opening[2].is<EngineResponse::UciOk>());

    engine.send(EngineCommand::position(EngineCommand::PositionString::startpos()));
    engine.send(goDepth(10));
    std::vector<EngineResponse> search;
    const auto best = readUntil(
        *stream, [](const EngineResponse& r) { return r.is<EngineResponse::BestMove>(); }, &search);
    ASSERT_TRUE(best);
    // Four characters are enough, since the first move of a game cannot be a promotion.
    EXPECT_THAT(best->get<EngineResponse::BestMove>()->move, testing::MatchesRegex("[a-h][1-8][a-h][1-8]"));
    // The search must also have reported its progress at the requested depth, not only its move.
    EXPECT_TRUE(std::any_of(search.begin(), search.end(), [](const EngineResponse& r) {
        const auto* info = r.get<EngineResponse::Info>();
        return info && info->depth == 10;
    }));
    engine.shutdown();
}

// In a child process, so that the engine's own log lines are on and tell
// whether a signal was sent.
void shutDownResponsiveStockfish() {
    ::setenv("SF_IO_LOG", "1", 1);
    ::setenv("CORVANE_STOCKFISH_PATH", test::realStockfish, 1);
    Engine engine(true);
    engine.start(std::nullopt, 3);
    // The exit codes 2 and 3 tell which wait failed; the parent accepts only 0.
    if (!waitUntil([&] { return engine.isReady(); }))
        std::exit(2);
    const int pid = engine.processIdentifier();
    auto stream = engine.responses();
    // Idle, with the options applied: a loaded machine can take a while over the hash.
    engine.send(EngineCommand::isready());
    // Two are needed: the first readyok belongs to the opening exchange and is still buffered, the
    // second answers the command just sent.
    if (!readUntil(*stream, isReadyOk) || !readUntil(*stream, isReadyOk))
        std::exit(3);
    const auto begin = Clock::now();
    engine.shutdown();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    // One write, so that no log line of another thread lands inside it.
    std::ostringstream result;
    // The truth values print as 0 or 1, so the parent looks for "zombie 0 ended 1 running 0". The
    // leading line break keeps the result apart from unfinished output before it.
    result << "\nshutdown took " << elapsed << " ms\n"
           << "pid " << engine.processIdentifier() << " zombie " << isOurChild(pid) << " ended "
           << streamEnds(*stream) << " running " << engine.isRunning() << "\n";
    std::cerr << result.str();
    std::exit(0);
}

// Stockfish keeps no log of its own here, so the engine's log lines are the evidence: quit was
// written and no signal is named.
TEST_F(RealStockfishTest, ResponsiveEngineStopsWithoutSignalAndIsReaped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutDownResponsiveStockfish(), testing::ExitedWithCode(0),
                testing::AllOf(HasSubstr("[SF SEND] quit\n"),
                               HasSubstr("pid -1 zombie 0 ended 1 running 0\n"), Not(HasSubstr("SIGTERM")),
                               Not(HasSubstr("SIGKILL"))));
}

TEST_F(RealStockfishTest, KilledEngineRestartsWithAStreamOfItsOwn) {
    Engine engine;
    engine.start(1, 1);
    ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
    auto stream = engine.responses();
    // Waits until the opening exchange has arrived, so the first kill hits an engine at work.
    ASSERT_TRUE(readUntil(*stream, isReadyOk));

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int pid = engine.processIdentifier();
        // The signal comes from outside, so the engine has to notice the death by itself.
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        // Restarted the moment the death is noticed, while the old process's
        // clean-up is still on its way: until then start() is ignored.
        ASSERT_TRUE(waitUntil(
            [&] {
                // Retried without a pause, since a start() that comes too early has no effect.
                engine.start(1, 1);
                // Above 0 rules out the -1 of a stopped engine, and the comparison rules out the
                // old process whose death is not yet noticed.
                return engine.processIdentifier() > 0 && engine.processIdentifier() != pid;
            },
            20s, 0ms));
        auto fresh = engine.responses();
        ASSERT_NE(fresh, nullptr);
        // Comparing addresses is sound because the test still holds the old stream, so its memory
        // cannot have been reused.
        ASSERT_NE(fresh, stream);
        EXPECT_TRUE(streamEnds(*stream)) << "the old stream must end";
        ASSERT_TRUE(readUntil(*fresh, isReadyOk)) << "the new stream ended or stayed silent";
        ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }));
        EXPECT_TRUE(waitUntil([&] { return !isOurChild(pid); })) << "not reaped";
        // Still open after the old process's clean-up had every chance to run.
        engine.send(EngineCommand::isready());
        // The readyok of the opening exchange was read above, so this one can only answer the
        // command just sent.
        ASSERT_TRUE(readUntil(*fresh, isReadyOk));
        EXPECT_FALSE(fresh->isFinished());
        // The next round then checks that this stream ends in its turn.
        stream = fresh;
    }
    engine.shutdown();
    EXPECT_TRUE(streamEnds(*stream));
}

} // namespace
} // namespace corvane::stockfish
