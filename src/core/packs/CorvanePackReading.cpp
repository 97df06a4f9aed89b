// Reading a pack file, which someone else sent: every failure is a PackError,
// no partial document comes out, and no stored hash is trusted.
#include "core/packs/CorvanePack.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/packs/PackJson.h"
#include "core/util/JsonCoding.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <utility>

namespace corvane {

namespace {

// French quotation marks for the names shown in error messages, which are in French themselves.
QString quoted(const QString& text) {
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

using packjson::Value;

// Reads one object's keys, naming them by their path in the file
// ("items[3].kind") in what it throws. Texts are moved out of the parsed file.
class ObjectReader {
  public:
    // Keeps a reference, so the parsed value must outlive the reader. The path is empty for the
    // document itself.
    ObjectReader(Value& object, QString path) : object_(object), path_(std::move(path)) {}

    // At the top level the key stands alone, as in "format"; under the path "pack" the key "name"
    // gives "pack.name".
    QString name(const QString& key) const { return path_.isEmpty() ? key : path_ + u'.' + key; }

    // The text is moved out of the parsed value, so a key can be read as text only once; a second
    // read would not find the text again.
    QString string(const QString& key) { return stringOf(required(key), name(key)); }
    // Only an absent or null key gives nothing. A value of the wrong type still throws, as in the
    // other optional readers.
    std::optional<QString> optionalString(const QString& key) {
        Value* value = optional(key);
        return value ? std::optional(stringOf(*value, name(key))) : std::nullopt;
    }
    qint64 integer(const QString& key) { return integerOf(required(key), name(key)); }
    std::optional<qint64> optionalInteger(const QString& key) {
        Value* value = optional(key);
        return value ? std::optional(integerOf(*value, name(key))) : std::nullopt;
    }
    QUuid uuid(const QString& key) { return uuidOf(required(key), name(key)); }
    std::optional<QUuid> optionalUuid(const QString& key) {
        Value* value = optional(key);
        return value ? std::optional(uuidOf(*value, name(key))) : std::nullopt;
    }
    PackItemKind kind(const QString& key) {
        // Two faults are told apart: string() throws when the value is no text, and the check
        // below when the text is no known kind.
        const auto kind = PackItemKinds::fromRawValue(string(key));
        if (!kind)
            throw PackError::malformed(quoted(name(key)) +
                                       QStringLiteral(" n'est pas un type d'élément valide"));
        return *kind;
    }
    QDateTime date(const QString& key) {
        const auto date = dateOf(string(key));
        if (!date)
            throw PackError::malformed(quoted(name(key)) + QStringLiteral(" n'est pas une date valide"));
        return *date;
    }
    // Returns the value inside the parsed document, not a copy, so that another reader can be
    // placed on it and move its texts out.
    Value& object(const QString& key) {
        Value& value = required(key);
        if (value.type != Value::Type::object)
            throw PackError::malformed(quoted(name(key)) + QStringLiteral(" n'est pas un objet"));
        return value;
    }
    std::vector<Value>& array(const QString& key) { return arrayOf(required(key), name(key)); }
    // An absent list reads as an empty one. A null inside the list is not skipped: it is no text,
    // and the error names its place, such as "items[2].tagIDs[0]".
    QList<QUuid> optionalUuids(const QString& key) {
        QList<QUuid> ids;
        Value* value = optional(key);
        if (!value)
            return ids;
        std::vector<Value>& elements = arrayOf(*value, name(key));
        ids.reserve(qsizetype(elements.size()));
        for (std::size_t i = 0; i < elements.size(); ++i)
            ids.append(uuidOf(elements[i], name(key) + u'[' + QString::number(i) + u']'));
        return ids;
    }

  private:
    // A null value counts as present here, so it fails the type check that follows and is reported
    // as a wrong type, not as a missing key.
    Value& required(const QString& key) {
        Value* value = object_.find(key);
        if (!value)
            throw PackError::malformed(QStringLiteral("clé ") + quoted(name(key)) +
                                       QStringLiteral(" absente"));
        return *value;
    }
    // Null reads as absent.
    Value* optional(const QString& key) {
        Value* value = object_.find(key);
        return value && value->type != Value::Type::null ? value : nullptr;
    }

    static std::vector<Value>& arrayOf(Value& value, const QString& name) {
        if (value.type != Value::Type::array)
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas une liste"));
        return value.elements;
    }
    static QString stringOf(Value& value, const QString& name) {
        if (value.type != Value::Type::string)
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un texte"));
        return std::move(value.string);
    }
    // A number without fraction within 64 bits; 2.0 and 2e0 count, 1.5 does not.
    static qint64 integerOf(const Value& value, const QString& name) {
        // Taken directly, without going through double, which is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992.
        if (value.type == Value::Type::number && value.isInteger)
            return value.integer;
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The range must be checked before the cast, since converting a double outside it is
        // undefined. The upper bound is excluded because the largest qint64 is 2^63 - 1, while
        // -2^63 itself fits. Infinity equals its own truncation and is stopped by the range; NaN
        // fails both tests.
        if (value.type != Value::Type::number || value.number != std::trunc(value.number) ||
            !(value.number >= -limit && value.number < limit))
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un nombre entier"));
        return qint64(value.number);
    }
    static QUuid uuidOf(Value& value, const QString& name) {
        const auto id = json::uuidFromText(stringOf(value, name));
        if (!id)
            throw PackError::malformed(quoted(name) + QStringLiteral(" n'est pas un identifiant valide"));
        return *id;
    }

    // yyyy-MM-ddTHH:mm:ssZ exactly: no fraction, no other zone.
    static std::optional<QDateTime> dateOf(QStringView text) {
        // A "d" stands for one digit, every other character for itself. The size counts the
        // closing zero, hence the minus one: 20 characters.
        static constexpr char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
        if (text.size() != qsizetype(sizeof pattern - 1))
            return std::nullopt;
        // Done before any number is read, so that only the digits 0 to 9 reach toInt and a sign or
        // a space cannot slip through.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (pattern[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(pattern[i]))
                return std::nullopt;
        }
        // The positions are fixed by the pattern: "2024-03-05T14:07:09Z" gives 2024, 3, 5 and 14,
        // 7, 9.
        const auto number = [text](qsizetype at, qsizetype size) { return text.mid(at, size).toInt(); };
        const QDate day(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        // The pattern checks the shape only. 2023-02-30 or 24:00:00 fits it and is refused here.
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(day, time, Qt::UTC);
    }

    Value& object_;
    QString path_;
};

// An empty file gets its own message, as a byte offset would tell the user nothing. The parser's
// reason is added in parentheses when there is one.
QString syntaxErrorDetail(const QByteArray& bytes, const packjson::SyntaxError& error) {
    if (bytes.isEmpty())
        return QStringLiteral("le fichier est vide");
    QString detail = QStringLiteral("JSON invalide à l'octet ") + QString::number(error.offset);
    if (!error.reason.isEmpty())
        detail += QStringLiteral(" (") + error.reason + u')';
    return detail;
}

// The reader is passed by value, which copies a reference and a path but not the parsed data.
PackMetadata readMetadata(ObjectReader reader) {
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

PackFolder readFolder(ObjectReader reader) {
    // The values must follow the field order of PackFolder. Inside braces they are evaluated from
    // left to right, so with several faults the id is reported before the name.
    return PackFolder{reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("name")),
                      reader.optionalUuid(QStringLiteral("parentID")), reader.kind(QStringLiteral("kind"))};
}

PackTag readTag(ObjectReader reader) {
    return PackTag{reader.uuid(QStringLiteral("id")), reader.string(QStringLiteral("name")),
                   reader.optionalString(QStringLiteral("colorID"))};
}

PackItem readItem(ObjectReader reader) {
    // Key by key in a fixed order, so that the fault told is always the same one.
    const QUuid id = reader.uuid(QStringLiteral("id"));
    const PackItemKind kind = reader.kind(QStringLiteral("kind"));
    QString title = reader.string(QStringLiteral("title"));
    const auto folderID = reader.optionalUuid(QStringLiteral("folderID"));
    QList<QUuid> tagIDs = reader.optionalUuids(QStringLiteral("tagIDs"));
    auto studyColor = reader.optionalString(QStringLiteral("studyColor"));
    const auto sortIndex = reader.optionalInteger(QStringLiteral("sortIndex"));
    // A file without a revision, or with null, gets 1, the same default as PackItem.
    const qint64 revision = reader.optionalInteger(QStringLiteral("revision")).value_or(1);
    QString pgn = reader.string(QStringLiteral("pgn"));
    // "contentHash" is not read: make computes it from the text.
    return PackItem::make(id, kind, std::move(title), folderID, std::move(tagIDs), std::move(studyColor),
                          sortIndex, revision, std::move(pgn));
}

// The list itself is required, though it may be empty. Each element is handed to read with a
// reader that carries its own path, so a fault deep inside names its place in the file.
template <typename T, typename Read> QList<T> readList(ObjectReader& parent, const QString& key, Read read) {
    const QString name = parent.name(key);
    std::vector<Value>& elements = parent.array(key);
    QList<T> values;
    values.reserve(qsizetype(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const QString path = name + u'[' + QString::number(i) + u']';
        if (elements[i].type != Value::Type::object)
            throw PackError::malformed(quoted(path) + QStringLiteral(" n'est pas un objet"));
        // What read returns must own its data, because the element behind the reader is cleared
        // right after.
        values.append(read(ObjectReader(elements[i], path)));
        // What was not moved out goes now rather than with the whole file.
        elements[i] = Value();
    }
    return values;
}

} // namespace

CorvanePack CorvanePack::decode(const QByteArray& bytes) {
    // Declared outside the try block because the readers below keep referring to it until decoding
    // ends.
    Value document;
    try {
        document = packjson::parse(bytes);
    } catch (const packjson::SyntaxError& error) {
        // Translated here so that callers have one type of error to catch.
        throw PackError::malformed(syntaxErrorDetail(bytes, error));
    }
    if (document.type != Value::Type::object)
        throw PackError::malformed(QStringLiteral("le contenu n'est pas un objet JSON"));
    ObjectReader root(document, {});

    // The format is known before anything else is read: a foreign or newer
    // file is refused as such.
    const QString format = root.string(QStringLiteral("format"));
    // Both header keys are read before either is judged, so a file lacking one of them is reported
    // as malformed.
    const qint64 version = root.integer(QStringLiteral("formatVersion"));
    if (format != formatIdentifier)
        throw PackError::notACorvanePack();
    // Only a higher version is refused: with 1 as the current version, a file at 2 fails and the
    // error carries both numbers.
    if (version > currentFormatVersion)
        throw PackError::unsupportedFormatVersion(version, currentFormatVersion);

    // The file's own format and version are not copied; the pack keeps the defaults of its
    // members.
    CorvanePack pack;
    pack.pack = readMetadata(ObjectReader(root.object(QStringLiteral("pack")), QStringLiteral("pack")));
    pack.folders = readList<PackFolder>(root, QStringLiteral("folders"), readFolder);
    pack.tags = readList<PackTag>(root, QStringLiteral("tags"), readTag);
    pack.items = readList<PackItem>(root, QStringLiteral("items"), readItem);
    // Runs once everything is read, since folders, tags and items refer to each other by id. If it
    // throws, the pack is dropped.
    pack.validate();
    return pack;
}

// The order of the checks matters: ids are unique before they are looked up, and every parent is
// known before the chains of parents are followed. The first fault found is the one thrown.
void CorvanePack::validate() const {
    if (items.isEmpty())
        throw PackError::empty();
    // Each list is checked on its own, so a folder and a tag may share an id.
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

    // The pointers refer to elements of folders, which stay in place because this method does not
    // change the list.
    QHash<QUuid, const PackFolder*> folderByID;
    folderByID.reserve(folders.size());
    for (const PackFolder& folder : folders)
        folderByID.insert(folder.id, &folder);
    // Has to finish for all folders before the walk below, which dereferences each parent it looks
    // up and would meet a null pointer for an unknown one.
    for (const PackFolder& folder : folders)
        if (folder.parentID && !folderByID.contains(*folder.parentID))
            throw PackError::inconsistent(QStringLiteral("le dossier ") + quoted(folder.name) +
                                          QStringLiteral(" a un parent inconnu"));

    // Each folder's walk up its parents stops at one already known to reach
    // the top, so a long chain costs its length once, not once per folder.
    QSet<QUuid> reachesTop;
    // With A in B and B in C, A's walk marks all three, and B and C then stop at once. With A in B
    // and B in A, the walk from A meets A again and throws. A folder that is its own parent is
    // caught at the first step. The message names the folder the walk started from.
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
        // Reached only when the walk ended without a loop, so every folder on it is known to lead
        // to the top.
        for (const QUuid& id : walked)
            reachesTop.insert(id);
    }

    QSet<QUuid> tagIDs;
    tagIDs.reserve(tags.size());
    for (const PackTag& tag : tags)
        tagIDs.insert(tag.id);
    for (const PackItem& item : items) {
        // Null both for an item outside any folder and for an unknown folder id; the next check
        // separates the two by looking at folderID.
        const PackFolder* folder = item.folderID ? folderByID.value(*item.folderID) : nullptr;
        if (item.folderID && !folder)
            throw PackError::inconsistent(quoted(item.title) +
                                          QStringLiteral(" est rangé dans un dossier inconnu"));
        for (const QUuid& tagID : item.tagIDs)
            if (!tagIDs.contains(tagID))
                throw PackError::inconsistent(quoted(item.title) +
                                              QStringLiteral(" porte une étiquette inconnue"));
        // An item without a folder has no kind to agree with. An unknown folder has already
        // thrown, so here null can only mean that none was given.
        if (folder && folder->kind != item.kind)
            throw PackError::inconsistent(quoted(item.title) +
                                          QStringLiteral(" est rangé dans un dossier d'un autre type"));
    }
}

} // namespace corvane
