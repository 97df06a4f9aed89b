#include "core/storage/CoreResourceLocator.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

Hook<QString()>& CoreResourceLocator::resourceBaseFolder() {
    static Hook<QString()> hook;
    return hook;
}

QString CoreResourceLocator::executablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QStringList CoreResourceLocator::resourceFolders(const QString& executablePath) {
    QStringList folders;
    if (!executablePath.isEmpty())
        folders << QDir::cleanPath(QFileInfo(executablePath).absolutePath() +
                                   QStringLiteral("/../share/corvane"));
#ifdef CORVANE_RESOURCE_DIR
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
