/*
 * Loads files through a caller's decoder and saves them atomically, without overwriting content
 * that could not be kept. Each load ends in readAndDecode, which records in a process-wide set
 * whether the path may be written again. Each save passes through writeAtomically, which consults
 * that set first. The protection therefore depends on loading a path before saving to it.
 */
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
// Held in memory only, so a new process starts with no path protected.
std::set<QString> protectedPaths;

void setProtected(const QString& path, bool isProtected) {
    // The absolute path is the key, so relative and absolute spellings of one file match; links
    // are not resolved, and a link and its target count as two paths.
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

// Keeps the bytes of a damaged file beside it, under a name not yet taken.
bool copyAside(const QString& path, const QByteArray& bytes) {
    // The time has a resolution of one second, so two damaged copies could ask for the same name;
    // hence the search for a free one.
    const QString target =
        firstFreePath(CodableFileStore::corruptPath(path, QDateTime::currentSecsSinceEpoch()));
    return writeFileAtomically(target, bytes, QFileInfo(path).permissions());
}

} // namespace

QString CodableFileStore::corruptPath(const QString& path, qint64 secondsSince1970) {
    return path + QStringLiteral(".corrupt-") + QString::number(secondsSince1970);
}

Hook<std::optional<QByteArray>(const QString&)>& CodableFileStore::fileReader() {
    static Hook<std::optional<QByteArray>(const QString&)> hook;
    return hook;
}

void CodableFileStore::readAndDecode(const QString& path,
                                     const std::function<bool(const QByteArray&)>& decode) {
    // A missing file is not a failure: the caller's value stays empty and the protected set is
    // left as it was.
    if (!QFileInfo::exists(path))
        return;
    const auto reader = fileReader().get();
    // An installed hook replaces the real read entirely.
    const std::optional<QByteArray> bytes = reader ? reader(path) : readWholeFile(path);
    // A copy would need the same read: only refusing to save keeps what is there.
    if (!bytes) {
        setProtected(path, true);
        return;
    }
    // Success lifts an earlier protection. On failure the path becomes protected only if the file
    // had bytes and copying them aside failed; otherwise saving is allowed.
    if (decode(*bytes)) {
        setProtected(path, false);
        return;
    }
    // An empty file holds nothing worth keeping.
    setProtected(path, !bytes->isEmpty() && !copyAside(path, *bytes));
}

std::optional<QJsonDocument> CodableFileStore::loadJson(const QString& path) {
    return load<QJsonDocument>(path, [](const QByteArray& bytes) -> std::optional<QJsonDocument> {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        // Returning nothing here counts as a failed decode, which makes readAndDecode set the file
        // aside.
        if (error.error != QJsonParseError::NoError || document.isNull())
            return std::nullopt;
        return document;
    });
}

bool CodableFileStore::saveJson(const QJsonDocument& document, const QString& path) {
    return writeAtomically(path, document.toJson(QJsonDocument::Compact));
}

bool CodableFileStore::writeAtomically(const QString& path, const QByteArray& bytes,
                                       std::optional<QFileDevice::Permissions> permissions,
                                       int* errorNumber) {
    if (isProtected(path)) {
        // Zero lets the caller tell this refusal from a system error, as no system call was made.
        if (errorNumber)
            *errorNumber = 0;
        return false;
    }
    return writeFileAtomically(path, bytes, permissions, nullptr, errorNumber);
}

} // namespace corvane
