#include "chess/Board.h"
#include "chess/Attacks.h"
#include "chess/Fen.h"
#include "chess/Rules.h"
#include "chess/San.h"

#include <gtest/gtest.h>

using namespace corvane::chess;

namespace {

Square sq(const char* name) {
    return *parseSquare(name);
}

Position fen(const char* text) {
    const auto p = Position::fromFen(text);
    EXPECT_TRUE(p) << text;
    return p ? *p : Position::standard();
}

std::vector<Square> squares(SquareSet set) {
    return {set.begin(), set.end()};
}

} // namespace

TEST(Board, PlaysBySquaresAndRefusesIllegalMoves) {
    Board board;
    EXPECT_EQ(board.move(sq("e2"), sq("e4")), Move(sq("e2"), sq("e4")));
    EXPECT_EQ(board.position().sideToMove(), Color::black);
    EXPECT_FALSE(board.move(sq("e4"), sq("e5"))); // not Black's piece
    EXPECT_FALSE(board.move(sq("e7"), sq("e4")));
    EXPECT_FALSE(board.move(sq("a3"), sq("a4"))); // empty square
    EXPECT_EQ(board.history().size(), 2u);
    EXPECT_EQ(squares(board.legalDestinations(sq("g8"))), (std::vector<Square>{sq("f6"), sq("h6")}));
}

TEST(Board, PromotionWaitsForItsPiece) {
    Board board(fen("8/4P3/8/1k6/8/8/8/4K3 w - - 0 1"));
    const auto pending = board.move(sq("e7"), sq("e8"));
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->promotion);
    EXPECT_EQ(board.pendingPromotion(), pending);
    EXPECT_EQ(board.position().sideToMove(), Color::white); // not played yet
    EXPECT_FALSE(board.completePromotion(PieceKind::king));
    const auto played = board.completePromotion(PieceKind::knight);
    ASSERT_TRUE(played);
    EXPECT_EQ(*played, Move(sq("e7"), sq("e8"), PieceKind::knight));
    EXPECT_EQ(board.position().pieceAt(sq("e8"))->kind, PieceKind::knight);
    EXPECT_FALSE(board.pendingPromotion());
    EXPECT_FALSE(board.completePromotion(PieceKind::queen));
}

TEST(Board, StatusOfTheGame) {
    struct Case {
        const char* fen;
        GameState state;
        std::optional<DrawReason> reason;
    };
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", GameState::checkmate, {}},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", GameState::draw, DrawReason::stalemate},
        {"7k/8/6K1/8/8/8/8/5B2 b - - 0 1", GameState::draw, DrawReason::insufficientMaterial},
        {"7k/8/6K1/8/8/8/8/4B1b1 b - - 0 1", GameState::draw, DrawReason::insufficientMaterial},
        {"7k/8/6K1/8/8/8/8/4Bb2 b - - 0 1", GameState::ongoing, {}}, // bishops on both colours
        {"7k/8/6K1/8/8/8/8/4N1n1 b - - 0 1", GameState::ongoing, {}},
        {"7k/8/6K1/8/8/8/8/R7 b - - 100 80", GameState::draw, DrawReason::fiftyMoves},
        {"7k/8/6K1/8/8/8/8/R7 b - - 99 80", GameState::ongoing, {}},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", GameState::ongoing, {}},
        {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1", GameState::check, {}},
    };
    for (const Case& c : cases) {
        const Board board(fen(c.fen));
        const GameStatus s = board.status();
        EXPECT_EQ(s.state, c.state) << c.fen;
        EXPECT_EQ(s.drawReason, c.reason) << c.fen;
    }
    // Mate on the hundredth half-move is a mate, not a draw.
    EXPECT_FALSE(isFiftyMoveDraw(fen("R5k1/5ppp/8/8/8/8/8/4K3 b - - 100 80")));
    EXPECT_TRUE(isCheckmate(fen("R5k1/5ppp/8/8/8/8/8/4K3 b - - 100 80")));
    EXPECT_TRUE(isStalemate(fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")));
}

TEST(Board, ThreefoldRepetition) {
    Board board;
    for (int i = 0; i < 2; ++i)
        for (const char* uci : {"g1f3", "g8f6", "f3g1", "f6g8"})
            ASSERT_TRUE(board.move(sq(std::string(uci, 2).c_str()), sq(uci + 2)));
    // The start position has now occurred three times.
    EXPECT_EQ(board.status().drawReason, DrawReason::repetition);
    EXPECT_TRUE(isThreefoldRepetition(board.history()));

    // After 1. e4 the e3 square cannot be taken, so it does not make the
    // position different from the same placement reached without it.
    const Position a = fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const Position b = fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 4 9");
    EXPECT_TRUE(a.isRepetitionOf(b));
    EXPECT_FALSE(a == b);
    // Here it can be taken, so it does.
    const Position c = fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    const Position d = fen("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1");
    EXPECT_FALSE(c.isRepetitionOf(d));
}

TEST(Attacks, AttackersXRaysAndAttackedSquares) {
    // Rook d1 stacked behind rook d2; bishop a2, knight f6 and pawn e4 on d5 too.
    const Position p = fen("k7/8/5N2/3p4/4P3/8/B2R4/3R2K1 w - - 0 1");
    const Square d5 = sq("d5");
    EXPECT_EQ(squares(attackers(p, d5, Color::white)),
              (std::vector<Square>{sq("a2"), sq("d2"), sq("e4"), sq("f6")}));
    EXPECT_TRUE(isAttacked(p, d5, Color::white));
    EXPECT_FALSE(isAttacked(p, sq("h1"), Color::black));
    // Lift the front rook: the one behind now sees d5; the lifted one never counts.
    SquareSet removed;
    removed.insert(sq("d2"));
    EXPECT_EQ(squares(attackers(p, d5, Color::white, removed)),
              (std::vector<Square>{sq("d1"), sq("a2"), sq("e4"), sq("f6")}));
    EXPECT_EQ(squares(attackedSquares(p, sq("f6"))),
              (std::vector<Square>{sq("e4"), sq("g4"), sq("d5"), sq("h5"), sq("d7"), sq("h7"), sq("e8"),
                                   sq("g8")}));
    EXPECT_TRUE(attackedSquares(p, sq("h4")).empty());

    // A pinned piece still attacks.
    const Position pinned = fen("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    EXPECT_TRUE(attackers(pinned, sq("d4"), Color::white).contains(sq("e2")));
}
