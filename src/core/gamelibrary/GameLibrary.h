#pragma once

#include "concurrency/Hook.h"
#include "core/gamelibrary/LibraryFileWriter.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
#include "core/library/PositionMatches.h"
#include "core/library/SmartFolderCriteria.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class GameDocument;
struct GameTags;

// The one store of the user's library: games, folders and smart folders, kept
// in JSON files in the Library folder. Lives on the UI thread; every change
// ends with scheduleSave(), which writes the files later off the UI thread.
class GameLibrary final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{800};
    static constexpr int parsedDocumentLimit = 64;

    enum class GamesDecodeKind { intact, partial, unreadable };
    struct GamesDecodeOutcome {
        GamesDecodeKind kind = GamesDecodeKind::unreadable;
        // All games when intact, the readable ones in file order when partial.
        QList<LibraryGame> games;
    };

    // The Library folder of the data folder when none is given; it is created
    // when it can be. Nothing is read until load().
    explicit GameLibrary(std::optional<QString> folder = std::nullopt, QObject* parent = nullptr);
    ~GameLibrary() override;

    const QString& folder() const { return folder_; }

    // ---- Observed members: a write of an equal list notifies nobody --------------
    const QList<GameFolder>& folders() const { return folders_; }
    void setFolders(QList<GameFolder> folders);
    const QList<SmartFolder>& smartFolders() const { return smartFolders_; }
    void setSmartFolders(QList<SmartFolder> smartFolders);
    const QList<LibraryGame>& games() const { return games_; }
    void setGames(QList<LibraryGame> games);
    // In-place changes: they always notify.
    void replaceGameAt(qsizetype position, LibraryGame game);
    void appendGames(const QList<LibraryGame>& games);
    qint64 revision() const { return revision_; }
    bool isBuildingIndex() const { return isBuildingIndex_; }
    void setBuildingIndex(bool building);

    // ---- Lookups --------------------------------------------------------------
    // The game with that id; the later one when a hand-edited file repeats it.
    std::optional<LibraryGame> game(const QUuid& id) const;
    std::optional<qsizetype> positionOf(const QUuid& id) const;
    bool containsSourceKey(const QString& sourceKey) const { return dedupeIndex_.contains(sourceKey); }
    // The id of the game that holds the source key, when one does.
    std::optional<QUuid> gameIDForSourceKey(const QString& sourceKey) const;
    // The games the criteria accept, in library order; every game when they set nothing.
    QList<LibraryGame> gamesMatching(const SmartFolderCriteria& criteria,
                                     const QSet<QUuid>& analyzedIDs) const;
    // The user's own account names, trimmed and lower-cased; cached while the raw list is unchanged.
    QSet<QString> myNames() const;
    // The document of a game's PGN, parsed once and kept among the last 64; none when it does not parse.
    std::shared_ptr<GameDocument> parsedDocument(const LibraryGame& game);
    // "UTCDate" and "UTCTime" read as one UTC instant; none when either is missing, empty, "?" or malformed.
    static std::optional<QDateTime> utcDateFromTags(const GameTags& tags);
    bool containsGame(const QUuid& id) const { return positionByID_.contains(id); }

    // ---- Folders ------------------------------------------------------------------
    std::optional<GameFolder> folderWithID(const QUuid& id) const;
    // A top-level folder; a blank name becomes "Sans titre".
    GameFolder createFolder(const QString& name);
    // An unknown id or a blank name changes and saves nothing.
    void renameFolder(const QUuid& id, const QString& name);
    // Its games go back to the root; saves even for an unknown id.
    void deleteFolder(const QUuid& id);
    qsizetype gameCountInFolder(const QUuid& id) const;

    // ---- Folder games and players -----------------------------------------------------
    static constexpr int dominantPlayerMinimumGames = 5;
    static constexpr double dominantPlayerShare = 0.9;
    // Newest first; undated games last, in library order.
    QList<LibraryGame> gamesInFolder(const QUuid& folderID) const;
    // The user's choice under "ghost.collectionPlayer.<UUID>" (empty: none), else the dominant player.
    std::optional<QString> collectionPlayer(const QUuid& folderID) const;
    // A name present in at least 90 % of the folder's games (at least 5), written as in the
    // newest game holding it; computed once per revision.
    std::optional<QString> dominantPlayer(const QUuid& folderID) const;
    void forgetParsedDocuments(const QList<QUuid>& gameIDs);

    // ---- Tags and matching -----------------------------------------------------------
    void addTag(const QUuid& tagID, const QUuid& gameID);
    void removeTag(const QUuid& tagID, const QUuid& gameID);
    void removeTagFromAllGames(const QUuid& tagID);
    // Saves on every call for a game of the library.
    void setLastMatchedAt(const QUuid& gameID, const QDateTime& date);

    // ---- Smart folders ------------------------------------------------------------
    // Lookups take the first smart folder with the id.
    std::optional<SmartFolder> smartFolderWithID(const QUuid& id) const;
    // A blank name becomes "Sans titre".
    SmartFolder createSmartFolder(const QString& name, const SmartFolderCriteria& criteria);
    // An unknown id or a blank name changes and saves nothing.
    void renameSmartFolder(const QUuid& id, const QString& name);
    // Saves even when the criteria are unchanged.
    void updateSmartFolderCriteria(const QUuid& id, const SmartFolderCriteria& criteria);
    // Removes every smart folder with the id; saves even when there was none.
    void deleteSmartFolder(const QUuid& id);

    // ---- Records of documents (LibraryGameRecord.cpp) ------------------------------
    // The web address of a document: its "Link" tag when present, else its
    // Site. Only an absolute http(s) URL with a host counts, so that bare
    // site names such as "Hastings ENG" never give two games one key.
    static std::optional<QUrl> documentURL(const GameDocument& document);
    // A new record of the library root for a document, added at `now`.
    static LibraryGame makeLibraryGame(const GameDocument& document, const QDateTime& now);
    // A PGN date "yyyy.MM.dd" at local midnight; none for "", "?" or any unknown part.
    static std::optional<QDateTime> parsePGNDate(const QString& text);
    // A whole decimal number with an optional sign, nothing else; none otherwise.
    static std::optional<qint64> parseRating(const QString& text);

    // ---- Files ------------------------------------------------------------------
    // Reads the files once at start-up; never saves and leaves revision as it is.
    void load();
    static GamesDecodeOutcome decodeGames(const QByteArray& bytes);
    void applyLoadedGames(QList<LibraryGame> games);
    // True when the files may be written: no damaged games file is waiting for its copy.
    bool ensureRecoveryCopy();
    QString recoveryCopyPath(const QByteArray& bytes) const;
    bool isSavingSuspended() const { return pendingRecoveryData_.has_value() || unreadableGamesFile_; }
    void saveDateBackfillAttempted();
    const QSet<QUuid>& dateBackfillAttempted() const { return dateBackfillAttempted_; }
    // First 32 hex digits of the SHA-256 of the sorted keys joined by "|".
    static QString orphanSignature(const QSet<QString>& keys);
    void storeOrphanSignature(const QString& signature);
    const std::optional<QString>& loadedOrphanSignature() const { return loadedOrphanSignature_; }

    // ---- Start-up ------------------------------------------------------------
    // Gives games dated on a bare day the start time of their UTC tags; each game is examined once.
    void backfillDates();
    // Reconciles the games' analysis keys with the analysis cache.
    void checkOrphanAnalyses() { reconcileAnalysisKeys(); }
    // Gives keyless games (and, when the unclaimed results changed since the
    // last launch, games without a complete result) the key of an unclaimed
    // result of the same main line, else the key derived from their PGN.
    void reconcileAnalysisKeys();

    // ---- Saving ------------------------------------------------------------------
    // Counts the change and replaces any pending save by one that writes after
    // the delay. False while saving is suspended for a damaged games file.
    bool scheduleSave();
    // Writes what is pending now, on this thread; waits for a write in progress.
    void flush();
    bool hasPendingChanges() const { return hasPendingChanges_; }
    qint64 saveGeneration() const { return saveGeneration_; }
    LibraryFileWriter& fileWriter() { return *fileWriter_; }
    void setSaveDelay(std::chrono::milliseconds delay) { saveDelay_ = delay; }
    // Returns once every deferred save started before the call has run or been dropped.
    static void waitForDeferredSaves();

    // ---- Position index -------------------------------------------------------------
    static constexpr qint64 positionIndexEntryLimit = 50000;
    // The paced rebuild gives the UI thread back for a moment after each slice of games.
    static constexpr int rebuildSliceGames = 25;
    static constexpr std::chrono::milliseconds rebuildPause{8};

    const LibraryPositionIndex& positionIndex() const { return index_; }
    bool isIndexLoaded() const { return indexLoaded_; }
    bool isIndexDirty() const { return indexDirty_; }
    void markIndexDirty() { indexDirty_ = true; }
    // Makes the index usable without blocking: reads "index.json" off the UI thread
    // (isBuildingIndex is set meanwhile), or starts a paced rebuild.
    void ensurePositionIndex();
    // Makes the index complete before returning; cancels a paced rebuild and
    // waits for a read of "index.json" in progress.
    void ensurePositionIndexNow();
    // Installs "index.json" when it is readable, of the current version and counts the games.
    bool loadPositionIndexFile();
    void rebuildPositionIndexNow();
    void startPositionIndexRebuild();
    // Callers schedule the save.
    void removeFromPositionIndex(const QSet<QUuid>& gameIDs);
    // Each source key names the first game in library order that has it.
    void rebuildDedupeIndex();

    // ---- Position queries ---------------------------------------------------------
    struct PositionHit {
        LibraryGame game;
        qint64 ply = 0;
        std::optional<QString> path;
        QString san;
    };
    // One hit per game that played a move from the position: its main line first, then its lowest ply.
    QList<PositionHit> searchPosition(const QString& fen);
    // The moves played from the position, each game counted once per move; the player is
    // compared with White when playerIsWhite, else with Black, ignoring case only.
    PositionMatches moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                              const std::optional<QString>& player, bool playerIsWhite);

    // ---- Operations on games -----------------------------------------------------
    // Appends the games whose source key is new and whose PGN parses, in input order;
    // returns those added and saves once when there is one.
    QList<LibraryGame> addGames(const QList<LibraryGame>& games);
    // Replaces a game's text and everything derived from it; an unknown id changes nothing.
    void replacePGN(const QUuid& gameID, const QString& pgn);
    // Lets the library's copy of an analysed game learn its analysis key, exact date,
    // platform and opening; a game not in the library is left alone.
    void refreshFromDocument(const GameDocument& document);
    // A stored time of day stays; a bare day gives way to a different date.
    static bool shouldReplaceDate(const LibraryGame& game, const QDateTime& date);

    // Starts the quiet pass that classifies the openings of the games, of a snapshot, whose
    // classification is missing or older; it writes into the current games and saves once.
    void reclassifyOpenings(const QList<LibraryGame>& games);
    static constexpr std::chrono::milliseconds reclassifyDelay{1500};
    static constexpr int reclassifySliceGames = 50;
    static constexpr std::chrono::milliseconds reclassifyPause{16};
    void setReclassifyDelay(std::chrono::milliseconds delay) { reclassifyDelay_ = delay; }

    // Where the user's own account names come from; none until the accounts exist.
    static Hook<QStringList()>& accountNamesSource();

  signals:
    void foldersChanged();
    void smartFoldersChanged();
    void gamesChanged();
    void revisionChanged();
    void isBuildingIndexChanged();
    // The opening pass gives the UI thread back after that many parsed games.
    void reclassificationPaused(int parsedGames);
    void reclassificationFinished(int updatedGames);

  private:
    struct SaveTicket;
    struct IndexRebuild;
    struct IndexLoad;
    struct Reclassification;

    void continueIndexRebuild(std::shared_ptr<IndexRebuild> rebuild);
    void startIndexLoad();
    void finishIndexLoad(const std::shared_ptr<IndexLoad>& load);
    // Waits for the read and keeps its index when it still fits the games; consumes the load.
    bool installIndexLoad(IndexLoad& load);
    // Drops a paced rebuild and a read in progress; a read's result arriving later is ignored.
    void stopIndexWork();
    void continueReclassification(std::shared_ptr<Reclassification> pass);
    void finishReclassification(const Reclassification& pass);

    void gamesReplaced(const QList<LibraryGame>& previous);
    void refreshSearchText() const;
    // Appends the index entries of a parsed game; false when it has none.
    bool indexDocument(const GameDocument& document, const QUuid& gameID);
    void noteGame(qsizetype position);
    LibrarySaveSnapshot snapshot() const;
    void finishDeferredSave(bool failed, qint64 generation);
    void reportSaveFailure();
    void cancelSaveTask();
    bool retryUnreadableGamesFile();
    void markSaved();

    QString folder_;
    QList<GameFolder> folders_;
    QList<SmartFolder> smartFolders_;
    QList<LibraryGame> games_;
    // Kept beside games_, one per game, rebuilt only when a searched field changes.
    QList<QString> searchKeys_;
    // The same keys end to end, so that a search is one pass over contiguous text;
    // rebuilt on the first search after a change of the keys.
    mutable QString searchText_;
    mutable std::vector<qsizetype> searchStarts_;
    mutable bool searchTextStale_ = true;
    qint64 revision_ = 0;
    // Rises whenever a game's id or text may have changed, so that a read of
    // "index.json" begun for an earlier list can tell it is out of date.
    qint64 movesVersion_ = 0;
    LibraryPositionIndex index_;
    bool indexLoaded_ = false;
    bool indexDirty_ = false;
    bool isBuildingIndex_ = false;
    std::shared_ptr<IndexRebuild> indexRebuildTask_;
    std::shared_ptr<IndexLoad> indexLoad_;
    std::chrono::milliseconds reclassifyDelay_ = reclassifyDelay;
    QHash<QUuid, qsizetype> positionByID_;
    QHash<QString, QUuid> dedupeIndex_;
    QHash<QUuid, std::shared_ptr<GameDocument>> parsedDocs_;
    QList<QUuid> parsedDocsOrder_;
    QSet<QUuid> dateBackfillAttempted_;
    std::optional<QString> loadedOrphanSignature_;
    std::shared_ptr<SaveTicket> saveTask_;
    std::shared_ptr<LibraryFileWriter> fileWriter_;
    std::optional<QByteArray> pendingRecoveryData_;
    // A "smartFolders.json" that could not be decoded, until its copy is kept aside.
    std::optional<QByteArray> pendingSmartFoldersRecovery_;
    // "games.json" exists but could not be read: it must never be written over.
    bool unreadableGamesFile_ = false;
    bool hasPendingChanges_ = false;
    qint64 saveGeneration_ = 0;
    bool didReportSaveFailure_ = false;
    mutable std::optional<std::pair<QStringList, QSet<QString>>> myNamesCache_;
    struct DominantEntry {
        qint64 revision = 0;
        std::optional<QString> name;
    };
    mutable QHash<QUuid, DominantEntry> dominantCache_;
    std::chrono::milliseconds saveDelay_ = defaultSaveDelay;
};

} // namespace corvane
