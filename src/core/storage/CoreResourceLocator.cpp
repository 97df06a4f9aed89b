#include "core/storage/CoreResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace corvane {

namespace {

std::optional<QString> existingFile(const QString& folder, const QString& fileName) {
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(fileName);
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

#if defined(CORVANE_RESOURCE_DIR) && defined(CORVANE_BUILD_DIR)
bool inBuildTree(const QString& executablePath) {
    const QString build = QDir(QStringLiteral(CORVANE_BUILD_DIR)).canonicalPath();
    const QString program = QFileInfo(executablePath).canonicalFilePath();
    return !build.isEmpty() && program.startsWith(build + QLatin1Char('/'));
}
#endif

} // namespace

Hook<void(const QString&)>& CoreResourceLocator::missingReporter() {
    static Hook<void(const QString&)> hook;
    return hook;
}

std::optional<QString> CoreResourceLocator::required(const QString& name, const QString& ext) {
    if (auto path = url(name, ext))
        return path;
    reportMissing(name + QLatin1Char('.') + ext);
    return std::nullopt;
}

void CoreResourceLocator::reportMissing(const QString& fileName) {
    // Before a reporter is in place nothing counts as said.
    const auto report = missingReporter().get();
    if (!report)
        return;
    static std::mutex mutex;
    static QSet<QString> reported;
    {
        std::lock_guard lock(mutex);
        if (reported.contains(fileName))
            return;
        reported.insert(fileName);
    }
    report(fileName);
}

Hook<QString()>& CoreResourceLocator::resourceBaseFolder() {
    static Hook<QString()> hook;
    return hook;
}

QString CoreResourceLocator::executablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QStringList CoreResourceLocator::resourceFolders(const QString& executablePath) {
    QStringList folders;
    if (executablePath.isEmpty())
        return folders;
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
    const QString fileName = name + QLatin1Char('.') + ext;
    for (const QString& folder : resourceFolders) {
        if (auto path = existingFile(folder, fileName))
            return path;
    }
    if (baseFolder) {
        if (auto path = existingFile(baseFolder(), fileName))
            return path;
    }
    if (!executablePath.isEmpty()) {
        // Beside the program's real file, not beside a link to it.
        const QString resolved = QFileInfo(executablePath).canonicalFilePath();
        if (!resolved.isEmpty()) {
            if (auto path = existingFile(QFileInfo(resolved).absolutePath(), fileName))
                return path;
        }
    }
    return std::nullopt;
}

} // namespace corvane
