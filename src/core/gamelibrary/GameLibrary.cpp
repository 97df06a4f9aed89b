#include "core/gamelibrary/GameLibrary.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/library/LibraryQuery.h"
#include "core/library/PositionIndexBuilder.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/positions/PositionKey.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"
#include "core/util/SHA256Portable.h"
#include "core/util/ToastSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QStringMatcher>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

namespace corvane {

namespace {

const QString gamesFileName = QStringLiteral("games.json");
const QString foldersFileName = QStringLiteral("folders.json");
const QString legacyFoldersFileName = QStringLiteral("collections.json");
const QString smartFoldersFileName = QStringLiteral("smartFolders.json");
const QString backfillFileName = QStringLiteral("dateBackfillAttempted.json");
const QString orphanSignatureFileName = QStringLiteral("analysisOrphanSignature.txt");
const QString indexFileName = QStringLiteral("index.json");
const QString untitledName = QStringLiteral("Sans titre");
// Between the joined search keys; a lower-cased name never holds it.
constexpr QChar searchSeparator = QChar(0x1F);

const QString indexRebuildMessage = QStringLiteral(
    "Index des positions en cours de reconstruction — les recherches seront complètes dans quelques "
    "secondes.");

const QString partialGamesMessage =
    QStringLiteral("Certaines parties sont illisibles. Le fichier original est conservé pour récupération ; "
                   "les parties lisibles restent disponibles.");
const QString unreadableGamesMessage =
    QStringLiteral("Les parties de la bibliothèque sont illisibles. Le fichier original est conservé pour "
                   "récupération.");
const QString gamesFileLockedMessage =
    QStringLiteral("Impossible de lire le fichier des parties. L’enregistrement de la bibliothèque est "
                   "suspendu pour protéger le fichier original.");
const QString recoveryCopyFailedMessage =
    QStringLiteral("Impossible de créer la copie de récupération. L’enregistrement de la bibliothèque est "
                   "suspendu pour protéger le fichier original.");
const QString saveFailedMessage = QStringLiteral(
    "Impossible d'enregistrer la bibliothèque sur le disque. Vos modifications sont conservées "
    "et seront réenregistrées automatiquement.");

// The deferred saves of every library, one at a time, off the UI thread.
SerialExecutor& saveQueue() {
    static SerialExecutor queue("corvane.library.save");
    return queue;
}

template <class Record> std::optional<QList<Record>> decodeArray(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Record> records;
    for (const QJsonValue& value : document.array()) {
        auto record = Record::fromJson(value);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

template <class Record> std::optional<QList<Record>> loadArray(const QString& path) {
    return CodableFileStore::load<QList<Record>>(
        path, [](const QByteArray& bytes) { return decodeArray<Record>(bytes); });
}

bool isBareDay(const QDateTime& date, const QTimeZone& zone) {
    const QTime time = date.toTimeZone(zone).time();
    return time.hour() == 0 && time.minute() == 0 && time.second() == 0 && time.msec() == 0;
}

// Imports store the local midnight of the Date tag; older games the UTC one.
bool isBareDay(const QDateTime& date) {
    return isBareDay(date, QTimeZone::utc()) || isBareDay(date, QTimeZone::systemTimeZone());
}

QString searchKeyOf(const LibraryGame& game) {
    return LibraryQuery::searchKey(game.white, game.black, game.ecoCode, game.ecoName, game.url);
}

bool sameSearchedFields(const LibraryGame& a, const LibraryGame& b) {
    return a.white == b.white && a.black == b.black && a.ecoCode == b.ecoCode && a.ecoName == b.ecoName &&
           a.url == b.url;
}

bool sameMoves(const LibraryGame& a, const LibraryGame& b) {
    return a.id() == b.id() && a.pgn == b.pgn;
}

// SANs repeat endlessly across games: one shared text per move keeps the index small.
class SanPool {
  public:
    QString intern(const QString& san) {
        const auto it = pool_.constFind(san);
        if (it != pool_.cend())
            return *it;
        pool_.insert(san, san);
        return san;
    }

  private:
    QHash<QString, QString> pool_;
};

// A parsed game's entries appended to the index, their SANs shared through `sans` when given;
// false when it has none.
bool appendIndexEntries(const GameDocument& document, const QUuid& gameID, LibraryPositionIndex& index,
                        SanPool* sans = nullptr) {
    auto result = PositionIndexBuilder::build(document, gameID, PositionIndexBuilder::KeyForm::zobrist,
                                              GameLibrary::positionIndexEntryLimit);
    for (auto& entry : result.entries) {
        if (sans)
            entry.occurrence.san = sans->intern(entry.occurrence.san);
        index[entry.key].push_back(std::move(entry.occurrence));
    }
    return !result.entries.empty();
}

// A game's entries appended to the index; nothing for a game that does not parse.
void indexGame(const LibraryGame& game, LibraryPositionIndex& index, SanPool& sans) {
    if (const auto document = PGNDocumentImporter::tryParse(game.pgn))
        appendIndexEntries(*document, game.id(), index, &sans);
}

// Reads of "index.json", off the UI thread; apart from the saves so that a
// read never waits out a save's delay.
SerialExecutor& indexQueue() {
    static SerialExecutor queue("corvane.library.index");
    return queue;
}

std::optional<LibraryPositionIndex> readIndexFile(const QString& path, qsizetype gamesCount) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Mapped rather than copied: tens of megabytes of fresh memory cost more in
    // page faults than the decoding itself. A save replaces the file by renaming,
    // so the mapped one never changes under the reader.
    if (const qint64 size = file.size(); size > 0) {
        if (const uchar* mapped = file.map(0, size)) {
            auto index =
                PositionIndexFile::decodeCurrent(QByteArrayView(mapped, qsizetype(size)), gamesCount);
            file.unmap(const_cast<uchar*>(mapped));
            return index;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return PositionIndexFile::decodeCurrent(bytes, gamesCount);
}

QString keyOfFEN(const QString& fen) {
    return PositionKey::hex(PositionKey::canonical(fen).zobrist);
}

} // namespace

struct GameLibrary::IndexRebuild {
    QList<LibraryGame> games;
    LibraryPositionIndex index;
    SanPool sans;
    qsizetype next = 0;
    bool cancelled = false;
};

struct GameLibrary::IndexLoad {
    // The games the file was checked against: a read is of no use once they changed.
    qint64 movesVersion = 0;
    std::future<std::optional<LibraryPositionIndex>> result;
};

struct GameLibrary::Reclassification {
    QList<LibraryGame> games;
    qsizetype next = 0;
    int parsed = 0;
    QHash<QUuid, OpeningIdentity> found;
};

struct GameLibrary::SaveTicket {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool cancelled = false;

    void cancel() {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        wake.notify_all();
    }
    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

GameLibrary::GameLibrary(std::optional<QString> folder, QObject* parent)
    : QObject(parent), fileWriter_(std::make_shared<LibraryFileWriter>()) {
    folder_ = folder ? *folder : QDir(appDataDirectory()).filePath(QStringLiteral("Library"));
    // A folder that cannot be made shows up as the first save's failure.
    QDir().mkpath(folder_);
}

GameLibrary::~GameLibrary() = default;

Hook<QStringList()>& GameLibrary::accountNamesSource() {
    static Hook<QStringList()> hook;
    return hook;
}

// ---- Observed members ---------------------------------------------------------------

void GameLibrary::setFolders(QList<GameFolder> folders) {
    if (folders == folders_) {
        folders_ = std::move(folders);
        return;
    }
    folders_ = std::move(folders);
    emit foldersChanged();
}

void GameLibrary::setSmartFolders(QList<SmartFolder> smartFolders) {
    if (smartFolders == smartFolders_) {
        smartFolders_ = std::move(smartFolders);
        return;
    }
    smartFolders_ = std::move(smartFolders);
    emit smartFoldersChanged();
}

void GameLibrary::setGames(QList<LibraryGame> games) {
    const bool equal = games == games_;
    if (!equal && !std::equal(games.cbegin(), games.cend(), games_.cbegin(), games_.cend(), sameMoves))
        ++movesVersion_;
    QList<LibraryGame> previous = std::exchange(games_, std::move(games));
    gamesReplaced(previous);
    if (!equal)
        emit gamesChanged();
}

void GameLibrary::gamesReplaced(const QList<LibraryGame>& previous) {
    QList<QString> keys;
    keys.reserve(games_.size());
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const bool reusable =
            i < previous.size() && i < searchKeys_.size() && sameSearchedFields(previous[i], games_[i]);
        keys.push_back(reusable ? searchKeys_[i] : searchKeyOf(games_[i]));
    }
    searchKeys_ = std::move(keys);
    searchTextStale_ = true;
    positionByID_.clear();
    positionByID_.reserve(games_.size());
    for (qsizetype i = 0; i < games_.size(); ++i)
        positionByID_.insert(games_[i].id(), i);
}

void GameLibrary::noteGame(qsizetype position) {
    const LibraryGame& game = games_[position];
    const auto it = positionByID_.constFind(game.id());
    // A repeated id keeps naming its later game.
    if (it == positionByID_.cend() || *it <= position)
        positionByID_.insert(game.id(), position);
}

void GameLibrary::replaceGameAt(qsizetype position, LibraryGame game) {
    if (position < 0 || position >= games_.size())
        return;
    const bool rekey = !sameSearchedFields(games_[position], game);
    const bool sameID = games_[position].id() == game.id();
    if (!sameMoves(games_[position], game))
        ++movesVersion_;
    games_[position] = std::move(game);
    if (rekey) {
        searchKeys_[position] = searchKeyOf(games_[position]);
        searchTextStale_ = true;
    }
    if (sameID) {
        noteGame(position);
    } else {
        positionByID_.clear();
        for (qsizetype i = 0; i < games_.size(); ++i)
            positionByID_.insert(games_[i].id(), i);
    }
    emit gamesChanged();
}

void GameLibrary::appendGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return;
    ++movesVersion_;
    games_.reserve(games_.size() + games.size());
    for (const LibraryGame& game : games) {
        games_.push_back(game);
        searchKeys_.push_back(searchKeyOf(game));
        if (!searchTextStale_) {
            searchStarts_.push_back(searchText_.size());
            searchText_.append(searchKeys_.last()).append(searchSeparator);
        }
        noteGame(games_.size() - 1);
    }
    emit gamesChanged();
}

void GameLibrary::setBuildingIndex(bool building) {
    if (building == isBuildingIndex_)
        return;
    isBuildingIndex_ = building;
    emit isBuildingIndexChanged();
}

// ---- Lookups ----------------------------------------------------------------------

std::optional<qsizetype> GameLibrary::positionOf(const QUuid& id) const {
    const auto it = positionByID_.constFind(id);
    if (it == positionByID_.cend())
        return std::nullopt;
    return *it;
}

std::optional<LibraryGame> GameLibrary::game(const QUuid& id) const {
    const auto position = positionOf(id);
    if (!position)
        return std::nullopt;
    return games_[*position];
}

QList<LibraryGame> GameLibrary::gamesMatching(const SmartFolderCriteria& criteria,
                                              const QSet<QUuid>& analyzedIDs) const {
    if (criteria.isEmpty())
        return games_;
    const QString needle = LibraryQuery::searchNeedle(criteria);
    // The search needs nothing but the kept key, so it runs first and alone.
    SmartFolderCriteria rest = criteria;
    rest.searchText.reset();
    const bool searchOnly = rest.isEmpty();
    const QSet<QString> handles = searchOnly ? QSet<QString>() : myNames();
    const auto accepts = [&](qsizetype i) {
        if (searchOnly)
            return true;
        const LibraryGame& game = games_[i];
        const LibraryQuery::MatchSubject subject{game.white,
                                                 game.black,
                                                 game.result,
                                                 game.date,
                                                 game.ecoCode,
                                                 game.ecoName,
                                                 game.timeControl,
                                                 std::nullopt,
                                                 game.url,
                                                 game.tagIDs,
                                                 analyzedIDs.contains(game.id()),
                                                 searchKeys_[i]};
        return LibraryQuery::matches(subject, rest, handles);
    };
    // Positions first, then the records copied once into a list of the right size.
    std::vector<qsizetype> kept;
    if (needle.isEmpty()) {
        for (qsizetype i = 0; i < games_.size(); ++i)
            if (accepts(i))
                kept.push_back(i);
    } else if (needle.contains(searchSeparator)) {
        const QStringMatcher matcher(needle);
        for (qsizetype i = 0; i < games_.size(); ++i)
            if (matcher.indexIn(searchKeys_[i]) >= 0 && accepts(i))
                kept.push_back(i);
    } else {
        // One scan of the joined keys; after a hit the scan resumes at the next game's key.
        const QStringMatcher matcher(needle);
        refreshSearchText();
        qsizetype from = 0;
        while (true) {
            const qsizetype found = matcher.indexIn(searchText_, from);
            if (found < 0)
                break;
            const auto next = std::upper_bound(searchStarts_.cbegin(), searchStarts_.cend(), found);
            const qsizetype i = (next - searchStarts_.cbegin()) - 1;
            if (accepts(i))
                kept.push_back(i);
            if (next == searchStarts_.cend())
                break;
            from = *next;
        }
    }
    QList<LibraryGame> result;
    result.reserve(qsizetype(kept.size()));
    for (const qsizetype i : kept)
        result.push_back(games_[i]);
    return result;
}

void GameLibrary::refreshSearchText() const {
    if (!searchTextStale_)
        return;
    qsizetype length = 0;
    for (const QString& key : searchKeys_)
        length += key.size() + 1;
    searchText_.clear();
    searchText_.reserve(length);
    searchStarts_.clear();
    searchStarts_.reserve(searchKeys_.size());
    for (const QString& key : searchKeys_) {
        searchStarts_.push_back(searchText_.size());
        searchText_.append(key).append(searchSeparator);
    }
    searchTextStale_ = false;
}

QSet<QString> GameLibrary::myNames() const {
    const QStringList raw = accountNamesSource().callOr(QStringList());
    if (myNamesCache_ && myNamesCache_->first == raw)
        return myNamesCache_->second;
    QSet<QString> names;
    for (const QString& name : raw) {
        const QString cleaned = name.trimmed().toLower();
        if (!cleaned.isEmpty())
            names.insert(cleaned);
    }
    myNamesCache_ = std::make_pair(raw, names);
    return names;
}

std::shared_ptr<GameDocument> GameLibrary::parsedDocument(const LibraryGame& game) {
    if (const auto it = parsedDocs_.constFind(game.id()); it != parsedDocs_.cend())
        return *it;
    auto document = PGNDocumentImporter::tryParse(game.pgn);
    if (!document)
        return nullptr;
    parsedDocs_.insert(game.id(), document);
    parsedDocsOrder_.push_back(game.id());
    if (parsedDocsOrder_.size() > parsedDocumentLimit)
        parsedDocs_.remove(parsedDocsOrder_.takeFirst());
    return document;
}

std::optional<QDateTime> GameLibrary::utcDateFromTags(const GameTags& tags) {
    const QString day = tags.other.value(QStringLiteral("UTCDate"));
    const QString time = tags.other.value(QStringLiteral("UTCTime"));
    if (day.isEmpty() || time.isEmpty() || day == u"?" || time == u"?")
        return std::nullopt;
    // Read apart, so that no local clock change can make the instant invalid.
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy.MM.dd"));
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return QDateTime(date, clock, QTimeZone::utc());
}

// ---- Smart folders ------------------------------------------------------------------

std::optional<SmartFolder> GameLibrary::smartFolderWithID(const QUuid& id) const {
    for (const SmartFolder& folder : smartFolders_)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

SmartFolder GameLibrary::createSmartFolder(const QString& name, const SmartFolderCriteria& criteria) {
    const QString trimmed = name.trimmed();
    SmartFolder folder{QUuid::createUuid(), trimmed.isEmpty() ? untitledName : trimmed, criteria,
                       QDateTime::currentDateTimeUtc()};
    smartFolders_.push_back(folder);
    emit smartFoldersChanged();
    scheduleSave();
    return folder;
}

void GameLibrary::renameSmartFolder(const QUuid& id, const QString& name) {
    const auto it = std::find_if(smartFolders_.begin(), smartFolders_.end(),
                                 [&](const SmartFolder& folder) { return folder.id == id; });
    const QString trimmed = name.trimmed();
    if (it == smartFolders_.end() || trimmed.isEmpty())
        return;
    it->name = trimmed;
    emit smartFoldersChanged();
    scheduleSave();
}

void GameLibrary::updateSmartFolderCriteria(const QUuid& id, const SmartFolderCriteria& criteria) {
    const auto it = std::find_if(smartFolders_.begin(), smartFolders_.end(),
                                 [&](const SmartFolder& folder) { return folder.id == id; });
    if (it == smartFolders_.end())
        return;
    it->criteria = criteria;
    emit smartFoldersChanged();
    scheduleSave();
}

void GameLibrary::deleteSmartFolder(const QUuid& id) {
    smartFolders_.removeIf([&](const SmartFolder& folder) { return folder.id == id; });
    emit smartFoldersChanged();
    scheduleSave();
}

// ---- Folders --------------------------------------------------------------------------

std::optional<GameFolder> GameLibrary::folderWithID(const QUuid& id) const {
    for (const GameFolder& folder : folders_)
        if (folder.id() == id)
            return folder;
    return std::nullopt;
}

GameFolder GameLibrary::createFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    GameFolder folder(QUuid::createUuid(), trimmed.isEmpty() ? untitledName : trimmed, std::nullopt,
                      QDateTime::currentDateTimeUtc());
    folders_.push_back(folder);
    emit foldersChanged();
    scheduleSave();
    return folder;
}

void GameLibrary::renameFolder(const QUuid& id, const QString& name) {
    const auto it = std::find_if(folders_.begin(), folders_.end(),
                                 [&](const GameFolder& folder) { return folder.id() == id; });
    const QString trimmed = name.trimmed();
    if (it == folders_.end() || trimmed.isEmpty())
        return;
    it->name = trimmed;
    emit foldersChanged();
    scheduleSave();
}

void GameLibrary::deleteFolder(const QUuid& id) {
    for (LibraryGame& game : games_)
        if (game.folderID == id)
            game.folderID.reset();
    emit gamesChanged();
    folders_.removeIf([&](const GameFolder& folder) { return folder.id() == id; });
    emit foldersChanged();
    scheduleSave();
}

qsizetype GameLibrary::gameCountInFolder(const QUuid& id) const {
    return std::count_if(games_.cbegin(), games_.cend(),
                         [&](const LibraryGame& game) { return game.folderID == id; });
}

// ---- Folder games and players -----------------------------------------------------------

QList<LibraryGame> GameLibrary::gamesInFolder(const QUuid& folderID) const {
    QList<LibraryGame> games;
    for (const LibraryGame& game : games_)
        if (game.folderID == folderID)
            games.push_back(game);
    std::stable_sort(games.begin(), games.end(), [](const LibraryGame& a, const LibraryGame& b) {
        if (!a.date || !b.date)
            return a.date.has_value() && !b.date.has_value();
        return *a.date > *b.date;
    });
    return games;
}

std::optional<QString> GameLibrary::collectionPlayer(const QUuid& folderID) const {
    const QString key = QStringLiteral("ghost.collectionPlayer.") + json::uuidText(folderID);
    if (Settings::shared().contains(key)) {
        const QString chosen = Settings::shared().string(key);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
    return dominantPlayer(folderID);
}

std::optional<QString> GameLibrary::dominantPlayer(const QUuid& folderID) const {
    if (const auto cached = dominantCache_.constFind(folderID);
        cached != dominantCache_.cend() && cached->revision == revision_)
        return cached->name;
    const QList<LibraryGame> games = gamesInFolder(folderID);
    std::optional<QString> result;
    if (games.size() >= dominantPlayerMinimumGames) {
        // Counted in folder order, so that a tie goes to the name met first.
        QHash<QString, int> counts;
        QStringList order;
        for (const LibraryGame& game : games)
            for (const QString& name : {game.white, game.black}) {
                if (name.isEmpty() || name == u"?")
                    continue;
                const QString folded = name.toLower();
                if (!counts.contains(folded))
                    order.push_back(folded);
                ++counts[folded];
            }
        QString best;
        int bestCount = 0;
        for (const QString& name : order)
            if (counts.value(name) > bestCount) {
                best = name;
                bestCount = counts.value(name);
            }
        if (bestCount > 0 && bestCount >= dominantPlayerShare * double(games.size())) {
            for (const LibraryGame& game : games) {
                if (game.white.toLower() == best) {
                    result = game.white;
                    break;
                }
                if (game.black.toLower() == best) {
                    result = game.black;
                    break;
                }
            }
        }
    }
    dominantCache_.insert(folderID, DominantEntry{revision_, result});
    return result;
}

void GameLibrary::forgetParsedDocuments(const QList<QUuid>& gameIDs) {
    for (const QUuid& id : gameIDs) {
        parsedDocs_.remove(id);
        parsedDocsOrder_.removeAll(id);
    }
}

// ---- Tags and matching -------------------------------------------------------------

void GameLibrary::addTag(const QUuid& tagID, const QUuid& gameID) {
    const auto it = std::find_if(games_.cbegin(), games_.cend(),
                                 [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == games_.cend() || it->tagIDs.contains(tagID))
        return;
    LibraryGame game = *it;
    game.tagIDs.insert(tagID);
    replaceGameAt(it - games_.cbegin(), std::move(game));
    scheduleSave();
}

void GameLibrary::removeTag(const QUuid& tagID, const QUuid& gameID) {
    const auto it = std::find_if(games_.cbegin(), games_.cend(),
                                 [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == games_.cend() || !it->tagIDs.contains(tagID))
        return;
    LibraryGame game = *it;
    game.tagIDs.remove(tagID);
    replaceGameAt(it - games_.cbegin(), std::move(game));
    scheduleSave();
}

void GameLibrary::removeTagFromAllGames(const QUuid& tagID) {
    bool changed = false;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        if (!games_[i].tagIDs.contains(tagID))
            continue;
        LibraryGame game = games_[i];
        game.tagIDs.remove(tagID);
        replaceGameAt(i, std::move(game));
        changed = true;
    }
    if (changed)
        scheduleSave();
}

void GameLibrary::setLastMatchedAt(const QUuid& gameID, const QDateTime& date) {
    const auto it = std::find_if(games_.cbegin(), games_.cend(),
                                 [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == games_.cend())
        return;
    LibraryGame game = *it;
    game.lastMatchedAt = date;
    replaceGameAt(it - games_.cbegin(), std::move(game));
    scheduleSave();
}

// ---- Files ------------------------------------------------------------------------

GameLibrary::GamesDecodeOutcome GameLibrary::decodeGames(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    const QJsonArray array = document.array();
    GamesDecodeOutcome outcome;
    outcome.games.reserve(array.size());
    for (const QJsonValue& value : array)
        if (auto game = LibraryGame::fromJson(value))
            outcome.games.push_back(std::move(*game));
    if (outcome.games.size() == array.size())
        outcome.kind = GamesDecodeKind::intact;
    else
        outcome.kind = outcome.games.isEmpty() ? GamesDecodeKind::unreadable : GamesDecodeKind::partial;
    return outcome;
}

void GameLibrary::load() {
    const QDir dir(folder_);
    auto folders = loadArray<GameFolder>(dir.filePath(foldersFileName));
    if (!folders)
        folders = loadArray<GameFolder>(dir.filePath(legacyFoldersFileName));
    if (folders)
        setFolders(std::move(*folders));

    QFile file(dir.filePath(gamesFileName));
    if (file.exists()) {
        std::optional<QByteArray> bytes;
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                bytes.reset();
        }
        if (!bytes) {
            unreadableGamesFile_ = true;
            toastWarning(gamesFileLockedMessage);
        } else if (!bytes->isEmpty()) {
            GamesDecodeOutcome outcome = decodeGames(*bytes);
            if (outcome.kind != GamesDecodeKind::intact) {
                pendingRecoveryData_ = *bytes;
                ensureRecoveryCopy();
                toastWarning(outcome.kind == GamesDecodeKind::partial ? partialGamesMessage
                                                                      : unreadableGamesMessage);
            }
            if (outcome.kind != GamesDecodeKind::unreadable)
                applyLoadedGames(std::move(outcome.games));
        }
    }

    stopIndexWork();
    indexLoaded_ = false;
    index_.clear();

    QFile smartFoldersFile(dir.filePath(smartFoldersFileName));
    if (smartFoldersFile.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = smartFoldersFile.readAll();
        if (auto smartFolders = decodeArray<SmartFolder>(bytes)) {
            setSmartFolders(std::move(*smartFolders));
        } else if (!bytes.trimmed().isEmpty()) {
            // The next save writes over it: a copy is kept aside first.
            pendingSmartFoldersRecovery_ = bytes;
            ensureRecoveryCopy();
        }
    }

    QFile signature(dir.filePath(orphanSignatureFileName));
    if (signature.open(QIODevice::ReadOnly))
        loadedOrphanSignature_ = QString::fromUtf8(signature.readAll()).trimmed();
    else
        loadedOrphanSignature_.reset();

    const auto attempted = CodableFileStore::load<QSet<QUuid>>(
        dir.filePath(backfillFileName), [](const QByteArray& bytes) -> std::optional<QSet<QUuid>> {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            if (!document.isArray())
                return std::nullopt;
            return json::uuidSetValue(document.array());
        });
    dateBackfillAttempted_ = attempted.value_or(QSet<QUuid>());
}

void GameLibrary::applyLoadedGames(QList<LibraryGame> games) {
    setGames(std::move(games));
    rebuildDedupeIndex();
    LibraryAnalysisStatus::shared().refresh(games_);
    reclassifyOpenings(games_);
}

void GameLibrary::rebuildDedupeIndex() {
    dedupeIndex_.clear();
    dedupeIndex_.reserve(games_.size());
    for (const LibraryGame& game : games_) {
        const QString key = game.sourceKey();
        if (!dedupeIndex_.contains(key))
            dedupeIndex_.insert(key, game.id());
    }
}

QString GameLibrary::recoveryCopyPath(const QByteArray& bytes) const {
    return QDir(folder_).filePath(gamesFileName + QStringLiteral(".corrupt-") +
                                  SHA256Portable::hexDigest(bytes));
}

bool GameLibrary::retryUnreadableGamesFile() {
    QFile file(QDir(folder_).filePath(gamesFileName));
    if (!file.exists()) {
        unreadableGamesFile_ = false;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    unreadableGamesFile_ = false;
    // Never loaded, so it is kept aside before the library in memory replaces it.
    if (!bytes.isEmpty())
        pendingRecoveryData_ = bytes;
    return true;
}

bool GameLibrary::ensureRecoveryCopy() {
    if (unreadableGamesFile_ && !retryUnreadableGamesFile()) {
        toastError(gamesFileLockedMessage);
        return false;
    }
    if (pendingSmartFoldersRecovery_) {
        const QString path = QDir(folder_).filePath(smartFoldersFileName + QStringLiteral(".corrupt-") +
                                                    SHA256Portable::hexDigest(*pendingSmartFoldersRecovery_));
        if (!QFile::exists(path) && !writeFileAtomically(path, *pendingSmartFoldersRecovery_)) {
            toastError(recoveryCopyFailedMessage);
            return false;
        }
        pendingSmartFoldersRecovery_.reset();
    }
    if (!pendingRecoveryData_)
        return true;
    const QString path = recoveryCopyPath(*pendingRecoveryData_);
    QFile existing(path);
    const bool present = existing.open(QIODevice::ReadOnly) && existing.readAll() == *pendingRecoveryData_;
    if (!present && !writeFileAtomically(path, *pendingRecoveryData_)) {
        toastError(recoveryCopyFailedMessage);
        return false;
    }
    pendingRecoveryData_.reset();
    return true;
}

void GameLibrary::saveDateBackfillAttempted() {
    QJsonArray array;
    for (const QUuid& id : dateBackfillAttempted_)
        array.append(json::uuidText(id));
    CodableFileStore::writeAtomically(QDir(folder_).filePath(backfillFileName),
                                      QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString GameLibrary::orphanSignature(const QSet<QString>& keys) {
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    return SHA256Portable::hexDigest(sorted.join(u'|').toUtf8()).left(32);
}

void GameLibrary::storeOrphanSignature(const QString& signature) {
    writeFileAtomically(QDir(folder_).filePath(orphanSignatureFileName), signature.toUtf8());
    loadedOrphanSignature_ = signature;
}

// ---- Start-up ---------------------------------------------------------------------

void GameLibrary::backfillDates() {
    if (games_.isEmpty())
        return;
    bool attempted = false;
    int changed = 0;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const LibraryGame& game = games_[i];
        if (!game.date || !isBareDay(*game.date) || dateBackfillAttempted_.contains(game.id()))
            continue;
        dateBackfillAttempted_.insert(game.id());
        attempted = true;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        const auto date = utcDateFromTags(document->tags());
        if (!date || *date == *game.date)
            continue;
        LibraryGame dated = game;
        dated.date = *date;
        replaceGameAt(i, std::move(dated));
        ++changed;
    }
    if (attempted)
        saveDateBackfillAttempted();
    if (changed > 0)
        scheduleSave();
}

// ---- Operations on games --------------------------------------------------------------

bool GameLibrary::indexDocument(const GameDocument& document, const QUuid& gameID) {
    if (!appendIndexEntries(document, gameID, index_))
        return false;
    indexDirty_ = true;
    return true;
}

std::optional<QUuid> GameLibrary::gameIDForSourceKey(const QString& sourceKey) const {
    const auto it = dedupeIndex_.constFind(sourceKey);
    if (it == dedupeIndex_.cend())
        return std::nullopt;
    return *it;
}

QList<LibraryGame> GameLibrary::addGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return {};
    ensurePositionIndexNow();
    QList<LibraryGame> kept;
    for (const LibraryGame& game : games) {
        const QString key = game.sourceKey();
        if (dedupeIndex_.contains(key))
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        // A game without a move gives the position index nothing to find.
        if (!document || !indexDocument(*document, game.id()))
            continue;
        dedupeIndex_.insert(key, game.id());
        LibraryGame added = game;
        if (!added.analysisCacheKey)
            added.analysisCacheKey = AnalysisCache::cacheKey(*document);
        kept.push_back(std::move(added));
    }
    if (!kept.isEmpty()) {
        appendGames(kept);
        indexDirty_ = true;
        scheduleSave();
    }
    return kept;
}

void GameLibrary::replacePGN(const QUuid& gameID, const QString& pgn) {
    const auto it = std::find_if(games_.cbegin(), games_.cend(),
                                 [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == games_.cend())
        return;
    const qsizetype position = it - games_.cbegin();
    LibraryGame game = *it;
    const QString oldKey = game.sourceKey();
    game.pgn = pgn;
    if (dedupeIndex_.value(oldKey) == gameID)
        dedupeIndex_.remove(oldKey);
    const QString newKey = game.sourceKey();
    if (!dedupeIndex_.contains(newKey))
        dedupeIndex_.insert(newKey, gameID);
    const auto document = PGNDocumentImporter::tryParse(pgn);
    game.analysisCacheKey =
        document ? std::optional<QString>(AnalysisCache::cacheKey(*document)) : std::nullopt;
    replaceGameAt(position, std::move(game));
    forgetParsedDocuments({gameID});
    removeFromPositionIndex({gameID});
    if (document)
        indexDocument(*document, gameID);
    if (dateBackfillAttempted_.remove(gameID))
        saveDateBackfillAttempted();
    scheduleSave();
}

bool GameLibrary::shouldReplaceDate(const LibraryGame& game, const QDateTime& date) {
    if (!game.date)
        return true;
    return isBareDay(*game.date) && *game.date != date;
}

void GameLibrary::refreshFromDocument(const GameDocument& document) {
    const QString pgn = PGNExporter::exportGame(document, nullptr, false);
    const auto url = documentURL(document);
    const auto found = dedupeIndex_.constFind(LibraryGame::sourceKey(url, pgn));
    if (found == dedupeIndex_.cend() || !positionByID_.contains(*found))
        return;
    const auto it = std::find_if(games_.cbegin(), games_.cend(),
                                 [&](const LibraryGame& game) { return game.id() == *found; });
    if (it == games_.cend())
        return;
    const qsizetype position = it - games_.cbegin();

    QStringList sans;
    for (const auto& node : document.mainLine())
        if (const auto san = node->san())
            sans.push_back(*san);
    const auto& other = document.tags().other;
    const auto tag = [&](const QString& name) -> std::optional<QString> {
        const auto value = other.constFind(name);
        return value == other.cend() ? std::nullopt : std::optional<QString>(*value);
    };
    const auto opening = OpeningClassifier::classify(sans, tag(QStringLiteral("ECO")),
                                                     tag(QStringLiteral("Opening")), ECODatabase::shared());
    const auto platform = document.tags().platform(url ? url->host().toLower() : QString());
    const auto date = utcDateFromTags(document.tags());
    const QString cacheKey = AnalysisCache::cacheKey(document);

    LibraryGame game = *it;
    if (game.analysisCacheKey != cacheKey)
        game.analysisCacheKey = cacheKey;
    if (date && shouldReplaceDate(game, *date))
        game.date = *date;
    if (platform && game.platform != platform)
        game.platform = platform;
    if (opening) {
        game.ecoCode = opening->ecoCode;
        game.ecoName = opening->name;
        game.ecoFamily = opening->family.name;
        game.openingClassVersion = LibraryGame::currentOpeningClassVersion;
    }
    if (game == *it)
        return;
    replaceGameAt(position, std::move(game));
    scheduleSave();
}

void GameLibrary::reclassifyOpenings(const QList<LibraryGame>& games) {
    auto pass = std::make_shared<Reclassification>();
    pass->games = games;
    // Bound to this library: the pass ends with it, and never keeps it alive.
    QTimer::singleShot(reclassifyDelay_, this, [this, pass] { continueReclassification(pass); });
}

void GameLibrary::continueReclassification(std::shared_ptr<Reclassification> pass) {
    while (pass->next < pass->games.size()) {
        const LibraryGame& game = pass->games[pass->next++];
        if (game.openingClassVersion && *game.openingClassVersion >= LibraryGame::currentOpeningClassVersion)
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        QStringList sans;
        for (const auto& node : document->mainLine())
            if (const auto san = node->san())
                sans.push_back(*san);
        const auto& other = document->tags().other;
        const auto tag = [&](const QString& name) -> std::optional<QString> {
            const auto it = other.constFind(name);
            return it == other.cend() ? std::nullopt : std::optional<QString>(*it);
        };
        if (const auto identity = OpeningClassifier::classify(
                sans, tag(QStringLiteral("ECO")), tag(QStringLiteral("Opening")), ECODatabase::shared()))
            pass->found.insert(game.id(), *identity);
        if (++pass->parsed % reclassifySliceGames == 0) {
            emit reclassificationPaused(pass->parsed);
            QTimer::singleShot(reclassifyPause, this, [this, pass] { continueReclassification(pass); });
            return;
        }
    }
    finishReclassification(*pass);
}

void GameLibrary::finishReclassification(const Reclassification& pass) {
    int updated = 0;
    for (auto it = pass.found.cbegin(); it != pass.found.cend(); ++it) {
        // A game deleted meanwhile stays deleted.
        const auto position = positionOf(it.key());
        if (!position)
            continue;
        LibraryGame game = games_[*position];
        game.applyOpening(it.value());
        replaceGameAt(*position, std::move(game));
        ++updated;
    }
    if (updated > 0)
        scheduleSave();
    emit reclassificationFinished(updated);
}

// ---- Position index ---------------------------------------------------------------

void GameLibrary::ensurePositionIndex() {
    if (indexLoaded_ || isBuildingIndex_)
        return;
    // Nothing to read for an empty library, nor when the file is not there.
    if (games_.isEmpty()) {
        indexLoaded_ = true;
        return;
    }
    if (QFile::exists(QDir(folder_).filePath(indexFileName)))
        startIndexLoad();
    else
        startPositionIndexRebuild();
}

void GameLibrary::ensurePositionIndexNow() {
    std::shared_ptr<IndexLoad> load = indexLoad_;
    stopIndexWork();
    if (indexLoaded_)
        return;
    indexLoaded_ = true;
    if (load ? installIndexLoad(*load) : loadPositionIndexFile())
        return;
    if (!games_.isEmpty()) {
        rebuildPositionIndexNow();
        indexDirty_ = true;
        scheduleSave();
    }
}

bool GameLibrary::loadPositionIndexFile() {
    auto index = readIndexFile(QDir(folder_).filePath(indexFileName), games_.size());
    if (!index)
        return false;
    index_ = std::move(*index);
    indexLoaded_ = true;
    return true;
}

void GameLibrary::startIndexLoad() {
    setBuildingIndex(true);
    auto load = std::make_shared<IndexLoad>();
    load->movesVersion = movesVersion_;
    indexLoad_ = load;
    load->result = indexQueue().submit([path = QDir(folder_).filePath(indexFileName), count = games_.size(),
                                        library = QPointer(this), weak = std::weak_ptr<IndexLoad>(load)] {
        auto index = readIndexFile(path, count);
        // Back on the library's thread; a load dropped meanwhile is ignored there.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [library, weak] {
                    if (library)
                        if (auto load = weak.lock())
                            library->finishIndexLoad(load);
                },
                Qt::QueuedConnection);
        return index;
    });
}

void GameLibrary::finishIndexLoad(const std::shared_ptr<IndexLoad>& load) {
    if (load != indexLoad_)
        return;
    indexLoad_.reset();
    if (installIndexLoad(*load)) {
        setBuildingIndex(false);
        return;
    }
    // Unreadable or stale: rebuilt as when it is missing.
    if (games_.isEmpty()) {
        indexLoaded_ = true;
        setBuildingIndex(false);
        return;
    }
    startPositionIndexRebuild();
}

bool GameLibrary::installIndexLoad(IndexLoad& load) {
    std::optional<LibraryPositionIndex> index;
    try {
        index = load.result.get();
    } catch (const CancelledError&) {
        return false; // the reading thread is shutting down with the process
    }
    // A file that fitted the games of the read's start may not fit those of now,
    // even when their count is the same.
    if (!index || load.movesVersion != movesVersion_)
        return false;
    index_ = std::move(*index);
    indexLoaded_ = true;
    return true;
}

void GameLibrary::stopIndexWork() {
    if (indexRebuildTask_) {
        indexRebuildTask_->cancelled = true;
        indexRebuildTask_.reset();
    }
    indexLoad_.reset();
    setBuildingIndex(false);
}

void GameLibrary::rebuildPositionIndexNow() {
    index_.clear();
    SanPool sans;
    for (const LibraryGame& game : games_)
        indexGame(game, index_, sans);
}

void GameLibrary::startPositionIndexRebuild() {
    setBuildingIndex(true);
    showToast(indexRebuildMessage, ToastLevel::info, QStringLiteral("clock.arrow.circlepath"), 3);
    auto rebuild = std::make_shared<IndexRebuild>();
    rebuild->games = games_;
    indexRebuildTask_ = rebuild;
    QTimer::singleShot(0, this, [this, rebuild] { continueIndexRebuild(rebuild); });
}

void GameLibrary::continueIndexRebuild(std::shared_ptr<IndexRebuild> rebuild) {
    while (rebuild->next < rebuild->games.size()) {
        if (rebuild->cancelled)
            return;
        const qsizetype position = rebuild->next++;
        indexGame(rebuild->games[position], rebuild->index, rebuild->sans);
        if ((position + 1) % rebuildSliceGames == 0 && rebuild->next < rebuild->games.size()) {
            QTimer::singleShot(rebuildPause, this, [this, rebuild] { continueIndexRebuild(rebuild); });
            return;
        }
    }
    if (rebuild->cancelled)
        return;
    index_ = std::move(rebuild->index);
    indexLoaded_ = true;
    indexRebuildTask_.reset();
    setBuildingIndex(false);
    indexDirty_ = true;
    scheduleSave();
}

void GameLibrary::removeFromPositionIndex(const QSet<QUuid>& gameIDs) {
    ensurePositionIndexNow();
    indexDirty_ = true;
    if (gameIDs.isEmpty())
        return;
    for (auto it = index_.begin(); it != index_.end();) {
        const QList<PositionOccurrence>& list = it.value();
        const bool touched = std::any_of(list.cbegin(), list.cend(), [&](const PositionOccurrence& o) {
            return gameIDs.contains(o.gameID);
        });
        if (!touched) {
            ++it;
            continue;
        }
        QList<PositionOccurrence> kept;
        for (const PositionOccurrence& occurrence : list)
            if (!gameIDs.contains(occurrence.gameID))
                kept.push_back(occurrence);
        if (kept.isEmpty()) {
            it = index_.erase(it);
        } else {
            it.value() = std::move(kept);
            ++it;
        }
    }
}

// ---- Position queries -------------------------------------------------------------

QList<GameLibrary::PositionHit> GameLibrary::searchPosition(const QString& fen) {
    const QString key = keyOfFEN(fen);
    ensurePositionIndex();
    const auto found = index_.constFind(key);
    if (found == index_.cend() || found->isEmpty())
        return {};
    QHash<QUuid, const PositionOccurrence*> chosen;
    QList<QUuid> order;
    for (const PositionOccurrence& occurrence : *found) {
        if (!positionByID_.contains(occurrence.gameID))
            continue;
        auto it = chosen.find(occurrence.gameID);
        if (it == chosen.end()) {
            chosen.insert(occurrence.gameID, &occurrence);
            order.push_back(occurrence.gameID);
            continue;
        }
        const PositionOccurrence& current = **it;
        const bool better = (occurrence.isMainLine() && !current.isMainLine()) ||
                            (occurrence.isMainLine() == current.isMainLine() && occurrence.ply < current.ply);
        if (better)
            *it = &occurrence;
    }
    QList<PositionHit> hits;
    hits.reserve(order.size());
    for (const QUuid& id : order) {
        const PositionOccurrence& occurrence = *chosen.value(id);
        hits.push_back(
            PositionHit{games_[positionByID_.value(id)], occurrence.ply, occurrence.path, occurrence.san});
    }
    return hits;
}

PositionMatches GameLibrary::moveStats(const QString& fen, const std::optional<QUuid>& folderID,
                                       const std::optional<QString>& player, bool playerIsWhite) {
    const QString key = keyOfFEN(fen);
    ensurePositionIndex();
    const auto found = index_.constFind(key);
    if (found == index_.cend() || found->isEmpty())
        return PositionMatches::empty();
    QSet<std::pair<QUuid, QString>> counted;
    QSet<QUuid> gameIDs;
    QHash<QString, QList<MoveSource>> sourcesBySan;
    for (const PositionOccurrence& occurrence : *found) {
        const auto position = positionByID_.constFind(occurrence.gameID);
        if (position == positionByID_.cend())
            continue;
        const LibraryGame& game = games_[*position];
        if (folderID && game.folderID != folderID)
            continue;
        if (player &&
            QString::compare(*player, playerIsWhite ? game.white : game.black, Qt::CaseInsensitive) != 0)
            continue;
        const auto pair = std::make_pair(game.id(), occurrence.san);
        if (counted.contains(pair))
            continue;
        counted.insert(pair);
        sourcesBySan[occurrence.san].push_back(MoveSource{game, occurrence.ply, occurrence.path});
        gameIDs.insert(game.id());
    }
    if (sourcesBySan.isEmpty())
        return PositionMatches::empty();
    PositionMatches matches;
    matches.totalGames = gameIDs.size();
    for (auto it = sourcesBySan.begin(); it != sourcesBySan.end(); ++it) {
        MoveStat stat;
        stat.san = it.key();
        for (const MoveSource& source : it.value()) {
            if (source.game.result == u"1-0")
                ++stat.whiteWins;
            else if (source.game.result == u"0-1")
                ++stat.blackWins;
            else if (source.game.result == u"1/2-1/2")
                ++stat.draws;
        }
        stat.sources = std::move(it.value());
        matches.moves.push_back(std::move(stat));
    }
    std::sort(matches.moves.begin(), matches.moves.end(), [](const MoveStat& a, const MoveStat& b) {
        if (a.total() != b.total())
            return a.total() > b.total();
        return a.san < b.san;
    });
    return matches;
}

// ---- Saving -------------------------------------------------------------------------

LibrarySaveSnapshot GameLibrary::snapshot() const {
    LibrarySaveSnapshot snapshot;
    snapshot.generation = saveGeneration_;
    snapshot.folder = folder_;
    snapshot.folders = folders_;
    snapshot.games = games_;
    snapshot.smartFolders = smartFolders_;
    if (indexDirty_)
        snapshot.index = index_;
    return snapshot;
}

void GameLibrary::cancelSaveTask() {
    if (saveTask_)
        saveTask_->cancel();
    saveTask_.reset();
}

bool GameLibrary::scheduleSave() {
    ++revision_;
    emit revisionChanged();
    ++saveGeneration_;
    hasPendingChanges_ = true;
    cancelSaveTask();
    if (!ensureRecoveryCopy())
        return false;
    auto ticket = std::make_shared<SaveTicket>();
    saveTask_ = ticket;
    saveQueue().submit([ticket, snapshot = snapshot(), writer = fileWriter_,
                        library = QPointer<GameLibrary>(this), delay = saveDelay_](std::stop_token stop) {
        {
            std::unique_lock lock(ticket->mutex);
            ticket->wake.wait_for(lock, stop, delay, [&] { return ticket->cancelled; });
            if (ticket->cancelled || stop.stop_requested())
                return;
        }
        const auto outcome = writer->write(snapshot);
        if (outcome == LibraryFileWriter::Outcome::skipped || ticket->isCancelled())
            return;
        postToMainThread([library, failed = outcome == LibraryFileWriter::Outcome::failed,
                          generation = snapshot.generation] {
            if (library)
                library->finishDeferredSave(failed, generation);
        });
    });
    return true;
}

void GameLibrary::waitForDeferredSaves() {
    saveQueue().submit([] {}).wait();
}

void GameLibrary::finishDeferredSave(bool failed, qint64 generation) {
    if (failed) {
        reportSaveFailure();
        return;
    }
    if (generation == saveGeneration_)
        markSaved();
}

void GameLibrary::markSaved() {
    hasPendingChanges_ = false;
    indexDirty_ = false;
    didReportSaveFailure_ = false;
}

void GameLibrary::flush() {
    if (!hasPendingChanges_)
        return;
    cancelSaveTask();
    if (!ensureRecoveryCopy())
        return;
    if (fileWriter_->write(snapshot()) == LibraryFileWriter::Outcome::failed) {
        reportSaveFailure();
        return;
    }
    markSaved();
}

void GameLibrary::reportSaveFailure() {
    DiagnosticJournal::shared().record(DiagnosticJournal::Kind::storageFailed);
    if (didReportSaveFailure_)
        return;
    didReportSaveFailure_ = true;
    toastError(saveFailedMessage);
}

} // namespace corvane
