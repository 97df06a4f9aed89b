#include "core/storage/CodableFileStore.h"

#include "core/util/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace corvane {

namespace {

// Paths whose content could be neither read nor preserved this run.
std::mutex protectedMutex;
std::set<QString> protectedPaths;

void setProtected(const QString& path, bool isProtected) {
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(protectedMutex);
    if (isProtected)
        protectedPaths.insert(key);
    else
        protectedPaths.erase(key);
}

bool isProtected(const QString& path) {
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(protectedMutex);
    return protectedPaths.count(key) != 0;
}

// Copies the damaged file beside itself under a name not yet taken.
bool copyAside(const QString& path) {
    const QString base = CodableFileStore::corruptPath(path, QDateTime::currentSecsSinceEpoch());
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QFile::copy(path, target);
}

} // namespace

QString CodableFileStore::corruptPath(const QString& path, qint64 secondsSince1970) {
    return path + QStringLiteral(".corrupt-") + QString::number(secondsSince1970);
}

void CodableFileStore::readAndDecode(const QString& path,
                                     const std::function<bool(const QByteArray&)>& decode) {
    QFileInfo info(path);
    if (!info.exists())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setProtected(path, true);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setProtected(path, !copyAside(path));
        return;
    }
    if (decode(bytes)) {
        setProtected(path, false);
        return;
    }
    // An empty file holds nothing worth keeping.
    setProtected(path, !bytes.isEmpty() && !copyAside(path));
}

std::optional<QJsonDocument> CodableFileStore::loadJson(const QString& path) {
    return load<QJsonDocument>(path, [](const QByteArray& bytes) -> std::optional<QJsonDocument> {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || document.isNull())
            return std::nullopt;
        return document;
    });
}

bool CodableFileStore::saveJson(const QJsonDocument& document, const QString& path) {
    return writeAtomically(path, document.toJson(QJsonDocument::Compact));
}

bool CodableFileStore::writeAtomically(const QString& path, const QByteArray& bytes,
                                       std::optional<QFileDevice::Permissions> permissions) {
    return !isProtected(path) && writeFileAtomically(path, bytes, permissions);
}

} // namespace corvane
