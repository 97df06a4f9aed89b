/*
 * Builds pack items and writes a pack as the JSON bytes of its file. The JSON is written in one
 * forward pass through a Writer, so the order of the calls is the order of the keys in the file,
 * and a new key has to be added at its sorted place. One function per record type writes the
 * members, while writeList opens and closes the object around each list element.
 */
#include "core/packs/CorvanePack.h"

#include "core/packs/PackContentHash.h"
#include "core/packs/PackJson.h"
#include "core/util/JsonCoding.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace PackItemKinds {

// Files store these texts, so changing one would make the kind unreadable in existing packs. With
// no default case, compilers can warn when a new enumerator is not handled.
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
    // Compares against rawValue itself, so both directions stay in step; a new kind must also be
    // added to allCases to be readable.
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
    // The values are given by position and must follow the field order of PackItem. The empty
    // braces stand for contentHash, which is filled in next.
    PackItem item{
        id,       kind, std::move(title), folderID, std::move(tagIDs), std::move(studyColor), sortIndex,
        revision, {},   std::move(pgn)};
    // Hashes item.pgn because the parameter has already been moved from. A hash passed in is kept
    // as given, without comparing it to the text.
    item.contentHash = contentHash ? *std::move(contentHash) : PackContentHash::compute(item.pgn);
    return item;
}

namespace {

// ISO 8601 in UTC with whole seconds, the only form a pack file holds.
QString dateText(const QDateTime& date) {
    // The conversion can change the day: 01:30:15.900 on 5 March at UTC+2 becomes 23:30:15Z on 4
    // March. Milliseconds are cut off, not rounded.
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(), day.day(),
                             time.hour(), time.minute(), time.second());
}

// An absent value writes no key at all, which the reader takes as absent again.
void optionalString(packjson::Writer& writer, const char* key, const std::optional<QString>& value) {
    if (value)
        writer.string(key, *value);
}

void optionalUuid(packjson::Writer& writer, const char* key, const std::optional<QUuid>& value) {
    if (value)
        writer.string(key, json::uuidText(*value));
}

// Keys in the sorted order QJsonDocument writes them in.
void writeMetadata(packjson::Writer& writer, const PackMetadata& pack) {
    writer.beginObjectMember("pack");
    optionalString(writer, "appVersion", pack.appVersion);
    writer.string("author", pack.author);
    optionalString(writer, "authorURL", pack.authorURL);
    optionalString(writer, "coverEmoji", pack.coverEmoji);
    writer.string("createdAt", dateText(pack.createdAt));
    optionalString(writer, "description", pack.description);
    writer.string("id", json::uuidText(pack.id));
    optionalString(writer, "language", pack.language);
    writer.string("name", pack.name);
    optionalString(writer, "signature", pack.signature);
    writer.integer("version", pack.version);
    writer.endObject();
}

void writeFolder(packjson::Writer& writer, const PackFolder& folder) {
    writer.string("id", json::uuidText(folder.id));
    writer.string("kind", PackItemKinds::rawValue(folder.kind));
    writer.string("name", folder.name);
    optionalUuid(writer, "parentID", folder.parentID);
}

void writeTag(packjson::Writer& writer, const PackTag& tag) {
    optionalString(writer, "colorID", tag.colorID);
    writer.string("id", json::uuidText(tag.id));
    writer.string("name", tag.name);
}

void writeItem(packjson::Writer& writer, const PackItem& item) {
    // Never the stored hash: the one the text has now.
    writer.string("contentHash", PackContentHash::compute(item.pgn));
    optionalUuid(writer, "folderID", item.folderID);
    writer.string("id", json::uuidText(item.id));
    writer.string("kind", PackItemKinds::rawValue(item.kind));
    writer.string("pgn", item.pgn);
    writer.integer("revision", item.revision);
    // Left out when absent, since 0 is an index of its own.
    if (item.sortIndex)
        writer.integer("sortIndex", *item.sortIndex);
    optionalString(writer, "studyColor", item.studyColor);
    // Written even when the item has no tags, as an empty array.
    writer.beginArray("tagIDs");
    for (const QUuid& id : item.tagIDs)
        writer.stringElement(json::uuidText(id));
    writer.endArray();
    writer.string("title", item.title);
}

// Expects write to add members only: the braces of each element are handled here.
template <typename T, typename Write>
void writeList(packjson::Writer& writer, const char* key, const QList<T>& values, Write write) {
    writer.beginArray(key);
    for (const T& value : values) {
        writer.beginArrayElement();
        write(writer, value);
        writer.endObject();
    }
    writer.endArray();
}

} // namespace

QByteArray CorvanePack::encode() const {
    packjson::Writer writer;
    // Mostly the texts: a 100 MB file is not copied over and over as it grows.
    qsizetype estimate = 4096;
    // A sixteenth on top of the PGN leaves room for escapes such as line breaks, and 512 for the
    // keys and ids. A PGN of 16000 characters with a title of 20 adds 16000 + 1000 + 20 + 512 =
    // 17532.
    for (const PackItem& item : items)
        estimate += item.pgn.size() + item.pgn.size() / 16 + item.title.size() + 512;
    writer.reserve(estimate);
    writer.beginObject();
    writeList(writer, "folders", folders, writeFolder);
    // The constants are written, not the members format and formatVersion, so the file always
    // states the format this code produces.
    writer.string("format", QString(formatIdentifier));
    writer.integer("formatVersion", currentFormatVersion);
    writeList(writer, "items", items, writeItem);
    writeMetadata(writer, pack);
    writeList(writer, "tags", tags, writeTag);
    writer.endObject();
    return writer.take();
}

qsizetype CorvanePack::itemCount(PackItemKind kind) const {
    return std::count_if(items.cbegin(), items.cend(),
                         [kind](const PackItem& item) { return item.kind == kind; });
}

} // namespace corvane
