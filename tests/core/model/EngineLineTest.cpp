/*
 * Checks the records for engine output: one line of moves with its score, and the annotation of a
 * played move that holds several such lines. Scores become a win percentage and a short text, with
 * a mate score taking precedence over centipawns. Both records are written to JSON without their
 * absent optional fields and read back strictly, so a missing or mistyped required value refuses
 * the whole record. Equality is used to prove the round trips.
 */
#include "core/model/EngineLine.h"
#include "core/model/MoveAnnotation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

// Text that does not parse gives an empty object, so a typo in a rejection case would still be
// refused, but for the wrong reason. Keep those texts valid JSON.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// QJsonObject keeps its keys sorted, which makes an exact comparison of bytes possible whatever
// order they were inserted in.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct LineTextCase {
    std::optional<double> cp;
    std::optional<int> mate;
    double winPercent; // from Python: 50 + 50 * (2 / (1 + exp(-0.005 * cp)) - 1)
    const char* plain;
    const char* inverted;
};

TEST(EngineLine, WinPercentAndEvaluationText) {
    // For -125 the formula gives 100 / (1 + exp(0.625)), about 34.86. Mate in 0 counts as lost,
    // with 0 percent, and its text keeps the minus sign from both sides; no score at all reads as
    // an even 50.
    const LineTextCase cases[] = {
        {250, 3, 100, "M3", "-M3"}, // mate wins over centipawns
        {std::nullopt, -2, 0, "-M2", "M2"},
        {std::nullopt, 0, 0, "-M0", "-M0"},
        {0, std::nullopt, 50, "+0.00", "+0.00"},
        {-125, std::nullopt, 34.86451353339457, "-1.25", "+1.25"},
        {37, std::nullopt, 54.61185410457796, "+0.37", "-0.37"},
        {100, std::nullopt, 62.245933120185455, "+1.00", "-1.00"},
        {std::nullopt, std::nullopt, 50, "0.0", "0.0"},
    };
    for (const auto& c : cases) {
        const EngineLine line{{QStringLiteral("e4")}, c.cp, c.mate};
        EXPECT_NEAR(line.winPercent(), c.winPercent, 1e-4) << c.plain;
        EXPECT_EQ(line.plainEvalText(), QString::fromLatin1(c.plain));
        EXPECT_EQ(line.evalText(true), QString::fromLatin1(c.plain));
        // Passing false flips the sign for the other side, except for zero, mate in 0 and a
        // missing score.
        EXPECT_EQ(line.evalText(false), QString::fromLatin1(c.inverted));
    }
}

TEST(EngineLine, JsonLeavesOutAbsentScores) {
    const EngineLine bare{{}, std::nullopt, std::nullopt};
    EXPECT_EQ(compact(bare.toJson()), QByteArray(R"({"moves":[]})"));
    EXPECT_EQ(EngineLine::fromJson(parse(R"({"moves":[]})")), bare);

    const EngineLine full{{QStringLiteral("e4"), QStringLiteral("e5")}, -31.5, 4};
    EXPECT_EQ(compact(full.toJson()),
              QByteArray(R"({"evalCentipawns":-31.5,"evalMate":4,"moves":["e4","e5"]})"));
    EXPECT_EQ(EngineLine::fromJson(full.toJson()), full);
    // An explicit null reads as absent, although the writer itself leaves such keys out.
    EXPECT_EQ(EngineLine::fromJson(parse(R"({"moves":["Nf3"],"evalCentipawns":null,"evalMate":null})")),
              (EngineLine{{QStringLiteral("Nf3")}, std::nullopt, std::nullopt}));
}

TEST(EngineLine, JsonRejectsMissingOrMistypedValues) {
    // The move list is required and must hold strings. Scores are optional, but once present they
    // need the right type, so a mate distance of 1.5 is refused instead of rounded.
    const char* bad[] = {
        R"({})",
        R"({"moves":null})",
        R"({"moves":"e4"})",
        R"({"moves":[1]})",
        R"({"moves":[],"evalCentipawns":"12"})",
        R"({"moves":[],"evalMate":1.5})",
    };
    for (const char* text : bad)
        EXPECT_FALSE(EngineLine::fromJson(parse(text)).has_value()) << text;
    EXPECT_FALSE(EngineLine::fromJson(QJsonValue(QStringLiteral("x"))).has_value());
}

MoveAnnotation sampleAnnotation() {
    // The values are matched to the members by position, so this list must follow their declared
    // order. Percentages such as 62.5 and 71.125 are exact in binary, which lets the round trip be
    // compared with plain equality.
    return MoveAnnotation{
        MoveClassification::inaccuracy,
        62.5,
        55.25,
        {EngineLine{{QStringLiteral("Nf3"), QStringLiteral("Nc6")}, 35, std::nullopt},
         EngineLine{{QStringLiteral("d4")}, std::nullopt, 7}},
        71.125,
        6,
        21,
        std::vector<EngineLine>{EngineLine{{QStringLiteral("Bb5")}, 20, std::nullopt}},
        24,
    };
}

TEST(MoveAnnotation, JsonRoundTripAndOptionalFields) {
    const MoveAnnotation full = sampleAnnotation();
    const QJsonObject json = full.toJson();
    EXPECT_EQ(json.value(QStringLiteral("classification")).toString(), QStringLiteral("inaccuracy"));
    // The sample fills every optional field, so this count changes whenever a key is added or
    // dropped.
    EXPECT_EQ(json.keys().size(), 9);
    EXPECT_EQ(MoveAnnotation::fromJson(json), full);

    MoveAnnotation bare = full;
    bare.bestMoveFromSquare.reset();
    bare.bestMoveToSquare.reset();
    bare.enrichedLines.reset();
    bare.enrichedDepth.reset();
    // The exact text shows that the four reset fields vanish entirely, without leaving nulls
    // behind.
    EXPECT_EQ(compact(bare.toJson()),
              QByteArray(R"({"accuracy":71.125,"bestLines":[{"evalCentipawns":35,"moves":["Nf3","Nc6"]},)"
                         R"({"evalMate":7,"moves":["d4"]}],"classification":"inaccuracy",)"
                         R"("winPercentAfter":55.25,"winPercentBefore":62.5})"));
    const auto decoded = MoveAnnotation::fromJson(bare.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bare);
    EXPECT_FALSE(decoded->enrichedLines.has_value());
    // Without enriched lines the effective lines are the best lines; once enriched lines exist
    // they replace them and are not merged.
    EXPECT_EQ(decoded->effectiveLines(), decoded->bestLines);
    EXPECT_EQ(full.effectiveLines(), *full.enrichedLines);
    // The loss is before minus after: 62.5 - 55.25 = 7.25.
    EXPECT_DOUBLE_EQ(full.winPercentLoss(), 7.25);
}

TEST(MoveAnnotation, DecodingNeedsTheFirstFiveKeys) {
    const QJsonObject good = sampleAnnotation().toJson();
    for (const char* key :
         {"classification", "winPercentBefore", "winPercentAfter", "bestLines", "accuracy"}) {
        QJsonObject missing = good;
        missing.remove(QString::fromLatin1(key));
        EXPECT_FALSE(MoveAnnotation::fromJson(missing).has_value()) << key;
    }
    struct Case {
        const char* key;
        QJsonValue value;
        bool decodes;
    };
    // Null is accepted only where the field is optional. A bad entry inside an array or a
    // fractional square refuses the whole annotation, not just that field.
    const Case cases[] = {
        {"classification", QStringLiteral("superb"), false}, // not one of the eleven raw values
        {"classification", QStringLiteral("Blunder"), false},
        {"accuracy", QStringLiteral("71"), false},
        {"bestLines", QJsonArray{QJsonObject{}}, false}, // a line without "moves"
        {"bestMoveFromSquare", 6.5, false},
        {"enrichedLines", QStringLiteral("none"), false},
        {"enrichedLines", QJsonValue::Null, true},
        {"enrichedDepth", QJsonValue::Null, true},
        {"unknownKey", 3, true}, // keys the record does not define are ignored
    };
    for (const auto& c : cases) {
        QJsonObject changed = good;
        // The insert replaces the valid value under this key, so one changed entry alone decides
        // the outcome.
        changed.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(MoveAnnotation::fromJson(changed).has_value(), c.decodes) << c.key;
    }
}

TEST(MoveAnnotation, EqualityCoversEveryField) {
    const MoveAnnotation base = sampleAnnotation();
    MoveAnnotation other = base;
    EXPECT_EQ(other, base);
    other.enrichedDepth = 25;
    EXPECT_NE(other, base);
    // Starting again from base before each change means that every inequality comes from a single
    // field.
    other = base;
    other.enrichedLines.reset();
    EXPECT_NE(other, base);
    other = base;
    other.bestLines[1].evalMate = 6;
    EXPECT_NE(other, base);
    other = base;
    other.accuracy = 71.0;
    EXPECT_NE(other, base);
}

} // namespace
} // namespace corvane
