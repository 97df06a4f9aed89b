#pragma once

#include "core/gamelibrary/PositionIndexFile.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
#include "core/library/PositionOccurrence.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace corvane {

// What one save writes, taken on the UI thread and then owned by the writer.
// The lists share their data with the library's until either side changes.
struct LibrarySaveSnapshot {
    qint64 generation = 0;
    QString folder;
    QList<GameFolder> folders;
    QList<LibraryGame> games;
    QList<SmartFolder> smartFolders;
    // Only while the index has changed since "index.json" was written.
    std::optional<LibraryPositionIndex> index;
    // Names the index's state: a state already written is not written again.
    qint64 indexRevision = 0;
    // "games.json" on disk read whole at load. When not, it is never copied
    // over "games.json.bak", which may hold the last whole copy, until a save replaced it.
    bool gamesFileWhole = true;
};

// Serialises the writes of one library's files, from the background saves and
// from a flush alike, so that an older snapshot never lands after a newer one.
class LibraryFileWriter {
  public:
    enum class Outcome { written, skipped, failed };

    // Under the lock: skipped when a newer generation has already started; an
    // equal one is written again.
    Outcome write(const LibrarySaveSnapshot& snapshot);

    // Generation of the newest write sequence started; -1 before the first.
    qint64 latestGeneration();
    // Write sequences run so far, whatever their outcome.
    int sequencesRun() const { return sequencesRun_.load(); }
    // How long they took, in milliseconds: all of them, and the longest.
    double sequencesMs() const { return double(sequencesNanos_.load()) / 1e6; }
    double longestSequenceMs() const { return double(longestSequenceNanos_.load()) / 1e6; }

    // Runs under the lock before each sequence: lets a test hold a write in progress.
    void setBeforeSequence(std::function<void()> hook);

    // The files in order, stopping at the first error: "folders.json",
    // "games.json" (after its backup), "index.json" when given, "smartFolders.json".
    // `skipIndex`: "index.json" already holds the snapshot's index. `digest`:
    // of the snapshot's games, worked out here when empty. `backUpGames`: the
    // "games.json" there now may become the backup.
    static bool writeSequence(const LibrarySaveSnapshot& snapshot, bool skipIndex = false,
                              const QByteArray& digest = {}, bool backUpGames = true);
    // Copies an existing file to "<path>.bak"; failures are ignored.
    static void backupGamesFile(const QString& path);

  private:
    std::mutex lock_;
    qint64 latestGeneration_ = -1;
    struct WrittenIndex {
        qint64 revision = 0;
        qsizetype gamesCount = 0;
        QByteArray digest;
        bool operator==(const WrittenIndex&) const = default;
    };
    // The last "index.json" written: a save queued behind the one writing it finds it done.
    std::optional<WrittenIndex> writtenIndex_;
    std::atomic<int> sequencesRun_{0};
    std::atomic<qint64> sequencesNanos_{0};
    std::atomic<qint64> longestSequenceNanos_{0};
    // A sequence of this writer wrote "games.json": what is there now is whole.
    bool wroteGames_ = false;
    std::function<void()> beforeSequence_;
};

} // namespace corvane
