/*
 * Checks the stored analysis of a game: entries keyed by a space-separated SAN path, a history of
 * evaluations, an expected move count and a starting FEN. One group of tests reads what is derived
 * from these fields, namely completeness, the number of analysed moves and the origin of the ply
 * numbering. The other takes records through toJson and fromJson. Both directions answer with an
 * optional: encoding gives nothing when a number cannot be written, and decoding gives nothing
 * when a required field is missing or a field has the wrong type.
 */
#include "core/analysis/CachedAnalysis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {
namespace {

// The class and the accuracy vary; the rest is fixed filler with finite numbers, so the result can
// be encoded.
MoveAnnotation annotation(MoveClassification classification, double accuracy) {
    MoveAnnotation a;
    a.classification = classification;
    a.winPercentBefore = 55;
    a.winPercentAfter = 52.5;
    a.accuracy = accuracy;
    a.bestLines = {EngineLine{{QStringLiteral("Nf3")}, 30, std::nullopt}};
    return a;
}

std::vector<CachedAnalysis::CachedEntry> entriesFor(std::initializer_list<const char*> paths) {
    std::vector<CachedAnalysis::CachedEntry> entries;
    for (const char* path : paths)
        entries.push_back({QString::fromUtf8(path), annotation(MoveClassification::best, 99)});
    return entries;
}

struct CompletenessCase {
    const char* name;
    std::initializer_list<const char*> paths;
    // The number of moves the record was told to expect; the rows where it is absent, zero or
    // negative stay incomplete.
    std::optional<std::int64_t> expected;
    bool complete;
    int analyzed;
};

TEST(CachedAnalysis, CompletenessAndAnalyzedCount) {
    // A complete record has a positive expected count, a longest path of exactly that many moves,
    // and an entry for each shorter prefix of it. "e4 e5" with "d4 d5" has two entries and two
    // tokens, but no "e4", so it stays incomplete. The analysed count is the number of distinct
    // paths: four entries with one repeated give 3.
    const CompletenessCase cases[] = {
        {"no entries", {}, 3, false, 0},
        {"count absent", {"e4", "e4 e5", "e4 e5 Nf3"}, std::nullopt, false, 3},
        {"count 0", {}, 0, false, 0},
        {"count negative", {"e4"}, -1, false, 1},
        {"three prefixes", {"e4", "e4 e5", "e4 e5 Nf3"}, 3, true, 3},
        {"order does not matter", {"e4 e5 Nf3", "e4", "e4 e5"}, 3, true, 3},
        {"expects one more", {"e4", "e4 e5", "e4 e5 Nf3"}, 4, false, 3},
        {"duplicate counts once", {"e4", "e4 e5", "e4 e5", "e4 e5 Nf3"}, 3, true, 3},
        {"longest has two tokens", {"e4", "e4 e5", "d4"}, 3, false, 3},
        {"longest has three tokens", {"e4", "e4 e5 Nf3"}, 2, false, 2},
        {"two separate lines", {"e4 e5", "d4 d5"}, 2, false, 2},
        {"double space never completes", {"e4", "e4  e5"}, 2, false, 2},
        {"one move", {"Nf3+"}, 1, true, 1},
    };
    for (const auto& c : cases) {
        // The history has two values in each row, even those that complete with one or three
        // moves, so its length has no say in completeness.
        const CachedAnalysis record(entriesFor(c.paths), {50, 51}, c.expected, QStringLiteral("fen"));
        EXPECT_EQ(record.isComplete(), c.complete) << c.name;
        EXPECT_EQ(record.analyzedMoveCount(), c.analyzed) << c.name;
    }
}

TEST(CachedAnalysis, OriginFromTheStartingFEN) {
    struct Case {
        const char* name;
        std::optional<QString> fen;
        DocumentPly::Origin expected;
    };
    // The FEN gives the side that moves first and the move number. Number 0 becomes 1, and a FEN
    // that cannot be used gives the standard origin. The row without kings asks for Black at move
    // 30, so a fallback to White at move 1 is visible.
    const Case cases[] = {
        {"no FEN", std::nullopt, DocumentPly::Origin::standard()},
        {"standard", QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
         DocumentPly::Origin::standard()},
        {"Black at 12", QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 12"),
         DocumentPly::Origin(chess::Color::black, 12)},
        {"move number 0", QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 0"),
         DocumentPly::Origin(chess::Color::white, 1)},
        {"unreadable", QStringLiteral("not a position"), DocumentPly::Origin::standard()},
        {"no kings", QStringLiteral("8/8/8/8/8/8/8/8 b - - 0 30"), DocumentPly::Origin::standard()},
    };
    for (const auto& c : cases) {
        // A record without entries is enough here, because the origin comes from the FEN.
        const DocumentPly::Origin origin = CachedAnalysis({}, {}, std::nullopt, c.fen).origin();
        EXPECT_EQ(origin.firstMover, c.expected.firstMover) << c.name;
        EXPECT_EQ(origin.firstMoveNumber, c.expected.firstMoveNumber) << c.name;
    }
}

TEST(CachedAnalysis, SanPathTokensDropEmptyPieces) {
    // A double or trailing space yields no empty tokens, which would otherwise raise the token
    // count.
    EXPECT_EQ(sanPathTokens(QStringLiteral("e4  e5 ")),
              (QStringList{QStringLiteral("e4"), QStringLiteral("e5")}));
    EXPECT_TRUE(sanPathTokens(QStringLiteral("  ")).isEmpty());
}

CachedAnalysis sampleRecord() {
    std::vector<CachedAnalysis::CachedEntry> entries{
        {QStringLiteral("e4"), annotation(MoveClassification::book, 99.9999)},
        {QStringLiteral("e4 e5"), annotation(MoveClassification::blunder, 12.5)},
    };
    // Only the second entry gets the optional fields, so the round trip covers both their presence
    // and their absence.
    entries[1].annotation.enrichedLines =
        std::vector<EngineLine>{EngineLine{{QStringLiteral("Qh5")}, std::nullopt, 2}};
    entries[1].annotation.enrichedDepth = 22;
    entries[1].annotation.bestMoveFromSquare = 12;
    entries[1].annotation.bestMoveToSquare = 28;
    entries[1].tablebase = TablebaseResult{TablebaseCategory::loss, -9, -13, QStringLiteral("c4b3")};
    // The entries are moved into the record, so the changes above must come first. The middle
    // evaluation has more digits than a short decimal form would keep.
    return CachedAnalysis(std::move(entries), {50, 54.123456789012345, 12.0625}, 2,
                          QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
}

TEST(CachedAnalysis, JsonRoundTrip) {
    const CachedAnalysis record = sampleRecord();
    const auto encoded = record.toJson();
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = CachedAnalysis::fromJson(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, record);
    EXPECT_EQ(decoded->evalHistory[1], 54.123456789012345); // numbers survive bit for bit

    // Reads the raw JSON as well: a key renamed in both the writer and the reader would still pass
    // the round trip, but not these checks.
    const QJsonObject object = QJsonDocument::fromJson(*encoded).object();
    EXPECT_EQ(object.value(QStringLiteral("expectedMoveCount")).toInteger(), 2);
    EXPECT_EQ(object.value(QStringLiteral("entries")).toArray().size(), 2);
    EXPECT_EQ(object.value(QStringLiteral("entries"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("sanPath"))
                  .toString(),
              QStringLiteral("e4"));
}

TEST(CachedAnalysis, AbsentOptionalFieldsAreLeftOut) {
    const CachedAnalysis bare({}, {}, std::nullopt, std::nullopt);
    const auto encoded = bare.toJson();
    ASSERT_TRUE(encoded.has_value());
    // Compared byte for byte: absent fields leave no key, not even a null, and the text has no
    // white space.
    EXPECT_EQ(*encoded, QByteArray(R"({"entries":[],"evalHistory":[]})"));
    EXPECT_EQ(CachedAnalysis::fromJson(*encoded), bare);
}

TEST(CachedAnalysis, DecodingIsStrict) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // Null counts as absent for the two optional fields, and unknown keys are ignored. A required
    // key that is missing, a number given as text, a count with a fraction or text after the
    // closing brace rejects the whole record.
    const Case cases[] = {
        {R"({"entries":[],"evalHistory":[]})", true},
        {R"({"entries":[],"evalHistory":[],"expectedMoveCount":null,"startingFEN":null})", true},
        {R"({"entries":[],"evalHistory":[],"somethingElse":{"a":1}})", true},
        {R"({"entries":[]})", false},     // evalHistory missing
        {R"({"evalHistory":[]})", false}, // entries missing
        {R"({"entries":[],"evalHistory":[null]})", false},
        {R"({"entries":[],"evalHistory":["50"]})", false},
        {R"({"entries":[],"evalHistory":[],"expectedMoveCount":"3"})", false},
        {R"({"entries":[],"evalHistory":[],"expectedMoveCount":2.5})", false},
        {R"({"entries":[],"evalHistory":[],"startingFEN":7})", false},
        {R"({"entries":[{"sanPath":"e4"}],"evalHistory":[]})", false}, // annotation missing
        {R"({"entries":[{"annotation":{}}],"evalHistory":[]})", false},
        {R"({"entries":[{"sanPath":"e4","annotation":{"classification":"best"}}],"evalHistory":[]})", false},
        {R"({"entries":[],"evalHistory":[]}trailing)", false},
        {R"([])", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CachedAnalysis::fromJson(QByteArray(c.json)).has_value(), c.decodes) << c.json;

    // A tablebase verdict that is none sets the record aside; null stands for no verdict.
    const std::pair<QJsonValue, bool> verdicts[] = {
        {QJsonValue(QStringLiteral("win")), false},
        {QJsonObject{{QStringLiteral("dtz"), 3}}, false},
        {QJsonValue(QJsonValue::Null), true},
        {TablebaseResult{TablebaseCategory::win, 3, std::nullopt, std::nullopt}.toJson(), true},
    };
    for (const auto& [verdict, decodes] : verdicts) {
        const QJsonObject entry{{QStringLiteral("sanPath"), QStringLiteral("e4")},
                                {QStringLiteral("annotation"), MoveAnnotation().toJson()},
                                {QStringLiteral("tablebase"), verdict}};
        const QJsonObject record{{QStringLiteral("entries"), QJsonArray{entry}},
                                 {QStringLiteral("evalHistory"), QJsonArray()}};
        EXPECT_EQ(CachedAnalysis::fromJson(QJsonDocument(record).toJson()).has_value(), decodes)
            << QJsonDocument(record).toJson().constData();
    }

    const auto nullCount =
        CachedAnalysis::fromJson(R"({"entries":[],"evalHistory":[],"expectedMoveCount":null})");
    ASSERT_TRUE(nullCount.has_value());
    EXPECT_FALSE(nullCount->expectedMoveCount.has_value());
    EXPECT_FALSE(nullCount->startingFEN.has_value());

    // 9007199254740993 is 2^53 + 1, which a double cannot hold; read through a double it would
    // come back as 9007199254740992.
    const auto large =
        CachedAnalysis::fromJson(R"({"entries":[],"evalHistory":[],"expectedMoveCount":9007199254740993})");
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->expectedMoveCount, std::int64_t{9007199254740993});
}

TEST(CachedAnalysis, NonFiniteNumbersAreNotWritten) {
    // JSON cannot hold them: writing null would make the whole record unreadable.
    CachedAnalysis record = sampleRecord();
    record.evalHistory.push_back(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(record.toJson().has_value());
    // A new sample is needed, because the NaN above would make the second check pass by itself.
    record = sampleRecord();
    // Here the value sits deep inside an engine line of an entry, so the refusal has to reach the
    // nested objects too.
    record.entries[0].annotation.bestLines[0].evalCentipawns = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(record.toJson().has_value());
}

} // namespace
} // namespace corvane
