#pragma once

#include "concurrency/Hook.h"
#include "core/gamelibrary/LibraryFileWriter.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"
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
    static std::optional<QDateTime> utcDate(const GameTags& tags);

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
    // Reconciles the games' analysis keys with the analysis cache. Waits for the analysis cache.
    void checkOrphanAnalyses();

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

    // ---- Position index, filled by the position index ------------------------------
    const LibraryPositionIndex& positionIndex() const { return index_; }
    bool isIndexLoaded() const { return indexLoaded_; }
    bool isIndexDirty() const { return indexDirty_; }
    void markIndexDirty() { indexDirty_ = true; }
    // Each source key names the first game in library order that has it.
    void rebuildDedupeIndex();

    // ---- Operations on games -----------------------------------------------------
    // Appends the games whose source key is new and whose PGN parses, in input order;
    // returns those added and saves once when there is one.
    QList<LibraryGame> addGames(const QList<LibraryGame>& games);
    // Brings the opening classification of loaded games up to date. Waits for the openings.
    void reclassifyOpenings(const QList<LibraryGame>& games);

    // Where the user's own account names come from; none until the accounts exist.
    static Hook<QStringList()>& accountNamesSource();

  signals:
    void foldersChanged();
    void smartFoldersChanged();
    void gamesChanged();
    void revisionChanged();
    void isBuildingIndexChanged();

  private:
    struct SaveTicket;

    void gamesReplaced(const QList<LibraryGame>& previous);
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
    qint64 revision_ = 0;
    LibraryPositionIndex index_;
    bool indexLoaded_ = false;
    bool indexDirty_ = false;
    bool isBuildingIndex_ = false;
    QHash<QUuid, qsizetype> positionByID_;
    QHash<QString, QUuid> dedupeIndex_;
    QHash<QUuid, std::shared_ptr<GameDocument>> parsedDocs_;
    QList<QUuid> parsedDocsOrder_;
    QSet<QUuid> dateBackfillAttempted_;
    std::optional<QString> loadedOrphanSignature_;
    std::shared_ptr<SaveTicket> saveTask_;
    std::shared_ptr<LibraryFileWriter> fileWriter_;
    std::optional<QByteArray> pendingRecoveryData_;
    // "games.json" exists but could not be read: it must never be written over.
    bool unreadableGamesFile_ = false;
    bool hasPendingChanges_ = false;
    qint64 saveGeneration_ = 0;
    bool didReportSaveFailure_ = false;
    mutable std::optional<std::pair<QStringList, QSet<QString>>> myNamesCache_;
    std::chrono::milliseconds saveDelay_ = defaultSaveDelay;
};

} // namespace corvane
