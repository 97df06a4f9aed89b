/*
 * Runs one engine child behind two pipes and guards the shared state with a single mutex. A launch
 * spawns the child and queues a read job that polls the output, cuts it into lines and calls the
 * line handler with the mutex released. End of output and the child's termination both lead to the
 * same exit notice, and the first one seen wins. Each successful launch takes a new number, so
 * late events of an earlier child are recognised and dropped. Writers hold a shared reference to
 * the input end, which a detach wakes instead of closing under them.
 */
#include "stockfish/EngineProcessTransport.h"

#include "concurrency/SerialExecutor.h"
#include "stockfish/ChildProcess.h"
#include "stockfish/EngineLog.h"
#include "stockfish/EngineThermal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <vector>

namespace corvane::stockfish {

namespace {

constexpr std::size_t readChunkSize = 65536;
// Limit for an unfinished line: without it, output that contains no newline would grow the buffer
// for ever.
constexpr std::size_t maxPendingBytes = 1048576;

void addNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::string describeError(int error) {
    char buffer[256];
    // The GNU variant returns the address of the text, which need not be the buffer, so the result
    // is used and not the array.
    return ::strerror_r(error, buffer, sizeof buffer);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        // Smallest code that needs this many bytes; a lower result is an overlong form.
        char32_t min;
        char32_t code;
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // Checked before the loop, which would otherwise read past the end of a truncated
        // sequence.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum 0x80; ED A0 80 gives 0xD800, a surrogate;
        // F4 90 80 80 gives 0x110000, above the range. All three are refused.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

void ignoreSIGPIPEOnce() {
    // A write to an engine that died must fail with EPIPE, not end the application.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// The write end of the engine's standard input. Shared with writers in flight,
// so the descriptor is closed only once nobody writes to it any more.
struct StdinEnd {
    explicit StdinEnd(int fd) : fd(fd), abandonFD(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~StdinEnd() {
        ::close(fd);
        if (abandonFD >= 0)
            ::close(abandonFD);
    }
    // The transport let go: a writer waiting for room gives up.
    void abandon() {
        // The flag goes up before the event, so a writer woken by it finds the flag set on its
        // next try.
        abandoned = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(abandonFD, &one, sizeof one);
    }
    const int fd;
    const int abandonFD;
    std::atomic<bool> abandoned{false};
};

// Stands in for a read source on the engine's standard output: the read queue
// waits on it until the output ends or the source is cancelled, then closes it.
struct ReadSource {
    ReadSource(int fd, std::uint64_t launchID)
        : fd(fd), launchID(launchID), cancelFD(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    // The read end closes with the last holder: the read job, or the transport
    // when that job never ran.
    ~ReadSource() {
        ::close(fd);
        if (cancelFD >= 0)
            ::close(cancelFD);
    }
    // Nobody reads the event back, so the descriptor stays readable and a poll that starts after
    // the cancel returns at once too.
    void cancel() {
        cancelled = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(cancelFD, &one, sizeof one);
    }
    const int fd;
    // Passed to ingest and notifyExit, which ignore it unless it is still the current launch.
    const std::uint64_t launchID;
    const int cancelFD;
    std::atomic<bool> cancelled{false};
};

} // namespace

struct EngineProcessTransport::Impl : std::enable_shared_from_this<Impl> {
    // Guards the fields below except the queue. Handlers, pipe writes and waits run without it.
    mutable std::mutex lock;
    std::shared_ptr<ChildProcess> process;
    std::shared_ptr<StdinEnd> stdinEnd;
    std::shared_ptr<ReadSource> readSource;
    bool readSourceCreated = false;
    // Bytes after the last newline, kept until the rest of their line arrives.
    std::string lineBuffer;
    // Also true while nothing is attached: a launch clears it, the first exit notice or a shutdown
    // sets it.
    bool exitNotified = true;
    LineHandler lineHandler;
    ExitHandler exitHandler;
    std::int32_t childPID = -1;
    std::uint64_t launchID = 0; // tells a late event of an earlier process from the current one
    // Last member: destroyed first, so no read job outlives the fields above.
    SerialExecutor readQueue{"stockfish-read-queue"};

    bool launch(const std::filesystem::path& executable, bool background, LineHandler onLine,
                ExitHandler onExit);
    void sendLine(std::string_view line);
    void shutdown();
    static void pump(const std::weak_ptr<Impl>& weak, const std::shared_ptr<ReadSource>& source,
                     std::stop_token token);
    bool readAvailable(const ReadSource& source);
    void ingest(std::uint64_t id, const std::string& chunk);
    void notifyExit(std::uint64_t id);
};

bool EngineProcessTransport::Impl::launch(const std::filesystem::path& executable, bool background,
                                          LineHandler onLine, ExitHandler onExit) {
    ignoreSIGPIPEOnce();
    // Held across the spawn so that two launches cannot both find the slot free; released by hand
    // before logging.
    std::unique_lock guard(lock);
    // A child that has ended still occupies the slot, because only shutdown() empties it.
    if (process)
        return false;

    // -1 marks an end that was never opened, so the closing loops skip it when a pipe fails.
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error = 0;
    std::shared_ptr<ChildProcess> child;
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        error = errno;
    } else {
        ChildProcess::Options options;
        options.stdinFD = input[0];
        options.stdoutFD = output[1];
        options.passStderr = sfIOLogEnabled();
        options.background = background;
        child = ChildProcess::spawn(executable, options, error);
    }
    // The child holds its own copies of its ends.
    for (int fd : {input[0], output[1]}) {
        // Keeping our copy of output[1] would hold the pipe open, and the reader would never see
        // end of file.
        if (fd >= 0)
            ::close(fd);
    }
    if (!child) {
        for (int fd : {input[1], output[0]}) {
            if (fd >= 0)
                ::close(fd);
        }
        stdinEnd.reset();
        exitNotified = true;
        guard.unlock();
        sfError("échec du lancement de " + executable.string() + " : " + describeError(error));
        return false;
    }

    // Counted only after a successful spawn; a failed launch leaves the number as it was.
    const std::uint64_t id = ++launchID;
    process = child;
    addNonBlocking(input[1]); // an engine that stops reading must not block a writer for good
    stdinEnd = std::make_shared<StdinEnd>(input[1]);
    lineBuffer.clear();
    exitNotified = false;
    lineHandler = std::move(onLine);
    exitHandler = std::move(onExit);
    childPID = child->pid();

    // The child stores this handler and the state stores the child, so a strong reference here
    // would be a cycle that frees neither.
    std::weak_ptr<Impl> weak = weak_from_this();
    child->setTerminationHandler([weak, id] {
        if (auto self = weak.lock())
            self->notifyExit(id);
    });
    // The mutex is still held: an exit noticed at once on another thread waits in notifyExit until
    // the fields are complete.
    ChildProcess::watch(child);

    addNonBlocking(output[0]);
    auto source = std::make_shared<ReadSource>(output[0], id);
    readSource = source;
    readSourceCreated = true;
    // The job owns the source but refers to the state weakly, so a job blocked in poll keeps its
    // descriptor valid without keeping the transport's state alive.
    readQueue.submit([weak, source](std::stop_token token) { pump(weak, source, token); });

    const std::int32_t pid = childPID;
    guard.unlock();
    if (pid > 0)
        EngineThermal::registerPID(pid);
    sfLog("stockfish lancé : " + executable.string() + " (pid " + std::to_string(pid) + ")");
    return true;
}

void EngineProcessTransport::Impl::pump(const std::weak_ptr<Impl>& weak,
                                        const std::shared_ptr<ReadSource>& source, std::stop_token token) {
    // Stopping the queue therefore wakes the poll as well. If the stop was requested earlier, the
    // callback runs right here and the loop is never entered.
    std::stop_callback onStop(token, [&source] { source->cancel(); });
    while (!source->cancelled) {
        pollfd fds[2] = {{source->fd, POLLIN, 0}, {source->cancelFD, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A cancel that arrives together with output wins, and that output stays unread.
        if (source->cancelled)
            break;
        // Any event leads to a read, not only POLLIN: a hang-up may come alone, and read() then
        // reports the end of the output.
        if (fds[0].revents == 0)
            continue;
        // Locked anew for each chunk and released before the next wait, so the state can go away
        // while the engine is silent.
        auto self = weak.lock();
        if (!self || self->readAvailable(*source))
            break;
    }
}

// One read a call: an engine writing without pause may never leave the pipe
// empty, and reading until it did held its lines back, piling up without bound.
bool EngineProcessTransport::Impl::readAvailable(const ReadSource& source) {
    std::string chunk(readChunkSize, '\0');
    ssize_t count;
    do {
        count = ::read(source.fd, chunk.data(), chunk.size());
    } while (count < 0 && errno == EINTR);
    // Nothing to read for now, which is not the end: the caller goes back to polling.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    if (count > 0) {
        chunk.resize(static_cast<std::size_t>(count));
        ingest(source.launchID, chunk);
        return false;
    }
    sfLog("EOF sur stdout — le moteur est mort"); // 0, or a read error
    notifyExit(source.launchID);
    return true;
}

// Joins the chunk to the pending bytes and delivers the complete lines. With "info dep" pending,
// the chunk "th 3\r\nready" delivers "info depth 3" and leaves "ready" pending.
void EngineProcessTransport::Impl::ingest(std::uint64_t id, const std::string& chunk) {
    std::vector<std::string> lines;
    LineHandler handler;
    {
        std::lock_guard guard(lock);
        // Drops output from an earlier launch, and output read after the exit notice or a detach.
        if (id != launchID || !lineHandler || exitNotified)
            return;
        lineBuffer += chunk;
        std::size_t start = 0;
        for (std::size_t feed; (feed = lineBuffer.find('\n', start)) != std::string::npos; start = feed + 1) {
            std::string_view line(lineBuffer.data() + start, feed - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Blank lines and lines that are not valid UTF-8 are skipped silently; the lines after
            // them still go through.
            if (!line.empty() && isValidUTF8(line))
                lines.emplace_back(line);
        }
        // One erase after the loop, since the views above point into this buffer. Without a
        // newline start is 0 and nothing is removed.
        lineBuffer.erase(0, start);
        if (lineBuffer.size() > maxPendingBytes)
            lineBuffer.clear();
        // Copied so that it can run unlocked: a handler may call sendLine() or shutdown(), and
        // both take this non-recursive mutex.
        handler = lineHandler;
    }
    // Lines already cut are still delivered when a shutdown comes in meanwhile, which is why
    // close() waits for the read job.
    for (const auto& line : lines) {
        sfRecv(line);
        handler(line);
    }
}

// Reached from the read job and from the child's termination handler. The first to set
// exitNotified under the mutex goes on, the other returns, so the exit handler runs at most once
// per launch. The process stays attached until shutdown().
void EngineProcessTransport::Impl::notifyExit(std::uint64_t id) {
    ExitHandler handler;
    std::shared_ptr<ReadSource> source;
    std::int32_t pid;
    {
        std::lock_guard guard(lock);
        if (id != launchID || !process || exitNotified)
            return;
        exitNotified = true;
        handler = exitHandler;
        source = std::move(readSource);
        readSource.reset();
        pid = childPID;
    }
    // Ends the read job when the child's termination was noticed before the end of its output.
    if (source)
        source->cancel();
    if (pid >= 1)
        EngineThermal::unregisterPID(pid);
    if (handler)
        handler();
}

void EngineProcessTransport::Impl::sendLine(std::string_view line) {
    std::shared_ptr<StdinEnd> input;
    {
        // Only the reference is taken under the mutex. Holding it during the write would block
        // shutdown(), the very call that can end a wait on a full pipe.
        std::lock_guard guard(lock);
        if (process && !exitNotified)
            input = stdinEnd;
    }
    if (!input) {
        sfLog("sendCommand ignoré (moteur inactif) : " + std::string(line));
        return;
    }
    sfSend(line);

    std::string bytes(line);
    bytes += '\n';
    std::size_t written = 0;
    int error = 0;
    // A pipe may accept part of the data: after 4 of 10 bytes, the next write starts at offset 4
    // with 6 left.
    while (written < bytes.size()) {
        const ssize_t count = ::write(input->fd, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Once abandoned, a full pipe no longer leads to a wait but falls through to the error
        // exit, and the rest of the line is dropped.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !input->abandoned) {
            // No limit: the engine may be busy; only a detach ends the wait.
            pollfd fds[2] = {{input->fd, POLLOUT, 0}, {input->abandonFD, POLLIN, 0}};
            ::poll(fds, input->abandonFD >= 0 ? 2 : 1, input->abandonFD >= 0 ? -1 : 1);
            continue;
        }
        error = count < 0 ? errno : 0;
        break;
    }
    if (written < bytes.size())
        sfLog("EPIPE/erreur d'écriture (errno " + std::to_string(error) +
              ") — moteur parti, commande jetée : " + std::string(line));
}

// Empties the state under the mutex, then signals and wakes outside it. A repeated call finds
// neither child nor read source and returns early.
void EngineProcessTransport::Impl::shutdown() {
    std::shared_ptr<ChildProcess> child;
    std::shared_ptr<StdinEnd> input;
    std::shared_ptr<ReadSource> source;
    bool hadReadSource;
    std::int32_t pid;
    {
        std::lock_guard guard(lock);
        child = std::move(process);
        process.reset();
        input = std::move(stdinEnd);
        stdinEnd.reset();
        source = std::move(readSource);
        readSource.reset();
        hadReadSource = readSourceCreated;
        readSourceCreated = false;
        pid = childPID;
        childPID = -1;
        lineBuffer.clear();
        // Set in the same locked section that drops the handlers, so a read job still holding a
        // chunk gets nothing past ingest.
        exitNotified = true;
        lineHandler = nullptr;
        exitHandler = nullptr;
    }
    if (child) {
        child->signal(SIGTERM);
        child->clearTerminationHandler(); // the watcher still reaps it
    }
    if (!child && !hadReadSource)
        return;
    if (source)
        source->cancel();
    // The descriptor closes when the last writer drops its reference, or at the end of this
    // function if there is none.
    if (input)
        input->abandon();
    if (pid >= 1)
        EngineThermal::unregisterPID(pid);
}

// The state must be owned by a shared_ptr, or weak_from_this() in launch would give an empty
// reference.
EngineProcessTransport::EngineProcessTransport() : impl_(std::make_shared<Impl>()) {}

EngineProcessTransport::~EngineProcessTransport() {
    impl_->shutdown();
    // A read job that still holds the state would otherwise run on, and end it, after we return.
    impl_->readQueue.shutdown();
}

bool EngineProcessTransport::launch(const std::filesystem::path& executable, bool background,
                                    LineHandler lineHandler, ExitHandler exitHandler) {
    return impl_->launch(executable, background, std::move(lineHandler), std::move(exitHandler));
}

void EngineProcessTransport::sendLine(std::string_view line) {
    impl_->sendLine(line);
}

void EngineProcessTransport::shutdown() {
    impl_->shutdown();
}

// On the read thread this would wait for a job queued behind the caller itself, and never return.
void EngineProcessTransport::close() {
    impl_->shutdown();
    // The read job ends once its source is cancelled; an empty job behind it marks that.
    impl_->readQueue.submit([] {}).wait();
}

// Turns false at the exit notice although the process is still attached; isProcessRunning() asks
// the child itself.
bool EngineProcessTransport::isAlive() const {
    std::lock_guard guard(impl_->lock);
    return impl_->process && !impl_->exitNotified;
}

// Hands out shared ownership, so callers can signal or wait without the mutex while another thread
// detaches the child.
std::shared_ptr<ChildProcess> EngineProcessTransport::attachedProcess() const {
    std::lock_guard guard(impl_->lock);
    return impl_->process;
}

bool EngineProcessTransport::isProcessRunning() const {
    const auto child = attachedProcess();
    return child && child->isRunning();
}

bool EngineProcessTransport::waitForProcessExit(std::chrono::steady_clock::time_point deadline) const {
    const auto child = attachedProcess();
    return !child || child->waitForExit(deadline);
}

// ChildProcess::signal skips a child that has already ended.
void EngineProcessTransport::terminateProcess() {
    if (const auto child = attachedProcess())
        child->signal(SIGTERM);
}

void EngineProcessTransport::killProcess() {
    if (const auto child = attachedProcess())
        child->signal(SIGKILL);
}

// Keeps the pid of a child that has ended until shutdown() resets it.
std::int32_t EngineProcessTransport::childPID() const {
    std::lock_guard guard(impl_->lock);
    return impl_->childPID;
}

} // namespace corvane::stockfish
