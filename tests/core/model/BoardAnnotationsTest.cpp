/*
 * Checks how board arrows and circles are read from PGN tokens and JSON and written back, and how
 * square names become indices. The cases share one numbering, file plus eight times rank minus
 * one, so e2 is 4 + 8 = 12 and d4 is 3 + 24 = 27. Refused text or JSON comes back as an empty
 * optional, while the square lookup answers 64 instead.
 */
#include "core/model/BoardAnnotations.h"
#include "core/model/ChessUtilities.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(BoardArrow, ReadsTokens) {
    for (const char* text : {"Ge2e4", "GE2E4", "Ge2E4"}) {
        auto arrow = BoardArrow::fromPgnToken(text);
        ASSERT_TRUE(arrow) << text;
        EXPECT_EQ(arrow->color(), AnnotationColor::green);
        EXPECT_EQ(arrow->from(), 12);
        EXPECT_EQ(arrow->to(), 28);
        EXPECT_EQ(arrow->pgnToken(), "Ge2e4");
    }
    for (const char* text : {"ge2e4", "Ge2e", "Ge2e45", "Gi2e4", "Ge9e4", "Xe2e4", ""})
        EXPECT_FALSE(BoardArrow::fromPgnToken(text)) << text;
    auto self = BoardArrow::fromPgnToken("Ge2e2");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->from(), self->to());
    // Two reads of the same token compare unequal, so equality covers more than squares and
    // colour. Compare those fields one by one when only the drawing matters.
    EXPECT_NE(*BoardArrow::fromPgnToken("Ge2e4"), *BoardArrow::fromPgnToken("Ge2e4"));
}

TEST(BoardCircle, ReadsTokens) {
    auto circle = BoardCircle::fromPgnToken("Rd4");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->color(), AnnotationColor::red);
    EXPECT_EQ(circle->square(), 27);
    EXPECT_EQ(circle->pgnToken(), "Rd4");
    // Square letters are accepted in either case and written in lower case; the colour letter must
    // already be upper case.
    EXPECT_EQ(BoardCircle::fromPgnToken("YH8")->pgnToken(), "Yh8");
    for (const char* text : {"Rd", "Rd44", "rd4", "Rz4"})
        EXPECT_FALSE(BoardCircle::fromPgnToken(text)) << text;
}

TEST(BoardArrow, JsonRoundTripAndStrictDecoding) {
    BoardArrow arrow(QUuid::createUuid(), 0, 63, AnnotationColor::blue);
    const QJsonObject json = arrow.toJson();
    EXPECT_EQ(json["from"].toInt(), 0);
    EXPECT_EQ(json["to"].toInt(), 63);
    EXPECT_EQ(json["color"].toString(), "B");
    // QUuid::toString gives lower-case hex, so the encoder has to raise it for this to hold.
    EXPECT_EQ(json["id"].toString(), json["id"].toString().toUpper());
    // An empty optional does not equal a value, so a failed decode fails here too.
    EXPECT_EQ(BoardArrow::fromJson(json), arrow);

    QJsonObject lower = json;
    lower["color"] = "g";
    EXPECT_FALSE(BoardArrow::fromJson(lower));
    QJsonObject missing = json;
    missing.remove("to");
    EXPECT_FALSE(BoardArrow::fromJson(missing));

    BoardCircle circle(QUuid::createUuid(), 27, AnnotationColor::yellow);
    EXPECT_EQ(BoardCircle::fromJson(circle.toJson()), circle);
    QJsonObject noSquare = circle.toJson();
    noSquare.remove("square");
    EXPECT_FALSE(BoardCircle::fromJson(noSquare));
}

TEST(AnnotationColor, CasesInOrder) {
    const char* letters[] = {"G", "R", "Y", "B"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(AnnotationColorInfo::rawValue(AnnotationColorInfo::allCases[i]), letters[i]);
        EXPECT_EQ(AnnotationColorInfo::fromRawValue(letters[i]), AnnotationColorInfo::allCases[i]);
    }
    EXPECT_EQ(AnnotationColorInfo::allCases[0], AnnotationColor::green);
    EXPECT_FALSE(AnnotationColorInfo::fromRawValue("g"));
}

TEST(ChessUtilities, SquareIndex) {
    struct Case {
        const char* text;
        int index;
    };
    // The value 64 is one past h8 (7 + 56 = 63) and marks a refused text, so a caller must test
    // for it before using the result as a square.
    const Case cases[] = {{"a1", 0},  {"H8", 63}, {"e4", 28}, {"E4", 28},  {"h1", 7},
                          {"a2", 8},  {"", 64},   {"e", 64},  {"e10", 64}, {"j5", 64},
                          {"i1", 64}, {"a9", 64}, {"a0", 64}, {"e44", 64}};
    for (const Case& c : cases)
        EXPECT_EQ(ChessUtilities::squareIndex(QString::fromLatin1(c.text)), c.index) << c.text;
}

} // namespace
} // namespace corvane
