#pragma once

#include "concurrency/Hook.h"
#include "core/gamelibrary/LibraryFileWriter.h"
#include "core/gamelibrary/LibraryFiles.h"
#include "core/gamelibrary/LibraryGameStore.h"
#include "core/gamelibrary/LibraryMaintenance.h"
#include "core/gamelibrary/LibrarySavePipeline.h"
#include "core/gamelibrary/PositionIndexStore.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/gamelibrary/SmartFolderStore.h"
#include "core/library/LibraryGame.h"
#include "core/library/PositionMatches.h"
#include "core/library/SmartFolderCriteria.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
struct GameTags;

// The one store of the user's library: games, folders and smart folders, kept
// in JSON files in the Library folder. Lives on the UI thread; every change
// ends with scheduleSave(), which writes the files later off the UI thread.
// It puts together the parts that each keep one concern, and carries out the
// operations that touch several of them.
class GameLibrary final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultSaveDelay = LibrarySavePipeline::defaultSaveDelay;
    static constexpr int parsedDocumentLimit = LibraryGameStore::parsedDocumentLimit;

    using GamesDecodeKind = LibraryFiles::GamesDecodeKind;
    using GamesDecodeOutcome = LibraryFiles::GamesDecodeOutcome;

    // The Library folder of the data folder when none is given; it is created
    // when it can be. Nothing is read until load().
    explicit GameLibrary(std::optional<QString> folder = std::nullopt, QObject* parent = nullptr);
    ~GameLibrary() override;

    const QString& folder() const { return files_.folder(); }

    // ---- Observed members: a write of an equal list notifies nobody --------------
    const QList<GameFolder>& folders() const { return store_.folders(); }
    void setFolders(QList<GameFolder> folders) { store_.setFolders(std::move(folders)); }
    const QList<SmartFolder>& smartFolders() const { return smartFolderStore_.smartFolders(); }
    void setSmartFolders(QList<SmartFolder> smartFolders) {
        smartFolderStore_.setSmartFolders(std::move(smartFolders));
    }
    const QList<LibraryGame>& games() const { return store_.games(); }
    void setGames(QList<LibraryGame> games) { store_.setGames(std::move(games)); }
    // In-place changes: they always notify.
    void replaceGameAt(qsizetype position, LibraryGame game) {
        store_.replaceGameAt(position, std::move(game));
    }
    void appendGames(const QList<LibraryGame>& games) { store_.appendGames(games); }
    qint64 revision() const { return saves_.revision(); }
    // What views' caches of the games are keyed on: unlike revision, it also
    // moves when the list changes without a save, before gamesChanged.
    qint64 contentRevision() const { return store_.contentRevision(); }
    // Moves with every change of the games list only, before gamesChanged.
    qint64 gamesVersion() const { return store_.gamesVersion(); }
    bool isBuildingIndex() const { return indexStore_.isBuildingIndex(); }
    void setBuildingIndex(bool building) { indexStore_.setBuildingIndex(building); }

    // ---- Games read off the UI thread --------------------------------------------
    struct PreparedGame {
        LibraryGame game;
        std::vector<PositionIndexBuilder::Entry> positions;
        QString sourceKey; // the game's
    };
    // The record of a parsed game and its positions, as addGames would make
    // them; safe from any thread.
    static PreparedGame prepareGame(const GameDocument& document, const QDateTime& now);
    // As addGames for games prepared elsewhere, without parsing them again or
    // waiting for the position index.
    QList<LibraryGame> addPreparedGames(std::vector<PreparedGame> games);

    // ---- Lookups --------------------------------------------------------------
    // The game with that id; the later one when a hand-edited file repeats it.
    std::optional<LibraryGame> game(const QUuid& id) const { return store_.game(id); }
    std::optional<qsizetype> positionOf(const QUuid& id) const { return store_.positionOf(id); }
    bool containsSourceKey(const QString& sourceKey) const { return store_.containsSourceKey(sourceKey); }
    // Every game's source key, in order, while `games` is the library's list; none otherwise.
    const QList<QString>* sourceKeysOf(const QList<LibraryGame>& games) const {
        return store_.sourceKeysOf(games);
    }
    // The id of the game that holds the source key, when one does.
    std::optional<QUuid> gameIDForSourceKey(const QString& sourceKey) const {
        return store_.gameIDForSourceKey(sourceKey);
    }
    // The games the criteria accept, in library order; every game when they set nothing.
    QList<LibraryGame> gamesMatching(const SmartFolderCriteria& criteria,
                                     const QSet<QUuid>& analyzedIDs) const {
        return store_.gamesMatching(criteria, analyzedIDs);
    }
    // The user's own account names, trimmed and lower-cased; cached while the raw list is unchanged.
    QSet<QString> myNames() const { return store_.myNames(); }
    // The document of a game's PGN, parsed once and kept among the last 64; none when it does not parse.
    std::shared_ptr<GameDocument> parsedDocument(const LibraryGame& game) {
        return store_.parsedDocument(game);
    }
    // "UTCDate" and "UTCTime" read as one UTC instant; none when either is missing, empty, "?" or malformed.
    static std::optional<QDateTime> utcDateFromTags(const GameTags& tags) {
        return LibraryMaintenance::utcDateFromTags(tags);
    }
    bool containsGame(const QUuid& id) const { return store_.containsGame(id); }

    // ---- Folders ------------------------------------------------------------------
    std::optional<GameFolder> folderWithID(const QUuid& id) const { return store_.folderWithID(id); }
    // A top-level folder; a blank name becomes "Sans titre".
    GameFolder createFolder(const QString& name) { return store_.createFolder(name); }
    // An unknown id or a blank name changes and saves nothing.
    void renameFolder(const QUuid& id, const QString& name) { store_.renameFolder(id, name); }
    // Its games go back to the root; saves even for an unknown id.
    void deleteFolder(const QUuid& id) { store_.deleteFolder(id); }
    qsizetype gameCountInFolder(const QUuid& id) const { return store_.gameCountInFolder(id); }

    // ---- Folder games and players -----------------------------------------------------
    static constexpr int dominantPlayerMinimumGames = LibraryGameStore::dominantPlayerMinimumGames;
    static constexpr double dominantPlayerShare = LibraryGameStore::dominantPlayerShare;
    // Newest first; undated games last, in library order.
    QList<LibraryGame> gamesInFolder(const QUuid& folderID) const { return store_.gamesInFolder(folderID); }
    // The user's choice under "ghost.collectionPlayer.<UUID>" (empty: none), else the dominant player.
    std::optional<QString> collectionPlayer(const QUuid& folderID) const {
        return store_.collectionPlayer(folderID);
    }
    // A name present in at least 90 % of the folder's games (at least 5), written as in the
    // newest game holding it; computed once per revision.
    std::optional<QString> dominantPlayer(const QUuid& folderID) const {
        return store_.dominantPlayer(folderID);
    }
    // Drops the kept parsed documents of those games, when there are any.
    void evictParsedDocuments(const QSet<QUuid>& gameIDs) { store_.evictParsedDocuments(gameIDs); }
    void evictParsedDocuments(const QList<QUuid>& gameIDs) {
        store_.evictParsedDocuments(QSet<QUuid>(gameIDs.cbegin(), gameIDs.cend()));
    }

    // ---- Tags and matching -----------------------------------------------------------
    void addTag(const QUuid& tagID, const QUuid& gameID) { store_.addTag(tagID, gameID); }
    void removeTag(const QUuid& tagID, const QUuid& gameID) { store_.removeTag(tagID, gameID); }
    void removeTagFromAllGames(const QUuid& tagID) { store_.removeTagFromAllGames(tagID); }
    // Saves on every call for a game of the library.
    void setLastMatchedAt(const QUuid& gameID, const QDateTime& date) {
        store_.setLastMatchedAt(gameID, date);
    }
    // One save for the whole list, when any of it is in the library.
    void setLastMatchedAt(const QList<QUuid>& gameIDs, const QDateTime& date) {
        store_.setLastMatchedAt(gameIDs, date);
    }

    // ---- Smart folders ------------------------------------------------------------
    // Lookups take the first smart folder with the id.
    std::optional<SmartFolder> smartFolderWithID(const QUuid& id) const {
        return smartFolderStore_.smartFolderWithID(id);
    }
    // A blank name becomes "Sans titre".
    SmartFolder createSmartFolder(const QString& name, const SmartFolderCriteria& criteria) {
        return smartFolderStore_.createSmartFolder(name, criteria);
    }
    // An unknown id or a blank name changes and saves nothing.
    void renameSmartFolder(const QUuid& id, const QString& name) {
        smartFolderStore_.renameSmartFolder(id, name);
    }
    // Saves even when the criteria are unchanged.
    void updateSmartFolderCriteria(const QUuid& id, const SmartFolderCriteria& criteria) {
        smartFolderStore_.updateSmartFolderCriteria(id, criteria);
    }
    // Removes every smart folder with the id; saves even when there was none.
    void deleteSmartFolder(const QUuid& id) { smartFolderStore_.deleteSmartFolder(id); }

    // ---- Records of documents (LibraryGameRecord.cpp) ------------------------------
    // The web address of a document: its "Link" tag when present, else its
    // Site. Only an absolute http(s) URL with a host counts, so that bare
    // site names such as "Hastings ENG" never give two games one key.
    static std::optional<QUrl> documentURL(const GameDocument& document);
    // A new record of the library root for a document, added at `now`, its
    // opening classified from its moves when the table names it.
    static LibraryGame makeLibraryGame(const GameDocument& document, const QDateTime& now);
    // A PGN date "yyyy.MM.dd" at local midnight; none for "", "?" or any unknown part.
    static std::optional<QDateTime> parsePGNDate(const QString& text);
    // A whole decimal number with an optional sign, nothing else; none otherwise.
    static std::optional<qint64> parseRating(const QString& text);

    // ---- Files ------------------------------------------------------------------
    // Reads the files once at start-up; never saves and leaves revision as it is.
    void load();
    // As load() followed by the two start-up passes (checkOrphanAnalyses,
    // backfillDates), with the files read and the games parsed off the UI
    // thread: the library stays as it is and writes nothing until they are
    // taken in, on this thread, and `loaded` is emitted. What was added
    // meanwhile is kept after what the files hold.
    void loadInBackground();
    bool isLoading() const { return pendingLoad_ != nullptr; }
    // Takes in a background read now, waiting for it; nothing when none is under way.
    void finishLoading();
    static GamesDecodeOutcome decodeGames(const QByteArray& bytes) {
        return LibraryFiles::decodeGames(bytes);
    }
    void applyLoadedGames(QList<LibraryGame> games);
    // True when the files may be written: no damaged games file is waiting for its copy.
    bool ensureRecoveryCopy() { return files_.ensureRecoveryCopy(); }
    QString recoveryCopyPath(const QByteArray& bytes) const { return files_.recoveryCopyPath(bytes); }
    bool isSavingSuspended() const { return files_.isSavingSuspended(); }
    void saveDateBackfillAttempted() { files_.saveDateBackfillAttempted(); }
    const QSet<QUuid>& dateBackfillAttempted() const { return files_.dateBackfillAttempted(); }
    // First 32 hex digits of the SHA-256 of the sorted keys joined by "|".
    static QString orphanSignature(const QSet<QString>& keys) { return LibraryFiles::orphanSignature(keys); }
    void storeOrphanSignature(const QString& signature) { files_.storeOrphanSignature(signature); }
    const std::optional<QString>& loadedOrphanSignature() const { return files_.loadedOrphanSignature(); }

    // ---- Start-up ------------------------------------------------------------
    // Gives games dated on a bare day the start time of their UTC tags; each game is examined once.
    void backfillDates() { maintenance_.backfillDates(); }
    // Reconciles the games' analysis keys with the analysis cache.
    void checkOrphanAnalyses() { reconcileAnalysisKeys(); }
    // Gives keyless games (and, when the unclaimed results changed since the
    // last launch, games without a complete result) the key of an unclaimed
    // result of the same main line, else the key derived from their PGN.
    void reconcileAnalysisKeys() { maintenance_.reconcileAnalysisKeys(); }

    // ---- Saving ------------------------------------------------------------------
    // Counts the change and replaces any pending save by one that writes after
    // the delay. False while saving is suspended for a damaged games file.
    bool scheduleSave() { return saves_.scheduleSave(); }
    // Writes what is pending now, on this thread; waits for a write in progress
    // and for the files being read.
    void flush();
    bool hasPendingChanges() const { return saves_.hasPendingChanges(); }
    qint64 saveGeneration() const { return saves_.saveGeneration(); }
    LibraryFileWriter& fileWriter() { return saves_.fileWriter(); }
    // Snapshots held by deferred saves not yet writing: one at most.
    int waitingSaveSnapshots() const { return saves_.waitingSnapshots(); }
    void setSaveDelay(std::chrono::milliseconds delay) { saves_.setSaveDelay(delay); }
    // Returns once every deferred save started before the call has run or been dropped.
    static void waitForDeferredSaves() { LibrarySavePipeline::waitForDeferredSaves(); }

    // ---- Position index -------------------------------------------------------------
    static constexpr qint64 positionIndexEntryLimit = PositionIndexStore::entryLimit;
    // The paced rebuild gives the UI thread back for a moment after each slice of games.
    static constexpr int rebuildSliceGames = PositionIndexStore::rebuildSliceGames;
    static constexpr std::chrono::milliseconds rebuildPause = PositionIndexStore::rebuildPause;

    const LibraryPositionIndex& positionIndex() const { return indexStore_.positionIndex(); }
    bool isIndexLoaded() const { return indexStore_.isIndexLoaded(); }
    bool isIndexDirty() const { return indexStore_.isIndexDirty(); }
    void markIndexDirty() { indexStore_.markIndexDirty(); }
    // Makes the index usable without blocking: reads "index.json" off the UI thread
    // (isBuildingIndex is set meanwhile), or starts a paced rebuild.
    void ensurePositionIndex() { indexStore_.ensurePositionIndex(); }
    // Makes the index complete before returning; cancels a paced rebuild and
    // waits for a read of "index.json" in progress.
    void ensurePositionIndexNow() { indexStore_.ensurePositionIndexNow(); }
    // Installs "index.json" when it is readable, of the current version and counts the games.
    bool loadPositionIndexFile() { return indexStore_.loadPositionIndexFile(); }
    void rebuildPositionIndexNow() { indexStore_.rebuildPositionIndexNow(); }
    void startPositionIndexRebuild() { indexStore_.startPositionIndexRebuild(); }
    // Callers schedule the save.
    void removeFromPositionIndex(const QSet<QUuid>& gameIDs) { indexStore_.removeFromPositionIndex(gameIDs); }
    // Each source key names the first game in library order that has it.
    void rebuildDedupeIndex() { store_.rebuildDedupeIndex(); }

    // ---- Position queries ---------------------------------------------------------
    using PositionHit = PositionIndexStore::PositionHit;
    // One hit per game that played a move from the position: its main line first, then its lowest ply.
    QList<PositionHit> searchPosition(const QString& fen) { return indexStore_.searchPosition(fen); }
    // The moves played from the position, each game counted once per move; the player is
    // compared with White when playerIsWhite, else with Black, ignoring case only.
    PositionMatches moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                              const std::optional<QString>& player, bool playerIsWhite) {
        return indexStore_.moveStats(fen, folderID, player, playerIsWhite);
    }

    // ---- Operations on games -----------------------------------------------------
    // Appends the games whose source key is new and whose PGN parses, in input order;
    // returns those added and saves once when there is one.
    QList<LibraryGame> addGames(const QList<LibraryGame>& games);
    // Deletes the games, with their source keys, kept documents and positions,
    // and saves once; ids the library does not hold are passed over, and
    // nothing is saved when none is left. Tags, folders and saved views stay.
    void removeGames(const QList<QUuid>& gameIDs);
    // Files the games into the folder, none being the root, keeping their
    // order; saves only when one moved. A folder the library does not hold
    // (deleted meanwhile) moves nothing, so no game ends up in no place.
    void moveGames(const QList<QUuid>& gameIDs, const std::optional<QUuid>& folderID) {
        moveGames(QSet<QUuid>(gameIDs.cbegin(), gameIDs.cend()), folderID);
    }
    void moveGames(const QSet<QUuid>& gameIDs, const std::optional<QUuid>& folderID);
    // Replaces a game's text and everything derived from it; an unknown id changes nothing.
    void replacePGN(const QUuid& gameID, const QString& pgn);
    // Lets the library's copy of an analysed game learn its analysis key, exact date,
    // platform and opening; a game not in the library is left alone.
    void refreshFromDocument(const GameDocument& document);
    // A stored time of day stays; a bare day gives way to a different date.
    static bool shouldReplaceDate(const LibraryGame& game, const QDateTime& date) {
        return LibraryMaintenance::shouldReplaceDate(game, date);
    }

    // Starts the quiet pass that classifies the openings of the games, of a snapshot, whose
    // classification is missing or older; it writes into the current games and saves
    // once per batch of reclassifyBatchGames, and once at the end.
    void reclassifyOpenings(const QList<LibraryGame>& games) { maintenance_.reclassifyOpenings(games); }
    static constexpr std::chrono::milliseconds reclassifyDelay = LibraryMaintenance::defaultReclassifyDelay;
    static constexpr int reclassifySliceGames = LibraryMaintenance::reclassifySliceGames;
    static constexpr std::chrono::milliseconds reclassifyPause = LibraryMaintenance::reclassifyPause;
    void setReclassifyDelay(std::chrono::milliseconds delay) { maintenance_.setReclassifyDelay(delay); }
    static constexpr int reclassifyBatchGames = LibraryMaintenance::defaultReclassifyBatchGames;
    void setReclassifyBatchGames(int games) { maintenance_.setReclassifyBatchGames(games); }

    // Where the user's own account names come from; none until the accounts exist.
    static Hook<QStringList()>& accountNamesSource() { return LibraryGameStore::accountNamesSource(); }

  signals:
    // The files read by loadInBackground() are in.
    void loaded();
    void foldersChanged();
    void smartFoldersChanged();
    void gamesChanged();
    void revisionChanged();
    void isBuildingIndexChanged();
    // The opening pass gives the UI thread back after that many parsed games.
    void reclassificationPaused(int parsedGames);
    void reclassificationApplied(int updatedGames);
    void reclassificationFinished(int updatedGames);

  private:
    struct PendingLoad;

    LibrarySaveSnapshot saveSnapshot() const;
    void install(LibraryFiles::Contents contents);
    // What follows new games read from the files.
    void gamesLoaded();

    // Declared in the order they depend on one another.
    LibraryFiles files_;
    LibrarySavePipeline saves_;
    LibraryGameStore store_;
    SmartFolderStore smartFolderStore_;
    PositionIndexStore indexStore_;
    LibraryMaintenance maintenance_;
    std::shared_ptr<PendingLoad> pendingLoad_;
};

} // namespace corvane
