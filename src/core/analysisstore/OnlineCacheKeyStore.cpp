/*
 * Holds a map from online game id to cache key in memory and mirrors it to a JSON file. The
 * constructor loads the file, merge() changes the map and starts a timer, and the timer calls
 * save(), which writes the whole map again. The timer ends with the store, so flush() has to be
 * called first if a pending change is to reach the file.
 */
#include "core/analysisstore/OnlineCacheKeyStore.h"
#include "concurrency/Hook.h"

#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {
SharedInstance<OnlineCacheKeyStore>& sharedSlot() {
    static SharedInstance<OnlineCacheKeyStore> slot;
    return slot;
}
} // namespace

OnlineCacheKeyStore& OnlineCacheKeyStore::shared() {
    return sharedSlot().getOr([] { return new OnlineCacheKeyStore(defaultPath()); });
}

void OnlineCacheKeyStore::installShared(OnlineCacheKeyStore* instance) {
    sharedSlot().install(instance);
}

QString OnlineCacheKeyStore::defaultPath() {
    return QDir(appDataDirectory()).filePath(QStringLiteral("onlineCacheKeys.json"));
}

OnlineCacheKeyStore::OnlineCacheKeyStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {
    timer_.setSingleShot(true);
    timer_.setInterval(saveDelayMs);
    connect(&timer_, &QTimer::timeout, this, &OnlineCacheKeyStore::save);

    const auto document = CodableFileStore::loadJson(path_);
    if (!document || !document->isObject())
        return;
    const QJsonObject payload = document->object();
    const QJsonValue stored = payload.value(QStringLiteral("keys"));
    // The file itself is left alone here; the next save replaces it.
    if (payload.value(QStringLiteral("version")).toString() != version || !stored.isObject())
        return;
    const QJsonObject keys = stored.toObject();
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        // A key that is not text spoils the whole payload.
        if (!it.value().isString()) {
            // Keys read before the bad one are dropped too, so the map is loaded whole or not at
            // all.
            keys_.clear();
            return;
        }
        keys_.insert(it.key(), it.value().toString());
    }
}

void OnlineCacheKeyStore::merge(const QList<std::pair<QString, QString>>& pairs) {
    bool changed = false;
    for (const auto& [id, key] : pairs) {
        // A pair already stored as it is does not count as a change, so merging the same games
        // again causes no write.
        const auto it = keys_.constFind(id);
        if (it != keys_.cend() && *it == key)
            continue;
        keys_.insert(id, key);
        changed = true;
    }
    // Starting a running timer restarts it: merges at 0 and 150 ms give one write at about 350 ms.
    if (changed)
        timer_.start();
}

void OnlineCacheKeyStore::save() {
    QJsonObject keys;
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it)
        keys.insert(it.key(), it.value());
    QJsonObject payload;
    payload.insert(QStringLiteral("version"), version);
    payload.insert(QStringLiteral("keys"), keys);
    CodableFileStore::saveJson(QJsonDocument(payload), path_);
}

void OnlineCacheKeyStore::flush() {
    if (!timer_.isActive())
        return;
    timer_.stop();
    save();
}

} // namespace corvane
