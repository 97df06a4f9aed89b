/*
 * Keeps a journal of application events as JSON lines, with a current and a previous file per
 * session. record() posts a job to the queue, where append() writes the line, rotates full files
 * and prunes old ones; snapshot() reads the files back on the same queue. Folder, role, build and
 * failure count are touched in queue jobs, so they need no lock. configure() has to run first,
 * because append() drops events until a folder is set.
 */
#include "core/diagnostics/DiagnosticJournal.h"
#include "concurrency/Hook.h"

#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace corvane {

namespace {

// Limits files by modification time in prune() and events by their own timestamp in
// buildSnapshot().
constexpr std::int64_t sevenDaysSeconds = 604800;

// Indexed by the enum's numeric value, in both directions, so the order here must follow the enum.
// The texts are also what files contain: renaming one makes older events unreadable.
constexpr std::array<const char*, 3> roleNames{"macApp", "coreService", "windowsApp"};

// The same rule as for the roles: a new kind needs its name at the position of its enum value.
constexpr std::array<const char*, 25> kindNames{
    "applicationStarted",  "applicationStopped", "applicationError",    "analysisStarted",
    "analysisCompleted",   "analysisPartial",    "analysisFailed",      "analysisCancelled",
    "queueChanged",        "positionStarted",    "positionProgress",    "positionCompleted",
    "positionTimedOut",    "engineStarted",      "engineStopped",       "engineStreamEnded",
    "thermalChanged",      "importFailed",       "storageFailed",       "supportExported",
    "translationsMissing", "importTruncated",    "damagedDataSetAside", "importPartial",
    "resourceMissing",
};

template <std::size_t N> int indexOfName(const std::array<const char*, N>& names, const QString& raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// QUuid reads both a malformed text and the nil UUID as null.
std::optional<QUuid> parseUuid(QStringView text) {
    QUuid uuid = QUuid::fromString(text);
    // The nil UUID written out in full is a valid value, so a null result is refused only for
    // other texts.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

std::optional<QUuid> uuidValue(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return parseUuid(value.toString());
}

using MetricField = std::optional<std::int64_t> DiagnosticJournal::Metrics::*;
// One table drives both writing and reading, so a metric added here is handled in both directions.
constexpr std::array<std::pair<const char*, MetricField>, 8> metricFields{{
    {"depth", &DiagnosticJournal::Metrics::depth},
    {"multiPV", &DiagnosticJournal::Metrics::multiPV},
    {"elapsedMs", &DiagnosticJournal::Metrics::elapsedMs},
    {"total", &DiagnosticJournal::Metrics::total},
    {"pending", &DiagnosticJournal::Metrics::pending},
    {"completed", &DiagnosticJournal::Metrics::completed},
    {"nodes", &DiagnosticJournal::Metrics::nodes},
    {"threads", &DiagnosticJournal::Metrics::threads},
}};

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::int64_t nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

QString DiagnosticJournal::rawValue(Role role) {
    return QLatin1String(roleNames[static_cast<std::size_t>(role)]);
}

QString DiagnosticJournal::rawValue(Kind kind) {
    return QLatin1String(kindNames[static_cast<std::size_t>(kind)]);
}

std::optional<DiagnosticJournal::Role> DiagnosticJournal::roleFromRawValue(const QString& raw) {
    int i = indexOfName(roleNames, raw);
    if (i < 0)
        return std::nullopt;
    return static_cast<Role>(i);
}

std::optional<DiagnosticJournal::Kind> DiagnosticJournal::kindFromRawValue(const QString& raw) {
    int i = indexOfName(kindNames, raw);
    if (i < 0)
        return std::nullopt;
    return static_cast<Kind>(i);
}

// Unset metrics and a missing operation are left out, but the metrics object is written even when
// empty, because fromJson() requires it.
QJsonObject DiagnosticJournal::Event::toJson() const {
    QJsonObject metricsObject;
    for (const auto& [key, field] : metricFields) {
        if (const auto& value = metrics.*field)
            metricsObject.insert(QLatin1String(key), QJsonValue(qint64(*value)));
    }
    QJsonObject object;
    object.insert(QStringLiteral("timestampMs"), QJsonValue(qint64(timestampMs)));
    object.insert(QStringLiteral("session"), json::uuidText(session));
    object.insert(QStringLiteral("role"), rawValue(role));
    object.insert(QStringLiteral("build"), QJsonValue(qint64(build)));
    object.insert(QStringLiteral("kind"), rawValue(kind));
    if (operation)
        object.insert(QStringLiteral("operation"), json::uuidText(*operation));
    object.insert(QStringLiteral("metrics"), metricsObject);
    return object;
}

// Reads all or nothing: a missing field, a wrong type or an unknown role or kind rejects the whole
// event.
std::optional<DiagnosticJournal::Event> DiagnosticJournal::Event::fromJson(const QJsonObject& object) {
    Event event;
    auto timestamp = json::requiredInt64(object, QStringLiteral("timestampMs"));
    auto session = uuidValue(object.value(QStringLiteral("session")));
    auto build = json::requiredInt64(object, QStringLiteral("build"));
    const QJsonValue roleValue = object.value(QStringLiteral("role"));
    const QJsonValue kindValue = object.value(QStringLiteral("kind"));
    auto role = roleValue.isString() ? roleFromRawValue(roleValue.toString()) : std::nullopt;
    auto kind = kindValue.isString() ? kindFromRawValue(kindValue.toString()) : std::nullopt;
    const QJsonValue metricsValue = object.value(QStringLiteral("metrics"));
    if (!timestamp || !session || !build || !role || !kind || !metricsValue.isObject())
        return std::nullopt;
    event.timestampMs = *timestamp;
    event.session = *session;
    event.build = *build;
    event.role = *role;
    event.kind = *kind;

    const QJsonValue operationValue = object.value(QStringLiteral("operation"));
    // Absent and null both mean no operation; a value that is present but malformed rejects the
    // event.
    if (!operationValue.isUndefined() && !operationValue.isNull()) {
        auto operation = uuidValue(operationValue);
        if (!operation)
            return std::nullopt;
        event.operation = operation;
    }
    const QJsonObject metricsObject = metricsValue.toObject();
    for (const auto& [key, field] : metricFields) {
        if (!json::optionalInt64(metricsObject, QLatin1String(key), event.metrics.*field))
            return std::nullopt;
    }
    return event;
}

QJsonObject DiagnosticJournal::Snapshot::toJson() const {
    QJsonArray eventArray;
    for (const auto& event : events)
        eventArray.append(event.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), QJsonValue(qint64(schemaVersion)));
    object.insert(QStringLiteral("events"), eventArray);
    object.insert(QStringLiteral("writeFailures"), QJsonValue(qint64(writeFailures)));
    object.insert(QStringLiteral("discardedEntries"), QJsonValue(qint64(discardedEntries)));
    return object;
}

// Stricter than buildSnapshot(): one unreadable event rejects the whole snapshot here, whereas
// there it is skipped and counted.
std::optional<DiagnosticJournal::Snapshot> DiagnosticJournal::Snapshot::fromJson(const QJsonObject& object) {
    auto schema = json::requiredInt64(object, QStringLiteral("schemaVersion"));
    auto failures = json::requiredInt64(object, QStringLiteral("writeFailures"));
    auto discarded = json::requiredInt64(object, QStringLiteral("discardedEntries"));
    const QJsonValue eventsValue = object.value(QStringLiteral("events"));
    if (!schema || !failures || !discarded || !eventsValue.isArray())
        return std::nullopt;
    Snapshot snapshot;
    snapshot.schemaVersion = *schema;
    snapshot.writeFailures = *failures;
    snapshot.discardedEntries = *discarded;
    for (const QJsonValue& value : eventsValue.toArray()) {
        auto event = value.isObject() ? Event::fromJson(value.toObject()) : std::nullopt;
        if (!event)
            return std::nullopt;
        snapshot.events.push_back(*event);
    }
    return snapshot;
}

// ---------------------------------------------------------------------------

struct DiagnosticJournal::JournalFile {
    std::filesystem::path path;
    // Modification time in two parts, the second breaking ties between files changed within the
    // same second.
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanos = 0;
};

namespace {
SharedInstance<DiagnosticJournal>& sharedSlot() {
    static SharedInstance<DiagnosticJournal> slot;
    return slot;
}
} // namespace

DiagnosticJournal& DiagnosticJournal::shared() {
    // Never destroyed: recorders may still run while the process exits.
    return sharedSlot().getOr([] { return new DiagnosticJournal(sharedMaxFileBytes, sharedMaxFiles); });
}

void DiagnosticJournal::installShared(DiagnosticJournal* instance) {
    sharedSlot().install(instance);
}

// Small arguments are raised: (0, 0) gives 1024 bytes and 2 files. Two is the least that leaves
// room for a session's current and previous file together.
DiagnosticJournal::DiagnosticJournal(std::int64_t maxFileBytes, int maxFiles)
    : session_(QUuid::createUuid()), maxFileBytes_(std::max<std::int64_t>(maxFileBytes, 1024)),
      maxFiles_(std::max(maxFiles, 2)) {}

DiagnosticJournal::~DiagnosticJournal() {
    // Posted jobs hold a bare pointer to this object, so they are waited for before the queue
    // shuts down and the members go away.
    flush();
    queue_.shutdown();
}

// Blocks until the job has run and hands back its result. That is why callers may capture local
// variables and parameters by reference.
template <class F> auto DiagnosticJournal::runOnQueue(F&& f) {
    // Called from the queue itself it would wait on its own job forever.
    if (queue_.isCurrent())
        return f();
    return queue_.submit(std::forward<F>(f)).get();
}

QString DiagnosticJournal::currentFileName(const QUuid& session) {
    return QStringLiteral("diag-") + json::uuidText(session) + QStringLiteral(".jsonl");
}

QString DiagnosticJournal::previousFileName(const QUuid& session) {
    return QStringLiteral("diag-") + json::uuidText(session) + QStringLiteral(".previous.jsonl");
}

void DiagnosticJournal::configure(const QString& folder, Role role, std::int64_t build) {
    runOnQueue([&] {
        // Set before the folder is created: if that fails, later events still try to write and are
        // counted as failures instead of being dropped silently.
        directory_ = folder;
        role_ = role;
        // Negative builds are stored as 0.
        build_ = std::max<std::int64_t>(build, 0);
        if (QDir().mkpath(folder))
            prune();
        else
            ++writeFailures_;
    });
}

void DiagnosticJournal::record(Kind kind, std::optional<QUuid> operation, Metrics metrics) {
    // Taken on the caller's thread, so the event bears the time it happened, however long the job
    // waits in the queue.
    const std::int64_t timestampMs = QDateTime::currentMSecsSinceEpoch();
    // Everything is captured by value because record() returns without waiting for the write.
    queue_.post(
        [this, kind, operation, metrics, timestampMs] { append(kind, operation, metrics, timestampMs); });
}

void DiagnosticJournal::flush() {
    // An empty job is enough: its turn comes after the jobs posted earlier, so its end means they
    // are done. On the queue itself it runs inline and waits for nothing.
    runOnQueue([] {});
}

// Goes through the queue, so events recorded earlier by the same caller are already in the files
// when they are read.
DiagnosticJournal::Snapshot DiagnosticJournal::snapshot() {
    return runOnQueue([this] { return buildSnapshot(); });
}

std::int64_t DiagnosticJournal::writeFailures() {
    return runOnQueue([this] { return writeFailures_; });
}

// Runs on the queue. Writes one event as one line, moving a full file aside first; each failure
// adds one to the count and loses this event only, without a retry.
void DiagnosticJournal::append(Kind kind, std::optional<QUuid> operation, const Metrics& metrics,
                               std::int64_t timestampMs) {
    if (!directory_)
        return;
    Event event{timestampMs, session_, role_, build_, kind, operation, metrics};
    QByteArray line = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
    line.append('\n');
    const std::int64_t n = line.size();
    // Such a line would not fit even in an empty file, so it is refused before any rotation.
    if (n > maxFileBytes_) {
        ++writeFailures_;
        return;
    }

    const QDir dir(*directory_);
    const QString current = dir.filePath(currentFileName(session_));
    const QString previous = dir.filePath(previousFileName(session_));

    QFileInfo currentInfo(current);
    const std::int64_t size = currentInfo.exists() ? currentInfo.size() : 0;
    // The size is checked with the new line included: with a limit of 1024, a file of 900 bytes
    // and a line of 200 make 1100, so the file is rotated. A file may reach the limit exactly.
    if (size + n > maxFileBytes_) {
        // QFile::rename does not overwrite, so the older file has to go first. A session thus
        // keeps at most one earlier file.
        if (QFileInfo::exists(previous) && !QFile::remove(previous)) {
            ++writeFailures_;
            return;
        }
        if (!QFile::rename(current, previous)) {
            ++writeFailures_;
            return;
        }
    }

    // True for the session's first event and again right after a rotation, which moved the current
    // file away.
    if (!QFileInfo::exists(current)) {
        // The journal is the user's private record: never readable by others.
        if (!writeFileAtomically(current, line, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ++writeFailures_;
            return;
        }
        // A new file raises the number of files, while a plain append does not, so pruning is done
        // here.
        prune();
        return;
    }

    QFile file(current);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ++writeFailures_;
        return;
    }
    // The flush is where a full disk answers for a short line.
    const bool written = file.write(line) == n && file.flush();
    file.close();
    if (!written)
        ++writeFailures_;
}

// Returns the journal files of all sessions in the folder, oldest first. prune() and
// buildSnapshot() both rely on that order to tell which files are the newest.
std::vector<DiagnosticJournal::JournalFile> DiagnosticJournal::listJournalFiles() const {
    std::vector<JournalFile> files;
    if (!directory_)
        return files;
    std::error_code error;
    std::filesystem::directory_iterator it(nativePath(*directory_), error);
    if (error)
        return files;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return {};
        const std::string name = it->path().filename().string();
        // "diag-" is 5 characters, the UUID 36, and ".jsonl" 6 or ".previous.jsonl" 15, which
        // makes 47 or 56. A change to the file names must change these numbers too.
        if (name.size() != 47 && name.size() != 56)
            continue;
        // rfind from position 0 can match at the start only, so it tests the prefix.
        if (name.rfind("diag-", 0) != 0 || !name.ends_with(".jsonl"))
            continue;
        // The 36 characters after the prefix must be a UUID, so that other files in the folder are
        // not taken for journals and deleted.
        if (!parseUuid(QString::fromLatin1(name.substr(5, 36).c_str())))
            continue;
        struct stat info {};
        // lstat describes a link itself and not its target, so a link fails the plain file test
        // below.
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        // Links and anything but plain files are never read or deleted; an
        // entry whose date cannot be read is left out with them.
        if (!S_ISREG(info.st_mode))
            continue;
        files.push_back({it->path(), std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)});
    }
    // Compares seconds first, then nanoseconds.
    std::stable_sort(files.begin(), files.end(), [](const JournalFile& a, const JournalFile& b) {
        return std::pair(a.modifiedSeconds, a.modifiedNanos) < std::pair(b.modifiedSeconds, b.modifiedNanos);
    });
    return files;
}

void DiagnosticJournal::prune() {
    const auto files = listJournalFiles();
    const std::int64_t count = std::int64_t(files.size());
    const std::int64_t cutoff = nowSeconds() - sevenDaysSeconds;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& file = files[std::size_t(i)];
        // Either rule is enough to delete. With 7 files and a limit of 5, indexes 0 and 1 go,
        // being the oldest. With 3 files the difference is -2 and no index is below it, which is
        // why the count is signed.
        if (i < count - maxFiles_ || file.modifiedSeconds < cutoff) {
            std::error_code ignored;
            // A file that cannot be removed is left in place and not counted as a write failure.
            std::filesystem::remove(file.path, ignored);
        }
    }
}

DiagnosticJournal::Snapshot DiagnosticJournal::buildSnapshot() {
    Snapshot snapshot;
    auto files = listJournalFiles();
    // Pruning may have left more files than the limit, so the newest ones are picked again here.
    if (files.size() > std::size_t(maxFiles_))
        files.erase(files.begin(), files.end() - maxFiles_);

    std::vector<Event> events;
    for (const auto& journalFile : files) {
        QFile file(QFile::decodeName(journalFile.path.c_str()));
        const qint64 size = file.size();
        // A file over the size limit or one that cannot be opened is skipped whole and counts as a
        // single discarded entry.
        if (size < 0 || size > maxFileBytes_ || !file.open(QIODevice::ReadOnly)) {
            ++snapshot.discardedEntries;
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            ++snapshot.discardedEntries;
            continue;
        }
        for (const QByteArray& piece : bytes.split('\n')) {
            // Each line ends with a newline, so the split yields an empty last piece, which is no
            // lost entry.
            if (piece.isEmpty())
                continue;
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(piece, &parseError);
            // Text that does not parse gives a null document, so it takes the same path as JSON of
            // the wrong shape.
            auto event = document.isObject() ? Event::fromJson(document.object()) : std::nullopt;
            if (!event) {
                ++snapshot.discardedEntries;
                continue;
            }
            events.push_back(*event);
        }
    }

    const std::int64_t cutoffMs = QDateTime::currentMSecsSinceEpoch() - sevenDaysSeconds * 1000;
    // A recently changed file can still hold old events, so age is checked per event as well.
    // Those dropped here do not count as discarded.
    std::erase_if(events, [cutoffMs](const Event& event) { return event.timestampMs < cutoffMs; });
    // Files of different sessions can overlap in time, so their events are merged by timestamp.
    // The stable sort keeps the written order of events from the same millisecond.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.timestampMs < b.timestampMs; });
    snapshot.events = std::move(events);
    // Counts failures since this object was made, whereas discarded entries are counted anew for
    // each snapshot.
    snapshot.writeFailures = writeFailures_;
    return snapshot;
}

} // namespace corvane
