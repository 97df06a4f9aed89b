/*
 * Takes an exclusive lock on a file in the folder and keeps the descriptor open for the object's
 * life, since closing it gives up the lock. The constructor settles the state once; record() later
 * writes the pid and channel through that same descriptor. The static readers take no lock: they
 * open the file by name, parse it and check that the pid still runs, so a launch refused the
 * folder can find its owner.
 */
#include "core/storage/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

const QString DataFolderLock::fileName = QStringLiteral("corvane.lock");

namespace {

QByteArray lockPath(const QString& folder) {
    return QFile::encodeName(QDir(folder).filePath(DataFolderLock::fileName));
}

bool processIsAlive(qint64 pid) {
    // EPERM: alive, another user's.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder) : folder_(folder) {
    QDir().mkpath(folder);
    const QByteArray path = lockPath(folder);
    // Close-on-exec: an engine that outlived a killed Corvane must not keep its folder.
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that refuses writing can still be locked through a read-only descriptor;
    // record() then fails at pwrite while owned() stays true.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS))
        fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    int locked;
    do
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        state_ = State::owned;
        return;
    }
    // errno must be read before close(), which may change it.
    state_ = errno == EWOULDBLOCK ? State::heldByAnother : State::unavailable;
    ::close(fd_);
    fd_ = -1;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool DataFolderLock::record(const QString& channel) {
    // The record is split by lines, so a newline in the channel would cut the address short when
    // read back.
    if (!owned() || channel.contains(u'\n'))
        return false;
    const QByteArray text =
        "pid=" + QByteArray::number(qint64(::getpid())) + "\nchannel=" + QFile::encodeName(channel) + '\n';
    // Over the previous owner's record, then cut to length: a reader meanwhile
    // sees whole lines of one record or the other, and takes the first of each.
    return ::pwrite(fd_, text.constData(), size_t(text.size()), 0) == text.size() &&
           ::ftruncate(fd_, off_t(text.size())) == 0;
}

std::optional<DataFolderLock::Owner> DataFolderLock::recordedOwner(const QString& folder) {
    QFile file(QFile::decodeName(lockPath(folder)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<qint64> pid;
    std::optional<QString> channel;
    // The final newline yields an empty last piece, which matches neither prefix; a bare
    // "channel=" is 8 bytes long and is skipped.
    for (const QByteArray& line : file.read(4096).split('\n')) {
        if (!pid && line.startsWith("pid=")) {
            bool ok = false;
            const qint64 value = line.mid(4).toLongLong(&ok);
            if (ok && value > 0)
                pid = value;
        } else if (!channel && line.startsWith("channel=") && line.size() > 8) {
            channel = QFile::decodeName(line.mid(8));
        }
    }
    if (!pid || !channel || !processIsAlive(*pid))
        return std::nullopt;
    return Owner{*pid, *channel};
}

std::optional<DataFolderLock::Owner> DataFolderLock::waitForOwner(const QString& folder,
                                                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Read before the deadline is tested, so a zero timeout still gets one look.
        if (auto owner = recordedOwner(folder))
            return owner;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        QThread::msleep(25);
    }
}

} // namespace corvane
