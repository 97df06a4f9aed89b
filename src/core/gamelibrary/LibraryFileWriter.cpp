/*
 * Writes a library snapshot to its JSON files, one sequence at a time under a mutex. write turns
 * away a snapshot older than the last one begun, decides whether the index on disk is already
 * current, and passes the rest to writeSequence, which stops at the first failure. What succeeded
 * is remembered, so a later save can leave the index alone and back up the games file.
 */
#include "core/gamelibrary/LibraryFileWriter.h"

#include "core/library/LibraryGamesJson.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/JsonCoding.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

namespace {

template <class List> std::optional<QByteArray> encodeList(const List& list) {
    QJsonArray array;
    for (const auto& element : list) {
        QJsonObject object = element.toJson();
        // JSON has no NaN or infinity, so one such number gives up the whole list and its file is
        // not written.
        if (!json::allNumbersFinite(object))
            return std::nullopt;
        array.append(std::move(object));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

LibraryFileWriter::Outcome LibraryFileWriter::write(const LibrarySaveSnapshot& snapshot) {
    std::lock_guard guard(lock_);
    if (snapshot.generation < latestGeneration_)
        return Outcome::skipped;
    // Noted before writing, so a failed sequence counts too: once 7 has begun, 6 is skipped and 7
    // may be tried again.
    latestGeneration_ = snapshot.generation;
    ++sequencesRun_;
    if (beforeSequence_)
        beforeSequence_();
    // The games' count and digest are written in the file too: a game without
    // moves changes them and not the index.
    std::optional<WrittenIndex> index;
    if (snapshot.index)
        index = WrittenIndex{snapshot.indexRevision, snapshot.games.size(),
                             PositionIndexFile::digestOf(snapshot.games)};
    const bool skipIndex = index && writtenIndex_ == index;
    // Forgotten until the sequence succeeds: a failure part way leaves unsure what index.json
    // holds, and the next save that carries an index must write it.
    if (index && !skipIndex)
        writtenIndex_.reset();
    QElapsedTimer timer;
    timer.start();
    const bool written = writeSequence(snapshot, skipIndex, index ? index->digest : QByteArray(),
                                       snapshot.gamesFileWhole || wroteGames_);
    const qint64 nanos = timer.nsecsElapsed();
    sequencesNanos_ += nanos;
    if (nanos > longestSequenceNanos_)
        longestSequenceNanos_ = nanos;
    if (!written)
        return Outcome::failed;
    wroteGames_ = true;
    if (index)
        writtenIndex_ = index;
    return Outcome::written;
}

qint64 LibraryFileWriter::latestGeneration() {
    std::lock_guard guard(lock_);
    return latestGeneration_;
}

void LibraryFileWriter::setBeforeSequence(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    beforeSequence_ = std::move(hook);
}

bool LibraryFileWriter::writeSequence(const LibrarySaveSnapshot& snapshot, bool skipIndex,
                                      const QByteArray& digest, bool backUpGames) {
    const QDir dir(snapshot.folder);
    // A failure further down does not undo files already replaced, so they may be newer than the
    // rest until a save succeeds.
    const auto folders = encodeList(snapshot.folders);
    if (!folders ||
        !CodableFileStore::writeAtomically(dir.filePath(QStringLiteral("folders.json")), *folders))
        return false;
    // Encoded before the backup, so a failure leaves both files as they were.
    const QByteArray games = LibraryGamesJson::encode(snapshot.games);
    const QString gamesPath = dir.filePath(QStringLiteral("games.json"));
    // Copied before the write, so the backup holds the games as they stood before this save.
    if (backUpGames)
        backupGamesFile(gamesPath);
    if (!CodableFileStore::writeAtomically(gamesPath, games))
        return false;
    if (snapshot.index && !skipIndex &&
        !PositionIndexFile::write(dir.filePath(QStringLiteral("index.json")), *snapshot.index,
                                  snapshot.games.size(),
                                  digest.isEmpty() ? PositionIndexFile::digestOf(snapshot.games) : digest))
        return false;
    const auto smartFolders = encodeList(snapshot.smartFolders);
    return smartFolders && CodableFileStore::writeAtomically(
                               dir.filePath(QStringLiteral("smartFolders.json")), *smartFolders);
}

void LibraryFileWriter::backupGamesFile(const QString& path) {
    if (!QFile::exists(path))
        return;
    const QString backup = path + QStringLiteral(".bak");
    // QFile::copy does not overwrite; without the removal the first backup would stay for good.
    QFile::remove(backup);
    QFile::copy(path, backup);
}

} // namespace corvane
