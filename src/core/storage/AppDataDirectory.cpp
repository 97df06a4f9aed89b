/*
 * Resolves the folder that holds the application's data. An installed provider answers first;
 * otherwise the override does, and failing that the standard location, once an older folder has
 * been given the current name. The override is shared between threads under a mutex, and the
 * rename attempt is guarded by a once flag.
 */
#include "core/storage/AppDataDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <utility>

namespace corvane {

namespace {

// Guards overrideFolder; both accessors hold it, and the getter returns a copy.
std::mutex overrideMutex;
std::optional<QString> overrideFolder;
std::once_flag legacyMoveOnce;

const QString dataFolderName = QStringLiteral("Corvane");

} // namespace

Hook<QString()>& appDataDirectoryProvider() {
    static Hook<QString()> hook;
    return hook;
}

QString appDataDirectory() {
    if (auto provider = appDataDirectoryProvider().get())
        return provider();
    return standardAppDataDirectory();
}

void setAppDataDirectoryOverride(std::optional<QString> folder) {
    std::lock_guard lock(overrideMutex);
    overrideFolder = std::move(folder);
}

std::optional<QString> appDataDirectoryOverride() {
    std::lock_guard lock(overrideMutex);
    return overrideFolder;
}

std::optional<QString> userDataBaseFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    return base;
}

QString dataFolderUnder(const std::optional<QString>& baseFolder) {
    return QDir(baseFolder.value_or(QDir::tempPath())).filePath(dataFolderName);
}

QString standardAppDataDirectory() {
    if (auto folder = appDataDirectoryOverride())
        return *folder;
    // The move must come before the path is handed out: a caller that created the folder first
    // would make the move refuse.
    migrateLegacyDataFolder();
    return dataFolderUnder(userDataBaseFolder());
}

void migrateLegacyDataFolder() {
    // Concurrent callers wait here until the move has ended. The override is tested inside, so a
    // first call made while it is set uses up the only attempt, and clearing it later moves
    // nothing. Calling standardAppDataDirectory() from this block would re-enter the same flag and
    // deadlock.
    std::call_once(legacyMoveOnce, [] {
        if (appDataDirectoryOverride())
            return;
        // The temporary folder is never searched for an older edition's data.
        if (auto base = userDataBaseFolder())
            moveLegacyDataFolder(*base);
    });
}

bool moveLegacyDataFolder(const QString& baseFolder) {
    const QDir base(baseFolder);
    const QString target = base.filePath(dataFolderName);
    // An existing data folder, even empty, is never merged or replaced.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    // The first folder found decides the result: if its rename fails, the second name is not
    // tried.
    for (const QString& legacy : {QStringLiteral("Ombrevale"), QStringLiteral("Tessalt")}) {
        const QString source = base.filePath(legacy);
        if (QFileInfo::exists(source))
            return QDir().rename(source, target);
    }
    return false;
}

} // namespace corvane
