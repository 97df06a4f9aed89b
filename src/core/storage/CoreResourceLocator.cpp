/*
 * Looks up data files by trying a fixed list of folders, and reports the names of required files
 * that are nowhere. url() gathers the real places and passes them to locate(), which does the
 * search and keeps no state. required() adds the reporting, whose state is one process-wide record
 * behind a mutex. Names missed before a reporter exists wait there until one is installed.
 * Reporters are called with the mutex released.
 */
#include "core/storage/CoreResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>
#include <utility>

namespace corvane {

namespace {

std::optional<QString> existingFile(const QString& folder, const QString& fileName) {
    // QDir takes an empty path as the current directory, so without this test a file could be
    // picked up from wherever the program was started.
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(fileName);
    // Links are followed, and a folder of that name does not count.
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

#if defined(CORVANE_RESOURCE_DIR) && defined(CORVANE_BUILD_DIR)
bool inBuildTree(const QString& executablePath) {
    const QString build = QDir(QStringLiteral(CORVANE_BUILD_DIR)).canonicalPath();
    const QString program = QFileInfo(executablePath).canonicalFilePath();
    // A build folder that does not exist gives an empty path, and the prefix would then be "/",
    // matching any absolute path. The added slash keeps "/src/build2/app" from matching
    // "/src/build".
    return !build.isEmpty() && program.startsWith(build + QLatin1Char('/'));
}
#endif

} // namespace

namespace {

// The names said, and those found missing while no reporter was in place,
// which the next reporter hears first.
struct MissingFiles {
    // Guards the three fields below.
    std::mutex mutex;
    CoreResourceLocator::MissingReporter reporter;
    // Grows for the life of the process and is not cleared when the reporter changes, so a new
    // reporter does not hear old names again.
    QSet<QString> said;
    QStringList waiting;
};

MissingFiles& missingFiles() {
    static MissingFiles files;
    return files;
}

} // namespace

void CoreResourceLocator::setMissingReporter(MissingReporter report) {
    MissingFiles& files = missingFiles();
    QStringList waiting;
    {
        std::lock_guard lock(files.mutex);
        files.reporter = report;
        // With an empty reporter the waiting names stay queued for the next one.
        if (report) {
            waiting = std::exchange(files.waiting, {});
            // Marked as said under the same lock that empties the queue; otherwise another thread
            // could report one of these names again in between.
            for (const QString& name : std::as_const(waiting))
                files.said.insert(name);
        }
    }
    // Called after unlocking, because a reporter that itself misses a file comes back into
    // reportMissing() and would deadlock on the mutex.
    for (const QString& name : std::as_const(waiting))
        report(name);
}

std::optional<QString> CoreResourceLocator::required(const QString& name, const QString& ext) {
    if (auto path = url(name, ext))
        return path;
    reportMissing(name + QLatin1Char('.') + ext);
    return std::nullopt;
}

void CoreResourceLocator::reportMissing(const QString& fileName) {
    MissingFiles& files = missingFiles();
    MissingReporter report;
    {
        std::lock_guard lock(files.mutex);
        // Both lists are checked, so a name missed repeatedly before a reporter exists is queued
        // once.
        if (files.said.contains(fileName) || files.waiting.contains(fileName))
            return;
        if (!files.reporter) {
            files.waiting.push_back(fileName);
            return;
        }
        files.said.insert(fileName);
        // Copied so that the call below can run without the lock, even if another thread replaces
        // the reporter meanwhile.
        report = files.reporter;
    }
    report(fileName);
}

Hook<QString()>& CoreResourceLocator::resourceBaseFolder() {
    static Hook<QString()> hook;
    return hook;
}

QString CoreResourceLocator::executablePath() {
    // Linux exposes the running program as this link; resolving it gives the real file, or an
    // empty string if that fails.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QStringList CoreResourceLocator::resourceFolders(const QString& executablePath) {
    QStringList folders;
    if (executablePath.isEmpty())
        return folders;
    // For "/opt/app/bin/corvane" this gives "/opt/app/share/corvane"; cleanPath only edits the
    // text, so the folder need not exist.
    folders << QDir::cleanPath(QFileInfo(executablePath).absolutePath() +
                               QStringLiteral("/../share/corvane"));
#if defined(CORVANE_RESOURCE_DIR) && defined(CORVANE_BUILD_DIR)
    // A file added to the sources shows before the next copy; an installed
    // program never looks into a checkout, or it would hide a broken install.
    if (inBuildTree(executablePath))
        folders << QStringLiteral(CORVANE_RESOURCE_DIR);
#endif
    return folders;
}

std::optional<QString> CoreResourceLocator::url(const QString& name, const QString& ext) {
    const QString program = executablePath();
    return locate(name, ext, resourceFolders(program), resourceBaseFolder().get(), program);
}

std::optional<QString> CoreResourceLocator::locate(const QString& name, const QString& ext,
                                                   const QStringList& resourceFolders,
                                                   const BaseFolderProvider& baseFolder,
                                                   const QString& executablePath) {
    // The name may hold subfolders: "Pieces/miravel/wK" with "svg" is looked up under each folder
    // as "Pieces/miravel/wK.svg".
    const QString fileName = name + QLatin1Char('.') + ext;
    for (const QString& folder : resourceFolders) {
        if (auto path = existingFile(folder, fileName))
            return path;
    }
    // The provider is called only when the resource folders had no match; an empty answer from it
    // is skipped by existingFile.
    if (baseFolder) {
        if (auto path = existingFile(baseFolder(), fileName))
            return path;
    }
    if (!executablePath.isEmpty()) {
        // Beside the program's real file, not beside a link to it.
        const QString resolved = QFileInfo(executablePath).canonicalFilePath();
        // Empty when the given program does not exist, in which case there is no folder left to
        // try.
        if (!resolved.isEmpty()) {
            if (auto path = existingFile(QFileInfo(resolved).absolutePath(), fileName))
                return path;
        }
    }
    return std::nullopt;
}

} // namespace corvane
