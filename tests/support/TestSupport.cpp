/*
 * Backs the test suites with scratch folders, file reading, event-loop waits and queries to
 * Linux's /proc. The process-wide state it changes (environment variables, the file-size limit,
 * stored settings) is undone by destructors or left to the process's end. isolateUserFolders has
 * to run before settings are touched, since ScopedSettings clears whichever store the current
 * folders and application names select.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::test {

TempDir::TempDir() {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

ScopedSettings::ScopedSettings() {
    QSettings().clear();
}

ScopedSettings::~ScopedSettings() {
    QSettings settings;
    settings.clear();
    settings.sync();
}

std::string testDataPath(const std::string& relative) {
    return std::string(CORVANE_TEST_DATA_DIR) + "/" + relative;
}

std::string sharedDataPath(const std::string& relative) {
    return std::string(CORVANE_SHARED_DATA_DIR) + "/" + relative;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    // An empty file sets the failbit on `out`, yet str() still returns an empty string.
    out << in.rdbuf();
    return out.str();
}

void isolateUserFolders() {
    static std::string root;
    if (!root.empty())
        return;
    char pattern[] = "/tmp/corvane-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create the test home");
    // Set once the folder exists, so a failed attempt can be retried and later calls return early.
    root = pattern;
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        std::string dir = root + "/" + sub;
        mkdir(dir.c_str(), 0700);
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    // The network layer then refuses every host but this machine.
    setenv("CORVANE_NETWORK_LOOPBACK_ONLY", "1", 1);
    QCoreApplication::setOrganizationName("CorvaneTest");
    QCoreApplication::setApplicationName("CorvaneTest");
    // Removed at exit: a crash leaves it behind in /tmp, which is harmless.
    std::atexit([] {
        // The error_code overload reports failure without throwing, as an exception leaving an
        // exit handler would terminate the process. `root` was built before this registration, so
        // it is destroyed after the handler runs.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    // Comes before the limit: SIGXFSZ kills the process by default, whereas ignored it lets write
    // fail with EFBIG.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot read the file-size limit");
    previousLimit_ = limit.rlim_cur;
    // The hard limit stays as it was, so an unprivileged process can raise the soft one again.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot set the file-size limit");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so a zero timeout still tests it once.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A nested loop never runs the deletions posted at its own level: as QTest's waits do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool catchesTermination(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

QString pathOfDescriptor(int fd) {
    char target[4096];
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QString::fromLocal8Bit(target, n) : QString();
}

} // namespace corvane::test
