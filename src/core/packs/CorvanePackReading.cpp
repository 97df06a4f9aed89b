// Reading a pack file, which someone else sent: every failure is a PackError,
// no partial document comes out, and no stored hash is trusted.
#include "core/packs/CorvanePack.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/util/JsonCoding.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <utility>

namespace corvane {

namespace {

QString quoted(const QString& text) {
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

// Reads one object's keys, naming them by their path in the file
// ("items[3].kind") in what it throws.
class ObjectReader {
  public:
    ObjectReader(QJsonObject object, QString path) : object_(std::move(object)), path_(std::move(path)) {}

    QString name(const QString& key) const { return path_.isEmpty() ? key : path_ + u'.' + key; }

    QString string(const QString& key) const { return stringOf(required(key), name(key)); }
    std::optional<QString> optionalString(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return stringOf(value, name(key));
    }
    qint64 integer(const QString& key) const { return integerOf(required(key), name(key)); }
    std::optional<qint64> optionalInteger(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return integerOf(value, name(key));
    }
    QUuid uuid(const QString& key) const { return uuidOf(required(key), name(key)); }
    std::optional<QUuid> optionalUuid(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return uuidOf(value, name(key));
    }
    PackItemKind kind(const QString& key) const {
        const auto kind = PackItemKinds::fromRawValue(string(key));
        if (!kind)
            throw PackError::malformed(quoted(name(key)) +
                                       QStringLiteral(" n'est pas un type d'élément valide"));
        return *kind;
    }
    QDateTime date(const QString& key) const {
        const auto date = dateOf(string(key));
        if (!date)
            throw PackError::malformed(quoted(name(key)) + QStringLiteral(" n'est pas une date valide"));
        return *date;
    }
    QJsonObject object(const QString& key) const {
        const QJsonValue value = required(key);
        if (!value.isObject())
            throw PackError::malformed(quoted(name(key)) + QStringLiteral(" n'est pas un objet"));
        return value.toObject();
    }
    QJsonArray array(const QString& key) const { return arrayOf(required(key), name(key)); }
    QList<QUuid> optionalUuids(const QString& key) const {
        const QJsonValue value = object_.value(key);
        QList<QUuid> ids;
        if (value.isUndefined() || value.isNull())
            return ids;
        const QJsonArray array = arrayOf(value, name(key));
        ids.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            ids.append(uuidOf(array.at(i), name(key) + u'[' + QString::number(i) + u']'));
        return ids;
    }

    // Takes the key's value out, so that its memory goes with the last copy.
    QJsonValue take(const QString& key) {
        required(key);
        return object_.take(key);
    }

    static QJsonArray arrayOf(const QJsonValue& value, const QString& name) {
        if (!value.isArray())
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas une liste"));
        return value.toArray();
    }

  private:
    QJsonValue required(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined())
            throw PackError::malformed(QStringLiteral("clé ") + quoted(name(key)) +
                                       QStringLiteral(" absente"));
        return value;
    }

    static QString stringOf(const QJsonValue& value, const QString& name) {
        if (!value.isString())
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un texte"));
        QString text = value.toString();
        // A lone surrogate from a "\ud800" escape is no character: it could
        // not be written back as it was read.
        if (!text.isValidUtf16())
            throw PackError::malformed(quoted(name) + QStringLiteral(" contient un caractère invalide"));
        return text;
    }
    static qint64 integerOf(const QJsonValue& value, const QString& name) {
        const auto integer = json::integerValue<qint64>(value);
        if (!integer)
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un nombre entier"));
        return *integer;
    }
    static QUuid uuidOf(const QJsonValue& value, const QString& name) {
        const auto id = json::uuidFromText(stringOf(value, name));
        if (!id)
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un identifiant valide"));
        return *id;
    }

    // yyyy-MM-ddTHH:mm:ssZ exactly: no fraction, no other zone.
    static std::optional<QDateTime> dateOf(QStringView text) {
        static constexpr char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
        if (text.size() != qsizetype(sizeof pattern - 1))
            return std::nullopt;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (pattern[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(pattern[i]))
                return std::nullopt;
        }
        const auto number = [text](qsizetype at, qsizetype size) { return text.mid(at, size).toInt(); };
        const QDate day(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(day, time, Qt::UTC);
    }

    QJsonObject object_;
    QString path_;
};

QString parseErrorDetail(const QByteArray& bytes, const QJsonParseError& error) {
    if (bytes.isEmpty())
        return QStringLiteral("le fichier est vide");
    QString detail = QStringLiteral("JSON invalide à l'octet ") + QString::number(error.offset);
    switch (error.error) {
    case QJsonParseError::DeepNesting:
        return detail + QStringLiteral(" (imbrication trop profonde)");
    case QJsonParseError::IllegalUTF8String:
        return detail + QStringLiteral(" (UTF-8 invalide)");
    case QJsonParseError::DocumentTooLarge:
        return detail + QStringLiteral(" (document trop grand)");
    default:
        return detail;
    }
}

PackMetadata readMetadata(const ObjectReader& reader) {
    PackMetadata pack;
    pack.id = reader.uuid(QStringLiteral("id"));
    pack.version = reader.integer(QStringLiteral("version"));
    pack.name = reader.string(QStringLiteral("name"));
    pack.author = reader.string(QStringLiteral("author"));
    pack.authorURL = reader.optionalString(QStringLiteral("authorURL"));
    pack.description = reader.optionalString(QStringLiteral("description"));
    pack.createdAt = reader.date(QStringLiteral("createdAt"));
    pack.language = reader.optionalString(QStringLiteral("language"));
    pack.appVersion = reader.optionalString(QStringLiteral("appVersion"));
    pack.coverEmoji = reader.optionalString(QStringLiteral("coverEmoji"));
    pack.signature = reader.optionalString(QStringLiteral("signature"));
    return pack;
}

PackFolder readFolder(const ObjectReader& reader) {
    return PackFolder{reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("name")),
                      reader.optionalUuid(QStringLiteral("parentID")), reader.kind(QStringLiteral("kind"))};
}

PackTag readTag(const ObjectReader& reader) {
    return PackTag{reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("name")),
                   reader.optionalString(QStringLiteral("colorID"))};
}

PackItem readItem(const ObjectReader& reader) {
    // Key by key in a fixed order, so that the fault told is always the same one.
    const QUuid id = reader.uuid(QStringLiteral("id"));
    const PackItemKind kind = reader.kind(QStringLiteral("kind"));
    QString title = reader.string(QStringLiteral("title"));
    const auto folderID = reader.optionalUuid(QStringLiteral("folderID"));
    QList<QUuid> tagIDs = reader.optionalUuids(QStringLiteral("tagIDs"));
    auto studyColor = reader.optionalString(QStringLiteral("studyColor"));
    const auto sortIndex = reader.optionalInteger(QStringLiteral("sortIndex"));
    const qint64 revision = reader.optionalInteger(QStringLiteral("revision")).value_or(1);
    QString pgn = reader.string(QStringLiteral("pgn"));
    // "contentHash" is not read: make computes it from the text.
    return PackItem::make(id, kind, std::move(title), folderID, std::move(tagIDs), std::move(studyColor),
                          sortIndex, revision, std::move(pgn));
}

// Reads each element of the list under `key` and then drops it, so that the
// parsed file and the document it becomes are not held whole at once.
template <typename T, typename Read> QList<T> readList(ObjectReader& parent, const QString& key, Read read) {
    const QString name = parent.name(key);
    QJsonArray array = ObjectReader::arrayOf(parent.take(key), name);
    QList<T> values;
    values.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = name + u'[' + QString::number(i) + u']';
        {
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                throw PackError::malformed(quoted(path) + QStringLiteral(" n'est pas un objet"));
            values.append(read(ObjectReader(element.toObject(), path)));
        }
        array[i] = QJsonValue();
    }
    return values;
}

} // namespace

CorvanePack CorvanePack::decode(const QByteArray& bytes) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw PackError::malformed(parseErrorDetail(bytes, error));
    if (!document.isObject())
        throw PackError::malformed(QStringLiteral("le contenu n'est pas un objet JSON"));
    ObjectReader root(document.object(), {});
    document = QJsonDocument();

    // The format is known before anything else is read: a foreign or newer
    // file is refused as such.
    const QString format = root.string(QStringLiteral("format"));
    const qint64 version = root.integer(QStringLiteral("formatVersion"));
    if (format != formatIdentifier)
        throw PackError::notACorvanePack();
    if (version > currentFormatVersion)
        throw PackError::unsupportedFormatVersion(version, currentFormatVersion);

    CorvanePack pack;
    pack.pack = readMetadata(ObjectReader(root.object(QStringLiteral("pack")), QStringLiteral("pack")));
    pack.folders = readList<PackFolder>(root, QStringLiteral("folders"), readFolder);
    pack.tags = readList<PackTag>(root, QStringLiteral("tags"), readTag);
    pack.items = readList<PackItem>(root, QStringLiteral("items"), readItem);
    pack.validate();
    return pack;
}

void CorvanePack::validate() const {
    if (items.isEmpty())
        throw PackError::empty();
    const auto unique = [](const auto& values, const QString& detail) {
        QSet<QUuid> seen;
        seen.reserve(values.size());
        for (const auto& value : values) {
            if (seen.contains(value.id))
                throw PackError::inconsistent(detail);
            seen.insert(value.id);
        }
    };
    unique(folders, QStringLiteral("deux dossiers portent le même identifiant"));
    unique(tags, QStringLiteral("deux étiquettes portent le même identifiant"));
    unique(items, QStringLiteral("deux éléments portent le même identifiant"));

    QHash<QUuid, const PackFolder*> folderByID;
    folderByID.reserve(folders.size());
    for (const PackFolder& folder : folders)
        folderByID.insert(folder.id, &folder);
    for (const PackFolder& folder : folders)
        if (folder.parentID && !folderByID.contains(*folder.parentID))
            throw PackError::inconsistent(QStringLiteral("le dossier ") + quoted(folder.name) +
                                          QStringLiteral(" a un parent inconnu"));

    // Each folder's walk up its parents stops at one already known to reach
    // the top, so a long chain costs its length once, not once per folder.
    QSet<QUuid> reachesTop;
    for (const PackFolder& folder : folders) {
        QList<QUuid> walked{folder.id};
        QSet<QUuid> visited{folder.id};
        for (std::optional<QUuid> current = folder.parentID; current && !reachesTop.contains(*current);
             current = folderByID.value(*current)->parentID) {
            if (visited.contains(*current))
                throw PackError::inconsistent(QStringLiteral("les dossiers forment une boucle autour de ") +
                                              quoted(folder.name));
            visited.insert(*current);
            walked.append(*current);
        }
        for (const QUuid& id : walked)
            reachesTop.insert(id);
    }

    QSet<QUuid> tagIDs;
    tagIDs.reserve(tags.size());
    for (const PackTag& tag : tags)
        tagIDs.insert(tag.id);
    for (const PackItem& item : items) {
        const PackFolder* folder = item.folderID ? folderByID.value(*item.folderID) : nullptr;
        if (item.folderID && !folder)
            throw PackError::inconsistent(quoted(item.title) +
                                          QStringLiteral(" est rangé dans un dossier inconnu"));
        for (const QUuid& tagID : item.tagIDs)
            if (!tagIDs.contains(tagID))
                throw PackError::inconsistent(quoted(item.title) +
                                              QStringLiteral(" porte une étiquette inconnue"));
        if (folder && folder->kind != item.kind)
            throw PackError::inconsistent(quoted(item.title) +
                                          QStringLiteral(" est rangé dans un dossier d'un autre type"));
    }
}

} // namespace corvane
