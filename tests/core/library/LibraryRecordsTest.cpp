/*
 * Checks how the library's records are read from and written to JSON, and the values derived from
 * them. Most tests begin with one of two fixtures: minimalGame holds just the required keys, for
 * defaults and rejected input, and fullGame fills every optional, for round trips and equality.
 * Tests alter a copy of a fixture, pass it through fromJson or toJson and compare the result.
 * Folders, position occurrences and move statistics get the same treatment on a smaller scale.
 */
#include "core/library/LibraryGame.h"
#include "core/library/PositionMatches.h"
#include "core/library/PositionOccurrence.h"
#include "core/util/JsonCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The ids are in upper case because toJson writes them so; the tests compare the written strings
// directly.
const QString gameID = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString folderA = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
const QString folderB = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002");

// Malformed JSON gives an empty object rather than an error, so a typo in a literal shows up as a
// record that fails to load.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Exactly the six required keys. The test for missing keys removes them one at a time, so a new
// required key has to be added here and to its list.
QJsonObject minimalGame() {
    return parse(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","white":"Alice","black":"Bob",
                     "result":"1-0","pgn":"1. e4 e5 1-0","addedAt":86400})");
}

// The trailing Z in the text is what makes the result UTC; Qt would read a text without it as
// local time.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The folder ids are reused as tag ids, since the tests just need two distinct values. The quarter
// second in the added date makes the round trip cover fractions of a second.
LibraryGame fullGame() {
    LibraryGame game(QUuid::fromString(gameID), QUuid::fromString(folderA),
                     {QUuid::fromString(folderA), QUuid::fromString(folderB)}, "Alice", "Bob", 2100, 1950,
                     QStringLiteral("180+2"), "0-1", utc("2024-03-01T12:00:00Z"), QStringLiteral("B90"),
                     QStringLiteral("Sicilienne Najdorf"), QStringLiteral("Sicilienne"), 1,
                     QStringLiteral("lichess"), QUrl("https://lichess.org/abcdefgh"),
                     "[White \"Alice\"]\n\n1. e4 c5 0-1", utc("2024-03-02T08:30:00.250Z"),
                     QStringLiteral("cache-key"));
    // Set after construction because the constructor call does not supply it. With the nineteen
    // arguments above it makes up the twenty keys that the round trip expects.
    game.lastMatchedAt = utc("2024-03-03T00:00:00Z");
    return game;
}

} // namespace

TEST(LibraryGameCoding, DatesCountSecondsFrom2001AndUuidsAreUpperCase) {
    LibraryGame game = LibraryGame::fromJson(minimalGame()).value();
    // 86400 seconds is one day, so counting from 1 January 2001 gives 2 January.
    EXPECT_EQ(game.addedAt, utc("2001-01-02T00:00:00Z"));
    game.addedAt = utc("2001-01-02T00:00:00Z");
    const QJsonObject json = game.toJson();
    EXPECT_EQ(json.value("addedAt").toDouble(), 86400.0);
    EXPECT_EQ(json.value("id").toString(), gameID);
    // Checks the text itself: the number must come out as 86400, with no fraction or exponent
    // before the comma. The comma is there because keys are written in sorted order and addedAt
    // comes first.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact).count("\"addedAt\":86400,"), 1);
}

TEST(LibraryGameCoding, MinimalObjectDefaultsAndWritesNoNulls) {
    const LibraryGame game = LibraryGame::fromJson(minimalGame()).value();
    EXPECT_TRUE(game.tagIDs.isEmpty());
    EXPECT_FALSE(game.folderID || game.date || game.whiteElo || game.url || game.lastMatchedAt);
    const QJsonObject json = game.toJson();
    // An absent optional leaves its key out instead of writing null, while tagIDs is written even
    // when empty. QJsonObject returns its keys sorted, hence the alphabetical list.
    EXPECT_EQ(json.keys(), (QStringList{"addedAt", "black", "id", "pgn", "result", "tagIDs", "white"}));
    EXPECT_EQ(json.value("tagIDs"), QJsonValue(QJsonArray()));
}

TEST(LibraryGameCoding, FullRecordRoundTrips) {
    const LibraryGame game = fullGame();
    const QJsonObject json = game.toJson();
    EXPECT_EQ(json.size(), 20); // every key but the legacy one
    for (const auto& value : json)
        EXPECT_FALSE(value.isNull());
    EXPECT_EQ(json.value("url").toString(), "https://lichess.org/abcdefgh");
    EXPECT_EQ(json.value("whiteElo").toInteger(), 2100);
    // Going through bytes rather than handing the object straight back also tests how numbers and
    // strings survive being written as text.
    const auto bytes = QJsonDocument(json).toJson();
    const LibraryGame back = LibraryGame::fromJson(QJsonDocument::fromJson(bytes).object()).value();
    EXPECT_EQ(back, game);
    // Equal games must hash alike, or hashed containers would hold duplicates and miss lookups.
    EXPECT_EQ(qHash(back), qHash(game));
}

TEST(LibraryGameCoding, LegacyCollectionKeyIsReadAndWrittenAsFolderID) {
    struct Case {
        const char* name;
        QJsonValue folderID; // undefined = key absent
        QJsonValue collectionID;
        QString expected; // empty = no folder
    };
    // A folderID of null counts as missing, so the legacy key is used in its place. When both hold
    // a value, folderID wins.
    const Case cases[] = {
        {"legacy only", QJsonValue::Undefined, folderB, folderB},
        {"null folderID", QJsonValue::Null, folderB, folderB},
        {"both set", folderA, folderB, folderA},
        {"both null", QJsonValue::Null, QJsonValue::Null, QString()},
    };
    for (const auto& c : cases) {
        QJsonObject json = minimalGame();
        if (!c.folderID.isUndefined())
            json.insert("folderID", c.folderID);
        json.insert("collectionID", c.collectionID);
        const LibraryGame game = LibraryGame::fromJson(json).value();
        const QJsonObject written = game.toJson();
        // Whatever was read, the legacy key is never written back; saving a game therefore moves
        // its folder to the new key.
        EXPECT_FALSE(written.contains("collectionID")) << c.name;
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(game.folderID) << c.name;
            EXPECT_FALSE(written.contains("folderID")) << c.name;
        } else {
            EXPECT_EQ(game.folderID, QUuid::fromString(c.expected)) << c.name;
            EXPECT_EQ(written.value("folderID").toString(), c.expected) << c.name;
        }
    }
}

TEST(LibraryGameCoding, MissingOrMistypedRequiredKeyFailsTheRecord) {
    for (const char* key : {"pgn", "addedAt", "result", "white", "black", "id"}) {
        QJsonObject json = minimalGame();
        json.remove(key);
        EXPECT_FALSE(LibraryGame::fromJson(json)) << key;
    }
    // A value of the wrong type fails the whole record, even under an optional key such as
    // whiteElo or date. 2100.5 is a number but not a whole one, and null does not satisfy a
    // required key.
    const std::pair<const char*, QJsonValue> mistyped[] = {
        {"pgn", 3},           {"addedAt", "2001-01-02"}, {"whiteElo", "2100"},
        {"whiteElo", 2100.5}, {"tagIDs", "x"},           {"date", true},
        {"id", "not-a-uuid"}, {"folderID", 7},           {"pgn", QJsonValue::Null},
    };
    for (const auto& [key, value] : mistyped) {
        QJsonObject json = minimalGame();
        json.insert(key, value);
        EXPECT_FALSE(LibraryGame::fromJson(json)) << key;
    }
    // Input that is not an object at all is refused in the same way.
    EXPECT_FALSE(LibraryGame::fromJson(QJsonValue(42)));
}

TEST(LibraryGameCoding, UnknownKeysAreIgnoredAndLowerCaseUuidsRead) {
    QJsonObject json = minimalGame();
    json.insert("somethingNew", 1);
    // Replaces the upper-case id. Reading accepts either case, and writing brings it back to upper
    // case.
    json.insert("id", gameID.toLower());
    const LibraryGame game = LibraryGame::fromJson(json).value();
    EXPECT_EQ(game.toJson().value("id").toString(), gameID);
    // Unknown keys are dropped, not carried along, so loading and saving a record loses them.
    EXPECT_FALSE(game.toJson().contains("somethingNew"));
}

TEST(LibraryGame, SourceKeyDisplayTitleAndOpening) {
    LibraryGame game = fullGame();
    // With the PGN empty, the key can come from nothing but the URL.
    game.pgn.clear();
    EXPECT_EQ(game.sourceKey(), "https://lichess.org/abcdefgh");
    game.url.reset();
    game.pgn = "1. d4 *";
    // The twin has another date, ratings and result but the same moves, so equal keys show that,
    // without a URL, the PGN alone decides.
    LibraryGame twin = LibraryGame::fromJson(minimalGame()).value();
    twin.pgn = "1. d4 *";
    EXPECT_TRUE(game.sourceKey().startsWith("pgn:"));
    EXPECT_EQ(game.sourceKey(), twin.sourceKey());
    twin.pgn = "1. e4 *";
    EXPECT_NE(game.sourceKey(), twin.sourceKey());

    twin.white.clear();
    // An empty name is not replaced by a placeholder: the title keeps the space before the dash.
    EXPECT_EQ(twin.displayTitle(), QString::fromUtf8(" \u2013 Bob"));

    LibraryGame plain = LibraryGame::fromJson(minimalGame()).value();
    // The opening's family is a pair of an identifier and a label, and the label is what lands in
    // ecoFamily. Applying an opening also sets the class version, which the minimal game lacks.
    plain.applyOpening({"C20", "Partie du pion roi", {"kings-pawn", "Pion roi"}});
    EXPECT_EQ(plain.ecoCode, "C20");
    EXPECT_EQ(plain.ecoName, "Partie du pion roi");
    EXPECT_EQ(plain.ecoFamily, "Pion roi");
    EXPECT_EQ(plain.openingClassVersion, 1);
}

TEST(LibraryGame, EqualityCoversEveryFieldAndTagsAsASet) {
    const LibraryGame game = fullGame();
    LibraryGame other = game;
    // The same two tags in reverse order must change neither equality nor the hash.
    other.tagIDs = {QUuid::fromString(folderB), QUuid::fromString(folderA)};
    EXPECT_EQ(other, game);
    EXPECT_EQ(qHash(other), qHash(game));
    other.addedAt = other.addedAt.addSecs(1);
    EXPECT_NE(other, game);
    // Starting again from the original leaves the cache key as the one difference; otherwise the
    // changed date would hide its effect.
    other = game;
    other.analysisCacheKey.reset();
    EXPECT_NE(other, game);
}

TEST(GameFolderCoding, ParentIsOptional) {
    const GameFolder folder =
        GameFolder::fromJson(
            parse(R"({"id":"A1B2C3D4-0000-4000-8000-000000000001","name":"Tournois","createdAt":0.5})"))
            .value();
    EXPECT_FALSE(folder.parentID);
    // Half a second after the start of 2001, so fractions are kept when reading.
    EXPECT_EQ(folder.createdAt, utc("2001-01-01T00:00:00.500Z"));
    EXPECT_EQ(folder.toJson().keys(), (QStringList{"createdAt", "id", "name"}));

    GameFolder child(QUuid::fromString(folderB), "Open", QUuid::fromString(folderA),
                     utc("2020-01-01T00:00:00Z"));
    const GameFolder back = GameFolder::fromJson(child.toJson()).value();
    EXPECT_EQ(back, child);
    EXPECT_EQ(back.toJson().value("parentID").toString(), folderA);
    EXPECT_NE(back, folder);
    // These three keys are required; parentID is not among them, and a folder without one leaves
    // it out when written.
    for (const char* key : {"id", "name", "createdAt"}) {
        QJsonObject json = child.toJson();
        json.remove(key);
        EXPECT_FALSE(GameFolder::fromJson(json)) << key;
    }
}

TEST(PositionRecords, OccurrenceCodingAndIdentity) {
    const QJsonObject json =
        parse(R"({"gameID":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","ply":5,"san":"Nf3"})");
    const PositionOccurrence main = PositionOccurrence::fromJson(json).value();
    // No path means the main line, and writing leaves the key out, so the JSON comes back
    // unchanged.
    EXPECT_TRUE(main.isMainLine());
    EXPECT_EQ(main.toJson(), json);

    PositionOccurrence variation = main;
    // Same game, ply and move as the main-line record; the path alone makes it a different
    // occurrence.
    variation.path = "3:1.7:2";
    EXPECT_FALSE(variation.isMainLine());
    EXPECT_NE(variation, main);
    EXPECT_NE(qHash(variation), qHash(main));
    EXPECT_EQ(PositionOccurrence::fromJson(variation.toJson()), variation);

    QJsonObject noPly = json;
    noPly.remove("ply");
    EXPECT_FALSE(PositionOccurrence::fromJson(noPly));
}

TEST(PositionRecords, MoveStatTotalCountsSourcesOnly) {
    // The three numbers do not enter the total: with no sources it is 0 even though they add up to
    // 6.
    const MoveStat stat{"e4", {}, 3, 1, 2};
    EXPECT_EQ(stat.total(), 0);
    const MoveSource source{fullGame(), 1, std::nullopt};
    EXPECT_TRUE(source.isMainLine());
    // The same source listed twice counts twice, so the total is the length of the list and not a
    // number of distinct games.
    EXPECT_EQ((MoveStat{"d4", {source, source}, 0, 0, 0}.total()), 2);
    EXPECT_EQ(PositionMatches::empty().totalGames, 0);
    EXPECT_TRUE(PositionMatches::empty().moves.isEmpty());
}
