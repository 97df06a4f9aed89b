/*
 * Works out the analysis state of each library game by looking up its cache key, and publishes the
 * outcome as per-game tables with change signals. Results are gathered in a Working value and
 * swapped in by publish, so readers never see a half-finished pass. A full refresh runs in slices
 * on the main thread and then saves the keys, while the known-keys pass skips games without a
 * stored key and writes nothing. A separate routine finds the owners of results by comparing move
 * lists.
 */
#include "core/gamelibrary/LibraryAnalysisStatus.h"

#include "concurrency/Hook.h"

#include "concurrency/MainThread.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <atomic>

namespace corvane {

// State of one refresh, shared by its posted slices. It holds copies of the games and remembered
// keys, so the library may change between slices. A slice stops when the flag is set or the status
// object is gone.
struct LibraryAnalysisStatus::RefreshJob {
    struct Game {
        QUuid id;
        QString pgn;
        std::optional<QString> storedKey;
    };
    QPointer<LibraryAnalysisStatus> status;
    std::atomic<bool> cancelled = false;
    QList<Game> games;
    QHash<QUuid, QString> rememberedKeys;
    qsizetype next = 0;
    qint64 keyed = 0;
    Working working;
    QHash<QUuid, QString> keys;
};

namespace {

std::optional<QString> derivedKey(const QString& pgn) {
    if (const auto document = PGNDocumentImporter::tryParse(pgn))
        return AnalysisCache::cacheKey(*document);
    return std::nullopt;
}

// Nodes without a SAN are skipped, so the list can be shorter than the main line.
std::optional<QStringList> mainLineSans(const QString& pgn) {
    const auto document = PGNDocumentImporter::tryParse(pgn);
    if (!document)
        return std::nullopt;
    QStringList sans;
    for (const auto& node : document->mainLine()) {
        if (const auto san = node->san())
            sans << *san;
    }
    return sans;
}

} // namespace

namespace {
SharedInstance<LibraryAnalysisStatus>& sharedSlot() {
    static SharedInstance<LibraryAnalysisStatus> slot;
    return slot;
}
} // namespace

LibraryAnalysisStatus& LibraryAnalysisStatus::shared() {
    return sharedSlot().getOr([] { return new LibraryAnalysisStatus(defaultKeysPath()); });
}

void LibraryAnalysisStatus::installShared(LibraryAnalysisStatus* instance) {
    sharedSlot().install(instance);
}

QString LibraryAnalysisStatus::defaultKeysPath() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("analysisStatusKeys.json"));
}

// The file is taken whole or not at all: one bad id or key drops every pair. keysOnDisk_ is then
// left unset, which makes the next saveKeys write the file afresh.
LibraryAnalysisStatus::LibraryAnalysisStatus(QString keysPath, QObject* parent)
    : QObject(parent), keysPath_(std::move(keysPath)) {
    const auto document = CodableFileStore::loadJson(keysPath_);
    if (!document || !document->isObject())
        return;
    const QJsonObject payload = document->object();
    const QJsonValue version = payload.value(QStringLiteral("cacheVersion"));
    const QJsonValue keys = payload.value(QStringLiteral("keys"));
    if (!version.isString() || !keys.isArray() || version.toString() != AnalysisCache::version)
        return;
    const QJsonArray flat = keys.toArray();
    // Ids and keys alternate in one array, so two games take four elements and an odd count means
    // a broken file.
    if (flat.size() % 2 != 0)
        return;
    QHash<QUuid, QString> decoded;
    for (qsizetype i = 0; i < flat.size(); i += 2) {
        const QUuid id = QUuid::fromString(flat[i].toString());
        if (!flat[i].isString() || id.isNull() || !flat[i + 1].isString())
            return;
        decoded.insert(id, flat[i + 1].toString());
    }
    cacheKeyByGameID_ = std::move(decoded);
    keysOnDisk_ = cacheKeyByGameID_;
}

LibraryAnalysisStatus::~LibraryAnalysisStatus() {
    if (refreshTask_)
        refreshTask_->cancelled = true;
}

// Adds one game's state to the working tables. A complete result counts as analysed even if
// neither the index nor the result file then yields accuracies, so an analysed game may have no
// accuracy entry.
void LibraryAnalysisStatus::examine(const QUuid& id, const QString& key, Working& working) {
    const auto state = AnalysisCache::completionState(key);
    if (state.partial)
        working.partial.insert(id, *state.partial);
    else
        working.partial.remove(id);
    if (!state.complete)
        return;
    working.analyzed.insert(id);
    // The index already holds the figures, which spares reading and evaluating the whole result
    // file.
    if (const auto entry = AnalysisIndex::entry(key)) {
        working.accuracy.insert(id, Accuracy{entry->whiteAccuracy, entry->blackAccuracy});
        if (entry->brilliant > 0 || entry->excellent > 0)
            working.specials.insert(id, AnalysisCache::SpecialCounts{entry->brilliant, entry->excellent});
        return;
    }
    const auto record = AnalysisCache::readResult(key);
    if (!record || !record->isComplete())
        return;
    const auto accuracies = GameAccuracy::fromCachedAnalysis(*record);
    working.accuracy.insert(id, Accuracy{accuracies.white, accuracies.black});
    const AnalysisCache::SpecialCounts counts = AnalysisCache::specialCounts(*record);
    if (counts.brilliant > 0 || counts.excellent > 0)
        working.specials.insert(id, counts);
}

// Replaces the tables wholesale: a game absent from the working set loses its earlier state. A
// slot on one of the first signals can still see old values in the tables that follow;
// revisionChanged comes last, when all are in place.
void LibraryAnalysisStatus::publish(Working&& working, QHash<QUuid, QString> keys) {
    if (working.partial != partialByGameID_) {
        partialByGameID_ = std::move(working.partial);
        emit partialByGameIDChanged();
    }
    if (working.analyzed != analyzedGameIDs_) {
        analyzedGameIDs_ = std::move(working.analyzed);
        emit analyzedGameIDsChanged();
    }
    accuracyByGameID_ = std::move(working.accuracy);
    emit accuracyByGameIDChanged();
    if (working.specials != specialCountsByGameID_) {
        specialCountsByGameID_ = std::move(working.specials);
        emit specialCountsByGameIDChanged();
    }
    cacheKeyByGameID_ = std::move(keys);
    ++revision_;
    emit revisionChanged();
}

void LibraryAnalysisStatus::refreshFromKnownKeys(const QList<LibraryGame>& games) {
    publishKnownKeys(scanKnownKeys(games));
}

LibraryAnalysisStatus::KnownKeysScan LibraryAnalysisStatus::scanKnownKeys(const QList<LibraryGame>& games,
                                                                          std::stop_token stop) {
    KnownKeysScan scan;
    for (const LibraryGame& game : games) {
        // Publishing a scan cut short here would drop the state of the games it did not reach.
        if (stop.stop_requested())
            break;
        if (!game.analysisCacheKey)
            continue;
        scan.keys.insert(game.id(), *game.analysisCacheKey);
        examine(game.id(), *game.analysisCacheKey, scan.working);
    }
    return scan;
}

void LibraryAnalysisStatus::publishKnownKeys(KnownKeysScan scan) {
    // The scan covers only games with a stored key, so its keys are laid over the remembered ones
    // and win where both have an entry. A full refresh replaces the map instead, which forgets
    // games no longer listed.
    QHash<QUuid, QString> keys = cacheKeyByGameID_;
    keys.insert(scan.keys);
    publish(std::move(scan.working), std::move(keys));
}

void LibraryAnalysisStatus::refresh(const QList<LibraryGame>& games) {
    if (refreshTask_)
        refreshTask_->cancelled = true;
    auto job = std::make_shared<RefreshJob>();
    job->status = this;
    job->games.reserve(games.size());
    for (const LibraryGame& game : games)
        job->games.append({game.id(), game.pgn, game.analysisCacheKey});
    job->rememberedKeys = cacheKeyByGameID_;
    refreshTask_ = job;
    postToMainThread([job] { runRefresh(job); });
}

bool LibraryAnalysisStatus::isRefreshing() const {
    return refreshTask_ && !refreshTask_->cancelled;
}

// Runs one slice and posts the next, with job->next carrying the place between them. A key is
// taken from the game's record first, then from the remembered ones, and only as a last resort
// from parsing the PGN.
void LibraryAnalysisStatus::runRefresh(const std::shared_ptr<RefreshJob>& job) {
    while (job->next < job->games.size()) {
        if (job->cancelled || !job->status)
            return;
        const RefreshJob::Game& game = job->games[job->next++];
        std::optional<QString> key = game.storedKey;
        if (!key) {
            if (const auto it = job->rememberedKeys.constFind(game.id); it != job->rememberedKeys.cend())
                key = *it;
            else
                key = derivedKey(game.pgn);
        }
        if (!key)
            continue;
        job->keys.insert(game.id, *key);
        examine(game.id, *key, job->working);
        // Only games with a key count: the slice ends after the 80th, the 160th and so on. If that
        // was the last game, the next slice finds the loop done and goes straight to publishing.
        if (++job->keyed % yieldEvery == 0) {
            postToMainThread([job] { runRefresh(job); });
            return;
        }
    }
    if (job->cancelled)
        return;
    LibraryAnalysisStatus* status = job->status;
    if (!status)
        return;
    // Cleared before publishing, so that a slot called by the signals sees no refresh running and
    // can start a new one without this job clearing it.
    if (status->refreshTask_ == job)
        status->refreshTask_.reset();
    status->publish(std::move(job->working), std::move(job->keys));
    status->saveKeys();
}

namespace {

bool writeKeysFile(const QString& path, const QHash<QUuid, QString>& keys) {
    QJsonArray flat;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        flat.append(it.key().toString(QUuid::WithoutBraces).toUpper());
        flat.append(it.value());
    }
    const QJsonObject payload{{QStringLiteral("cacheVersion"), AnalysisCache::version},
                              {QStringLiteral("keys"), flat}};
    QDir().mkpath(QFileInfo(path).path());
    return CodableFileStore::saveJson(QJsonDocument(payload), path);
}

} // namespace

void LibraryAnalysisStatus::saveKeys() {
    // A refresh that found the keys it read from the file has nothing to write.
    if (keysOnDisk_ && *keysOnDisk_ == cacheKeyByGameID_ && QFileInfo::exists(keysPath_))
        return;
    // The keys of a large library take longer to write than a frame: the
    // write goes to the library's background queue, in order with the others.
    constexpr qsizetype writtenHere = 5000;
    // 4999 keys are still written at once, 5000 go to the queue. The posted job has its own copies
    // of the path and keys and does not touch this object.
    if (cacheKeyByGameID_.size() >= writtenHere) {
        keysOnDisk_ = cacheKeyByGameID_;
        LibraryQueues::shared().save().post(
            [path = keysPath_, keys = cacheKeyByGameID_] { writeKeysFile(path, keys); });
        return;
    }
    if (writeKeysFile(keysPath_, cacheKeyByGameID_))
        keysOnDisk_ = cacheKeyByGameID_;
    else
        keysOnDisk_.reset();
}

// Maps the longest line of each complete result to its key, then looks up every game's main line
// in that map. Games with identical main lines all receive the same key.
QHash<QUuid, QString> LibraryAnalysisStatus::recoverCacheKeys(const QList<std::pair<QUuid, QString>>& games,
                                                              const QSet<QString>& keys) {
    QHash<QUuid, QString> found;
    if (keys.isEmpty())
        return found;
    const QDir dir(AnalysisCache::folder());
    if (!dir.exists())
        return found;
    QHash<QString, QString> keyBySignature;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(u'.') || QFileInfo(name).suffix() != QLatin1String("json"))
            continue;
        // The suffix check guarantees the five characters of ".json" at the end: "ab12.json" gives
        // "ab12".
        const QString key = name.chopped(5);
        if (!keys.contains(key))
            continue;
        const auto record = AnalysisCache::readResult(key);
        if (!record || !record->isComplete())
            continue;
        // Points into the record's entries, so it is valid only while the record lives; the map
        // below stores a copy.
        const QString* longest = nullptr;
        for (const auto& entry : record->entries) {
            if (!longest || entry.sanPath.size() > longest->size())
                longest = &entry.sanPath;
        }
        // When two results share the same longest line, the first one listed keeps it.
        if (!longest || longest->isEmpty() || keyBySignature.contains(*longest))
            continue;
        keyBySignature.insert(*longest, key);
    }
    if (keyBySignature.isEmpty())
        return found;
    for (const auto& [id, pgn] : games) {
        const auto sans = mainLineSans(pgn);
        if (!sans || sans->isEmpty())
            continue;
        // The joined text must equal the stored path exactly: "e4 e5 Nf3" does not match a result
        // that stops at "e4 e5".
        if (const auto it = keyBySignature.constFind(sans->join(u' ')); it != keyBySignature.cend())
            found.insert(id, *it);
    }
    return found;
}

} // namespace corvane
