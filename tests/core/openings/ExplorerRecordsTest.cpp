/*
 * Feeds small JSON texts to the explorer and tablebase records and checks what is kept, what falls
 * back and what is refused. Decoding returns an optional: a missing or wrongly typed required
 * field refuses the record, while optional parts fall back to nothing, an empty list or an unknown
 * player. The values that are accepted are written with toJson and read again, so the two
 * directions have to agree on key names and on how absence is shown. The category tests do the
 * same for the texts of the tablebase.
 */
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Malformed JSON in a test is recorded as a failure here and yields an empty object, so a typing
// mistake is not mistaken for a refusal by the decoder.
QJsonObject object(const char* json) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

const ExplorerGameRef::Player unknown{QStringLiteral("?"), std::nullopt};

// A player is taken whole or not at all: a rating that is text, or the fractional 2850.5, discards
// the name as well. A null rating counts as no rating and keeps the name.
TEST(ExplorerGameRef, PlayersFallBackWhole) {
    struct Case {
        const char* json;
        ExplorerGameRef::Player white;
    };
    const Case cases[] = {
        {R"({"id":"a","uci":"e2e4"})", unknown},
        {R"({"id":"a","uci":"e2e4","white":{"rating":2700}})", unknown},
        {R"({"id":"a","uci":"e2e4","white":{"name":"Carlsen","rating":"2850"}})", unknown},
        {R"({"id":"a","uci":"e2e4","white":{"name":"Carlsen","rating":2850.5}})", unknown},
        {R"({"id":"a","uci":"e2e4","white":"Carlsen"})", unknown},
        {R"({"id":"a","uci":"e2e4","white":{"name":"Carlsen","rating":null}})", {"Carlsen", std::nullopt}},
        {R"({"id":"a","uci":"e2e4","white":{"name":"Carlsen","rating":2850}})", {"Carlsen", 2850}},
    };
    for (const Case& c : cases) {
        const auto game = ExplorerGameRef::fromJson(object(c.json));
        ASSERT_TRUE(game) << c.json;
        EXPECT_EQ(game->white, c.white) << c.json;
        // No case has a black player, so this side falls back even when white is read in full.
        EXPECT_EQ(game->black, unknown) << c.json;
    }
}

// A bad optional field is dropped and the game is kept. A year with a fraction is cut toward zero,
// so -2019.9 gives -2019 and not -2020, and 1e300 does not fit 64 bits and gives no year.
TEST(ExplorerGameRef, LenientOptionalFields) {
    struct Case {
        const char* fields;
        std::optional<std::int64_t> year;
        std::optional<QString> winner;
    };
    const Case cases[] = {
        {R"("year":2019,"winner":"white")", 2019, QStringLiteral("white")},
        {R"("year":2019.9,"winner":null)", 2019, std::nullopt},
        {R"("year":-2019.9,"winner":1)", -2019, std::nullopt},
        {R"("year":"2019")", std::nullopt, std::nullopt},
        {R"("year":1e300)", std::nullopt, std::nullopt},
        {R"("month":"2019-04")", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto game = ExplorerGameRef::fromJson(
            object((std::string(R"({"id":"x","uci":"d2d4",)") + c.fields + "}").c_str()));
        ASSERT_TRUE(game) << c.fields;
        EXPECT_EQ(game->year, c.year) << c.fields;
        EXPECT_EQ(game->winner, c.winner) << c.fields;
    }
    // A month that is a number does not cost the game the speed beside it.
    EXPECT_EQ(
        ExplorerGameRef::fromJson(object(R"({"id":"x","uci":"d2d4","month":5,"speed":"blitz"})"))->speed,
        "blitz");
}

TEST(ExplorerGameRef, RequiredFieldsAndEquality) {
    // The id has to be present and to be text; unlike an optional field, a wrong type here refuses
    // the game.
    EXPECT_FALSE(ExplorerGameRef::fromJson(object(R"({"uci":"e2e4"})")));
    EXPECT_FALSE(ExplorerGameRef::fromJson(object(R"({"id":7,"uci":"e2e4"})")));
    ExplorerGameRef a{"id1", "e2e4", {"A", 2000}, {"B", 2100}, "white", 2020, std::nullopt, "blitz"};
    ExplorerGameRef b = a;
    // Equality reaches into the players: one rating point makes the two games differ.
    b.black.rating = 2101;
    EXPECT_NE(a, b);
    EXPECT_EQ(ExplorerGameRef::fromJson(a.toJson()), a);
    // Absent optionals are not written.
    const QJsonObject written = a.toJson();
    EXPECT_FALSE(written.contains("month"));
    EXPECT_EQ(written.value("year").toInteger(), 2020);
}

TEST(ExplorerMoveStat, GamesFallBackToEmptyAndSanIsRequired) {
    const char* base = R"("uci":"e2e4","whiteWins":10,"draws":5,"blackWins":3)";
    const auto withBase = [&](const char* san, const char* games) {
        std::string text("{");
        text.append(base).append(san).append(games).append("}");
        return object(text.c_str());
    };
    // games is in turn absent, null, an object, and a list whose entry has no id. The stat
    // survives each time with an empty list, so one bad entry empties it. The total is 10 + 5 + 3
    // = 18.
    for (const char* games :
         {"", R"(,"games":null)", R"(,"games":{"id":"x"})", R"(,"games":[{"uci":"e2e4"}])"}) {
        const auto stat = ExplorerMoveStat::fromJson(withBase(R"(,"san":"e4")", games));
        ASSERT_TRUE(stat) << games;
        EXPECT_TRUE(stat->games.empty()) << games;
        EXPECT_EQ(stat->total(), 18);
    }
    EXPECT_FALSE(ExplorerMoveStat::fromJson(withBase("", "")));
    // Counts must be whole: 1.5 refuses the stat, where a fractional year is merely cut.
    EXPECT_FALSE(ExplorerMoveStat::fromJson(
        object(R"({"uci":"e2e4","san":"e4","whiteWins":1.5,"draws":0,"blackWins":0})")));
}

TEST(ExplorerRecords, ResponseAndStatsRoundTrip) {
    const auto response = OpeningExplorerResponse::fromJson(object(R"({
        "white": 10, "draws": 5, "black": 3,
        "moves": [{"uci":"e2e4","san":"e4","white":6,"draws":2,"black":1,"averageRating":2400}],
        "topGames": [{"id":"g1","uci":"e2e4","white":{"name":"A","rating":2500},"black":{"name":"B"},"year":2001}],
        "opening": null
    })"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->moves.size(), 1u);
    ASSERT_TRUE(response->topGames);
    EXPECT_EQ(response->topGames->at(0).black, (ExplorerGameRef::Player{"B", std::nullopt}));
    // A list that was not sent stays absent, which is distinct from an empty one.
    EXPECT_FALSE(response->recentGames);
    EXPECT_EQ(OpeningExplorerResponse::fromJson(response->toJson()), response);
    EXPECT_FALSE(OpeningExplorerResponse::fromJson(object(R"({"white":1,"draws":0,"black":0})")));
    // One incomplete move refuses the whole response, unlike a bad entry in the games of a stat.
    EXPECT_FALSE(OpeningExplorerResponse::fromJson(
        object(R"({"white":1,"draws":0,"black":0,"moves":[{"uci":"e2e4"}]})")));

    const ExplorerPositionStats stats{18, {ExplorerMoveStat{"e2e4", "e4", 6, 2, 1, {}}}};
    EXPECT_EQ(ExplorerPositionStats::fromJson(stats.toJson()), stats);
    const OpeningStats opening{100, 40, 30, 30, 1, 0.25};
    EXPECT_EQ(OpeningStats::fromJson(opening.toJson()), opening);
    // The sixth value written above, 0.25, has no key here, and no default stands in for it.
    EXPECT_FALSE(OpeningStats::fromJson(
        object(R"({"totalGames":1,"whiteWins":1,"draws":0,"blackWins":0,"moveRank":1})")));
    EXPECT_EQ(ECOEntry::fromJson(ECOEntry{"B22", "Alapin"}.toJson()), (ECOEntry{"B22", "Alapin"}));
}

TEST(ExplorerRecords, DatabaseNames) {
    EXPECT_EQ(lichessExplorerDB(QStringLiteral("masters")), LichessExplorerDB::masters);
    EXPECT_EQ(lichessExplorerDB(QStringLiteral("lichess")), LichessExplorerDB::lichess);
    // Names are matched with their case.
    EXPECT_FALSE(lichessExplorerDB(QStringLiteral("Masters")));
    EXPECT_EQ(rawText(LichessExplorerDB::lichess), "lichess");
}

TEST(TablebaseRecords, CategoryTexts) {
    const std::pair<const char*, TablebaseCategory> cases[] = {
        {"win", TablebaseCategory::win},
        {"loss", TablebaseCategory::loss},
        {"draw", TablebaseCategory::draw},
        {"cursed-win", TablebaseCategory::cursedWin},
        {"blessed-loss", TablebaseCategory::blessedLoss},
        {"unknown", TablebaseCategory::unknown},
    };
    for (const auto& [text, category] : cases) {
        EXPECT_EQ(rawText(category), text);
        EXPECT_EQ(tablebaseCategory(QString::fromLatin1(text)), category);
        EXPECT_EQ(decodeTablebaseCategory(QJsonValue(QString::fromLatin1(text))), category);
    }
    // The two readers differ in strictness. tablebaseCategory gives nothing for a text it does not
    // know, while decodeTablebaseCategory turns it into unknown, so a new category in an answer
    // does not spoil the rest. A value that is not text is still refused.
    EXPECT_FALSE(tablebaseCategory(QStringLiteral("maybe-win")));
    EXPECT_EQ(decodeTablebaseCategory(QJsonValue(QStringLiteral("maybe-win"))), TablebaseCategory::unknown);
    EXPECT_FALSE(decodeTablebaseCategory(QJsonValue(3)));
}

TEST(TablebaseRecords, SyzygyResponseDecoding) {
    const auto answer = SyzygyResponse::fromJson(object(R"({
        "checkmate": false, "stalemate": false, "insufficient_material": false,
        "dtz": 1, "dtm": null, "category": "syzygy-win",
        "moves": [{"uci":"a7a8q","san":"a8=Q+","dtz":-2,"category":"loss"}]
    })"));
    ASSERT_TRUE(answer);
    // syzygy-win is not among the known texts, so it becomes unknown and the rest of the answer is
    // kept.
    EXPECT_EQ(answer->category, TablebaseCategory::unknown);
    EXPECT_EQ(answer->dtz, 1);
    EXPECT_FALSE(answer->dtm);
    ASSERT_EQ(answer->moves.size(), 1u);
    EXPECT_EQ(answer->moves[0].category, TablebaseCategory::loss);
    // For this to hold, toJson has to write insufficient_material with its underscores, since
    // fromJson refuses the camel case key below.
    EXPECT_EQ(SyzygyResponse::fromJson(answer->toJson()), answer);

    // In turn: no insufficient_material, the same key in camel case, a category that is a number,
    // and no moves.
    for (
        const char* bad : {
            R"({"checkmate":false,"stalemate":false,"category":"win","moves":[]})",
            R"({"checkmate":false,"stalemate":false,"insufficientMaterial":false,"category":"win","moves":[]})",
            R"({"checkmate":false,"stalemate":false,"insufficient_material":false,"category":3,"moves":[]})",
            R"({"checkmate":false,"stalemate":false,"insufficient_material":false,"category":"win"})",
        })
        EXPECT_FALSE(SyzygyResponse::fromJson(object(bad))) << bad;
}

TEST(TablebaseRecords, ResultWritesOnlyWhatItHas) {
    const TablebaseResult bare{TablebaseCategory::draw, std::nullopt, std::nullopt, std::nullopt};
    // Comparing the exact text shows that absent values leave out their keys rather than being
    // written as null.
    EXPECT_EQ(QJsonDocument(bare.toJson()).toJson(QJsonDocument::Compact), R"({"category":"draw"})");
    const TablebaseResult full{TablebaseCategory::cursedWin, 101, 57, QStringLiteral("e1e2")};
    EXPECT_EQ(full.toJson().value("category").toString(), "cursed-win");
    EXPECT_EQ(TablebaseResult::fromJson(full.toJson()), full);
    EXPECT_NE(full, bare);
    // A result without a category is refused, even when it has a dtz.
    EXPECT_FALSE(TablebaseResult::fromJson(object(R"({"dtz":1})")));
}

} // namespace
} // namespace corvane
