/*
 * Checks that PositionIndexFile writes a position index as JSON and reads the same index back, and
 * that it gives nothing for a file that is damaged or does not belong to the games at hand. Small
 * hand-made indexes and files cover the format and its faults. Large generated indexes then pass
 * through the direct codec and through a reference codec built on QJsonDocument, and the results
 * are compared. The generators use a fixed seed and name-based ids, so that repeated calls give
 * equal indexes.
 */
#include "core/gamelibrary/PositionIndexFile.h"

#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <random>

using namespace corvane;
using namespace corvane::test;

namespace {

const QUuid firstGame = QUuid::fromString(QStringLiteral("6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"));
const QUuid secondGame = QUuid::fromString(QStringLiteral("00112233-4455-4677-8899-AABBCCDDEEFF"));

// Takes only what the digest tests vary, the id and the PGN. One of the other fields is the
// current time, so two calls with the same arguments may give unequal records; the tests copy or
// reuse a record instead of making it twice.
LibraryGame libraryGameForDigest(const QUuid& id, const QString& pgn) {
    return LibraryGame(id, std::nullopt, {}, QStringLiteral("Alix"), QStringLiteral("Bruno"), std::nullopt,
                       std::nullopt, std::nullopt, QStringLiteral("*"), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, pgn,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

// Two positions: the first is shared by both games, once on a main line and once in a variation,
// and the second belongs to the second game alone. The index therefore names two games, the count
// the tests write with it.
LibraryPositionIndex sampleIndex() {
    LibraryPositionIndex index;
    index.insert(QStringLiteral("463b96181691fc9c"),
                 {PositionOccurrence{firstGame, 1, QStringLiteral("e4"), std::nullopt},
                  PositionOccurrence{secondGame, 1, QStringLiteral("d4"), QStringLiteral("1:1")}});
    // Texts the direct writer must escape, and one outside ASCII.
    index.insert(
        QStringLiteral("823c9b50fd114196"),
        {PositionOccurrence{secondGame, 12, QStringLiteral("Nf3\"\\\n"), QStringLiteral("3:2 ♞ 𝄞")}});
    return index;
}

// Goes from the writer to the direct reader, then to Qt's own parser, and last feeds the reader a
// text the writer would not produce. An error made alike by writer and reader would pass the first
// step but not the second.
TEST(PositionIndexFile, WhatIsWrittenReadsBackAndMatchesTheStandardJson) {
    const LibraryPositionIndex index = sampleIndex();
    const QByteArray bytes = PositionIndexFile::encode(index, 2);

    const auto file = PositionIndexFile::decode(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->keyVersion, 4);
    EXPECT_EQ(file->gamesCount, 2);
    EXPECT_EQ(file->occurrences, index);

    // Readable by any JSON reader: upper-case ids, no "path" on the main line.
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(bytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonObject first = json["occurrences"].toObject()["463b96181691fc9c"].toArray()[0].toObject();
    EXPECT_EQ(first["gameID"].toString(), "6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
    EXPECT_FALSE(first.contains("path"));
    EXPECT_EQ(json["occurrences"].toObject()["823c9b50fd114196"].toArray()[0].toObject()["path"].toString(),
              QStringLiteral("3:2 ♞ 𝄞"));

    // Member order, white space, unknown members, escapes, a null path, lower-case ids and 3.0 all read.
    const QByteArray handWritten = R"( { "extra" : [1, {"a": null}, -2.5e3, true],
        "occurrences" : { "k\u0031" : [ { "path" : null, "san" : "e\u0034", "ply" : 1.0,
                          "gameID" : "6f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9", "note": "x" } ], "k2": [] },
        "gamesCount" : 1, "keyVersion" : 4.0 } )";
    // The escapes turn the first key into k1 and the move into e4, and the ply 1.0 reads as the
    // integer 1. The lower-case id must equal firstGame, whose text above is in upper case.
    const auto lenient = PositionIndexFile::decodeCurrent(handWritten, 1);
    ASSERT_TRUE(lenient);
    ASSERT_EQ(lenient->value("k1").size(), 1);
    EXPECT_EQ(lenient->value("k1")[0],
              (PositionOccurrence{firstGame, 1, QStringLiteral("e4"), std::nullopt}));
    // A key with an empty list is kept as a key, although it holds no occurrence.
    EXPECT_TRUE(lenient->contains("k2"));
}

TEST(PositionIndexFile, AnyFaultRefusesTheWholeFile) {
    const QByteArray good = PositionIndexFile::encode(sampleIndex(), 2);
    // The undamaged bytes must pass first, or the refusals below could come from a fault in the
    // sample itself.
    ASSERT_TRUE(PositionIndexFile::decodeCurrent(good, 2));
    // Wraps the members of one occurrence in an otherwise valid file that counts one game, so that
    // a refusal can only come from those members.
    const auto occurrence = [](const char* members) {
        return QByteArray(R"({"keyVersion":4,"gamesCount":1,"occurrences":{"k":[)") + members + "]}}";
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype games;
    };
    // Each case breaks one thing. The file's count of 2 is held against a library of 3, and the
    // truncated text loses its last three bytes, the brackets closing the list, the occurrences
    // and the file.
    const Case cases[] = {
        {"another version", QByteArray(good).replace("\"keyVersion\":4", "\"keyVersion\":3"), 2},
        {"one game short", good, 3},
        {"truncated", good.left(good.size() - 3), 2},
        {"trailing text", good + "x", 2},
        {"not an object", "[]", 0},
        {"missing occurrences", R"({"keyVersion":4,"gamesCount":0})", 0},
        {"missing san", occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1})"), 1},
        {"ply as text",
         occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":"1","san":"e4"})"), 1},
        {"fractional ply",
         occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1.5,"san":"e4"})"), 1},
        {"short id", occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F","ply":1,"san":"e4"})"), 1},
        {"path as number",
         occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1,"san":"e4","path":2})"), 1},
        {"bad escape", occurrence(R"({"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1,"san":"\q"})"),
         1},
        {"raw line break in a text",
         occurrence("{\"gameID\":\"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9\",\"ply\":1,\"san\":\"e\n4\"}"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PositionIndexFile::decodeCurrent(c.bytes, c.games));
    }
}

// The digest tells apart two libraries of equal size, which the count cannot do. It is checked on
// its own, then inside encoded bytes, then in a file read against a list of games.
TEST(PositionIndexFile, TheDigestOfItsGamesMustMatchWhenTheFileHasOne) {
    const LibraryGame a = libraryGameForDigest(firstGame, QStringLiteral("1. e4 e5 *"));
    const LibraryGame b = libraryGameForDigest(secondGame, QStringLiteral("1. d4 d5 *"));
    LibraryGame edited = b;
    edited.pgn = QStringLiteral("1. c4 e5 *");
    const QByteArray digest = PositionIndexFile::digestOf({a, b});
    // The library's order does not matter, an edited text does.
    EXPECT_EQ(PositionIndexFile::digestOf({b, a}), digest);
    EXPECT_NE(PositionIndexFile::digestOf({a, edited}), digest);

    const QByteArray bytes = PositionIndexFile::encode(sampleIndex(), 2, digest);
    EXPECT_EQ(PositionIndexFile::decode(bytes)->sourceDigest, digest);
    EXPECT_TRUE(PositionIndexFile::decodeCurrent(bytes, 2, digest));
    // Both libraries have two games, so the digest alone causes this refusal.
    EXPECT_FALSE(PositionIndexFile::decodeCurrent(bytes, 2, PositionIndexFile::digestOf({a, edited})));
    // A file written without a digest is judged by its count alone.
    EXPECT_TRUE(PositionIndexFile::decodeCurrent(PositionIndexFile::encode(sampleIndex(), 2), 2, digest));

    // Read against the games themselves, their digest worked out meanwhile.
    TempDir dir;
    const QString path = dir.filePath("index.json");
    ASSERT_TRUE(PositionIndexFile::write(path, sampleIndex(), 2, digest));
    const auto read = PositionIndexFile::readCurrentOf(path, {b, a});
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == sampleIndex());
    EXPECT_FALSE(PositionIndexFile::readCurrentOf(path, {a, edited}));
    // With one game left out, both the count and the digest disagree with the file.
    EXPECT_FALSE(PositionIndexFile::readCurrentOf(path, {a}));
    ASSERT_TRUE(PositionIndexFile::write(path, sampleIndex(), 2));
    // Without a stored digest the edited game goes unnoticed: two games are counted and two are
    // given.
    EXPECT_TRUE(PositionIndexFile::readCurrentOf(path, {a, edited}));
}

TEST(PositionIndexFile, TheDigestOfALargeLibraryCountsEachGameOnce) {
    // Enough games for the sum to be split into runs; each run's edge must be neither dropped nor doubled.
    QList<LibraryGame> games;
    // The digest of a library is expected to be the sum of its games' digests, taken as two
    // separate 64-bit words. Unsigned addition wraps on overflow and does not depend on order,
    // which is why the reversed list must give the same result.
    quint64 expected[2] = {0, 0};
    for (int i = 0; i < 10007; ++i) {
        games.append(
            libraryGameForDigest(QUuid::createUuid(), QStringLiteral("1. e4 e5 2. Nf3 %1 *").arg(i)));
        // The digest is hexadecimal text, so 32 characters become 16 raw bytes, eight for each
        // word.
        const QByteArray one = QByteArray::fromHex(PositionIndexFile::digestOf({games.last()}));
        ASSERT_EQ(one.size(), 16);
        for (int half = 0; half < 2; ++half) {
            // The first byte is the most significant: eight bytes ending in 01 02, the others
            // zero, give 258.
            quint64 word = 0;
            for (int b = 0; b < 8; ++b)
                word = word << 8 | quint8(one[half * 8 + b]);
            expected[half] += word;
        }
    }
    QByteArray raw;
    // Writes the sums back with the same byte order, highest byte first, so that the hexadecimal
    // text can be compared directly.
    for (quint64 word : expected)
        for (int shift = 56; shift >= 0; shift -= 8)
            raw.append(char(word >> shift & 0xFF));
    EXPECT_EQ(PositionIndexFile::digestOf(games), raw.toHex());
    QList<LibraryGame> reversed(games.crbegin(), games.crend());
    EXPECT_EQ(PositionIndexFile::digestOf(reversed), raw.toHex());
}

} // namespace

namespace {

// The codec any JSON library gives, held to the file's rules.
QByteArray referenceEncode(const LibraryPositionIndex& index, qsizetype gamesCount) {
    // QJsonObject keeps its members sorted by name, so this text may order them differently from
    // the direct writer. The tests therefore compare the indexes read from it, not the bytes.
    QJsonObject occurrences;
    for (auto it = index.begin(); it != index.end(); ++it) {
        QJsonArray list;
        for (const PositionOccurrence& occurrence : (*it).toList()) {
            QJsonObject object{{"gameID", occurrence.gameID.toString(QUuid::WithoutBraces).toUpper()},
                               {"ply", occurrence.ply},
                               {"san", occurrence.san}};
            // A main-line occurrence has no path member at all, as in the direct writer's file.
            if (occurrence.path)
                object.insert("path", *occurrence.path);
            list.append(object);
        }
        occurrences.insert(it.key(), list);
    }
    return QJsonDocument(
               QJsonObject{{"keyVersion", 4}, {"gamesCount", gamesCount}, {"occurrences", occurrences}})
        .toJson(QJsonDocument::Compact);
}

// Parses with Qt and then applies the file's rules by hand, returning nothing at the first breach.
// It knows nothing of digests, so it judges a file by its version, its count and its occurrences.
std::optional<LibraryPositionIndex> referenceDecode(const QByteArray& bytes, qsizetype gamesCount) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject file = document.object();
    // For a number that is not whole, toInteger gives its default of 0, so 1.5 is compared with 0
    // and refused, while 4.0 gives 4 and passes.
    const auto isInteger = [](const QJsonValue& value) {
        return value.isDouble() && value.toDouble() == double(value.toInteger());
    };
    if (!isInteger(file["keyVersion"]) || file["keyVersion"].toInteger() != 4 ||
        !isInteger(file["gamesCount"]) || file["gamesCount"].toInteger() != gamesCount ||
        !file["occurrences"].isObject())
        return std::nullopt;
    LibraryPositionIndex index;
    const QJsonObject occurrences = file["occurrences"].toObject();
    for (auto it = occurrences.begin(); it != occurrences.end(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QList<PositionOccurrence> list;
        for (const QJsonValue& value : it.value().toArray()) {
            const QJsonObject object = value.toObject();
            const QUuid id = QUuid::fromString(object["gameID"].toString());
            const QJsonValue path = object["path"];
            // QUuid also parses an id in braces, which has 38 characters; the length of 36 admits
            // the bare form alone. A text that does not parse gives a null id and is refused by
            // the same condition.
            if (!value.isObject() || id.isNull() || object["gameID"].toString().size() != 36 ||
                !isInteger(object["ply"]) || !object["san"].isString() ||
                !(path.isUndefined() || path.isNull() || path.isString()))
                return std::nullopt;
            // A null path and an absent one both become a main-line occurrence.
            list.push_back(
                PositionOccurrence{id, object["ply"].toInteger(), object["san"].toString(),
                                   path.isString() ? std::optional(path.toString()) : std::nullopt});
        }
        index.insert(it.key(), list);
    }
    return index;
}

// Enough occurrences to run past the reader's buffer several times.
LibraryPositionIndex largeIndex() {
    const QStringList sans{"e4", "Nf3", "O-O-O+", "exd8=Q#", "Fé5", "♞c3"};
    LibraryPositionIndex index;
    // The standard fixes the sequence of this generator for a given seed. Together with the
    // name-based ids below, it makes each call return the same index, which the tests need when
    // they call this function again for the expected value.
    std::mt19937 random(7);
    for (int game = 0; game < 1500; ++game) {
        const QUuid id = QUuid::createUuidV5(firstGame, QString::number(game));
        std::vector<PositionIndexBuilder::Entry> entries;
        for (int ply = 1; ply <= 40; ++ply) {
            // About one occurrence in five gets a path and so counts as lying in a variation.
            const bool variation = random() % 5 == 0;
            // Multiplying by an odd constant modulo 2^64 maps different draws to different keys,
            // here at most 3000, scattered over the whole 64-bit range. The 1500 games of 40 plies
            // make 60000 occurrences, some 20 a key.
            entries.push_back(PositionIndexBuilder::Entry{
                {},
                std::uint64_t(random() % 3000) * 0x9E3779B97F4A7C15ULL,
                PositionOccurrence{id, ply, sans[int(random() % sans.size())],
                                   variation ? std::optional(QStringLiteral("%1:%2 ü").arg(ply).arg(game % 3))
                                             : std::nullopt}});
        }
        index.append(entries);
    }
    return index;
}

// One position in nearly every game besides the others: its list runs over
// several of the parts the reader splits a file into.
LibraryPositionIndex frequentIndex() {
    // The added ids come from another namespace than those of the large index, so the two sets of
    // games stay apart: 1500 and 40000 make the 41500 that the test counts.
    LibraryPositionIndex index = largeIndex();
    std::vector<PositionIndexBuilder::Entry> entries;
    for (int game = 0; game < 40000; ++game)
        entries.push_back(PositionIndexBuilder::Entry{
            {},
            0x463b96181691fc9cULL,
            PositionOccurrence{QUuid::createUuidV5(secondGame, QString::number(game)), 1, "e4",
                               std::nullopt}});
    index.append(entries);
    return index;
}

} // namespace

// Runs each index through both codecs, in memory and from a file, and expects the same index each
// time. It ends with a repeated key and with damaged files, where the direct reader must take or
// refuse what the reference does.
TEST(PositionIndexFile, TheDirectCodecAndTheReferenceAgreeOnEveryFile) {
    LibraryPositionIndex oneGame;
    oneGame.insert(QStringLiteral("463b96181691fc9c"),
                   {PositionOccurrence{firstGame, 1, "e4", std::nullopt}});
    struct Case {
        const char* name;
        LibraryPositionIndex index;
        qsizetype games;
    };
    // The last case writes a count of 10 for an index naming 1500 games. The readers compare the
    // stored count with the one asked for, not with the ids in the lists, so it is accepted.
    const Case cases[] = {
        {"empty", LibraryPositionIndex(), 0},
        {"one game", oneGame, 1},
        {"variations and texts outside ASCII", sampleIndex(), 2},
        {"larger than the reader's buffer", largeIndex(), 1500},
        {"a position in nearly every game", frequentIndex(), 41500},
        {"more games named than counted", largeIndex(), 10},
    };
    TempDir dir;
    const QString path = dir.filePath("index.json");
    // Replaces the file at the shared path and reads it from there. It checks with EXPECT because
    // a GoogleTest ASSERT cannot stand in a function that returns a value.
    const auto readBack = [&](const QByteArray& bytes, qsizetype games) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return PositionIndexFile::readCurrent(path, games);
    };
    // The library's games given, in another order, a game named twice and every third one left out.
    const auto readBackKnowing = [&](const LibraryPositionIndex& index, qsizetype games) {
        QList<LibraryGame> library;
        // Leaves out the games numbered 0, 3, 6 and so on. With one game the list stays empty;
        // with two it holds game 1, which is then repeated. The index read must be the same
        // whatever the list lacks.
        for (qsizetype g = index.gameCount() - 1; g >= 0; --g)
            if (g % 3 != 0)
                library.push_back(libraryGameForDigest(index.gameAt(quint32(g)), QStringLiteral("*")));
        if (!library.isEmpty())
            library.push_back(library.front());
        return PositionIndexFile::readCurrent(path, games, {}, library);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PositionIndexFile::write(path, c.index, c.games));
        const QByteArray written = readWholeFile(path).value_or(QByteArray());
        EXPECT_EQ(written, PositionIndexFile::encode(c.index, c.games));
        // Its parts are read on several threads.
        if (c.games > 40000) {
            // Guards the case itself: below this size the reading in parallel would not be
            // exercised.
            EXPECT_GE(written.size(), PositionIndexFile::parallelReadBytes);
        }
        const auto byReference = referenceDecode(written, c.games);
        ASSERT_TRUE(byReference);
        EXPECT_TRUE(*byReference == c.index);

        const QByteArray reference = referenceEncode(c.index, c.games);
        for (const QByteArray& bytes : {written, reference}) {
            const auto decoded = PositionIndexFile::decodeCurrent(bytes, c.games);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(*decoded == c.index);
            const auto read = readBack(bytes, c.games);
            ASSERT_TRUE(read);
            EXPECT_TRUE(*read == c.index);
            // Reads the bytes that readBack has just left at the path, so these two calls must
            // keep their order.
            const auto readKnowing = readBackKnowing(c.index, c.games);
            ASSERT_TRUE(readKnowing);
            EXPECT_TRUE(*readKnowing == c.index);
        }
    }

    // A key given again at the end, far from its first list: the last one holds, as for any JSON reader.
    QByteArray twice = PositionIndexFile::encode(largeIndex(), 1500);
    // The searched text is 15 characters long, and the key after it takes 18: sixteen hexadecimal
    // digits and two quotes.
    const QByteArray firstKey = twice.mid(twice.indexOf("\"occurrences\":{") + 15, 18);
    // Two bytes before the end lies just inside the closing brace of the occurrences.
    twice.insert(twice.size() - 2,
                 "," + firstKey +
                     R"(:[{"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":7,"san":"e4"}])");
    const auto twiceByReference = referenceDecode(twice, 1500);
    ASSERT_TRUE(twiceByReference);
    ASSERT_EQ(twiceByReference->value(QString::fromLatin1(firstKey.mid(1, 16))).size(), 1);
    const auto twiceRead = readBack(twice, 1500);
    ASSERT_TRUE(twiceRead);
    EXPECT_TRUE(*twiceRead == *twiceByReference);

    const LibraryPositionIndex large = largeIndex();
    const QByteArray good = PositionIndexFile::encode(large, 1500);
    // The searched text has 10 characters, so 11 reaches the second digit of an id, where Z is not
    // hexadecimal. Starting halfway puts the fault well after the head of the file.
    const int badAt = good.indexOf("\"gameID\":\"", good.size() / 2) + 11;
    struct Damaged {
        const char* name;
        QByteArray bytes;
    };
    const Damaged damaged[] = {
        {"truncated", good.left(good.size() - 40)},
        {"cut inside the head", good.left(20)},
        {"wrong key version", QByteArray(good).replace("\"keyVersion\":4", "\"keyVersion\":3")},
        {"wrong games count", QByteArray(good).replace("\"gamesCount\":1500", "\"gamesCount\":1499")},
        {"a bad id far into the file", QByteArray(good).replace(badAt, 1, "Z")},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        EXPECT_FALSE(referenceDecode(d.bytes, 1500));
        EXPECT_FALSE(PositionIndexFile::decodeCurrent(d.bytes, 1500));
        EXPECT_FALSE(readBack(d.bytes, 1500));
        // Knowing the games beforehand must not let a damaged file through; this reads the bytes
        // written by the line before.
        EXPECT_FALSE(readBackKnowing(large, 1500));
    }
    EXPECT_FALSE(PositionIndexFile::readCurrent(dir.filePath("missing.json"), 0));
}
