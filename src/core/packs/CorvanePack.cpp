#include "core/packs/CorvanePack.h"

#include "core/packs/PackContentHash.h"
#include "core/util/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace corvane {

namespace PackItemKinds {

QString rawValue(PackItemKind kind) {
    switch (kind) {
    case PackItemKind::study:
        return QStringLiteral("study");
    case PackItemKind::exercise:
        return QStringLiteral("exercise");
    case PackItemKind::game:
        return QStringLiteral("game");
    }
    return {};
}

std::optional<PackItemKind> fromRawValue(QStringView raw) {
    for (const PackItemKind kind : allCases)
        if (raw == rawValue(kind))
            return kind;
    return std::nullopt;
}

} // namespace PackItemKinds

PackItem PackItem::make(QUuid id, PackItemKind kind, QString title, std::optional<QUuid> folderID,
                        QList<QUuid> tagIDs, std::optional<QString> studyColor,
                        std::optional<qint64> sortIndex, qint64 revision, QString pgn,
                        std::optional<QString> contentHash) {
    PackItem item{
        id,       kind, std::move(title), folderID, std::move(tagIDs), std::move(studyColor), sortIndex,
        revision, {},   std::move(pgn)};
    item.contentHash = contentHash ? *std::move(contentHash) : PackContentHash::compute(item.pgn);
    return item;
}

namespace {

// ISO 8601 in UTC with whole seconds, the only form a pack file holds.
QString dateText(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(), day.day(),
                             time.hour(), time.minute(), time.second());
}

QJsonArray uuidArray(const QList<QUuid>& ids) {
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(json::uuidText(id));
    return array;
}

QJsonObject metadataObject(const PackMetadata& pack) {
    QJsonObject object;
    json::insertIfPresent(object, QStringLiteral("appVersion"), pack.appVersion);
    object.insert(QStringLiteral("author"), pack.author);
    json::insertIfPresent(object, QStringLiteral("authorURL"), pack.authorURL);
    json::insertIfPresent(object, QStringLiteral("coverEmoji"), pack.coverEmoji);
    object.insert(QStringLiteral("createdAt"), dateText(pack.createdAt));
    json::insertIfPresent(object, QStringLiteral("description"), pack.description);
    object.insert(QStringLiteral("id"), json::uuidText(pack.id));
    json::insertIfPresent(object, QStringLiteral("language"), pack.language);
    object.insert(QStringLiteral("name"), pack.name);
    json::insertIfPresent(object, QStringLiteral("signature"), pack.signature);
    object.insert(QStringLiteral("version"), pack.version);
    return object;
}

QJsonObject folderObject(const PackFolder& folder) {
    QJsonObject object;
    object.insert(QStringLiteral("id"), json::uuidText(folder.id));
    object.insert(QStringLiteral("kind"), PackItemKinds::rawValue(folder.kind));
    object.insert(QStringLiteral("name"), folder.name);
    json::insertIfPresent(object, QStringLiteral("parentID"), folder.parentID);
    return object;
}

QJsonObject tagObject(const PackTag& tag) {
    QJsonObject object;
    json::insertIfPresent(object, QStringLiteral("colorID"), tag.colorID);
    object.insert(QStringLiteral("id"), json::uuidText(tag.id));
    object.insert(QStringLiteral("name"), tag.name);
    return object;
}

QJsonObject itemObject(const PackItem& item) {
    QJsonObject object;
    // Never the stored hash: the one the text has now.
    object.insert(QStringLiteral("contentHash"), PackContentHash::compute(item.pgn));
    json::insertIfPresent(object, QStringLiteral("folderID"), item.folderID);
    object.insert(QStringLiteral("id"), json::uuidText(item.id));
    object.insert(QStringLiteral("kind"), PackItemKinds::rawValue(item.kind));
    object.insert(QStringLiteral("pgn"), item.pgn);
    object.insert(QStringLiteral("revision"), item.revision);
    json::insertIfPresent(object, QStringLiteral("sortIndex"), item.sortIndex);
    json::insertIfPresent(object, QStringLiteral("studyColor"), item.studyColor);
    object.insert(QStringLiteral("tagIDs"), uuidArray(item.tagIDs));
    object.insert(QStringLiteral("title"), item.title);
    return object;
}

template <typename T, typename Encode> QJsonArray arrayOf(const QList<T>& values, Encode encode) {
    QJsonArray array;
    for (const T& value : values)
        array.append(encode(value));
    return array;
}

} // namespace

QByteArray CorvanePack::encode() const {
    // QJsonObject keeps its keys sorted, writes "/" plainly and non-ASCII
    // characters as UTF-8: the file's form.
    QJsonObject root;
    root.insert(QStringLiteral("folders"), arrayOf(folders, folderObject));
    root.insert(QStringLiteral("format"), QString(formatIdentifier));
    root.insert(QStringLiteral("formatVersion"), currentFormatVersion);
    root.insert(QStringLiteral("items"), arrayOf(items, itemObject));
    root.insert(QStringLiteral("pack"), metadataObject(pack));
    root.insert(QStringLiteral("tags"), arrayOf(tags, tagObject));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

qsizetype CorvanePack::itemCount(PackItemKind kind) const {
    return std::count_if(items.cbegin(), items.cend(),
                         [kind](const PackItem& item) { return item.kind == kind; });
}

} // namespace corvane
