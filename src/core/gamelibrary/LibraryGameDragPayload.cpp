/*
 * Turns the ids of dragged games into JSON on a QMimeData and back. Both builders write their text
 * through toJson, and the readers come down to fromJson, which gives a whole payload or nothing. A
 * drag of several items travels twice in one object: as the item list held by a QMimeData
 * subclass, and as one merged JSON payload for a reader that knows just the format.
 */
#include "core/gamelibrary/LibraryGameDragPayload.h"

#include "core/util/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>

namespace corvane {

namespace {

// Keeps the borders between items, which the merged JSON loses. The type is local to this file, so
// the cast in itemsFromMimeData succeeds for nothing but objects made by pasteboardItems.
class LibraryGameDragItems : public QMimeData {
  public:
    explicit LibraryGameDragItems(QList<LibraryGameDragPayload> items) : items(std::move(items)) {}
    const QList<LibraryGameDragPayload> items;
};

} // namespace

const QString LibraryGameDragPayload::mimeType = QStringLiteral("application/json");

QByteArray LibraryGameDragPayload::toJson() const {
    QJsonArray games;
    for (const QUuid& id : gameIDs)
        games.append(json::uuidText(id));
    QJsonObject object;
    object.insert(QStringLiteral("gameIDs"), games);
    object.insert(QStringLiteral("onlineIDs"), QJsonArray::fromStringList(onlineIDs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LibraryGameDragPayload> LibraryGameDragPayload::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array at the top level parses without error but has no keys to read, so it is refused
    // along with broken text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Null and missing read alike; any other non-array is unreadable.
    const auto list = [&](const QString& key) -> std::optional<QJsonArray> {
        const QJsonValue value = object.value(key);
        // value() gives Undefined for a missing key, so the text {} reads as a payload with two
        // empty lists.
        if (value.isUndefined() || value.isNull())
            return QJsonArray();
        if (!value.isArray())
            return std::nullopt;
        return value.toArray();
    };
    const auto games = list(QStringLiteral("gameIDs"));
    const auto online = list(QStringLiteral("onlineIDs"));
    if (!games || !online)
        return std::nullopt;
    LibraryGameDragPayload payload;
    for (const QJsonValue& value : *games) {
        const auto id = json::uuidValue(value);
        // One unreadable or null id refuses the whole payload instead of being skipped, so a
        // caller cannot act on part of a drag.
        if (!id || id->isNull())
            return std::nullopt;
        payload.gameIDs.push_back(*id);
    }
    for (const QJsonValue& value : *online) {
        if (!value.isString())
            return std::nullopt;
        payload.onlineIDs.push_back(value.toString());
    }
    return payload;
}

// The sets answer whether an id was seen while the result lists keep the order: games [A, B] and
// [B, C] give [A, B, C]. Game ids and online ids are tracked apart.
LibraryGameDragPayload LibraryGameDragPayload::merged(const QList<LibraryGameDragPayload>& payloads) {
    LibraryGameDragPayload result;
    QSet<QUuid> seenGames;
    QSet<QString> seenOnline;
    for (const LibraryGameDragPayload& payload : payloads) {
        for (const QUuid& id : payload.gameIDs)
            if (!seenGames.contains(id)) {
                seenGames.insert(id);
                result.gameIDs.push_back(id);
            }
        for (const QString& id : payload.onlineIDs)
            if (!seenOnline.contains(id)) {
                seenOnline.insert(id);
                result.onlineIDs.push_back(id);
            }
    }
    return result;
}

std::unique_ptr<QMimeData> LibraryGameDragPayload::pasteboardItem(const QList<QUuid>& gameIDs,
                                                                  const QStringList& onlineIDs) {
    auto data = std::make_unique<QMimeData>();
    data->setData(mimeType, LibraryGameDragPayload{gameIDs, onlineIDs}.toJson());
    return data;
}

std::optional<LibraryGameDragPayload> LibraryGameDragPayload::fromMimeData(const QMimeData* data) {
    if (!data || !data->hasFormat(mimeType))
        return std::nullopt;
    return fromJson(data->data(mimeType));
}

std::unique_ptr<QMimeData>
LibraryGameDragPayload::pasteboardItems(const QList<LibraryGameDragPayload>& items) {
    auto data = std::make_unique<LibraryGameDragItems>(items);
    data->setData(mimeType, merged(items).toJson());
    return data;
}

std::optional<QList<LibraryGameDragPayload>>
LibraryGameDragPayload::itemsFromMimeData(const QMimeData* data) {
    // A null pointer casts to null and falls through to fromMimeData, which tests for it.
    if (const auto* own = dynamic_cast<const LibraryGameDragItems*>(data))
        return own->items;
    if (auto payload = fromMimeData(data))
        return QList<LibraryGameDragPayload>{*payload};
    return std::nullopt;
}

} // namespace corvane
