/*
 * Checks the arithmetic that links a ply count to a move number, a colour and a printed label,
 * given where the game starts. An Origin holds the colour and number of the first move; it comes
 * from a FEN tag in PGN text or falls back to the standard start. The last test walks real move
 * nodes and compares their numbers with the same arithmetic, so the tree and the text cannot drift
 * apart unnoticed.
 */
#include "core/model/DocumentPly.h"

#include "chess/San.h"
#include "core/model/MoveNode.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>
#include <vector>

using namespace corvane;
using chess::Color;
using DocumentPly::Origin;

namespace {

// ASSERT macros work only in functions returning void, so a bad FEN is recorded with EXPECT and
// the standard position is returned to avoid reading an empty optional.
chess::Position fen(const char* text) {
    auto position = chess::Position::fromFen(text);
    EXPECT_TRUE(position.has_value()) << text;
    return position.value_or(chess::Position::standard());
}

} // namespace

TEST(DocumentPlyOrigin, StandardAndClampedNumber) {
    EXPECT_EQ(Origin::standard(), Origin(Color::white, 1));
    EXPECT_EQ(Origin(), Origin::standard());
    EXPECT_EQ(Origin(Color::black, 0).firstMoveNumber, 1);
    EXPECT_EQ(Origin(Color::black, -7).firstMoveNumber, 1);
    EXPECT_NE(Origin(Color::black, 1), Origin(Color::white, 1));

    // Equal origins must also hash alike: the two Black 12 entries collapse, leaving two of the
    // three.
    QSet<Origin> set{Origin(Color::black, 12), Origin(Color::black, 12), Origin::standard()};
    EXPECT_EQ(set.size(), 2);
}

TEST(DocumentPly, PlyColourNumberAndLabel) {
    struct Case {
        Origin origin;
        std::int64_t ply;
        Color mover;
        std::int64_t number;
        const char* label;
    };
    // The number goes up after Black's move, not every second ply from the start. From Black 12
    // the plies are 12..., 13., 13..., 14., 14..., so ply 5 is Black's move 14.
    const std::vector<Case> cases = {
        {Origin::standard(), 1, Color::white, 1, "1."},
        {Origin::standard(), 2, Color::black, 1, "1..."},
        {Origin::standard(), 3, Color::white, 2, "2."},
        {Origin(Color::black, 12), 1, Color::black, 12, "12..."},
        {Origin(Color::black, 12), 2, Color::white, 13, "13."},
        {Origin(Color::black, 12), 5, Color::black, 14, "14..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DocumentPly::moverColor(c.ply, c.origin), c.mover);
        EXPECT_EQ(DocumentPly::moveNumber(c.ply, c.origin), c.number);
        EXPECT_EQ(DocumentPly::label(c.ply, QStringLiteral("..."), c.origin), QString::fromLatin1(c.label));
    }
}

TEST(DocumentPly, AdvanceAndDistance) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(DocumentPly::advance(1, 12, Color::black), (DocumentPly::Turn{13, Color::white}));
    EXPECT_EQ(DocumentPly::advance(0, 12, Color::black), (DocumentPly::Turn{12, Color::black}));
    // Three plies on from White 1 pass Black 1 and White 2 and arrive at Black 2. A negative count
    // walks back the same way.
    EXPECT_EQ(DocumentPly::advance(3, 1, Color::white), (DocumentPly::Turn{2, Color::black}));
    EXPECT_EQ(DocumentPly::advance(-1, 13, Color::white), (DocumentPly::Turn{12, Color::black}));

    // The distance is the first turn minus the second in half-moves: 2 * 13 for White less 2 * 12
    // + 1 for Black gives 26 - 25 = 1.
    EXPECT_EQ(DocumentPly::plyDistance(13, Color::white, 12, Color::black), 1);
    EXPECT_EQ(DocumentPly::plyDistance(12, Color::black, 13, Color::white), -1);
    EXPECT_EQ(DocumentPly::plyDistance(40, Color::black, 40, Color::black), 0);
}

TEST(DocumentPly, LastMoveNumberAndMover) {
    const auto whiteToMove1 = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const auto whiteToMove10 = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 10");
    const auto blackToMove10 = fen("4k3/8/8/8/8/8/8/4K3 b - - 0 10");
    // With White to move, the last move was Black's in the move before, so 10 gives 9. At 1 that
    // would be 0, and the result is held at 1.
    EXPECT_EQ(DocumentPly::lastMoveNumber(whiteToMove1), 1);
    EXPECT_EQ(DocumentPly::lastMoveNumber(whiteToMove10), 9);
    EXPECT_EQ(DocumentPly::lastMoveNumber(blackToMove10), 10);
    EXPECT_FALSE(DocumentPly::whiteJustMoved(whiteToMove10));
    EXPECT_TRUE(DocumentPly::whiteJustMoved(blackToMove10));
}

TEST(DocumentPly, FenTagOfPgnText) {
    struct Case {
        const char* pgn;
        std::optional<QString> tag;
    };
    // The tag name must match exactly, in upper case with one space, and the closing quote must be
    // there. A value that is empty after trimming counts as no tag.
    const std::vector<Case> cases = {
        {"[Event \"x\"]\n[FEN \"  8/8/8/8/8/8/8/8 b - - 0 40\t \"]\n",
         QStringLiteral("8/8/8/8/8/8/8/8 b - - 0 40")},
        {"[fen \"8/8/8/8/8/8/8/8 b - - 0 40\"]", std::nullopt},
        {"[FEN  \"8/8/8/8/8/8/8/8 b - - 0 40\"]", std::nullopt}, // two spaces: not the tag form
        {"[FEN \"8/8/8/8/8/8/8/8 b - - 0 40", std::nullopt},
        {"[FEN \"   \"]", std::nullopt},
        {"[FEN \"\"]", std::nullopt},
        {"1. e4 e5", std::nullopt},
        // Only spaces and tabs are trimmed.
        {"[FEN \"\nabc \"]", QStringLiteral("\nabc")},
        // The first tag wins.
        {"[FEN \"a\"]\n[FEN \"b\"]", QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgn);
        EXPECT_EQ(DocumentPly::fenTag(QString::fromUtf8(c.pgn)), c.tag);
    }
}

TEST(DocumentPly, OriginOfPgnText) {
    struct Case {
        const char* pgn;
        Origin origin;
    };
    // Text without a usable position falls back to the standard origin and does not fail. A move
    // number of 0 in the FEN is raised to 1.
    const std::vector<Case> cases = {
        {"[SetUp \"1\"]\n[FEN \"  4k3/8/8/8/8/8/8/4K3 b - - 3 40  \"]\n\n40... Kd7 *",
         Origin(Color::black, 40)},
        {"[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 0\"]", Origin(Color::white, 1)},
        {"[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]", Origin(Color::black, 1)},
        {"[fen \"4k3/8/8/8/8/8/8/4K3 b - - 3 40\"]", Origin::standard()},
        {"[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 3 40", Origin::standard()},
        {"[FEN \"\"]", Origin::standard()},
        {"[FEN \"not a position\"]", Origin::standard()},
        {"1. e4 e5 *", Origin::standard()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgn);
        EXPECT_EQ(DocumentPly::origin(QString::fromUtf8(c.pgn)), c.origin);
    }
}

// The tree's nodes show the same move numbers as the ply arithmetic gives.
TEST(DocumentPly, AgreesWithMoveNodeNumbers) {
    // The same list serves both starts. With Black to move all six moves apply. With White to move
    // Nf6 is skipped, Nf3, Nc6 and Nc3 are played, and Ng8 and Ng1 are skipped because Black is to
    // move and no knight of his reaches those squares.
    for (const char* start : {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12",
                              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        SCOPED_TRACE(start);
        const chess::Position first = fen(start);
        const Origin origin(first.sideToMove(), first.fullmoveNumber());
        const MoveNode::Ptr root = MoveNode::makeRoot(first);
        // The root has no move behind it, so it shows the starting number itself.
        EXPECT_EQ(root->moveNumber(), first.fullmoveNumber());
        MoveNode::Ptr node = root;
        for (const char* san : {"Nf6", "Nf3", "Nc6", "Nc3", "Ng8", "Ng1"}) {
            auto move = chess::parseSan(node->position(), san);
            if (!move)
                continue; // only the moves of the side to move apply
            auto next = node->position().play(*move);
            ASSERT_TRUE(next.has_value());
            auto child = MoveNode::makeChild(QUuid::createUuid(), *move, *next, node);
            node->appendChild(child);
            node = child;
            // The number is reached in two ways here, from the position after the move and from
            // the ply with the origin; both must match the node.
            EXPECT_EQ(node->moveNumber(), DocumentPly::lastMoveNumber(node->position()));
            EXPECT_EQ(node->moveNumber(), DocumentPly::moveNumber(node->ply(), origin));
            EXPECT_EQ(DocumentPly::whiteJustMoved(node->position()),
                      DocumentPly::moverColor(node->ply(), origin) == Color::white);
        }
        // Guards against a pass in which every move was skipped and nothing was compared; the
        // White start gives exactly 3.
        EXPECT_GE(node->ply(), 3);
    }
}
