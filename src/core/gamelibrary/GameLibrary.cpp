#include "core/gamelibrary/GameLibrary.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/library/LibraryQuery.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"
#include "core/util/SHA256Portable.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QStringMatcher>
#include <QTimeZone>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace corvane {

namespace {

const QString gamesFileName = QStringLiteral("games.json");
const QString foldersFileName = QStringLiteral("folders.json");
const QString legacyFoldersFileName = QStringLiteral("collections.json");
const QString smartFoldersFileName = QStringLiteral("smartFolders.json");
const QString backfillFileName = QStringLiteral("dateBackfillAttempted.json");
const QString orphanSignatureFileName = QStringLiteral("analysisOrphanSignature.txt");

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
    try {
        for (const QJsonValue& value : document.array())
            records.push_back(Record::fromJson(value));
    } catch (const RecordDecodingError&) {
        return std::nullopt;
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

} // namespace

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
    games_[position] = std::move(game);
    if (rekey)
        searchKeys_[position] = searchKeyOf(games_[position]);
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
    games_.reserve(games_.size() + games.size());
    for (const LibraryGame& game : games) {
        games_.push_back(game);
        searchKeys_.push_back(searchKeyOf(game));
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
    const QStringMatcher matcher(needle);
    const QSet<QString> handles = searchOnly ? QSet<QString>() : myNames();
    QList<LibraryGame> result;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        if (!needle.isEmpty() && matcher.indexIn(searchKeys_[i]) < 0)
            continue;
        const LibraryGame& game = games_[i];
        if (!searchOnly) {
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
            if (!LibraryQuery::matches(subject, rest, handles))
                continue;
        }
        result.push_back(game);
    }
    return result;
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
    std::shared_ptr<GameDocument> document;
    try {
        document = PGNDocumentImporter::parse(game.pgn);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!document)
        return nullptr;
    parsedDocs_.insert(game.id(), document);
    parsedDocsOrder_.push_back(game.id());
    if (parsedDocsOrder_.size() > parsedDocumentLimit)
        parsedDocs_.remove(parsedDocsOrder_.takeFirst());
    return document;
}

std::optional<QDateTime> GameLibrary::utcDate(const GameTags& tags) {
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

// ---- Files ------------------------------------------------------------------------

GameLibrary::GamesDecodeOutcome GameLibrary::decodeGames(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    const QJsonArray array = document.array();
    GamesDecodeOutcome outcome;
    outcome.games.reserve(array.size());
    for (const QJsonValue& value : array) {
        try {
            outcome.games.push_back(LibraryGame::fromJson(value));
        } catch (const RecordDecodingError&) {
        }
    }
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

    indexLoaded_ = false;
    index_.clear();

    if (auto smartFolders = loadArray<SmartFolder>(dir.filePath(smartFoldersFileName)))
        setSmartFolders(std::move(*smartFolders));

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
            try {
                return json::decode<QSet<QUuid>>(document.array(), QStringLiteral("dateBackfillAttempted"));
            } catch (const RecordDecodingError&) {
                return std::nullopt;
            }
        });
    dateBackfillAttempted_ = attempted.value_or(QSet<QUuid>());
}

void GameLibrary::applyLoadedGames(QList<LibraryGame> games) {
    setGames(std::move(games));
    rebuildDedupeIndex();
    // The analysis status refresh starts here once the status store exists.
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
        std::shared_ptr<GameDocument> document;
        try {
            document = PGNDocumentImporter::parse(game.pgn);
        } catch (const std::exception&) {
            continue;
        }
        if (!document)
            continue;
        const auto date = utcDate(document->tags());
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

void GameLibrary::checkOrphanAnalyses() {
    // Reconciles analysis keys once the analysis cache can list its results.
}

// ---- Operations on games --------------------------------------------------------------

std::optional<QUuid> GameLibrary::gameIDForSourceKey(const QString& sourceKey) const {
    const auto it = dedupeIndex_.constFind(sourceKey);
    if (it == dedupeIndex_.cend())
        return std::nullopt;
    return *it;
}

QList<LibraryGame> GameLibrary::addGames(const QList<LibraryGame>& games) {
    QList<LibraryGame> kept;
    for (const LibraryGame& game : games) {
        const QString key = game.sourceKey();
        if (dedupeIndex_.contains(key))
            continue;
        // A game without a move would give the position index nothing to find.
        try {
            const auto document = PGNDocumentImporter::parse(game.pgn);
            if (!document || document->root()->children().empty())
                continue;
        } catch (const std::exception&) {
            continue;
        }
        dedupeIndex_.insert(key, game.id());
        kept.push_back(game);
    }
    if (!kept.isEmpty()) {
        appendGames(kept);
        scheduleSave();
    }
    return kept;
}

void GameLibrary::reclassifyOpenings(const QList<LibraryGame>&) {
    // Starts the paced re-classification once the opening classifier exists.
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
