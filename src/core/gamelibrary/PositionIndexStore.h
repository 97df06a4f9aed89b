#pragma once

#include "core/gamelibrary/PositionIndexFile.h"
#include "core/library/LibraryGame.h"
#include "core/library/PositionIndexBuilder.h"
#include "core/library/PositionMatches.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class LibraryGameStore;
class LibrarySavePipeline;

// The index of the positions played from in the library's games, kept in step
// with the games and with "index.json", and the position queries it answers.
// It is made usable on first use: read from its file off the UI thread, or
// rebuilt in slices on the UI thread.
class PositionIndexStore final : public QObject {
    Q_OBJECT

  public:
    static constexpr qint64 entryLimit = 50000;
    // The paced rebuild gives the UI thread back for a moment after each slice of games.
    static constexpr int rebuildSliceGames = 25;
    static constexpr std::chrono::milliseconds rebuildPause{8};

    struct PositionHit {
        LibraryGame game;
        qint64 ply = 0;
        std::optional<QString> path;
        // The move played from the position there; empty where the game ends at it.
        QString san;
    };

    PositionIndexStore(QString filePath, const LibraryGameStore& games, LibrarySavePipeline& saves,
                       QObject* parent = nullptr);
    ~PositionIndexStore() override;

    const LibraryPositionIndex& positionIndex() const { return index_; }
    bool isIndexLoaded() const { return indexLoaded_; }
    bool isIndexDirty() const { return indexDirty_; }
    void markIndexDirty() { indexDirty_ = true; }
    // Rises with every change of the index's contents.
    qint64 indexRevision() const { return indexRevision_; }
    // The file holds the index as it is now.
    void markIndexSaved() { indexDirty_ = false; }
    bool isBuildingIndex() const { return isBuildingIndex_; }
    void setBuildingIndex(bool building);

    // Back to nothing loaded, as after reading the library's files.
    void unload();
    void ensurePositionIndex();
    void ensurePositionIndexNow();
    bool loadPositionIndexFile();
    void rebuildPositionIndexNow();
    void startPositionIndexRebuild();
    void removeFromPositionIndex(const QSet<QUuid>& gameIDs);
    // Appends the entries of a parsed game; false when it has none.
    bool indexDocument(const GameDocument& document, const QUuid& gameID);
    // The entries of a parsed game, its final position among them; any thread.
    static std::vector<PositionIndexBuilder::Entry> positionsOf(const GameDocument& document,
                                                                const QUuid& gameID);
    // Appends entries made by positionsOf.
    void indexPositions(std::vector<PositionIndexBuilder::Entry> positions);

    QList<PositionHit> searchPosition(const QString& fen);
    PositionMatches moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                              const std::optional<QString>& player, bool playerIsWhite);

  signals:
    void isBuildingIndexChanged();

  private:
    struct IndexRebuild;
    struct IndexLoad;

    void continueIndexRebuild(std::shared_ptr<IndexRebuild> rebuild);
    void startIndexLoad();
    void finishIndexLoad(const std::shared_ptr<IndexLoad>& load);
    // Waits for the read and keeps its index when it still fits the games; consumes the load.
    bool installIndexLoad(IndexLoad& load);
    // Drops a paced rebuild and a read in progress; a read's result arriving later is ignored.
    void stopIndexWork();

    QString filePath_;
    const LibraryGameStore& games_;
    LibrarySavePipeline& saves_;
    LibraryPositionIndex index_;
    bool indexLoaded_ = false;
    bool indexDirty_ = false;
    bool isBuildingIndex_ = false;
    std::shared_ptr<IndexRebuild> indexRebuildTask_;
    std::shared_ptr<IndexLoad> indexLoad_;
    qint64 indexRevision_ = 0;
    // The last answers of moveStats: the explorer asks again for the positions
    // it steps back to, and a frequent position has tens of thousands of sources.
    struct CachedStats;
    std::vector<CachedStats> statsCache_;
    struct GameRows;
    std::unique_ptr<GameRows> gameRows_;
};

} // namespace corvane
