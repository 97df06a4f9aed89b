#include "core/storage/DataBackup.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace corvane {

namespace {

namespace fs = std::filesystem;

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
    return QStringLiteral("Impossible de copier « %1 » : %2")
        .arg(item, QString::fromStdString(error.message()));
}

} // namespace

QString DataBackup::folderName(const QDateTime& when) {
    return QStringLiteral("Corvane-backup-") + when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

DataBackup::Outcome DataBackup::write(const QString& destination, const QDateTime& when) const {
    Outcome outcome;
    outcome.folder = QDir(destination).filePath(folderName(when));
    const fs::path target = pathOf(outcome.folder);
    const fs::path data = pathOf(dataFolder);
    std::error_code error;
    fs::create_directories(target, error);
    if (error) {
        outcome.error = QStringLiteral("Impossible de créer le dossier de sauvegarde : ") +
                        QString::fromStdString(error.message());
        return outcome;
    }
    // The library is the backup: it is copied even when missing, which fails.
    if (const auto e = copyItem(data / "Library", target / "Library")) {
        outcome.error = failure(QStringLiteral("Library"), e);
        return outcome;
    }
    const std::pair<fs::path, const char*> optional[] = {
        {pathOf(analysisCacheFolder), "AnalysisCache"},
        // The library's tags, studies and exercises live beside "Library", not in it.
        {data / "Studies", "Studies"},
        {data / "Exercices", "Exercices"},
        {data / "tags.json", "tags.json"},
    };
    for (const auto& [from, name] : optional) {
        if (!fs::exists(from, error))
            continue;
        if (const auto e = copyItem(from, target / name)) {
            outcome.error = failure(QString::fromLatin1(name), e);
            return outcome;
        }
    }
    if (fs::exists(data / "LichessCache", error))
        copyItem(data / "LichessCache", target / "LichessCache");
    return outcome;
}

} // namespace corvane
