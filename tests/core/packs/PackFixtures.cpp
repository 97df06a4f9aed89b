/*
 * Builds the example pack and draft items, and produces damaged variants of the pack's JSON. A
 * variant starts from examplePack().encode(), is changed by a callback in which editObject() and
 * editElement() reach nested values, and can then go to decodeFailure(), which turns the thrown
 * PackError into text.
 */
#include "PackFixtures.h"

#include "core/packs/PackError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::test {

// Text that is not a UUID gives a null QUuid rather than an error.
QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}

CorvanePack examplePack() {
    CorvanePack pack;
    pack.pack.id = uuid("5C0F3B8E-1A2D-4E6F-8071-92A3B4C5D6E7");
    pack.pack.version = 1;
    pack.pack.name = QStringLiteral("Gambits");
    pack.pack.author = QStringLiteral("Club du jeudi");
    pack.pack.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    pack.pack.language = QStringLiteral("fr");
    pack.pack.appVersion = QStringLiteral("0.1.0");
    pack.pack.coverEmoji = QStringLiteral("♞");
    pack.folders = {{uuid("1B7E4C2A-6D3F-4A8B-9C5E-2F1A0D7B3E6C"), QStringLiteral("Ouvertures"), std::nullopt,
                     PackItemKind::study}};
    pack.tags = {
        {uuid("3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A"), QStringLiteral("Débutant"), QStringLiteral("blue")}};
    // Folders and tags must be filled before this line, because the item takes their ids from
    // pack.folders[0] and pack.tags[0].
    pack.items = {PackItem::make(uuid("7E6D5C4B-3A29-4180-9F7E-6D5C4B3A2918"), PackItemKind::study,
                                 QStringLiteral("Gambit de la dame"), pack.folders[0].id, {pack.tags[0].id},
                                 QStringLiteral("white"), 0, 1,
                                 QStringLiteral("[Event \"Gambit de la dame\"]\n[Result \"1/2-1/2\"]\n\n"
                                                "1. d4 d5 2. c4 e6 3. Nc3 Nf6 1/2-1/2"))};
    return pack;
}

PackDraftItem draft(PackItemKind kind, const QString& title, const QString& pgn,
                    std::optional<QString> folderPath, QStringList tags) {
    PackDraftItem item;
    item.kind = kind;
    item.title = title;
    item.pgn = pgn;
    item.folderPath = std::move(folderPath);
    item.tagNames = std::move(tags);
    return item;
}

QByteArray editedExample(const std::function<void(QJsonObject& root)>& edit) {
    QJsonObject root = QJsonDocument::fromJson(examplePack().encode()).object();
    edit(root);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// QJsonObject hands out values by copy, so the edited copy has to be inserted again to take
// effect. With a missing key the edit starts from an empty object, which is then added.
void editObject(QJsonObject& object, const QString& key, const std::function<void(QJsonObject&)>& edit) {
    QJsonObject inner = object.value(key).toObject();
    edit(inner);
    object.insert(key, inner);
}

// Both the array and its element are copies, so the change is written back in two steps. The index
// must lie within the array, as replace() requires.
void editElement(QJsonObject& object, const QString& key, qsizetype index,
                 const std::function<void(QJsonObject&)>& edit) {
    QJsonArray array = object.value(key).toArray();
    QJsonObject element = array.at(index).toObject();
    edit(element);
    array.replace(index, element);
    object.insert(key, array);
}

// Only PackError is caught; another exception type goes on to the calling test and fails it.
std::string decodeFailure(const QByteArray& bytes) {
    try {
        CorvanePack::decode(bytes);
    } catch (const PackError& error) {
        return error.description().toStdString();
    }
    return {};
}

} // namespace corvane::test
