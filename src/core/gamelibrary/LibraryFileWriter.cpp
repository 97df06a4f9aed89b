#include "core/gamelibrary/LibraryFileWriter.h"

#include "core/storage/CodableFileStore.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane {

namespace {

template <class List> std::optional<QByteArray> encodeList(const List& list) {
    QJsonArray array;
    for (const auto& element : list) {
        QJsonObject object = element.toJson();
        if (!json::allNumbersFinite(object))
            return std::nullopt;
        array.append(std::move(object));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void appendJsonString(QByteArray& out, const QString& text) {
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
    });
    if (!plain) {
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        out.append(quoted.mid(1, quoted.size() - 2));
        return;
    }
    out.append('"').append(text.toLatin1()).append('"');
}

// Written by hand: a JSON object of several hundred thousand keys is built in
// quadratic time by QJsonObject.
std::optional<QByteArray> encodeIndex(const LibraryPositionIndex& index, qsizetype gamesCount) {
    QByteArray out;
    out.reserve(index.size() * 100);
    out.append("{\"keyVersion\":").append(QByteArray::number(LibraryFileWriter::indexKeyVersion));
    out.append(",\"gamesCount\":").append(QByteArray::number(qint64(gamesCount)));
    out.append(",\"occurrences\":{");
    bool firstKey = true;
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        if (!firstKey)
            out.append(',');
        firstKey = false;
        appendJsonString(out, it.key());
        out.append(":[");
        bool firstOccurrence = true;
        for (const auto& occurrence : it.value()) {
            if (!firstOccurrence)
                out.append(',');
            firstOccurrence = false;
            out.append("{\"gameID\":\"").append(json::uuidText(occurrence.gameID).toLatin1());
            out.append("\",\"ply\":").append(QByteArray::number(occurrence.ply));
            out.append(",\"san\":");
            appendJsonString(out, occurrence.san);
            if (occurrence.path) {
                out.append(",\"path\":");
                appendJsonString(out, *occurrence.path);
            }
            out.append('}');
        }
        out.append(']');
    }
    out.append("}}");
    return out;
}

} // namespace

LibraryFileWriter::Outcome LibraryFileWriter::write(const LibrarySaveSnapshot& snapshot) {
    std::lock_guard guard(lock_);
    if (snapshot.generation < latestGeneration_)
        return Outcome::skipped;
    latestGeneration_ = snapshot.generation;
    ++sequencesRun_;
    if (beforeSequence_)
        beforeSequence_();
    return writeSequence(snapshot) ? Outcome::written : Outcome::failed;
}

qint64 LibraryFileWriter::latestGeneration() {
    std::lock_guard guard(lock_);
    return latestGeneration_;
}

void LibraryFileWriter::setBeforeSequence(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    beforeSequence_ = std::move(hook);
}

bool LibraryFileWriter::writeSequence(const LibrarySaveSnapshot& snapshot) {
    const QDir dir(snapshot.folder);
    const auto folders = encodeList(snapshot.folders);
    if (!folders ||
        !CodableFileStore::writeAtomically(dir.filePath(QStringLiteral("folders.json")), *folders))
        return false;
    // Encoded before the backup, so a failure leaves both files as they were.
    const auto games = encodeList(snapshot.games);
    if (!games)
        return false;
    const QString gamesPath = dir.filePath(QStringLiteral("games.json"));
    backupGamesFile(gamesPath);
    if (!CodableFileStore::writeAtomically(gamesPath, *games))
        return false;
    if (snapshot.index) {
        const auto index = encodeIndex(*snapshot.index, snapshot.games.size());
        if (!index || !CodableFileStore::writeAtomically(dir.filePath(QStringLiteral("index.json")), *index))
            return false;
    }
    const auto smartFolders = encodeList(snapshot.smartFolders);
    return smartFolders && CodableFileStore::writeAtomically(
                               dir.filePath(QStringLiteral("smartFolders.json")), *smartFolders);
}

void LibraryFileWriter::backupGamesFile(const QString& path) {
    if (!QFile::exists(path))
        return;
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    QFile::copy(path, backup);
}

} // namespace corvane
