#pragma once

#include "concurrency/Hook.h"
#include "core/library/LibraryGame.h"
#include "core/library/SmartFolderCriteria.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class GameDocument;
class LibrarySavePipeline;

// The library's games and folders, with what is kept beside them for fast
// lookups: games by id and by source key, the search text, the parsed
// documents of recently opened games and the folders' dominant players.
// Every change it makes ends with a save request.
class LibraryGameStore final : public QObject {
    Q_OBJECT

  public:
    static constexpr int parsedDocumentLimit = 64;
    static constexpr int dominantPlayerMinimumGames = 5;
    static constexpr double dominantPlayerShare = 0.9;

    explicit LibraryGameStore(LibrarySavePipeline& saves, QObject* parent = nullptr);

    // ---- Observed members: a write of an equal list notifies nobody ------------
    const QList<GameFolder>& folders() const { return folders_; }
    void setFolders(QList<GameFolder> folders);
    const QList<LibraryGame>& games() const { return games_; }
    // Moves with every saved change and with every change of the list, saved
    // or not, and already has when gamesChanged is emitted.
    qint64 contentRevision() const;
    // Moves with every change of the list and of nothing else: what is worked
    // out of the games alone (the browser's rows, the sidebar's counts) is
    // kept across saves of other changes.
    qint64 gamesVersion() const { return changeCount_; }
    void setGames(QList<LibraryGame> games);
    // What setGames and rebuildDedupeIndex work out of a list, made ahead on any thread.
    struct PreparedGames {
        QList<LibraryGame> games;
        QList<QString> searchKeys;
        QHash<QUuid, qsizetype> positionByID;
        QHash<QString, QUuid> dedupeIndex;
        QList<QString> sourceKeys;
    };
    static PreparedGames prepare(QList<LibraryGame> games);
    // setGames then rebuildDedupeIndex, with nothing left to work out.
    void setPreparedGames(PreparedGames prepared);
    // In-place changes: they always notify.
    void replaceGameAt(qsizetype position, LibraryGame game);
    // Many games replaced in place as one change, told once; positions out of range are passed over.
    void replaceGamesAt(std::vector<std::pair<qsizetype, LibraryGame>> changes);
    // The list `games` takes the place of the current one as one change, told
    // once: a copy of the list at `basedOn` (its gamesVersion) changed off the
    // UI thread at `positions` only, each game keeping its id and text. False,
    // with nothing done, when the list has changed since.
    bool installChangedGames(QList<LibraryGame> games, qint64 basedOn,
                             const std::vector<qsizetype>& positions);
    void appendGames(const QList<LibraryGame>& games);
    // Rises whenever a game's id or text may have changed, so that what was
    // derived from the moves of an earlier list can tell it is out of date.
    qint64 movesVersion() const { return movesVersion_; }

    // ---- Lookups ------------------------------------------------------------
    std::optional<LibraryGame> game(const QUuid& id) const;
    std::optional<qsizetype> positionOf(const QUuid& id) const;
    bool containsGame(const QUuid& id) const { return positionByID_.contains(id); }
    bool containsSourceKey(const QString& sourceKey) const { return dedupeIndex_.contains(sourceKey); }
    std::optional<QUuid> gameIDForSourceKey(const QString& sourceKey) const;
    // Each source key names the first game in library order that has it.
    void rebuildDedupeIndex();
    // Every game's source key, in order, when `games` is the current list (or
    // a copy of it that still shares it); none otherwise. Kept beside the
    // list, so that whoever keys the games by source (the browser's rows)
    // does not hash 100,000 texts again.
    const QList<QString>* sourceKeysOf(const QList<LibraryGame>& games) const;
    // The key names the game unless another game already holds it.
    void claimSourceKey(const QString& sourceKey, const QUuid& gameID);
    // The key is forgotten when it named that game.
    void releaseSourceKey(const QString& sourceKey, const QUuid& gameID);
    QList<LibraryGame> gamesMatching(const SmartFolderCriteria& criteria,
                                     const QSet<QUuid>& analyzedIDs) const;
    QSet<QString> myNames() const;
    std::shared_ptr<GameDocument> parsedDocument(const LibraryGame& game);
    // Drops the kept documents of those games; an id without one changes nothing.
    void evictParsedDocuments(const QSet<QUuid>& gameIDs);

    // ---- Removing and filing games ---------------------------------------------
    // Drops the games and frees their source keys, in one change of the list;
    // the others keep their order. The caller saves.
    void removeGames(const QSet<QUuid>& gameIDs);
    // Files the games into the folder (none: the root) in one change of the
    // list; true when any moved. The caller saves.
    bool moveGames(const QSet<QUuid>& gameIDs, const std::optional<QUuid>& folderID);

    // ---- Folders -------------------------------------------------------------
    std::optional<GameFolder> folderWithID(const QUuid& id) const;
    GameFolder createFolder(const QString& name);
    void renameFolder(const QUuid& id, const QString& name);
    void deleteFolder(const QUuid& id);
    qsizetype gameCountInFolder(const QUuid& id) const;
    QList<LibraryGame> gamesInFolder(const QUuid& folderID) const;
    std::optional<QString> collectionPlayer(const QUuid& folderID) const;
    std::optional<QString> dominantPlayer(const QUuid& folderID) const;

    // ---- Tags and matching ---------------------------------------------------
    void addTag(const QUuid& tagID, const QUuid& gameID);
    void removeTag(const QUuid& tagID, const QUuid& gameID);
    void removeTagFromAllGames(const QUuid& tagID);
    void setLastMatchedAt(const QUuid& gameID, const QDateTime& date);
    // One change and one save for all the listed games of the library.
    void setLastMatchedAt(const QList<QUuid>& gameIDs, const QDateTime& date);

    // Where the user's own account names come from; none until the accounts exist.
    static Hook<QStringList()>& accountNamesSource();

  signals:
    void foldersChanged();
    void gamesChanged();

  private:
    void gamesReplaced(const QList<LibraryGame>& previous);
    void refreshSearchText() const;
    void refreshStaleKeys() const;
    void noteGame(qsizetype position);
    // replaceGameAt without telling; true when the ids no longer map to positions.
    bool storeGameAt(qsizetype position, LibraryGame game);
    void changed();
    // Applies `change` to a copy of the game and saves, unless the game is unknown or `change` declines.
    template <class Change> void changeGame(const QUuid& gameID, Change change);

    LibrarySavePipeline& saves_;
    QList<GameFolder> folders_;
    QList<LibraryGame> games_;
    qint64 changeCount_ = 0;
    qint64 movesVersion_ = 0;
    // Kept beside games_, one per game, rebuilt only when a searched field changes.
    mutable QList<QString> searchKeys_;
    // Positions whose key no longer follows its game, until a search reads the keys.
    mutable std::vector<qsizetype> staleKeys_;
    // The same keys end to end, so that a search is one pass over contiguous text;
    // rebuilt on the first search after a change of the keys.
    mutable QString searchText_;
    mutable std::vector<qsizetype> searchStarts_;
    mutable bool searchTextStale_ = true;
    QHash<QUuid, qsizetype> positionByID_;
    QHash<QString, QUuid> dedupeIndex_;
    // One per game, once made; stale after a whole new list until asked for.
    mutable QList<QString> sourceKeys_;
    mutable bool sourceKeysStale_ = true;
    QHash<QUuid, std::shared_ptr<GameDocument>> parsedDocs_;
    QList<QUuid> parsedDocsOrder_;
    mutable std::optional<std::pair<QStringList, QSet<QString>>> myNamesCache_;
    struct DominantEntry {
        qint64 revision = 0;
        std::optional<QString> name;
    };
    mutable QHash<QUuid, DominantEntry> dominantCache_;
};

} // namespace corvane
