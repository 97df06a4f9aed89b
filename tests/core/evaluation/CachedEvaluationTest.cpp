/*
 * Pins down the stored form of a cached evaluation: which keys it holds, what a reader refuses,
 * and that encode and decode, which work on bytes, agree with toJson and fromJson, which go
 * through Qt's JSON classes. The tests start from a full record or a hand-built payload, change
 * one thing, and compare the two routes or the round trip. A refusal shows as an empty optional,
 * not as a half-filled record.
 */
#include "core/evaluation/CachedEvaluation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

// The three lines cover the three shapes a score can take here: centipawns without a mate, a mate
// without centipawns, and neither, the last also with an empty move list.
CachedEvaluation sample() {
    CachedEvaluation evaluation;
    evaluation.fenKey = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0";
    evaluation.depth = 20;
    evaluation.multiPV = 3;
    evaluation.lines = {CachedLine{31.5, std::nullopt, {"e2e4", "e7e5"}},
                        CachedLine{std::nullopt, -4, {"d2d4"}}, CachedLine{std::nullopt, std::nullopt, {}}};
    evaluation.timestamp = 787654321.25;
    evaluation.engineVersion = CachedEvaluation::currentEngineVersion;
    return evaluation;
}

TEST(CachedEvaluation, EncodesTheSixKeysAndLeavesOutAbsentScores) {
    const auto payload = sample().encode();
    ASSERT_TRUE(payload);
    const QJsonObject object = QJsonDocument::fromJson(*payload).object();
    EXPECT_EQ(object.keys(),
              (QStringList{"depth", "engineVersion", "fenKey", "lines", "multiPV", "timestamp"}));
    EXPECT_EQ(object.value("timestamp").toDouble(), 787654321.25); // seconds since 2001
    const QJsonArray lines = object.value("lines").toArray();
    EXPECT_EQ(lines[0].toObject().keys(), (QStringList{"evalCentipawns", "movesLAN"}));
    EXPECT_EQ(lines[1].toObject().keys(), (QStringList{"evalMate", "movesLAN"}));
    EXPECT_EQ(lines[2].toObject().keys(), QStringList{"movesLAN"});
    EXPECT_EQ(CachedEvaluation::decode(*payload), sample());

    EXPECT_EQ(CachedEvaluation::currentEngineVersion, "stockfish-19-r6");
    EXPECT_EQ(CachedEvaluation::engineRevision, "r6");
    // 978307200 is the number of seconds from 1970 to 2001, so the sample's 787654321.25 becomes
    // 1765961521.25.
    EXPECT_DOUBLE_EQ(sample().secondsSince1970(), 787654321.25 + 978307200.0);
}

TEST(CachedEvaluation, DecodesStrictlyButAcceptsNullScores) {
    const QJsonObject good = *sample().toJson();
    // Each pass starts again from the complete object, so exactly one key is gone at a time and a
    // refusal can be put down to that key.
    for (const char* key : {"fenKey", "depth", "multiPV", "lines", "timestamp", "engineVersion"}) {
        QJsonObject object = good;
        object.remove(key);
        EXPECT_FALSE(CachedEvaluation::fromJson(object)) << key;
    }
    QJsonObject object = good;
    object.insert("lines", QJsonArray{QJsonObject{{"evalCentipawns", QJsonValue::Null},
                                                  {"evalMate", QJsonValue::Null},
                                                  {"movesLAN", QJsonArray{"g1f3"}}}});
    auto decoded = CachedEvaluation::fromJson(object);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->lines[0], (CachedLine{std::nullopt, std::nullopt, {"g1f3"}}));

    object.insert("lines", QJsonArray{QJsonObject{{"evalMate", 2}}});
    EXPECT_FALSE(CachedEvaluation::fromJson(object)); // "movesLAN" is required
    // A mate is a whole number of moves, so 2.5 is refused rather than rounded, and one bad line
    // sinks the whole record.
    object.insert("lines", QJsonArray{QJsonObject{{"evalMate", 2.5}, {"movesLAN", QJsonArray{}}}});
    EXPECT_FALSE(CachedEvaluation::fromJson(object));
    object = good;
    object.insert("depth", "20");
    EXPECT_FALSE(CachedEvaluation::fromJson(object));
    EXPECT_FALSE(CachedEvaluation::decode("not json"));
    EXPECT_FALSE(CachedEvaluation::decode("[]"));
}

TEST(CachedEvaluation, RefusesToEncodeNumbersJsonCannotHold) {
    auto evaluation = sample();
    // JSON has no notation for NaN or infinity. A single such number, even in one line's score,
    // makes encode return nothing instead of a payload with a gap.
    evaluation.lines[0].evalCentipawns = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(evaluation.encode());
    evaluation = sample();
    evaluation.timestamp = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(evaluation.encode());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

TEST(CachedEvaluation, WritesTheSameTextAsTheJsonDocument) {
    CachedEvaluation evaluation;
    evaluation.fenKey = QStringLiteral("8/8/8/8/8/8/8/8 w - - \"\\\t\b\n\f\r\v\u00e9\u2654\U0001F600\x01");
    evaluation.depth = 31;
    evaluation.multiPV = 2;
    evaluation.engineVersion = QStringLiteral("stockfish-19-r6");
    evaluation.timestamp = 818946885.257;
    // The mate of 0 in the third line must be written, since a score of zero differs from an
    // absent one; 1e300 and 0.1 test how the text of a number is formed.
    evaluation.lines = {CachedLine{-0.5, std::nullopt, {"e2e4"}}, CachedLine{1e300, -3, {}},
                        CachedLine{-12345678.0, 0, {"a7a8q", "h2h1n"}},
                        CachedLine{0.1, std::nullopt, {"g1f3"}}};
    const auto payload = evaluation.encode();
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, QJsonDocument(*evaluation.toJson()).toJson(QJsonDocument::Compact));
    EXPECT_EQ(CachedEvaluation::decode(*payload), evaluation);
    evaluation.lines[1].evalCentipawns = std::nan("");
    EXPECT_FALSE(evaluation.encode());
}

TEST(CachedEvaluation, ReadsEveryPayloadAsTheJsonDocumentWould) {
    const QByteArray head = R"({"depth":20,"engineVersion":"stockfish-19-r6","fenKey":"k","lines":[)";
    const QByteArray tail = R"(],"multiPV":1,"timestamp":12.5})";
    // No expected verdict is listed: some entries are valid, others malformed, and the Qt route
    // below decides for each. The last two change the number of lines: one entry brings two
    // objects, the empty one brings none.
    const QByteArray lines[] = {
        R"({"evalCentipawns":35,"movesLAN":["e2e4","e7e5"]})",
        R"({"evalCentipawns":-0.25,"evalMate":-3,"movesLAN":[]})",
        R"({"evalCentipawns":1e2,"movesLAN":["e2e4"]})",
        R"({"evalCentipawns":1E+2,"movesLAN":["e2e4"]})",
        R"({"evalCentipawns":1.,"movesLAN":["e2e4"]})",
        R"({"evalCentipawns":01,"movesLAN":["e2e4"]})",
        R"({"evalCentipawns":-,"movesLAN":["e2e4"]})",
        R"({"evalCentipawns":1e999,"movesLAN":["e2e4"]})",
        R"({"evalMate":2.5,"movesLAN":["e2e4"]})",
        R"({"evalMate":4.0,"movesLAN":["e2e4"]})",
        R"({"evalMate":3000000000,"movesLAN":["e2e4"]})",
        R"({"evalMate":null,"movesLAN":["e2e4"]})",
        R"({"movesLAN":["e2e4"],"evalCentipawns":5})",
        R"({ "movesLAN" : [ "e2e4" ] })",
        R"({"movesLAN":["e\u0032e4"]})",
        "{\"movesLAN\":[\"\xc3\xa9\"]}",
        "{\"movesLAN\":[\"\xc3\"]}",
        R"({"movesLAN":["e2e4",]})",
        R"({"movesLAN":[1]})",
        R"({"movesLAN":["e2e4"],"other":1})",
        R"({"movesLAN":["e2e4"]},{"movesLAN":["d2d4"]})",
        R"()",
    };
    for (const QByteArray& line : lines) {
        const QByteArray payload = head + line + tail;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
        // A parse error and a top level that is no object both count as no record, which is what
        // decode has to answer too.
        const auto general = error.error == QJsonParseError::NoError && document.isObject()
                                 ? CachedEvaluation::fromJson(document.object())
                                 : std::nullopt;
        EXPECT_EQ(CachedEvaluation::decode(payload), general) << payload.toStdString();
    }
    // The loop would also pass if both routes refused everything, so one plain payload must be
    // accepted.
    EXPECT_TRUE(CachedEvaluation::decode(head + lines[0] + tail));
}

} // namespace
} // namespace corvane
