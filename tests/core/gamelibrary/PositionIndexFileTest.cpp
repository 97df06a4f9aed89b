#include "core/gamelibrary/PositionIndexFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QUuid firstGame = QUuid::fromString(QStringLiteral("6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"));
const QUuid secondGame = QUuid::fromString(QStringLiteral("00112233-4455-4677-8899-AABBCCDDEEFF"));

LibraryGame libraryGameForDigest(const QUuid& id, const QString& pgn) {
    return LibraryGame(id, std::nullopt, {}, QStringLiteral("Alix"), QStringLiteral("Bruno"), std::nullopt,
                       std::nullopt, std::nullopt, QStringLiteral("*"), std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, pgn,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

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

TEST(PositionIndexFile, WhatIsWrittenReadsBackAndMatchesTheStandardJson) {
    const LibraryPositionIndex index = sampleIndex();
    const QByteArray bytes = PositionIndexFile::encode(index, 2);

    const auto file = PositionIndexFile::decode(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->keyVersion, 3);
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
        "gamesCount" : 1, "keyVersion" : 3.0 } )";
    const auto lenient = PositionIndexFile::decodeCurrent(handWritten, 1);
    ASSERT_TRUE(lenient);
    ASSERT_EQ(lenient->value("k1").size(), 1);
    EXPECT_EQ(lenient->value("k1")[0],
              (PositionOccurrence{firstGame, 1, QStringLiteral("e4"), std::nullopt}));
    EXPECT_TRUE(lenient->contains("k2"));
}

TEST(PositionIndexFile, AnyFaultRefusesTheWholeFile) {
    const QByteArray good = PositionIndexFile::encode(sampleIndex(), 2);
    ASSERT_TRUE(PositionIndexFile::decodeCurrent(good, 2));
    const auto occurrence = [](const char* members) {
        return QByteArray(R"({"keyVersion":3,"gamesCount":1,"occurrences":{"k":[)") + members + "]}}";
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype games;
    };
    const Case cases[] = {
        {"another version", QByteArray(good).replace("\"keyVersion\":3", "\"keyVersion\":2"), 2},
        {"one game short", good, 3},
        {"truncated", good.left(good.size() - 3), 2},
        {"trailing text", good + "x", 2},
        {"not an object", "[]", 0},
        {"missing occurrences", R"({"keyVersion":3,"gamesCount":0})", 0},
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
    EXPECT_FALSE(PositionIndexFile::decodeCurrent(bytes, 2, PositionIndexFile::digestOf({a, edited})));
    // A file written without a digest is judged by its count alone.
    EXPECT_TRUE(PositionIndexFile::decodeCurrent(PositionIndexFile::encode(sampleIndex(), 2), 2, digest));
}

} // namespace
