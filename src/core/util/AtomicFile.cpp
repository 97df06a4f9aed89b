#include "core/util/AtomicFile.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace corvane {

Hook<int(int fd)>& fileDataSync() {
    static Hook<int(int fd)> hook;
    return hook;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions, QString* error) {
    QSaveFile file(path);
    auto fail = [&](QString text = {}) {
        if (error)
            *error = text.isEmpty() ? file.errorString() : text;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // Set on the temporary file before it takes the final name.
    if (permissions && !file.setPermissions(*permissions))
        return fail();
    // A short text stays in Qt's buffer until the flush, and a full disk may
    // only answer at the sync: each step is checked before the file replaces
    // the old one, or commit() would put an empty file in its place.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail();
    const auto sync = fileDataSync().get();
    if ((sync ? sync(file.handle()) : ::fdatasync(file.handle())) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

int removeInterruptedSaves(const QString& folder) {
    // QSaveFile's temporary name: the final one (which has an extension, or is
    // a dot file) and six random letters or digits.
    static const QRegularExpression temporaryName(QStringLiteral("^.*\\.[A-Za-z0-9]+\\.[A-Za-z0-9]{6}$"));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !temporaryName.match(info.fileName()).hasMatch() ||
            info.lastModified().toUTC() > settled)
            continue;
        if (QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString firstFreePath(const QString& path) {
    const auto taken = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    QString free = path;
    for (int n = 2; taken(free); ++n)
        free = path + QLatin1Char('-') + QString::number(n);
    return free;
}

} // namespace corvane
