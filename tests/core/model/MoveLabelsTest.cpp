/*
 * Checks the short texts that name a move or preview the line that follows it, in French and
 * English piece letters. Both take their numbers from the positions in the tree, so a game that
 * starts at move 12 is numbered from 12.
 */
#include "core/model/MoveLabels.h"

#include "TreeBuilding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::addChild;
using test::addLine;
using test::positionFromFen;
using Style = NotationStyle::Style;

// Move 12, White to move, a knight ready for f3 and pawns for e4/e5.
constexpr const char* moveTwelve = "r1bqkbnr/pppppppp/2n5/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12";

// A White move gets a period after its number and a Black move an ellipsis. The reply keeps number
// 12, although the position after it already counts 13.
TEST(MoveLabel, NumbersTheMoveWithItsSideAndLetters) {
    const auto root = MoveNode::makeRoot(positionFromFen(moveTwelve));
    const auto knight = addChild(root, "g1f3");
    const auto reply = addChild(knight, "e7e5");
    EXPECT_EQ(moveLabel(*knight, Style::french), QStringLiteral("12.Cf3"));
    EXPECT_EQ(moveLabel(*knight, Style::english), QStringLiteral("12.Nf3"));
    EXPECT_EQ(moveLabel(*reply, Style::french), QStringLiteral("12…e5"));
    // No move: the number and separator stay, the move reads "?".
    EXPECT_EQ(moveLabel(*root, Style::french), QStringLiteral("12…?"));
}

// The count is in single moves, starting after the given node. A trailing ellipsis shows that the
// line goes on: from the root four moves leave Bb5 unshown, while from e4 four moves reach the end
// and no mark is added. A zero or negative count shows no moves.
TEST(LinePreview, NumbersWhiteMovesAndTheFirstBlackOne) {
    const auto root = MoveNode::makeRoot(positionFromFen(moveTwelve));
    const auto white = addLine(root, {"e2e4", "e7e5", "g1f3", "g8f6", "f1b5"});
    const auto afterE4 = root->children().front();
    struct Case {
        // Borrowed pointer; root keeps the whole tree alive while the cases run.
        const MoveNode* from;
        int count;
        Style style;
        const char* expected;
    };
    const Case cases[] = {
        {root.get(), 4, Style::english, "12.e4 e5 13.Nf3 Nf6 …"},
        {afterE4.get(), 4, Style::english, "12…e5 13.Nf3 Nf6 14.Bb5"},
        {afterE4.get(), 2, Style::french, "12…e5 13.Cf3 …"},
        {root.get(), 0, Style::french, "…"},
        {root.get(), -3, Style::french, "…"},
        {white.get(), 0, Style::french, ""},
        {white.get(), 4, Style::french, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linePreview(*c.from, c.count, c.style), QString::fromUtf8(c.expected))
            << c.count << " " << c.expected;
}

} // namespace
} // namespace corvane
