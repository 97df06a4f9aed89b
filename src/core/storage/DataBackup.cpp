#include "core/storage/DataBackup.h"

#include "core/util/SystemErrorText.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

namespace fs = std::filesystem;

const QString stagingMark = QStringLiteral(".partial-");

fs::path pathOf(const QString& path) {
    return fs::path(path.toStdU16String());
}

// The whole item, never over one already there.
std::error_code copyItem(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
        return std::make_error_code(std::errc::file_exists);
    fs::copy(from, to, fs::copy_options::recursive, error);
    return error;
}

QString failure(const QString& item, const std::error_code& error) {
    return QStringLiteral("Impossible de copier « %1 » : %2").arg(item, frenchSystemErrorText(error.value()));
}

// Moves the finished copy to its name, never over a folder of that name.
bool renameNoReplace(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // A file system without the flag: a rename would replace an empty folder.
    if (fs::exists(fs::symlink_status(to, error))) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    fs::rename(from, to, error);
    return !error;
}

// The hidden folders of backups cut short by a Corvane that was killed.
void removeAbandonedCopies(const fs::path& destination) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(destination, error)) {
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        const qsizetype mark = name.lastIndexOf(stagingMark);
        if (!name.startsWith(QStringLiteral(".Corvane-backup-")) || mark < 0)
            continue;
        bool ok = false;
        const qint64 pid = name.mid(mark + stagingMark.size()).toLongLong(&ok);
        if (ok && pid > 0 && pid != ::getpid() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue;
        fs::remove_all(entry.path(), error);
    }
}

} // namespace

QString DataBackup::folderName(const QDateTime& when) {
    return QStringLiteral("Corvane-backup-") + when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

DataBackup::Outcome DataBackup::write(const QString& destination, const QDateTime& when) const {
    Outcome outcome;
    const QString name = folderName(when);
    outcome.folder = QDir(destination).filePath(name);
    const fs::path root = pathOf(destination);
    const fs::path data = pathOf(dataFolder);
    // Copied under a hidden name and given its own when whole: a backup cut
    // short never passes for one, nor stands in the way of the next.
    const fs::path target =
        root / pathOf(QLatin1Char('.') + name + stagingMark + QString::number(qint64(::getpid())));
    std::error_code error;
    fs::create_directories(root, error);
    if (!error) {
        removeAbandonedCopies(root);
        fs::remove_all(target, error);
        fs::create_directory(target, error);
    }
    if (error) {
        outcome.error = QStringLiteral("Impossible de créer le dossier de sauvegarde : ") +
                        frenchSystemErrorText(error.value());
        return outcome;
    }
    const auto fail = [&](const QString& message) {
        fs::remove_all(target, error);
        outcome.error = message;
        return outcome;
    };
    // The library is the backup: it is copied even when missing, which fails.
    if (const auto e = copyItem(data / "Library", target / "Library"))
        return fail(failure(QStringLiteral("Library"), e));
    const std::pair<fs::path, const char*> optional[] = {
        {pathOf(analysisCacheFolder), "AnalysisCache"},
        // The library's tags, studies and exercises live beside "Library", not in it.
        {data / "Studies", "Studies"},
        {data / "Exercices", "Exercices"},
        {data / "tags.json", "tags.json"},
    };
    for (const auto& [from, item] : optional) {
        if (!fs::exists(from, error))
            continue;
        if (const auto e = copyItem(from, target / item))
            return fail(failure(QString::fromLatin1(item), e));
    }
    if (fs::exists(data / "LichessCache", error))
        copyItem(data / "LichessCache", target / "LichessCache");
    // A second backup within the minute takes the next free name.
    for (int n = 1; n < 1000; ++n) {
        const QString folder = n == 1 ? name : name + QStringLiteral("-%1").arg(n);
        if (renameNoReplace(target, root / pathOf(folder), error)) {
            outcome.folder = QDir(destination).filePath(folder);
            return outcome;
        }
        if (error != std::errc::file_exists && error != std::errc::directory_not_empty)
            break;
    }
    return fail(QStringLiteral("Impossible de nommer la sauvegarde « %1 » : %2")
                    .arg(name, frenchSystemErrorText(error.value())));
}

} // namespace corvane
