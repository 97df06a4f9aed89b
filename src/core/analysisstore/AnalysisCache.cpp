/*
 * Keeps one JSON result per analysed game on disk, under a key hashed from the start position,
 * main line, search settings and engine, so a document alone is enough to find its result. A save
 * writes the file first, then brings AnalysisIndex and AnalysisDB in line with it. A load matches
 * stored SAN paths to the document's node ids. Completion lookups share a mutex-guarded memo, kept
 * current by inotify events or else by file stamps. Migration compares the folder's version stamp
 * and loads or resets the index, from which the backfill takes its figures.
 */
#include "core/analysisstore/AnalysisCache.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/openings/ECODatabase.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/SHA256Portable.h"
#include "core/util/SystemErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace corvane::AnalysisCache {

namespace {

const QString jsonSuffix = QStringLiteral("json");
// How many damaged copies of one result survive, the newest first.
constexpr int keptSetAsides = 2;

// Modification time, size and file number: every atomic rewrite changes it.
struct FileStamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    qint64 size = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

struct Completion {
    // None: the file was missing.
    std::optional<FileStamp> stamp;
    // Judged from the content that had this stamp, so it holds again whenever the file shows the
    // same stamp.
    CompletionState state;
    // Equal to the cache's epoch while no change to the file was seen since its stamp was read.
    quint64 verifiedEpoch = 0;
};

// The memo, and a watch on the cache folder: a stat costs more than the rest of a lookup, so an entry
// the watch has seen no change to since it was verified answers without one. Without a watch (no
// inotify, or the folder went away) every lookup reads the stamp.
struct CompletionCache {
    // Guards the members below. It is released while a file is checked or read, so other lookups
    // can run meanwhile.
    std::mutex lock;
    QHash<QString, Completion> values;
    int watchFd = -1;
    QString watchedFolder;
    // Stops further attempts on a folder that refused a watch, until watch() is given another
    // path.
    bool watchFailed = false;
    // Raised whenever the watch may have missed a change: every entry becomes unverified.
    quint64 epoch = 1;
    // Raised with every batch of events read.
    quint64 generation = 0;

    // Raising the epoch unverifies the whole memo without walking it: an entry verified at epoch 3
    // no longer matches 4. The stamps stay, so unchanged files need a stat but no new read.
    void dropWatch() {
        if (watchFd >= 0)
            ::close(watchFd);
        watchFd = -1;
        ++epoch;
    }

    // Under the lock. True when the watch on `path` holds and every event is applied.
    bool watch(const QString& path) {
        // Memo keys do not name their folder, so entries from the former one must lose their
        // verified status here.
        if (path != watchedFolder) {
            dropWatch();
            watchedFolder = path;
            watchFailed = false;
        }
        if (watchFailed)
            return false;
        if (watchFd < 0) {
            // Non-blocking, because drainEvents reads until the queue is empty and would otherwise
            // hang while holding the lock.
            watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            // Covers writes in place, renames in and out, deletions and the fate of the folder
            // itself. IN_ONLYDIR refuses a path that is not a folder.
            constexpr uint32_t mask = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                      IN_ONLYDIR;
            if (watchFd < 0 || ::inotify_add_watch(watchFd, QFile::encodeName(path).constData(), mask) < 0) {
                dropWatch();
                watchFailed = true;
                return false;
            }
        }
        // A new watch does not vouch for older entries: dropWatch raised the epoch when the last
        // one ended, and entries stored without a watch carry 0.
        return drainEvents();
    }

    // Applies the queued events to the memo. False means the watch is gone and the caller must
    // fall back on stamps.
    bool drainEvents() {
        // Aligned because the bytes are read in place as inotify_event; one read can return
        // several events.
        alignas(inotify_event) char buffer[16384];
        bool lost = false;
        for (;;) {
            const ssize_t length = ::read(watchFd, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            // An empty queue ends the loop here with EAGAIN.
            if (length <= 0)
                break;
            ++generation;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Events vary in length: the header is followed by len bytes of name and padding.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                    lost = true;
                // The kernel dropped events without saying for which files, so no entry can be
                // trusted to be current.
                if (event->mask & IN_Q_OVERFLOW)
                    ++epoch;
                // An event about the folder itself carries no name.
                if (event->len == 0)
                    continue;
                // Built from the C string, so it ends at the first null and leaves out the
                // padding.
                std::string_view name(event->name);
                if (!name.ends_with(".json"))
                    continue;
                name.remove_suffix(5);
                // "abc.json" concerns key "abc". Setting 0, which the epoch never equals as it
                // starts at 1, forces a stamp check at the next lookup but keeps the known state.
                const auto it =
                    values.find(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))));
                if (it != values.end())
                    it->verifiedEpoch = 0;
            }
        }
        if (lost) {
            // The folder was removed or moved: watched again, if it can be, at the next lookup.
            dropWatch();
            // An empty path makes the next watch() see a change of folder and start afresh.
            watchedFolder.clear();
            return false;
        }
        return true;
    }
};

CompletionCache& completionCache() {
    static CompletionCache cache;
    return cache;
}

// Absent both when the file cannot be opened and when it does not parse. A damaged file stays in
// place; only loadAnalysis sets it aside.
std::optional<CachedAnalysis> readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CachedAnalysis::fromJson(file.readAll());
}

// Any stat failure gives no stamp, so completionState treats an unreachable file like a missing
// one.
std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_size),
                     quint64(info.st_ino)};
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
        // A node without a SAN adds no entry, but the walk goes on below it.
        if (const auto san = next->san()) {
            sans << *san;
            // After e4 and e5 the paths are "e4" and "e4 e5". Each extends the one before, so a
            // move repeated later in the game still has its own path.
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

// Every entry but folders, hidden ones left out, with the ".json" suffix. Read with readdir: QDir's listing
// stats each of the thousands of files, which made most of the launch's cost.
QStringList resultFileNames(const QDir& dir) {
    QStringList names;
    const QByteArray folderPath = QFile::encodeName(dir.path());
    DIR* stream = ::opendir(folderPath.constData());
    // A folder that cannot be opened reads as empty.
    if (!stream)
        return names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() == '.' || !name.ends_with(".json"))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link says nothing of its target. Only these
        // cases pay for a stat, which follows the link; if it fails, the name is kept as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(stream), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        // fromRawData copies nothing, so the name must be decoded before the next readdir may
        // overwrite it.
        if (!isFolder)
            names << QFile::decodeName(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
    }
    ::closedir(stream);
    return names;
}

// Keeps a damaged result for inspection, within a small bound per key.
void setAside(const QString& path) {
    // The name carries the current second; a second damaged copy within that second replaces the
    // first.
    const QString target = CodableFileStore::corruptPath(path, QDateTime::currentSecsSinceEpoch());
    QFile::remove(target);
    // If the file cannot be renamed it is removed, so that the next load does not meet the same
    // damage.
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
    // Numeric order on the time, newest first: of 100, 200 and 300, the copies 300 and 200 stay
    // and 100 is removed.
    std::sort(asides.begin(), asides.end(), std::greater<>());
    for (qsizetype i = keptSetAsides; i < asides.size(); ++i)
        QFile::remove(dir.filePath(asides[i].second));
}

void removeFromIndexAndTable(const QString& key) {
    AnalysisIndex::remove(key);
    AnalysisDB::shared().remove(key);
}

// Lets an empty tag count as a missing one.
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
    // Held through the cleanup, so no other caller gets the path of a new folder, and starts a
    // save there, before the leftovers of interrupted saves are gone. This work is done again only
    // when the path changes.
    std::lock_guard guard(lock);
    if (path != created) {
        QDir().mkpath(path);
        removeInterruptedSavesIn(path);
        created = path;
    }
    return path;
}

QString resultPath(const QString& key) {
    return folder() + u'/' + key + QStringLiteral(".json");
}

QString makeKey(const QString& fen, const QString& moves, int depth, int multiPV, const QString& engine) {
    // Depth 18 with 2 lines gives "|d18|pv2|" after the version. Changing the order, the
    // separators or any part gives other keys, and results already stored are no longer found.
    const QString text = version + QStringLiteral("|d") + QString::number(depth) + QStringLiteral("|pv") +
                         QString::number(multiPV) + u'|' + engine + u'|' + fen + u'|' + moves;
    // The first 32 hex digits keep 128 bits of the digest.
    return SHA256Portable::hexDigest(text.toUtf8()).left(32);
}

// Games with the same start position and main line share a result, whatever their tags. Adding a
// move to the main line gives a new key.
QString cacheKey(const GameDocument& document) {
    return makeKey(QString::fromStdString(document.root()->position().fen()),
                   mainLineSans(document).join(u' '), analysisDepth, analysisMultiPV,
                   CachedEvaluation::currentEngineVersion);
}

QSet<QString> cachedKeys() {
    QSet<QString> keys;
    // The suffix is 4 letters and the dot makes 5 to cut.
    for (const QString& name : resultFileNames(QDir(folder())))
        keys.insert(name.chopped(jsonSuffix.size() + 1));
    return keys;
}

// Tries the cheapest proof first: a verified memo entry needs no file access, an unverified one
// needs a stat, and a new or changed file is read and parsed.
CompletionState completionState(const QString& key) {
    const QString dir = folder();
    const QString path = dir + u'/' + key + QStringLiteral(".json");
    CompletionCache& cache = completionCache();
    bool watching = false;
    quint64 epoch = 0;
    quint64 generation = 0;
    std::optional<Completion> known;
    {
        std::lock_guard guard(cache.lock);
        watching = cache.watch(dir);
        // Noted together under the lock, before the stat, so remember can tell whether anything
        // was seen in between.
        epoch = cache.epoch;
        generation = cache.generation;
        const auto it = cache.values.constFind(key);
        if (it != cache.values.cend()) {
            if (watching && it->verifiedEpoch == epoch)
                return it->stamp ? it->state : CompletionState{};
            known = *it;
        }
    }
    // A change seen after the stamp was read leaves the entry unverified.
    const auto remember = [&](const Completion& completion) {
        std::lock_guard guard(cache.lock);
        Completion& stored = cache.values[key];
        stored = completion;
        // Another thread may have read an event for this file while it had no memo entry to mark,
        // so any batch since the start leaves 0. Events still queued are applied by the next
        // lookup.
        stored.verifiedEpoch = watching && cache.epoch == epoch && cache.generation == generation ? epoch : 0;
    };
    // Taken before the read: if the file is replaced in between, the old stamp is stored with the
    // new content, and the next stamp check reads the file again.
    const auto stamp = fileStamp(path);
    if (!stamp) {
        // Worth keeping only under a watch, where a create or move event will unverify it. Without
        // one the next lookup needs the stat anyway.
        if (watching)
            remember(Completion{std::nullopt, {}, 0});
        return {};
    }
    // Same stamp, same content: the entry is verified again without parsing the file.
    if (known && known->stamp == stamp) {
        remember(*known);
        return known->state;
    }
    // An unreadable record is not remembered, so each lookup tries it again.
    const auto record = readRecord(path);
    if (!record)
        return {};
    CompletionState state;
    state.complete = record->isComplete();
    // Coverage needs the expected count: 30 analysed moves of 80 can be shown, but a record
    // without a total reports neither complete nor partial.
    if (!state.complete && record->expectedMoveCount)
        state.partial = PartialCoverage{record->analyzedMoveCount(), *record->expectedMoveCount};
    remember(Completion{stamp, state, 0});
    return state;
}

std::optional<SpecialCounts> specialCounts(const QString& key) {
    const auto record = readResult(key);
    // An incomplete result gives no counts rather than low ones.
    if (!record || !record->isComplete())
        return std::nullopt;
    return specialCounts(*record);
}

std::optional<CachedAnalysis> readResult(const QString& key) {
    return readRecord(resultPath(key));
}

SpecialCounts specialCounts(const CachedAnalysis& record) {
    SpecialCounts counts;
    for (const auto& entry : record.entries) {
        if (entry.annotation.classification == MoveClassification::brilliant)
            ++counts.brilliant;
        else if (entry.annotation.classification == MoveClassification::excellent)
            ++counts.excellent;
    }
    return counts;
}

// Node ids are not stored in the file, so the SAN paths carry the annotations over to this
// document's nodes.
std::optional<LoadedAnalysis> loadAnalysis(const GameDocument& document) {
    const QString path = resultPath(cacheKey(document));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Closed before setAside may rename or remove the file.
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
        // An entry whose path is not on the document's main line is dropped.
        if (const auto id = idByPath.constFind(entry.sanPath); id != idByPath.cend()) {
            loaded.annotations.insert(*id, entry.annotation);
            if (entry.tablebase)
                loaded.tablebaseResults.insert(*id, *entry.tablebase);
        }
    }
    loaded.evalHistory = record->evalHistory;
    // The record's own word is not enough: if 39 of the document's 40 moves found an annotation,
    // the load is not complete.
    loaded.complete = record->isComplete() && loaded.annotations.size() == qsizetype(paths.size());
    return loaded;
}

namespace {

// Why the result file could not be written, for the user.
QString saveFailureReason(int errorNumber) {
    // No system error was reported, so the message speaks of the existing file instead.
    if (errorNumber == 0)
        return QStringLiteral("le fichier d'analyse existant est illisible et n'a pas été remplacé.");
    // ENOENT alone does not say what is missing, so the folder is checked before it is named.
    if (errorNumber == ENOENT && !QFileInfo::exists(folder()))
        return QStringLiteral("le dossier « %1 » n'a pas pu être créé.")
            .arg(QDir::toNativeSeparators(folder()));
    return frenchSystemErrorText(errorNumber);
}

} // namespace

// Returns nothing on success and a text for the user on failure. A partial analysis is written too
// and counts as a success.
std::optional<QString> save(const QHash<QUuid, MoveAnnotation>& annotations,
                            const std::vector<double>& evalHistory, const GameDocument& document,
                            const QHash<QUuid, TablebaseResult>& tablebaseResults) {
    const QString key = cacheKey(document);
    CachedAnalysis record;
    const auto paths = entryPaths(document);
    for (const auto& [id, sanPath] : paths) {
        const auto annotation = annotations.constFind(id);
        // The move is left out of the entries but still counted in expectedMoveCount, which is how
        // a later lookup can report partial coverage.
        if (annotation == annotations.cend())
            continue;
        const auto verdict = tablebaseResults.constFind(id);
        record.entries.push_back(
            {sanPath, *annotation,
             verdict != tablebaseResults.cend() ? std::optional(*verdict) : std::nullopt});
    }
    record.startingFEN = QString::fromStdString(document.root()->position().fen());
    record.expectedMoveCount = std::int64_t(paths.size());
    record.evalHistory = evalHistory;
    const auto bytes = record.toJson();
    if (!bytes)
        return QStringLiteral("le résultat n'a pas pu être mis en forme.");
    int errorNumber = 0;
    // Done before the index and table are touched, so after a failed write they still describe the
    // previous file.
    if (!CodableFileStore::writeAtomically(resultPath(key), *bytes, std::nullopt, &errorNumber)) {
        // The previous file, if any, is still whole.
        qWarning("AnalysisCache: cannot write %s", qUtf8Printable(resultPath(key)));
        DiagnosticJournal::shared().record(DiagnosticJournal::Kind::storageFailed);
        return saveFailureReason(errorNumber);
    }
    if (!record.isComplete()) {
        // Figures from an earlier complete result under this key must not outlive the file just
        // replaced.
        removeFromIndexAndTable(key);
        return std::nullopt;
    }
    const SpecialCounts counts = specialCounts(record);
    const auto accuracies = GameAccuracy::fromCachedAnalysis(record);
    // Index and table receive the same figures, so lists drawn from either agree.
    AnalysisIndex::update(key, accuracies.white, accuracies.black, counts.brilliant, counts.excellent);
    recordAnalyzedGame(document, key, counts.brilliant, counts.excellent, accuracies.white, accuracies.black);
    return std::nullopt;
}

void deleteAllResults() {
    const QDir dir(folder());
    if (!dir.exists())
        return;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        // Only the name is parsed. ".version" has another suffix and stays, and so do subfolders,
        // including results set aside there.
        if (QFileInfo(name).suffix() == jsonSuffix)
            QFile::remove(dir.filePath(name));
    }
    AnalysisIndex::reset();
}

namespace {

// What a stamp written by any version looks like.
bool isVersionStamp(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^v[0-9]+$"));
    return pattern.match(text).hasMatch();
}

// A stamp that cannot be read says nothing of the results: they are moved
// into a dated subfolder, never deleted.
void setResultsAside(const QString& stampPath) {
    const QDir dir(folder());
    const QString asideName = QStringLiteral("set-aside-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Without the subfolder nothing is moved and the results stay where they are.
    if (!dir.mkpath(asideName)) {
        qWarning("AnalysisCache: cannot create %s", qUtf8Printable(dir.filePath(asideName)));
        return;
    }
    const QDir aside(dir.filePath(asideName));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (QFileInfo(name).suffix() == jsonSuffix)
            QFile::rename(dir.filePath(name), aside.filePath(name));
    }
    // The stamp goes along with the results it was found with.
    QFile::rename(stampPath, aside.filePath(QStringLiteral(".version")));
    qWarning("AnalysisCache: unreadable .version, results set aside in %s", qUtf8Printable(aside.path()));
}

} // namespace

// A matching stamp only loads the index. Otherwise the results are deleted or set aside, the table
// is cut down to the files left, and the new stamp is written.
void migrateIfNeeded() {
    const QString path = QDir(folder()).filePath(QStringLiteral(".version"));
    QFile file(path);
    const bool exists = file.exists();
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    const bool readError = !opened || file.error() != QFileDevice::NoError;
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString stamp = QString(decoder.decode(bytes)).trimmed();
    if (!readError && !decoder.hasError() && stamp == version) {
        AnalysisIndex::load();
        return;
    }
    // A missing or empty stamp, or another version such as "v3", leads to deletion. Bytes that are
    // not UTF-8, a failed read or a text such as "abc" leads to setting aside.
    const bool unreadable =
        exists && (readError || decoder.hasError() || (!stamp.isEmpty() && !isVersionStamp(stamp)));
    if (unreadable) {
        setResultsAside(path);
        AnalysisIndex::reset();
    } else {
        deleteAllResults();
    }
    // The lists must not show analyses whose files are gone.
    AnalysisDB::shared().keepOnly(cachedKeys());
    // Written last, so a run interrupted before this point goes through the migration again.
    CodableFileStore::writeAtomically(path, version.toUtf8());
}

std::optional<qint64> parseElo(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    // The whole text must be a number: "1500?" and " 1500" are refused, "+1500" gives 1500.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits beyond the 64-bit range pass the pattern but fail the conversion and give no rating.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

AnalyzedGameRow analyzedGameRow(const GameDocument& document, const QString& key, qint64 brilliant,
                                qint64 excellent, double whiteAccuracy, double blackAccuracy) {
    const GameTags& tags = document.tags();
    AnalyzedGameRow row;
    row.cacheKey = key;
    // "?" is PGN's mark for an unknown name and becomes an empty text.
    row.white = tags.white == QLatin1String("?") ? QString() : tags.white;
    row.black = tags.black == QLatin1String("?") ? QString() : tags.black;
    if (const auto elo = tag(tags, "WhiteElo"))
        row.whiteElo = parseElo(*elo);
    if (const auto elo = tag(tags, "BlackElo"))
        row.blackElo = parseElo(*elo);
    row.result = GameResultInfo::rawValue(tags.result);
    row.timeControl = tag(tags, "TimeControl");
    row.playedAt = tags.utcDate();
    // A Link tag wins over Site, even when both are present.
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
    // The moves are looked up only when the ECO tag is missing or empty, so a tagged code is kept
    // as it stands.
    if (nonEmpty(ecoTag)) {
        row.eco = ecoTag;
    } else {
        classified = eco.lookup(mainLineSans(document));
        row.eco = classified ? std::optional<QString>(classified->code) : ecoTag;
    }
    // First the game's own tag, then the name found from the moves, then the name for the code.
    // The last branch can still give an empty or absent name.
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
        // Compares numbers only, not keys: 120 rows for 120 files ends the work here. If the count
        // failed, an empty folder still ends it.
        if (count ? *count >= names.size() : names.isEmpty())
            return;
    } else if (names.isEmpty()) {
        return;
    }

    // Points into `games`, which must stay unchanged while the map is in use.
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
        // Incomplete results get no row, as in save.
        if (!record || !record->isComplete())
            continue;
        // A key unknown to the index gets the default entry's figures.
        const AnalysisIndex::Entry numbers = AnalysisIndex::entry(key).value_or(AnalysisIndex::Entry{});

        // Each path extends the one before it, so the longest holds the most moves: of "e4", "e4
        // e5" and "e4 e5 Nf3", the last gives the opening lookup three moves.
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
        // value() gives a null pointer for a result no library game refers to.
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
            // The library's code and name come first, and the lookup from the moves fills what is
            // missing.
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
            // No game is known, so the row takes PGN's marks for unknown players and an open
            // result; the opening can still come from the stored moves.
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
