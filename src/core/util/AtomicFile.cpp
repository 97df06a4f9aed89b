/*
 * Saves files by writing a temporary one in the target's folder and renaming it over the target,
 * so readers find either the old bytes or the new. A save goes open, write, commit; a failure in
 * one of them keeps the first errno, closes and unlinks the temporary file, and makes later writes
 * and commits return false. The other functions sweep up temporary files left by killed processes,
 * read whole files, and find names for copies set aside. Damaged copies are named by content hash
 * and written through the same atomic path.
 */
#include "core/util/AtomicFile.h"

#include "core/util/SHA256Portable.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

Hook<int(int fd)>& fileDataSync() {
    static Hook<int(int fd)> hook;
    return hook;
}

namespace {

// The process's umask, read without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask() {
    // Worked out once for the process, so a later umask change goes unnoticed. A line "Umask:
    // 0022" loses its six-character label and the white space, and 0022 is read as octal.
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        return mode_t(022);
    }();
    return mask;
}

// Qt's flags have other values than the system's mode bits, so each is mapped; the User flags are
// not in the table and add nothing.
mode_t modeOf(QFileDevice::Permissions permissions) {
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

AtomicFileWriter::AtomicFileWriter(QString path, std::optional<QFileDevice::Permissions> permissions)
    : path_(std::move(path)), permissions_(permissions) {
    // A link stays a link: its target is what is replaced.
    const QFileInfo info(path_);
    if (info.isSymLink())
        path_ = info.symLinkTarget();
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

// Runs after a failure and again from the destructor; resetting both members makes the second call
// do nothing.
void AtomicFileWriter::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

bool AtomicFileWriter::fail(int error) {
    // An empty text marks that no failure has been recorded yet, so a later one cannot hide the
    // first.
    if (error_.isEmpty()) {
        error_ = systemText(error);
        errorNumber_ = error;
    }
    discard();
    return false;
}

bool AtomicFileWriter::open() {
    const QByteArray target = QFile::encodeName(path_);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // Renaming needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(errno);
    // In the target's own folder, because rename cannot cross file systems.
    QByteArray name = QFile::encodeName(QFileInfo(path_).absolutePath() + QLatin1Char('/') +
                                        QLatin1String(temporaryPrefix) + QStringLiteral("XXXXXX"));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail(errno);
    // mkostemp has put its chosen characters in place of the X's; from here on discard() has a
    // file to unlink.
    temporary_ = QFile::decodeName(name);
    // The mode the file would have had: the one asked, the old file's, or a new file's.
    const mode_t mode = permissions_ ? modeOf(*permissions_)
                        : exists     ? (existing.st_mode & 07777)
                                     : (0666 & ~currentUmask());
    // fchmod ignores the umask, hence the masking by hand above: 0666 with umask 022 gives 0644.
    // It is set while the file is still empty, so no content appears under another mode.
    if (::fchmod(fd_, mode) != 0)
        return fail(errno);
    return true;
}

bool AtomicFileWriter::write(const char* data, qsizetype size) {
    if (fd_ < 0)
        return false;
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        size -= written;
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0)
        return false;
    // The data goes to the disk before the rename; the other way round, a crash could leave the
    // final name on a file with missing content.
    const auto sync = fileDataSync().get();
    if ((sync ? sync(fd_) : ::fdatasync(fd_)) != 0)
        return fail(errno);
    // Given up before closing, since close may release the descriptor even when it fails: fail()
    // must not close a number another thread may have received since.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(errno);
    // The temporary name no longer exists; once cleared, the destructor does not try to unlink it.
    temporary_.clear();
    return true;
}

bool isAtomicWriteTemporaryName(const QString& fileName) {
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QLatin1String(AtomicFileWriter::temporaryPrefix)) +
        QStringLiteral("[A-Za-z0-9]{6}")));
    return name.match(fileName).hasMatch();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions, QString* error,
                         int* errorNumber) {
    AtomicFileWriter file(path, permissions);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    if (errorNumber)
        *errorNumber = file.errorNumber();
    return false;
}

namespace {

int removeInterrupted(const QString& folder, QDirIterator::IteratorFlags flags) {
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    int removed = 0;
    // Hidden is needed because the temporary names begin with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, flags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !isAtomicWriteTemporaryName(info.fileName()) ||
            info.lastModified().toUTC() > settled)
            continue;
        if (QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace

int removeInterruptedSaves(const QString& folder) {
    return removeInterrupted(folder, QDirIterator::Subdirectories);
}

int removeInterruptedSavesIn(const QString& folder) {
    return removeInterrupted(folder, QDirIterator::NoIteratorFlags);
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    if (path.startsWith(u':')) {
        // A Qt resource: only QFile knows them.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    }
    // The system's calls: QFile's opening and buffered reading cost several
    // times the read of a small file, and stores read thousands at a time.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // A folder can be opened read-only too, so it is refused here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A regular file's size ends the read without a last call to find the
    // end; one of the system's that tells none (size 0) reads to its end.
    const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
    // A regular file of 10 000 bytes gets a buffer of exactly that size; an unsized one starts at
    // 4096 and doubles whenever it is full.
    QByteArray bytes(qsizetype(info.st_size) + (sized ? 0 : 4096), Qt::Uninitialized);
    qsizetype filled = 0;
    while (!sized || filled < bytes.size()) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

QString firstFreePath(const QString& path) {
    // exists() follows links and so denies a dangling one, which isSymLink() still finds.
    const auto taken = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    QString free = path;
    for (int n = 2; taken(free); ++n)
        free = path + QLatin1Char('-') + QString::number(n);
    return free;
}

QString damagedCopyPath(const QString& path, const QByteArray& bytes) {
    return path + QStringLiteral(".corrupt-") + SHA256Portable::hexDigest(bytes);
}

std::optional<QString> keepDamagedCopy(const QString& path, const QByteArray& bytes, int* errorNumber) {
    const QString copy = damagedCopyPath(path, bytes);
    // A missing or unreadable copy gives nothing, which never equals the bytes, so it is written;
    // one with other content is replaced.
    if (readWholeFile(copy) == bytes)
        return copy;
    int error = 0;
    if (writeFileAtomically(copy, bytes, std::nullopt, nullptr, &error))
        return copy;
    if (errorNumber)
        *errorNumber = error;
    return std::nullopt;
}

} // namespace corvane
