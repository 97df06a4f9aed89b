// "games.json" has two readers and two writers: the direct ones the library
// uses, and QJsonDocument over the records' own JSON. Each must read what the
// other writes, byte for byte.
#include "core/gamelibrary/LibraryFiles.h"
#include "core/library/LibraryGamesJson.h"

#include "LibraryTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <random>

using namespace corvane;
using namespace corvane::test;

namespace {

// Compact output carries no spaces or line breaks, and QJsonObject keeps its keys sorted, so the
// direct writer has to match both the spacing and the key order to give equal bytes.
QByteArray documentBytes(const QList<LibraryGame>& games) {
    QJsonArray array;
    for (const LibraryGame& game : games)
        array.append(game.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// What the library read before the direct reader: every record through QJsonDocument.
std::optional<QList<LibraryGame>> documentGames(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error or a root that is not an array gives no list at all, which callers tell apart
    // from the empty list that "[]" gives.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LibraryGame> games;
    // A record fromJson refuses is dropped and the rest are kept, so one bad record shortens the
    // list without making the file unreadable.
    for (const QJsonValue& value : document.array())
        if (auto game = LibraryGame::fromJson(value))
            games.push_back(std::move(*game));
    return games;
}

// Fills the record with values that are easy to write wrongly: a rating of 0 beside 2850, dates
// with odd milliseconds, a URL holding an ampersand and a percent escape, and a key with a slash
// and quotes.
LibraryGame fullGame(QString white, QString black, QString pgn) {
    LibraryGame game(QUuid::createUuid(), QUuid::createUuid(), {QUuid::createUuid(), QUuid::createUuid()},
                     std::move(white), std::move(black), 2850, 0, QStringLiteral("180+2"),
                     QStringLiteral("1/2-1/2"), utc(1999, 12, 31, 23, 59, 59).addMSecs(123),
                     QStringLiteral("B90"), QStringLiteral("Sicilienne, Najdorf"),
                     QStringLiteral("Sicilienne"), LibraryGame::currentOpeningClassVersion,
                     QStringLiteral("lichess"),
                     QUrl(QStringLiteral("https://lichess.org/abcd1234?x=1&y=%20")), std::move(pgn),
                     utc(2024, 5, 6, 7, 8, 9).addMSecs(1), QStringLiteral("key/\"quoted\""));
    // A negative time that is no whole second: 40 years of 365 days is 1,261,440,000,000 ms, and 7
    // more puts it in January 1930. Rounding toward zero instead of down would show here.
    game.lastMatchedAt = QDateTime::fromMSecsSinceEpoch(-86'400'000LL * 365 * 40 - 7, Qt::UTC);
    return game;
}

QList<LibraryGame> awkwardGames() {
    QString longComment = QStringLiteral("1. e4 {");
    // size() counts UTF-16 units, so the text passes 65,536 of them, and its UTF-8 form is longer
    // still because the accented letters and guillemets take two bytes each.
    while (longComment.size() < 64 * 1024)
        longComment += QStringLiteral("Une très longue remarque « entre guillemets » \\ / \"x\"\t\n");
    longComment += QStringLiteral("} e5 *");
    QString controls;
    // Appends the 128 ASCII characters one QChar at a time, so that the NUL at the start becomes
    // part of the string instead of ending it.
    for (char16_t c = 0; c < 0x80; ++c)
        controls += QChar(c);
    // The records cover text beyond ASCII, empty names with no date, control characters and
    // Unicode separators, and a date whose last millisecond is lost by anything that keeps fewer
    // than 16 digits.
    return {
        fullGame(QStringLiteral("Émile Åström 陈"), QStringLiteral("🦀 Ⅻ \u00A0"), longComment),
        libraryGame(QString(), QString(), std::nullopt, QString()),
        libraryGame(controls, QStringLiteral("\u2028\u2029\uFEFF"), utc(2001, 1, 1),
                    pgnText(QStringLiteral("ø"), QStringLiteral("ß"))),
        libraryGame(QStringLiteral("Carlsen"), QStringLiteral("Nakamura"),
                    QDateTime::fromMSecsSinceEpoch(1'000'000'000'000'001LL, Qt::UTC)),
    };
}

TEST(LibraryGamesFileTest, directAndDocumentFormsAreTheSameBytesBothWays) {
    const QList<LibraryGame> games = awkwardGames();
    const QByteArray direct = LibraryGamesJson::encode(games);
    // Asserted, not just expected, because both readers below are given these bytes as if either
    // writer had made them.
    ASSERT_EQ(direct, documentBytes(games));
    EXPECT_EQ(LibraryGamesJson::decode(direct), games);
    EXPECT_EQ(documentGames(direct), games);
    EXPECT_EQ(LibraryGamesJson::encode({}), documentBytes({}));
    // An empty optional never equals a list, so this also requires that "[]" counts as read, with
    // no games in it.
    EXPECT_EQ(LibraryGamesJson::decode("[]"), QList<LibraryGame>());
}

TEST(LibraryGamesFileTest, randomTextsAndNumbersWriteAsTheDocumentDoes) {
    // The seed is fixed so that a failure comes back on the next run. The text calls within one
    // argument list may run in any order, though, so another compiler can build other games from
    // it.
    std::mt19937 random(56);
    const auto text = [&](int length) {
        // Holds the characters where escaping or UTF-8 length changes: U+07FF is the last to take
        // two bytes and U+0800 the first to take three. The noncharacters are there too, but no
        // lone surrogate, which UTF-8 cannot carry.
        static const char16_t pool[] = {u'a',      u'"',      u'\\', u'/',      u'\n',     u'\x01',
                                        u'\x1f',   u'\x7f',   u'é',  u'\u07ff', u'\u0800', u'\uffff',
                                        u'\ufffe', u'\ufdd0', u'€',  u' '};
        QString s;
        for (int i = 0; i < length; ++i) {
            // About one step in nine adds a character outside the 16-bit range. It goes in as a
            // whole surrogate pair, so the string may end up longer than length.
            if (random() % 9 == 0)
                s += QStringLiteral("\U0001F600");
            else
                s += QChar(pool[random() % std::size(pool)]);
        }
        return s;
    };
    QList<LibraryGame> games;
    for (int i = 0; i < 300; ++i) {
        LibraryGame game = libraryGame(text(i % 40), text(i % 7), std::nullopt, text(i * 3));
        // The product reaches about 2.1e13, so the dates run from 1843 to about 2523 and fall on
        // both sides of 1970.
        game.date = QDateTime::fromMSecsSinceEpoch(
            qint64(random()) * qint64(random() % 5000) - 4'000'000'000'000LL, Qt::UTC);
        // The cast comes before the minus sign because negating the unsigned result would wrap.
        // Values go down to -4294967295, past what 32 bits can hold.
        if (i % 2)
            game.whiteElo = -qint64(random());
        if (i % 3)
            game.ecoName = text(5);
        games.push_back(game);
    }
    const QByteArray direct = LibraryGamesJson::encode(games);
    ASSERT_EQ(direct, documentBytes(games));
    EXPECT_EQ(LibraryGamesJson::decode(direct), documentGames(direct));
    EXPECT_EQ(documentGames(direct), games);
}

// Anything off the usual shape reads as QJsonDocument reads it, intact, partial or unreadable.
TEST(LibraryGamesFileTest, filesOffTheUsualShapeReadAsBefore) {
    const QByteArray id = "\"id\":\"0E7C2C4B-1A1B-4C8E-9D4F-5A6B7C8D9E0F\"";
    // Holds the six required keys, and not in sorted order: the direct reader has to accept them
    // in this order too.
    const QByteArray base =
        "\"white\":\"W\",\"black\":\"B\",\"result\":\"*\",\"pgn\":\"\",\"addedAt\":0," + id;
    const QByteArray folder = "\"A1B2C3D4-0000-4000-8000-000000000001\"";
    // direct says whether LibraryGamesJson::decode reads the bytes itself. Where it is false that
    // decoder must give nothing, and LibraryFiles::decodeGames must still arrive at what
    // QJsonDocument gives.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool direct;
    };
    std::vector<Case> cases = {
        {"spaced out", "\n[ {" + base + " , \"whiteElo\" : 1500 } ]\r\n", true},
        {"escapes", "[{" + base + ",\"ecoName\":\"\\u00e9\\/\\t\"}]", true},
        {"lower-case id",
         "[{\"white\":\"W\",\"black\":\"B\",\"result\":\"*\",\"pgn\":\"\",\"addedAt\":1.5,"
         "\"id\":\"0e7c2c4b-1a1b-4c8e-9d4f-5a6b7c8d9e0f\"}]",
         true},
        {"nulls for absent", "[{" + base + ",\"date\":null,\"tagIDs\":null,\"url\":null}]", true},
        {"legacy folder", "[{" + base + ",\"collectionID\":" + folder + "}]", true},
        {"legacy folder under null", "[{" + base + ",\"folderID\":null,\"collectionID\":" + folder + "}]",
         true},
        {"unknown key", "[{" + base + ",\"extra\":{\"a\":[1,true]}}]", false},
        {"repeated key", "[{" + base + ",\"white\":\"X\"}]", false},
        {"whole Elo written as decimal", "[{" + base + ",\"whiteElo\":1.5e3}]", false},
        {"fractional Elo", "[{" + base + ",\"whiteElo\":1500.5}]", false},
        {"surrogate escape", "[{" + base + ",\"ecoName\":\"\\ud83d\\ude00\"}]", false},
        {"byte order mark", "\xEF\xBB\xBF[{" + base + "}]", false},
        {"required null", "[{" + base + ",\"pgn\":null}]", false},
        {"one bad record", "[{" + base + "},{" + id + "}]", false},
        {"bad url", "[{" + base + ",\"url\":\"\"}]", false},
        {"bad utf-8", "[{" + base + ",\"ecoName\":\"\xC3\x28\"}]", false},
        {"not an array", "{" + base + "}", false},
        {"cut short", "[{" + base, false},
        {"trailing text", "[{" + base + "}] x", false},
        {"empty", "", false},
    };
    // Each required key missing alone, the others present.
    const std::pair<const char*, QByteArray> required[] = {
        {"without id", "\"white\":\"W\",\"black\":\"B\",\"result\":\"*\",\"pgn\":\"\",\"addedAt\":0"},
        {"without white", "\"black\":\"B\",\"result\":\"*\",\"pgn\":\"\",\"addedAt\":0," + id},
        {"without black", "\"white\":\"W\",\"result\":\"*\",\"pgn\":\"\",\"addedAt\":0," + id},
        {"without result", "\"white\":\"W\",\"black\":\"B\",\"pgn\":\"\",\"addedAt\":0," + id},
        {"without pgn", "\"white\":\"W\",\"black\":\"B\",\"result\":\"*\",\"addedAt\":0," + id},
        {"without addedAt", "\"white\":\"W\",\"black\":\"B\",\"result\":\"*\",\"pgn\":\"\"," + id},
    };
    // These stay valid JSON arrays, so they test which records are kept and not whether the file
    // can be read.
    for (const auto& [name, fields] : required)
        cases.push_back({name, "[{" + fields + "}]", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryGamesJson::decode(c.bytes).has_value(), c.direct);
        const auto before = documentGames(c.bytes);
        const auto outcome = LibraryFiles::decodeGames(c.bytes);
        // Bytes that do not parse, or whose root is an object, have no list to compare, so only
        // the kind is checked.
        if (!before) {
            EXPECT_EQ(outcome.kind, LibraryFiles::GamesDecodeKind::unreadable);
            continue;
        }
        EXPECT_EQ(outcome.games, *before);
        // The kind is checked only for files the direct reader takes. Each of those holds one good
        // record, and the size check keeps two empty lists from passing as a match.
        if (c.direct) {
            EXPECT_EQ(outcome.kind, LibraryFiles::GamesDecodeKind::intact);
            EXPECT_EQ(outcome.games.size(), 1);
        }
    }
}

} // namespace
