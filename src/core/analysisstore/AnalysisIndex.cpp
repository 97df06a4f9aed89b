#include "core/analysisstore/AnalysisIndex.h"

#include "concurrency/DelayedJob.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>
#include <mutex>

namespace corvane::AnalysisIndex {

namespace {

struct State {
    std::mutex lock;
    QHash<QString, Entry> entries;
    qint64 changeCount = 0;
    qint64 savedChangeCount = 0;
    std::shared_ptr<DelayedJob> pendingSave;
    // Tells a job that has begun whether it is still the pending one.
    qint64 saveGeneration = 0;
    // Held across snapshot and write, so the newest snapshot is the last on disk.
    std::mutex writeLock;
};

State& state() {
    static State instance;
    return instance;
}

std::shared_ptr<DelayedJob> takePendingSave() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return std::exchange(s.pendingSave, nullptr);
}

std::optional<QByteArray> encode(const QHash<QString, Entry>& entries) {
    QJsonObject root;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry& e = it.value();
        if (!std::isfinite(e.whiteAccuracy) || !std::isfinite(e.blackAccuracy))
            return std::nullopt;
        root.insert(it.key(), QJsonObject{{QStringLiteral("whiteAccuracy"), e.whiteAccuracy},
                                          {QStringLiteral("blackAccuracy"), e.blackAccuracy},
                                          {QStringLiteral("brilliant"), e.brilliant},
                                          {QStringLiteral("excellent"), e.excellent}});
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<qint64> integerMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

std::optional<QHash<QString, Entry>> decode(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, Entry> entries;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject object = it.value().toObject();
        const QJsonValue white = object.value(QStringLiteral("whiteAccuracy"));
        const QJsonValue black = object.value(QStringLiteral("blackAccuracy"));
        const auto brilliant = integerMember(object, QStringLiteral("brilliant"));
        const auto excellent = integerMember(object, QStringLiteral("excellent"));
        if (!white.isDouble() || !black.isDouble() || !brilliant || !excellent)
            return std::nullopt;
        entries.insert(it.key(), Entry{white.toDouble(), black.toDouble(), *brilliant, *excellent});
    }
    return entries;
}

} // namespace

QString filePath() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("analysisIndex.json"));
}

void update(const QString& key, double whiteAccuracy, double blackAccuracy, qint64 brilliant,
            qint64 excellent) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        s.entries.insert(key, Entry{whiteAccuracy, blackAccuracy, brilliant, excellent});
        ++s.changeCount;
    }
    scheduleSave();
}

void remove(const QString& key) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        s.entries.remove(key);
        ++s.changeCount;
    }
    scheduleSave();
}

std::optional<Entry> entry(const QString& key) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto it = s.entries.constFind(key);
    if (it == s.entries.cend())
        return std::nullopt;
    return *it;
}

QHash<QString, Entry> entries() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.entries;
}

void scheduleSave() {
    if (auto previous = takePendingSave())
        previous->cancel();
    State& s = state();
    qint64 generation = 0;
    {
        std::lock_guard guard(s.lock);
        generation = ++s.saveGeneration;
    }
    auto job = DelayedJob::start(std::chrono::milliseconds(saveDelayMs), [generation] {
        State& s = state();
        {
            std::lock_guard guard(s.lock);
            if (s.saveGeneration == generation)
                s.pendingSave.reset();
        }
        flush();
    });
    std::shared_ptr<DelayedJob> superseded;
    {
        std::lock_guard guard(s.lock);
        // A concurrent schedule may have come later: the newer job wins.
        if (s.saveGeneration == generation)
            superseded = std::exchange(s.pendingSave, job);
        else
            superseded = job;
    }
    if (superseded)
        superseded->cancel();
}

void flush() {
    State& s = state();
    std::lock_guard writing(s.writeLock);
    QHash<QString, Entry> snapshot;
    qint64 changeCount = 0;
    {
        std::lock_guard guard(s.lock);
        if (s.savedChangeCount == s.changeCount)
            return;
        snapshot = s.entries;
        changeCount = s.changeCount;
    }
    const auto bytes = encode(snapshot);
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).path());
    if (!bytes || !CodableFileStore::writeAtomically(path, *bytes))
        return;
    std::lock_guard guard(s.lock);
    s.savedChangeCount = std::max(s.savedChangeCount, changeCount);
}

void flushNow() {
    if (auto pending = takePendingSave())
        pending->cancel();
    flush();
}

void reset() {
    if (auto pending = takePendingSave())
        pending->cancel();
    State& s = state();
    std::lock_guard writing(s.writeLock);
    {
        std::lock_guard guard(s.lock);
        s.entries.clear();
        ++s.changeCount;
        s.savedChangeCount = s.changeCount;
    }
    QFile::remove(filePath());
}

void load() {
    const QString path = filePath();
    if (!QFile::exists(path))
        return;
    // A damaged file is set aside before a later write replaces it.
    auto decoded = CodableFileStore::load<QHash<QString, Entry>>(path, decode);
    if (!decoded)
        return;
    State& s = state();
    std::lock_guard guard(s.lock);
    if (s.changeCount == s.savedChangeCount)
        s.entries = std::move(*decoded);
}

bool isSavePending() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.pendingSave && s.pendingSave->isPending();
}

bool isDirty() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.changeCount != s.savedChangeCount;
}

} // namespace corvane::AnalysisIndex
