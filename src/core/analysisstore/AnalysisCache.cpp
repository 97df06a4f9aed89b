#include "core/analysisstore/AnalysisCache.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/openings/ECODatabase.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/SHA256Portable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace corvane::AnalysisCache {

namespace {

const QString jsonSuffix = QStringLiteral("json");
constexpr int keptSetAsides = 2;

struct Completion {
    QString stamp;
    CompletionState state;
};

struct CompletionCache {
    std::mutex lock;
    QHash<QString, Completion> values;
};

CompletionCache& completionCache() {
    static CompletionCache cache;
    return cache;
}

std::optional<CachedAnalysis> readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CachedAnalysis::fromJson(file.readAll());
}

// Modification time, size and file number: every atomic rewrite changes it.
std::optional<QString> fileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return QString::number(qint64(info.st_mtim.tv_sec)) + u'.' +
           QString::number(qint64(info.st_mtim.tv_nsec)) + u'|' + QString::number(qint64(info.st_size)) +
           u'|' + QString::number(quint64(info.st_ino));
}

// Main-line nodes with a move, passing over ephemeral children, with their SAN paths.
std::vector<std::pair<QUuid, QString>> entryPaths(const GameDocument& document) {
    std::vector<std::pair<QUuid, QString>> paths;
    QStringList sans;
    MoveNode::Ptr node = document.root();
    while (node) {
        MoveNode::Ptr next;
        for (const auto& child : node->children()) {
            if (!child->isEphemeral()) {
                next = child;
                break;
            }
        }
        if (!next)
            break;
        if (const auto san = next->san()) {
            sans << *san;
            paths.emplace_back(next->id(), sans.join(u' '));
        }
        node = next;
    }
    return paths;
}

QStringList mainLineSans(const GameDocument& document) {
    QStringList sans;
    for (const auto& node : document.mainLine()) {
        if (const auto san = node->san())
            sans << *san;
    }
    return sans;
}

SpecialCounts countSpecials(const CachedAnalysis& record) {
    SpecialCounts counts;
    for (const auto& entry : record.entries) {
        if (entry.annotation.classification == MoveClassification::brilliant)
            ++counts.brilliant;
        else if (entry.annotation.classification == MoveClassification::excellent)
            ++counts.excellent;
    }
    return counts;
}

QStringList resultFileNames(const QDir& dir) {
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (!name.startsWith(u'.') && QFileInfo(name).suffix() == jsonSuffix)
            names << name;
    }
    return names;
}

// Keeps a damaged result for inspection, within a small bound per key.
void setAside(const QString& path) {
    const QString target = CodableFileStore::corruptPath(path, QDateTime::currentSecsSinceEpoch());
    QFile::remove(target);
    if (!QFile::rename(path, target)) {
        QFile::remove(path);
        return;
    }
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".corrupt-");
    QList<std::pair<qint64, QString>> asides;
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden))
        asides.append({name.mid(prefix.size()).toLongLong(), name});
    std::sort(asides.begin(), asides.end(), std::greater<>());
    for (qsizetype i = keptSetAsides; i < asides.size(); ++i)
        QFile::remove(dir.filePath(asides[i].second));
}

void removeFromIndexAndTable(const QString& key) {
    AnalysisIndex::remove(key);
    AnalysisDB::shared().remove(key);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

std::optional<QString> tag(const GameTags& tags, const char* name) {
    const auto it = tags.other.constFind(QString::fromLatin1(name));
    if (it == tags.other.cend())
        return std::nullopt;
    return *it;
}

} // namespace

QString folder() {
    static std::mutex lock;
    static QString created;
    const QString path = QDir(appDataDirectory()).filePath(QStringLiteral("AnalysisCache"));
    std::lock_guard guard(lock);
    if (path != created) {
        QDir().mkpath(path);
        created = path;
    }
    return path;
}

QString resultPath(const QString& key) {
    return folder() + u'/' + key + QStringLiteral(".json");
}

QString makeKey(const QString& fen, const QString& moves, int depth, int multiPV, const QString& engine) {
    const QString text = version + QStringLiteral("|d") + QString::number(depth) + QStringLiteral("|pv") +
                         QString::number(multiPV) + u'|' + engine + u'|' + fen + u'|' + moves;
    return SHA256Portable::hexDigest(text.toUtf8()).left(32);
}

QString cacheKey(const GameDocument& document) {
    return makeKey(QString::fromStdString(document.root()->position().fen()),
                   mainLineSans(document).join(u' '), analysisDepth, analysisMultiPV,
                   CachedEvaluation::currentEngineVersion);
}

QSet<QString> cachedKeys() {
    QSet<QString> keys;
    for (const QString& name : resultFileNames(QDir(folder())))
        keys.insert(name.chopped(jsonSuffix.size() + 1));
    return keys;
}

CompletionState completionState(const QString& key) {
    const QString path = resultPath(key);
    const auto stamp = fileStamp(path);
    if (!stamp)
        return {};
    CompletionCache& cache = completionCache();
    {
        std::lock_guard guard(cache.lock);
        const auto it = cache.values.constFind(key);
        if (it != cache.values.cend() && it->stamp == *stamp)
            return it->state;
    }
    const auto record = readRecord(path);
    if (!record)
        return {};
    CompletionState state;
    state.complete = record->isComplete();
    if (!state.complete && record->expectedMoveCount)
        state.partial = PartialCoverage{record->analyzedMoveCount(), *record->expectedMoveCount};
    std::lock_guard guard(cache.lock);
    cache.values.insert(key, Completion{*stamp, state});
    return state;
}

std::optional<SpecialCounts> specialCounts(const QString& key) {
    const auto record = readRecord(resultPath(key));
    if (!record || !record->isComplete())
        return std::nullopt;
    return countSpecials(*record);
}

std::optional<LoadedAnalysis> loadAnalysis(const GameDocument& document) {
    const QString path = resultPath(cacheKey(document));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    const auto record = CachedAnalysis::fromJson(bytes);
    if (!record) {
        setAside(path);
        return std::nullopt;
    }
    QHash<QString, QUuid> idByPath;
    const auto paths = entryPaths(document);
    for (const auto& [id, sanPath] : paths)
        idByPath.insert(sanPath, id);
    LoadedAnalysis loaded;
    for (const auto& entry : record->entries) {
        if (const auto id = idByPath.constFind(entry.sanPath); id != idByPath.cend())
            loaded.annotations.insert(*id, entry.annotation);
    }
    loaded.evalHistory = record->evalHistory;
    loaded.complete = record->isComplete() && loaded.annotations.size() == qsizetype(paths.size());
    return loaded;
}

void save(const QHash<QUuid, MoveAnnotation>& annotations, const std::vector<double>& evalHistory,
          const GameDocument& document) {
    const QString key = cacheKey(document);
    CachedAnalysis record;
    const auto paths = entryPaths(document);
    for (const auto& [id, sanPath] : paths) {
        if (const auto annotation = annotations.constFind(id); annotation != annotations.cend())
            record.entries.push_back({sanPath, *annotation});
    }
    record.startingFEN = QString::fromStdString(document.root()->position().fen());
    record.expectedMoveCount = std::int64_t(paths.size());
    record.evalHistory = evalHistory;
    const auto bytes = record.toJson();
    if (!bytes || !CodableFileStore::writeAtomically(resultPath(key), *bytes))
        return;
    if (!record.isComplete()) {
        removeFromIndexAndTable(key);
        return;
    }
    const SpecialCounts counts = countSpecials(record);
    const auto accuracies = GameAccuracy::fromCachedAnalysis(record);
    AnalysisIndex::update(key, accuracies.white, accuracies.black, counts.brilliant, counts.excellent);
    recordAnalyzedGame(document, key, counts.brilliant, counts.excellent, accuracies.white, accuracies.black);
}

void deleteResult(const GameDocument& document) {
    const QString key = cacheKey(document);
    QFile::remove(resultPath(key));
    AnalysisIndex::remove(key);
}

void deleteAllResults() {
    const QDir dir(folder());
    if (!dir.exists())
        return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (QFileInfo(name).suffix() == jsonSuffix)
            QFile::remove(dir.filePath(name));
    }
    AnalysisIndex::reset();
}

void migrateIfNeeded() {
    const QString path = QDir(folder()).filePath(QStringLiteral(".version"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).trimmed() == version) {
        AnalysisIndex::load();
        return;
    }
    file.close();
    deleteAllResults();
    CodableFileStore::writeAtomically(path, version.toUtf8());
}

std::optional<qint64> parseElo(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

AnalyzedGameRow analyzedGameRow(const GameDocument& document, const QString& key, qint64 brilliant,
                                qint64 excellent, double whiteAccuracy, double blackAccuracy) {
    const GameTags& tags = document.tags();
    AnalyzedGameRow row;
    row.cacheKey = key;
    row.white = tags.white == QLatin1String("?") ? QString() : tags.white;
    row.black = tags.black == QLatin1String("?") ? QString() : tags.black;
    if (const auto elo = tag(tags, "WhiteElo"))
        row.whiteElo = parseElo(*elo);
    if (const auto elo = tag(tags, "BlackElo"))
        row.blackElo = parseElo(*elo);
    row.result = GameResultInfo::rawValue(tags.result);
    row.timeControl = tag(tags, "TimeControl");
    row.playedAt = tags.utcDate();
    if (const auto link = tag(tags, "Link"))
        row.siteURL = *link;
    else if (tags.site != QLatin1String("?"))
        row.siteURL = tags.site;
    const QString host = row.siteURL ? QUrl(*row.siteURL).host().toLower() : QString();
    row.platform = tags.platform(host);

    const ECODatabase& eco = ECODatabase::shared();
    const auto ecoTag = tag(tags, "ECO");
    const auto openingTag = tag(tags, "Opening");
    std::optional<ECOEntry> classified;
    if (nonEmpty(ecoTag)) {
        row.eco = ecoTag;
    } else {
        classified = eco.lookup(mainLineSans(document));
        row.eco = classified ? std::optional<QString>(classified->code) : ecoTag;
    }
    if (nonEmpty(openingTag))
        row.opening = openingTag;
    else if (classified && !classified->name.isEmpty())
        row.opening = classified->name;
    else if (const auto name = row.eco ? eco.nameForCode(*row.eco) : std::nullopt)
        row.opening = name;
    else
        row.opening = classified ? std::optional<QString>(classified->name) : openingTag;

    row.whiteAccuracy = whiteAccuracy;
    row.blackAccuracy = blackAccuracy;
    row.brilliant = brilliant;
    row.excellent = excellent;
    return row;
}

void recordAnalyzedGame(const GameDocument& document, const QString& key, qint64 brilliant, qint64 excellent,
                        double whiteAccuracy, double blackAccuracy) {
    AnalysisDB::shared().upsert(
        analyzedGameRow(document, key, brilliant, excellent, whiteAccuracy, blackAccuracy));
}

void backfillAnalyzedGames(const QList<LibraryGame>& games) {
    const QDir dir(folder());
    if (!dir.exists())
        return;
    const QStringList names = resultFileNames(dir);
    AnalysisDB& db = AnalysisDB::shared();
    if (db.isOpen()) {
        const auto count = db.count();
        if (count ? *count >= names.size() : names.isEmpty())
            return;
    } else if (names.isEmpty()) {
        return;
    }

    QHash<QString, const LibraryGame*> gameByKey;
    for (const LibraryGame& game : games) {
        if (game.analysisCacheKey)
            gameByKey.insert(*game.analysisCacheKey, &game);
    }
    const ECODatabase& eco = ECODatabase::shared();
    for (const QString& name : names) {
        const QString key = name.chopped(jsonSuffix.size() + 1);
        if (db.isOpen() && db.contains(key))
            continue;
        const auto record = readRecord(dir.filePath(name));
        if (!record || !record->isComplete())
            continue;
        const AnalysisIndex::Entry numbers = AnalysisIndex::entry(key).value_or(AnalysisIndex::Entry{});

        const CachedAnalysis::CachedEntry* longest = nullptr;
        for (const auto& entry : record->entries) {
            if (!longest || entry.sanPath.size() > longest->sanPath.size())
                longest = &entry;
        }
        std::optional<ECOEntry> classified;
        if (longest) {
            const QStringList moves = longest->sanPath.split(u' ', Qt::SkipEmptyParts);
            if (!moves.isEmpty())
                classified = eco.lookup(moves);
        }

        AnalyzedGameRow row;
        row.cacheKey = key;
        if (const LibraryGame* game = gameByKey.value(key)) {
            row.white = game->white;
            row.black = game->black;
            row.whiteElo = game->whiteElo;
            row.blackElo = game->blackElo;
            row.result = game->result;
            row.timeControl = game->timeControl;
            row.platform = game->platform;
            row.playedAt = game->date;
            if (game->url)
                row.siteURL = game->url->toString(QUrl::FullyEncoded);
            if (game->ecoCode)
                row.eco = game->ecoCode;
            else if (classified)
                row.eco = classified->code;
            if (game->ecoName)
                row.opening = game->ecoName;
            else if (classified)
                row.opening = classified->name;
            else if (game->ecoCode)
                row.opening = eco.nameForCode(*game->ecoCode);
        } else {
            row.white = QStringLiteral("?");
            row.black = QStringLiteral("?");
            row.result = QStringLiteral("*");
            if (classified) {
                row.eco = classified->code;
                row.opening = classified->name;
            }
        }
        row.whiteAccuracy = numbers.whiteAccuracy;
        row.blackAccuracy = numbers.blackAccuracy;
        row.brilliant = numbers.brilliant;
        row.excellent = numbers.excellent;
        db.upsert(row);
    }
}

} // namespace corvane::AnalysisCache
