#include "core/model/DocumentPly.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace DocumentPly;
using chess::Color;

TEST(DocumentPly, NumbersAndLabelsFromTheOrigin) {
    const Origin standard = Origin::standard();
    EXPECT_EQ(label(1, u"...", standard), "1.");
    EXPECT_EQ(moverColor(2, standard), Color::black);
    EXPECT_EQ(label(2, u"...", standard), "1...");
    EXPECT_EQ(label(3, u"...", standard), "2.");

    const Origin black12(Color::black, 12);
    EXPECT_EQ(moverColor(1, black12), Color::black);
    EXPECT_EQ(label(1, u"…", black12), QString::fromUtf8("12…"));
    EXPECT_EQ(moverColor(2, black12), Color::white);
    EXPECT_EQ(moveNumber(2, black12), 13);

    EXPECT_EQ(Origin(Color::white, 0).firstMoveNumber, 1);
    EXPECT_NE(Origin(Color::white, 3), Origin(Color::black, 3));
}

TEST(DocumentPly, AdvanceAndDistance) {
    EXPECT_EQ(advance(1, 12, Color::black), (MoveCounter{13, Color::white}));
    EXPECT_EQ(advance(0, 12, Color::black), (MoveCounter{12, Color::black}));
    EXPECT_EQ(advance(3, 1, Color::white), (MoveCounter{2, Color::black}));
    EXPECT_EQ(plyDistance(13, Color::white, 12, Color::black), 1);
    EXPECT_EQ(plyDistance(12, Color::black, 13, Color::white), -1);
}

TEST(DocumentPly, LastMoveNumber) {
    EXPECT_EQ(lastMoveNumber(test::positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")), 1);
    EXPECT_EQ(lastMoveNumber(test::positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 10")), 9);
    EXPECT_EQ(lastMoveNumber(test::positionFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 10")), 10);
    EXPECT_TRUE(whiteJustMoved(test::positionFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 10")));
}

TEST(DocumentPly, OriginFromTheFenTag) {
    const char* blackAt40 = "[Event \"x\"]\n[FEN \"  4k3/8/8/8/8/8/8/4K3 b - - 0 40  \"]\n\n1... Kd8 *";
    EXPECT_EQ(fenTag(QString::fromLatin1(blackAt40)), "4k3/8/8/8/8/8/8/4K3 b - - 0 40");
    EXPECT_EQ(origin(QString::fromLatin1(blackAt40)), Origin(Color::black, 40));
    EXPECT_EQ(origin(u"[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 0\"]"), Origin(Color::white, 1));

    for (const char16_t* text : {u"[fen \"4k3/8/8/8/8/8/8/4K3 b - - 0 40\"]", u"[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 40",
                                 u"[FEN \"  \"]", u"[FEN \"not a position\"]", u"1. e4 *"})
        EXPECT_EQ(origin(text), Origin::standard()) << QString::fromUtf16(text).toStdString();
    EXPECT_FALSE(fenTag(u"[FEN \"\t \"]"));
}

} // namespace
} // namespace corvane
