#pragma once

#include "core/gamelibrary/SmartFolder.h"
#include "core/library/LibraryGame.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// The files of the Library folder as read at start-up, the copies that keep a
// damaged file aside before anything overwrites it, and the small files that
// only the start-up passes use. The main files are written by the save pipeline.
class LibraryFiles {
  public:
    enum class GamesDecodeKind { intact, partial, unreadable };
    enum class GamesFileFault { missing, empty, unreadable };
    struct GamesDecodeOutcome {
        GamesDecodeKind kind = GamesDecodeKind::unreadable;
        // All games when intact, the readable ones in file order when partial.
        QList<LibraryGame> games;
    };
    // What the files hold; a list is absent when its file gives nothing to install.
    struct Contents {
        std::optional<QList<GameFolder>> folders;
        std::optional<QList<LibraryGame>> games;
        std::optional<QList<SmartFolder>> smartFolders;
    };

    // The Library folder of the data folder when none is given; it is created when it can be.
    explicit LibraryFiles(std::optional<QString> folder);

    const QString& folder() const { return folder_; }
    QString filePath(const QString& name) const;

    // What the folder's files hold, with what their reading found wrong; made on any thread.
    struct Reading {
        Contents contents;
        // "games.json" exists but could not be read.
        bool gamesFileLocked = false;
        GamesDecodeKind gamesKind = GamesDecodeKind::intact;
        // The games come from "games.json.bak": "games.json" is missing, empty or
        // unreadable. Their count is kept: the games may be handed on before the reading is installed.
        struct BackupOpened {
            GamesFileFault fault = GamesFileFault::unreadable;
            qsizetype games = 0;
        };
        std::optional<BackupOpened> gamesFromBackup;
        // "games.json" read whole: it may replace "games.json.bak", which otherwise
        // may be the last whole copy of the games.
        bool gamesFileWhole = true;
        // The bytes of a damaged games or smart folders file, to keep aside.
        std::optional<QByteArray> damagedGames;
        std::optional<QByteArray> damagedSmartFolders;
        QSet<QUuid> dateBackfillAttempted;
        std::optional<QString> orphanSignature;
    };
    // Reads every file of the folder; touches no state, so it may run off the UI thread.
    static Reading readFolder(const QString& folder);
    // Takes a reading in: a damaged games or smart folders file is kept aside,
    // and the user told, before its contents are handed over.
    Contents install(Reading reading);
    // Both at once, on this thread.
    Contents read() { return install(readFolder(folder_)); }
    static GamesDecodeOutcome decodeGames(const QByteArray& bytes);

    // True when the files may be written: no damaged games file is waiting for its copy.
    bool ensureRecoveryCopy();
    QString recoveryCopyPath(const QByteArray& bytes) const;
    bool isSavingSuspended() const { return pendingRecoveryData_.has_value() || unreadableGamesFile_; }
    // Whether "games.json" on disk was read whole at load, so that a save may copy it to the backup.
    bool gamesFileWhole() const { return gamesFileWhole_; }
    // "La bibliothèque a été ouverte depuis sa copie de sauvegarde…".
    static QString backupOpenedMessage(GamesFileFault fault, qsizetype games);

    QSet<QUuid>& dateBackfillAttempted() { return dateBackfillAttempted_; }
    const QSet<QUuid>& dateBackfillAttempted() const { return dateBackfillAttempted_; }
    void saveDateBackfillAttempted();
    static void writeDateBackfillAttempted(const QString& folder, const QSet<QUuid>& ids);

    // First 32 hex digits of the SHA-256 of the sorted keys joined by "|".
    static QString orphanSignature(const QSet<QString>& keys);
    void storeOrphanSignature(const QString& signature);
    const std::optional<QString>& loadedOrphanSignature() const { return loadedOrphanSignature_; }

  private:
    bool retryUnreadableGamesFile();

    QString folder_;
    QSet<QUuid> dateBackfillAttempted_;
    std::optional<QString> loadedOrphanSignature_;
    std::optional<QByteArray> pendingRecoveryData_;
    // A "smartFolders.json" that could not be decoded, until its copy is kept aside.
    std::optional<QByteArray> pendingSmartFoldersRecovery_;
    // "games.json" exists but could not be read: it must never be written over.
    bool unreadableGamesFile_ = false;
    bool gamesFileWhole_ = true;
};

} // namespace corvane
