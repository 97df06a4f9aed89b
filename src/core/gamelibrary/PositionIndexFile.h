#pragma once

#include "core/gamelibrary/LibraryPositionIndex.h"
#include "core/library/LibraryGame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace corvane {

// "index.json": the library's position index with its key version, the
// number of games it was built from and a digest of those games. Read and
// written directly rather than through QJsonDocument, which takes seconds for
// the hundreds of thousands of keys of a large library.
struct PositionIndexFile {
    static constexpr qint64 currentKeyVersion = 4;

    qint64 keyVersion = 0;
    qint64 gamesCount = 0;
    // Empty in a file written without one.
    QByteArray sourceDigest;
    LibraryPositionIndex occurrences;

    // Of the games' ids and texts, whatever their order: an edit that keeps the
    // count of games (a PGN replaced, one game deleted and another added) still
    // changes it, so a file left behind by an interrupted save is not trusted.
    static QByteArray digestOf(const QList<LibraryGame>& games);

    // Compact JSON of the current key version; UUIDs in upper case, no "path" on the main line.
    static QByteArray encode(const LibraryPositionIndex& index, qsizetype gamesCount,
                             const QByteArray& sourceDigest = {});
    // Any JSON object with the three members, in any order, other members ignored.
    // The file is taken whole or not at all: a single malformed occurrence gives none.
    static std::optional<PositionIndexFile> decode(QByteArrayView bytes);
    // The occurrences of a file of the current version built from that many
    // games and, when the file has a digest, from games of that digest; none
    // otherwise. Stops as soon as the version, count or digest says no.
    static std::optional<LibraryPositionIndex> decodeCurrent(QByteArrayView bytes, qsizetype gamesCount,
                                                             const QByteArray& sourceDigest = {});

    // The file of a large library runs to hundreds of megabytes: it is written
    // and read in chunks through one small buffer, as fresh memory
    // costs more to touch than the text costs to encode or decode.
    // encode's bytes, replacing the file in one step; false when it could not.
    static bool write(const QString& path, const LibraryPositionIndex& index, qsizetype gamesCount,
                      const QByteArray& sourceDigest = {});
    // A smaller file is read on one thread: starting the others and joining
    // their parts costs more than they save (15 ms on one thread against 45 on
    // six for the 7 MB of 1,000 games).
    static constexpr qint64 parallelReadBytes = qint64(4) << 20;
    // decodeCurrent of the file's bytes; none when it cannot be read. The
    // games the file most likely names, the library's, are found faster.
    static std::optional<LibraryPositionIndex> readCurrent(const QString& path, qsizetype gamesCount,
                                                           const QByteArray& sourceDigest = {},
                                                           const QList<LibraryGame>& likelyGames = {});
    // readCurrent of the file built from these games. Their digest takes a good
    // part of a large library's read: it is worked out while the file is read,
    // and the file refused only once read when its digest is another.
    static std::optional<LibraryPositionIndex> readCurrentOf(const QString& path,
                                                             const QList<LibraryGame>& games);
};

} // namespace corvane
