/*
 * Pins the pack file format from both ends: the bytes that encode writes, and what decode and
 * validate accept or refuse. The tests start from one example, held both as a file and as the
 * value examplePack builds. JSON cases edit the example's object tree, turn it back into bytes and
 * hand them to decode; validation cases edit the value itself and call validate. Refusals are
 * compared with their full French text, so a reworded message or a changed order of checks fails
 * here. Cases run in tables, each one starting again from the unedited example.
 */
#include "PackFixtures.h"

#include "core/packs/CorvanePack.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::decodeFailure;
using test::editedExample;
using test::editElement;
using test::editObject;
using test::examplePack;
using test::uuid;

// Returns the raw bytes of the fixture, so comparisons with it also cover spacing, key order and
// the final line end.
QByteArray exampleFile() {
    return QByteArray::fromStdString(test::readFile(test::testDataPath("packs/example.corvane")));
}

TEST(CorvanePack, EncodesTheExamplePackByteForByte) {
    const QByteArray file = exampleFile();
    // Stops here when the fixture is empty, before the comparisons below bury that cause under a
    // long byte diff.
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(examplePack().encode(), file);
    // JSON allows a slash to be written bare or as an escape. This shows that the fixture holds
    // slashes and that they stand bare, so the byte comparison above covers that choice.
    EXPECT_TRUE(file.contains("1/2-1/2"));

    // A stale hash and a foreign format are written afresh; the caller's value stays.
    CorvanePack stale = examplePack();
    stale.format = QStringLiteral("autre");
    stale.formatVersion = 7;
    stale.items[0].contentHash = QStringLiteral("0000");
    EXPECT_EQ(stale.encode(), file);
    EXPECT_EQ(stale.items[0].contentHash, "0000");

    // Reads the fixture back and compares whole values, which catches a field that is written but
    // lost on reading.
    EXPECT_EQ(CorvanePack::decode(file), examplePack());
}

TEST(CorvanePack, LeavesAbsentOptionalsOutAndAlwaysWritesTagsRevisionAndHash) {
    CorvanePack pack = examplePack();
    pack.pack.language.reset();
    pack.pack.appVersion.reset();
    pack.pack.coverEmoji.reset();
    pack.items[0].folderID.reset();
    pack.items[0].tagIDs.clear();
    pack.items[0].studyColor.reset();
    pack.items[0].sortIndex.reset();
    const QByteArray bytes = pack.encode();
    // Searches the whole output, so this works as long as no title, name or PGN in the example
    // contains the word itself. An unset optional must leave its key out, not write a null.
    EXPECT_FALSE(bytes.contains("null"));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject returns its keys sorted, so the expected lists here and below are alphabetical.
    // A new key that is written even when unset has to be added at its sorted place.
    EXPECT_EQ(root.value("pack").toObject().keys(),
              QStringList({"author", "createdAt", "id", "name", "version"}));
    const QJsonObject item = root.value("items").toArray().at(0).toObject();
    EXPECT_EQ(item.keys(), QStringList({"contentHash", "id", "kind", "pgn", "revision", "tagIDs", "title"}));
    // A missing key would give an undefined value, which differs from an empty array, so this
    // proves that the key is written for an item without tags.
    EXPECT_EQ(item.value("tagIDs"), QJsonArray());
    EXPECT_EQ(item.value("contentHash").toString(), PackContentHash::compute(pack.items[0].pgn));
    // The reduced pack must survive a round trip too: the keys left out come back as unset
    // optionals and the empty tag list as an empty list.
    EXPECT_EQ(CorvanePack::decode(bytes), pack);
}

// The file is what QJsonDocument itself writes of the same content, escapes
// and empty lists included.
TEST(CorvanePack, WritesQJsonDocumentsIndentedForm) {
    CorvanePack pack = examplePack();
    // Puts the cases of JSON string escaping in one text: quote and backslash, the short escapes
    // for CR, LF and tab, control characters that need a numeric escape, then DEL, accented,
    // symbol, emoji and line separator characters, and a bare slash.
    pack.items[0].pgn = QStringLiteral("[Event \"a\\b\"]\r\n\t{\u0001\u001f\u007f é ♞ 😀 \u2028} 1/2-1/2");
    pack.items[0].tagIDs.clear();
    // Has to go along with the folder list cleared below, as the tag ids do with the tag list. An
    // item that still named a folder or tag would make decode refuse the pack.
    pack.items[0].folderID.reset();
    // Recomputed because the PGN has changed; the expected items then carry the hash of the new
    // text, as encode writes it.
    pack.items[0].contentHash = PackContentHash::compute(pack.items[0].pgn);
    pack.items.append(pack.items[0]);
    // The copy needs an id of its own, since two items with one id are refused. Having two items
    // also brings the separator between array elements into the comparison.
    pack.items[1].id = uuid("00000001-0000-4000-8000-000000000000");
    pack.tags.clear();
    pack.folders.clear();
    const QByteArray bytes = pack.encode();
    // Parses the output and lets Qt write it again. Equality means that indentation, sorted keys,
    // escapes and empty arrays all match Qt's own form, so a hand-made change to the layout fails
    // here.
    EXPECT_EQ(bytes, QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented));
    EXPECT_EQ(CorvanePack::decode(bytes).items, pack.items);
}

TEST(CorvanePack, ReadsBackEqualOnlyWithWholeSecondDates) {
    CorvanePack pack = examplePack();
    // The file stores whole seconds: 09:26:53.250 is written as 09:26:53Z and reads back without
    // the 250 ms. Code that compares a pack with its decoded copy must therefore start from a
    // whole-second date.
    pack.pack.createdAt = pack.pack.createdAt.addMSecs(250);
    const CorvanePack read = CorvanePack::decode(pack.encode());
    EXPECT_NE(read, pack);
    EXPECT_EQ(read.pack.createdAt, examplePack().pack.createdAt);
    // A local time is written as the same instant in UTC.
    pack.pack.createdAt = examplePack().pack.createdAt.toOffsetFromUtc(3600);
    // An offset of 3600 seconds makes the clock read 10:26:53, still the same instant, and the
    // file must show 09:26:53Z.
    EXPECT_TRUE(pack.encode().contains("\"2025-03-14T09:26:53Z\""));
}

TEST(CorvanePack, CountsItemsByKind) {
    CorvanePack pack = examplePack();
    // The copy keeps the first item's id, so validate would refuse this pack. Counting works on it
    // all the same and needs no valid pack.
    pack.items.append(pack.items[0]);
    pack.items.last().kind = PackItemKind::game;
    EXPECT_EQ(pack.itemCount(PackItemKind::study), 1);
    EXPECT_EQ(pack.itemCount(PackItemKind::game), 1);
    EXPECT_EQ(pack.itemCount(PackItemKind::exercise), 0);
}

// One small fixture per refusal, with the text the user reads.
TEST(CorvanePack, DecodeRefusals) {
    // Sets marker and version together, which lets a case show which is checked first: a wrong
    // marker with version 99 is reported as not being a pack, not as coming from a newer version.
    const auto setFormat = [](const char* format, QJsonValue version) {
        return editedExample([=](QJsonObject& root) {
            root.insert("format", QString::fromUtf8(format));
            root.insert("formatVersion", version);
        });
    };
    // Replaces one key of the first item, or adds it if absent, and returns the bytes of the whole
    // edited pack. The value may be of a wrong JSON type, which is what several cases need.
    const auto itemKey = [](const char* key, QJsonValue value) {
        return editedExample([=](QJsonObject& root) {
            editElement(root, "items", 0, [=](QJsonObject& item) { item.insert(key, value); });
        });
    };
    const auto packKey = [](const char* key, QJsonValue value) {
        return editedExample([=](QJsonObject& root) {
            editObject(root, "pack", [=](QJsonObject& pack) { pack.insert(key, value); });
        });
    };
    const QString folderA = "0000000A-0000-4000-8000-000000000000";
    const QString folderB = "0000000B-0000-4000-8000-000000000000";
    // Swaps in a folder list and takes the item out of its folder. The example's own folder is
    // gone afterwards, so an item still naming it would add a second fault to the one under test.
    const auto folders = [](QJsonArray folders) {
        return editedExample([=](QJsonObject& root) {
            root.insert("folders", folders);
            editElement(root, "items", 0, [](QJsonObject& item) { item.remove("folderID"); });
        });
    };
    // Three families of refusal: content that cannot be read as the expected JSON or values, a
    // file whose marker is wrong, and well-formed records that contradict one another.
    const QString malformed = "Ce paquet est illisible ou abîmé : ";
    const QString notAPack = "Ce fichier n'est pas un paquet Corvane.";
    const QString inconsistent = "Ce paquet est incohérent : ";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // A missing marker counts as malformed, whereas a marker with a different text means that this
    // is no pack. Byte offsets in the messages count from 0. For the lone surrogate, the escape
    // fills bytes 6 to 11 and the error is placed at 12, where its second half should begin. For
    // the repeated key, byte 25 is the opening quote of the second "format".
    const Case cases[] = {
        {"another program's JSON", R"({"a":1})", malformed + "clé « format » absente"},
        {"no format version", editedExample([](QJsonObject& root) { root.remove("formatVersion"); }),
         malformed + "clé « formatVersion » absente"},
        {"marker in other case", setFormat("Corvane-pack", 99), notAPack},
        {"marker with a trailing space", setFormat("corvane-pack ", 99), notAPack},
        {"format 2", setFormat("corvane-pack", 2),
         "Ce paquet a été créé par une version plus récente de Corvane (format 2, cette version lit jusqu'au "
         "1). "
         "Mettez Corvane à jour."},
        {"fractional format", setFormat("corvane-pack", 1.5),
         malformed + "« formatVersion » n'est pas un nombre entier"},
        {"no items, duplicate folders", editedExample([](QJsonObject& root) {
             // Two faults at once: no items, and one folder listed twice. The empty item list must
             // be reported first.
             root.insert("items", QJsonArray());
             root.insert("folders", QJsonArray({root.value("folders")[0], root.value("folders")[0]}));
         }),
         "Ce paquet ne contient aucun élément."},
        {"no items key", editedExample([](QJsonObject& root) { root.remove("items"); }),
         malformed + "clé « items » absente"},
        {"an item's kind", itemKey("kind", "video"),
         malformed + "« items[0].kind » n'est pas un type d'élément valide"},
        {"a folder's kind", editedExample([](QJsonObject& root) {
             // Kind names are case-sensitive: "study" is read, "Study" is refused.
             editElement(root, "folders", 0, [](QJsonObject& folder) { folder.insert("kind", "Study"); });
         }),
         malformed + "« folders[0].kind » n'est pas un type d'élément valide"},
        {"a braced id", itemKey("id", "{7E6D5C4B-3A29-4180-9F7E-6D5C4B3A2918}"),
         malformed + "« items[0].id » n'est pas un identifiant valide"},
        {"a tag id", itemKey("tagIDs", QJsonArray({"3D2C1B0A"})),
         malformed + "« items[0].tagIDs[0] » n'est pas un identifiant valide"},
        {"a fractional revision", itemKey("revision", 1.5),
         malformed + "« items[0].revision » n'est pas un nombre entier"},
        {"a PGN that is no text", itemKey("pgn", 12), malformed + "« items[0].pgn » n'est pas un texte"},
        {"a null title", itemKey("title", QJsonValue::Null),
         malformed + "« items[0].title » n'est pas un texte"},
        {"a date without zone", packKey("createdAt", "2025-03-14T09:26:53"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a date with a fraction", packKey("createdAt", "2025-03-14T09:26:53.000Z"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a date that does not exist", packKey("createdAt", "2025-02-30T09:26:53Z"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a date with an offset", packKey("createdAt", "2025-03-14T09:26:53+01:00"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a date with a space for its T", packKey("createdAt", "2025-03-14 09:26:53Z"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a date with a sign for its Z", packKey("createdAt", "2025-03-14T09:26:53+"),
         malformed + "« pack.createdAt » n'est pas une date valide"},
        {"a lone surrogate", R"({"a":"\ud800"})",
         malformed + "JSON invalide à l'octet 12 (caractère invalide)"},
        {"a repeated key", R"({"format":"corvane-pack","format":"x"})",
         malformed + "JSON invalide à l'octet 25 (clé « format » en double)"},
        {"a folder loop",
         folders({QJsonObject{{"id", folderA}, {"kind", "study"}, {"name", "A"}, {"parentID", folderB}},
                  QJsonObject{{"id", folderB}, {"kind", "study"}, {"name", "B"}, {"parentID", folderA}}}),
         inconsistent + "les dossiers forment une boucle autour de « A »"},
        {"an unknown parent before an unknown tag", editedExample([&](QJsonObject& root) {
             // Neither id exists in the example, so both the folder's parent and the item's tag
             // are unknown. The folder must be reported, which fixes that folders are checked
             // before items.
             editElement(root, "folders", 0,
                         [&](QJsonObject& folder) { folder.insert("parentID", folderA); });
             editElement(root, "items", 0,
                         [&](QJsonObject& item) { item.insert("tagIDs", QJsonArray({folderB})); });
         }),
         inconsistent + "le dossier « Ouvertures » a un parent inconnu"},
        {"a folder of another kind", editedExample([](QJsonObject& root) {
             // The item stays a study while its folder becomes an exercise folder; an item has to
             // lie in a folder of its own kind.
             editElement(root, "folders", 0, [](QJsonObject& folder) { folder.insert("kind", "exercise"); });
         }),
         inconsistent + "« Gambit de la dame » est rangé dans un dossier d'un autre type"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the appended name tells which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(decodeFailure(c.bytes), c.expected.toStdString()) << c.name;
}

TEST(CorvanePack, ReadsLeniently) {
    const CorvanePack expected = examplePack();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each row must decode to a value equal to the untouched example. Versions 0 and -1 are read
    // like 1, whereas the refusals above show that 2 is too new.
    const Case cases[] = {
        {"format version 0", editedExample([](QJsonObject& root) { root.insert("formatVersion", 0); })},
        {"format version -1", editedExample([](QJsonObject& root) { root.insert("formatVersion", -1); })},
        {"unknown keys everywhere", editedExample([](QJsonObject& root) {
             // Adds a stranger at each level and with different JSON types, so that ignoring
             // unknown keys depends neither on their place nor on their value. Files with
             // additional keys stay readable this way.
             root.insert("extra", QJsonArray({1, 2}));
             editObject(root, "pack", [](QJsonObject& pack) { pack.insert("extra", 1); });
             editElement(root, "folders", 0, [](QJsonObject& folder) { folder.insert("extra", "x"); });
             editElement(root, "tags", 0, [](QJsonObject& tag) { tag.insert("extra", QJsonObject()); });
             editElement(root, "items", 0, [](QJsonObject& item) { item.insert("extra", true); });
         })},
        {"null optionals", editedExample([](QJsonObject& root) {
             // Null counts as absent for an optional key. A required one such as the title is
             // refused when null, as the refusal table shows.
             editObject(root, "pack", [](QJsonObject& pack) { pack.insert("authorURL", QJsonValue::Null); });
             editElement(root, "folders", 0,
                         [](QJsonObject& folder) { folder.insert("parentID", QJsonValue::Null); });
         })},
        {"a wrong content hash", editedExample([](QJsonObject& root) {
             // A stored hash has no say on reading: a wrong one, a missing one and one that is a
             // number all give a pack equal to the example.
             editElement(root, "items", 0, [](QJsonObject& item) { item.insert("contentHash", "00"); });
         })},
        {"no content hash", editedExample([](QJsonObject& root) {
             editElement(root, "items", 0, [](QJsonObject& item) { item.remove("contentHash"); });
         })},
        {"a content hash of another type", editedExample([](QJsonObject& root) {
             editElement(root, "items", 0, [](QJsonObject& item) { item.insert("contentHash", 3); });
         })},
    };
    for (const Case& c : cases) {
        // Without the catch, the first PackError would leave the test body and the rows after it
        // would not run.
        try {
            EXPECT_EQ(CorvanePack::decode(c.bytes), expected) << c.name;
        } catch (const PackError& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }

    // Applies one edit to the example's item and decodes the result, for checks that look at a
    // single field instead of the whole pack.
    const auto withItem = [](const std::function<void(QJsonObject&)>& edit) {
        return CorvanePack::decode(
            editedExample([&](QJsonObject& root) { editElement(root, "items", 0, edit); }));
    };
    // An absent or null revision becomes 1, and a whole number such as 7 is kept. A fractional one
    // is refused, not rounded.
    EXPECT_EQ(withItem([](QJsonObject& item) { item.remove("revision"); }).items[0].revision, 1);
    EXPECT_EQ(
        withItem([](QJsonObject& item) { item.insert("revision", QJsonValue::Null); }).items[0].revision, 1);
    EXPECT_EQ(withItem([](QJsonObject& item) { item.insert("revision", 7); }).items[0].revision, 7);
    // Missing and null tag lists both become an empty list, although encode itself writes the key
    // even for an item without tags.
    EXPECT_TRUE(withItem([](QJsonObject& item) { item.remove("tagIDs"); }).items[0].tagIDs.isEmpty());
    EXPECT_TRUE(withItem([](QJsonObject& item) { item.insert("tagIDs", QJsonValue::Null); })
                    .items[0]
                    .tagIDs.isEmpty());
    // The id is compared as a QUuid, so lower-case digits name the same item. Braces around an id
    // are refused, as shown above.
    EXPECT_EQ(withItem([](QJsonObject& item) { item.insert("id", "7e6d5c4b-3a29-4180-9f7e-6d5c4b3a2918"); })
                  .items[0]
                  .id,
              expected.items[0].id);
}

TEST(CorvanePack, Validation) {
    // Builds a folder with short arguments. Leaving out the parent puts it at the top level, and
    // the default kind matches the example's item and folder.
    const auto folder = [](const char* id, const char* name, std::optional<QUuid> parent = std::nullopt,
                           PackItemKind kind = PackItemKind::study) {
        return PackFolder{uuid(id), QString::fromUtf8(name), parent, kind};
    };
    const char* a = "0000000A-0000-4000-8000-000000000000";
    const char* b = "0000000B-0000-4000-8000-000000000000";
    const char* c = "0000000C-0000-4000-8000-000000000000";
    // Returns the message of the refusal, or an empty string when validate accepts the pack; rows
    // that expect "" are therefore valid packs.
    const auto failure = [](const CorvanePack& pack) -> std::string {
        try {
            pack.validate();
        } catch (const PackError& error) {
            return error.description().toStdString();
        }
        return {};
    };
    const std::string inconsistent = "Ce paquet est incohérent : ";
    struct Case {
        const char* name;
        std::function<void(CorvanePack&)> edit;
        std::string expected;
    };
    // Rows that expect no message mark the limits of the rules. For example, a folder may have a
    // parent of another kind, since matching kinds are required between an item and its folder,
    // not between folders. A tag listed twice on one item and an item without a folder pass as
    // well.
    const Case cases[] = {
        {"the example", [](CorvanePack&) {}, ""},
        {"no items", [](CorvanePack& p) { p.items.clear(); }, "Ce paquet ne contient aucun élément."},
        {"two folders, one id", [](CorvanePack& p) { p.folders.append(p.folders[0]); },
         inconsistent + "deux dossiers portent le même identifiant"},
        {"two tags, one id", [](CorvanePack& p) { p.tags.append(p.tags[0]); },
         inconsistent + "deux étiquettes portent le même identifiant"},
        {"two items, one id", [](CorvanePack& p) { p.items.append(p.items[0]); },
         inconsistent + "deux éléments portent le même identifiant"},
        {"a folder, a tag and an item of one id",
         [](CorvanePack& p) {
             // Ids must be unique within one list, not across the three. The item's tag list has
             // to follow the tag's new id, or the item would carry an unknown tag.
             p.tags[0].id = p.folders[0].id;
             p.items[0].id = p.folders[0].id;
             p.items[0].tagIDs = {p.folders[0].id};
         },
         ""},
        {"its own parent", [=](CorvanePack& p) { p.folders.append(folder(a, "A", uuid(a))); },
         inconsistent + "les dossiers forment une boucle autour de « A »"},
        {"a folder leading into a loop",
         [=](CorvanePack& p) {
             // The chain runs from C to A to B and back to A. The message names C, the first
             // listed folder whose chain does not end, although C is not itself part of the loop.
             p.folders += {folder(c, "C", uuid(a)), folder(a, "A", uuid(b)), folder(b, "B", uuid(a))};
         },
         inconsistent + "les dossiers forment une boucle autour de « C »"},
        {"a chain that reaches the top after another",
         [=](CorvanePack& p) {
             // B leads to A and the top; C then passes through B and A again. Meeting folders
             // already walked from elsewhere must not count as a loop, and a child may be listed
             // before its parent.
             p.folders += {folder(b, "B", uuid(a)), folder(c, "C", uuid(b)), folder(a, "A")};
         },
         ""},
        {"a parent of another kind",
         [=](CorvanePack& p) { p.folders += {folder(a, "A", p.folders[0].id, PackItemKind::game)}; }, ""},
        {"an unknown parent", [=](CorvanePack& p) { p.folders += {folder(a, "A", uuid(c))}; },
         inconsistent + "le dossier « A » a un parent inconnu"},
        {"an unknown folder", [=](CorvanePack& p) { p.items[0].folderID = uuid(a); },
         inconsistent + "« Gambit de la dame » est rangé dans un dossier inconnu"},
        {"an unknown tag", [=](CorvanePack& p) { p.items[0].tagIDs.append(uuid(a)); },
         inconsistent + "« Gambit de la dame » porte une étiquette inconnue"},
        {"an unknown tag before a folder of another kind",
         [=](CorvanePack& p) {
             // Gives the item an unknown tag and, as a game in a study folder, a wrong kind. The
             // tag must be reported first.
             p.items[0].tagIDs.append(uuid(a));
             p.items[0].kind = PackItemKind::game;
         },
         inconsistent + "« Gambit de la dame » porte une étiquette inconnue"},
        {"a tag twice", [](CorvanePack& p) { p.items[0].tagIDs.append(p.items[0].tagIDs[0]); }, ""},
        {"an item outside every folder", [](CorvanePack& p) { p.items[0].folderID.reset(); }, ""},
    };
    for (const Case& c : cases) {
        // A fresh pack for each row, so edits do not add up.
        CorvanePack pack = examplePack();
        c.edit(pack);
        EXPECT_EQ(failure(pack), c.expected) << c.name;
    }
}

TEST(CorvanePack, HostileBytesGiveAPackErrorOnly) {
    // Opens 100,000 levels and closes none. A parser that recurses once per level without a limit
    // could exhaust the stack here instead of throwing.
    QByteArray deep(100'000, '[');
    // A complete JSON string, but at the top level where a pack needs an object, so even a parser
    // that copes with its size has to end in a refusal.
    QByteArray longString = "\"" + QByteArray(50'000'000, 'a') + "\"";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The invalid bytes are appended as an ordinary literal because a raw one would keep the
    // backslashes as text. The row with an embedded NUL passes its length, 25, since the bytes
    // would otherwise end at the NUL.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"invalid UTF-8",
         QByteArray(R"({"format":"corvane-pack","formatVersion":1,"pack":{"name":")") + "\xff\xfe\"}}"},
        {"NUL bytes", QByteArray("{\"format\":\"corvane\0pack\"}", 25)},
        {"NUL bytes only", QByteArray(64, '\0')},
        {"100,000 nested brackets", deep},
        {"a 50 MB string", longString},
        {"a top-level array", "[]"},
        {"a top-level number", "1"},
        {"truncated", exampleFile().left(200)},
    };
    for (const Case& c : cases) {
        // Any refusal text will do for these rows; exact messages for three inputs follow.
        EXPECT_FALSE(decodeFailure(c.bytes).empty()) << c.name;
    }
    EXPECT_EQ(decodeFailure(QByteArray()), "Ce paquet est illisible ou abîmé : le fichier est vide");
    EXPECT_EQ(decodeFailure("[]"), "Ce paquet est illisible ou abîmé : le contenu n'est pas un objet JSON");
    // Offsets count from 0: the brace is byte 0, the quoted key takes 1 to 8, the colon is 9, the
    // two spaces are 10 and 11, and the stray x is 12.
    EXPECT_EQ(decodeFailure(R"({"format":  x})"),
              "Ce paquet est illisible ou abîmé : JSON invalide à l'octet 12");
}

} // namespace
} // namespace corvane
