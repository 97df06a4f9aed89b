#include "core/evaluation/CachedEvaluation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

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
    EXPECT_DOUBLE_EQ(sample().secondsSince1970(), 787654321.25 + 978307200.0);
}

TEST(CachedEvaluation, DecodesStrictlyButAcceptsNullScores) {
    const QJsonObject good = *sample().toJson();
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
    evaluation.lines[0].evalCentipawns = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(evaluation.encode());
    evaluation = sample();
    evaluation.timestamp = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(evaluation.encode());
}

} // namespace
} // namespace corvane
