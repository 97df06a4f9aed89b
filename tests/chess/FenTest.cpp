/*
 * Checks the path from FEN text to a Position and back: parseFen reads the text and gives either a
 * position or a FenError, and fen() prints the canonical form. Most tests walk a table of texts,
 * one row per rule, and print the FEN on failure so the broken row can be found. The refusal
 * tables pin which error is reported, the acceptance table pins what is repaired in silence, and
 * the last tests cover a move list at its capacity and the en-passant rule by playing the capture.
 * PositionAccess is used where a position must exist that parseFen would refuse.
 */
#include "chess/Fen.h"
#include "chess/MoveGen.h"
#include "chess/PositionAccess.h"

#include <gtest/gtest.h>

using namespace corvane::chess;

TEST(Fen, StartingPositionPrintsAndReadsBack) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    EXPECT_EQ(Position::standard().fen(), start);
    // fromFen gives an optional, so this comparison also fails when the text is refused; the
    // dereferences below rely on their literals being valid.
    EXPECT_EQ(Position::fromFen(start), Position::standard());
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    EXPECT_EQ(Position::fromFen(kiwipete)->fen(), kiwipete);
    const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    EXPECT_EQ(Position::fromFen(afterE4)->fen(), afterE4); // kept though no capture is possible
}

TEST(Fen, RefusesWithAReason) {
    struct Case {
        const char* fen;
        FenError error;
    };
    // Each text should break one rule, so that the expected error does not depend on the order of
    // the checks. The rank "08" adds up to eight squares and is refused for the zero itself, while
    // "ppppppp" is one square short. "HAha" names rooks by file, a castling style this reader does
    // not take. In the last row the rook on h8 attacks the king on e8 over the empty f8 and g8
    // with White to move, so Black would have left its king in check.
    const Case cases[] = {
        {"", FenError::empty},
        {"   \n", FenError::empty},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", FenError::badPlacement},            // seven ranks
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", FenError::badPlacement}, // nine
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::badPlacement}, // seven squares
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::badPlacement},
        {"rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::badPlacement},
        {"rnbqkbnr/pppppppp/7x/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::badPlacement},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", FenError::badSideToMove},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", FenError::badSideToMove},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", FenError::badCastling},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", FenError::badCastling},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", FenError::badEnPassant},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", FenError::badClock},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", FenError::badClock},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", FenError::tooManyFields},
        {"8/8/8/8/8/8/8/8 w - - 0 1", FenError::wrongKingCount},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", FenError::wrongKingCount},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", FenError::wrongKingCount},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", FenError::pawnOnBackRank},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", FenError::pawnOnBackRank},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", FenError::opponentInCheck},
    };
    // A refusal has to show in four places at once: the result is false, the error is the expected
    // one, that error has a text for the user, and isValidFen agrees with parseFen.
    for (const Case& c : cases) {
        const FenResult r = parseFen(c.fen);
        EXPECT_FALSE(r) << c.fen;
        EXPECT_EQ(r.error, c.error) << c.fen;
        EXPECT_FALSE(fenErrorText(r.error).empty());
        EXPECT_FALSE(isValidFen(c.fen));
    }
}

TEST(Fen, AcceptsUnusualButReadableText) {
    struct Case {
        const char* fen;
        const char* printed;
    };
    // Missing clocks become 0 and 1, and a move number of 0 is raised to 1. Rights are dropped one
    // by one: with White's king on f1 both white rights go and "kq" stays, while empty a8 and h1
    // corners cost only q and K, leaving "Qk". The dropped en-passant squares fail for different
    // reasons: e3 with White to move and e6 with Black to move lie on the wrong side's rank, and
    // d3 has no pawn on d4 in front of it.
    const Case cases[] = {
        // White space, four fields, move number 0, the side to move in check.
        {"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   w KQkq -  0 1 \n",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 12 0", "4k3/8/8/8/8/8/8/4K3 b - - 12 1"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "4k3/8/8/8/8/8/8/4K2r w - - 0 1"},
        // Castling rights without king or rook at home are dropped.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w kq - 0 1"},
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
         "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qk - 0 1"},
        // An en-passant square no double step can have left is dropped.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq d3 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
    };
    for (const Case& c : cases) {
        const FenResult r = parseFen(c.fen);
        // This must stop the test, because the next line dereferences the position, which a
        // refused text does not provide.
        ASSERT_TRUE(r) << c.fen << ": " << fenErrorText(r.error);
        EXPECT_EQ(r.position->fen(), c.printed);
    }
}

TEST(Fen, PositionQueries) {
    // Squares are numbered from a1 = 0 along the ranks, file + 8 * rank: e5 is 4 + 8 * 4 = 36 and
    // e8 is 4 + 8 * 7 = 60. The numbers below follow from that.
    const Position p = *Position::fromFen("4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 3 20");
    EXPECT_EQ(p.sideToMove(), Color::white);
    EXPECT_EQ(p.halfmoveClock(), 3);
    EXPECT_EQ(p.fullmoveNumber(), 20);
    EXPECT_EQ(p.enPassantSquare(), parseSquare("d6"));
    EXPECT_TRUE(p.canCastle(Color::white, true));
    EXPECT_FALSE(p.canCastle(Color::black, false));
    // A Piece carries its square as the third member, so equality also checks where the piece
    // stands.
    EXPECT_EQ(p.pieceAt(*parseSquare("e5")), (Piece{Color::white, PieceKind::pawn, 36}));
    EXPECT_FALSE(p.pieceAt(*parseSquare("e4")));
    const auto white = p.pieces(Color::white);
    ASSERT_EQ(white.size(), 4u); // a1, e1, h1, e5: ascending squares
    EXPECT_EQ(white[0], (Piece{Color::white, PieceKind::rook, 0}));
    EXPECT_EQ(white[3], (Piece{Color::white, PieceKind::pawn, 36}));
    EXPECT_EQ(p.pieces().size(), 6u);
    EXPECT_EQ(p.kingSquare(Color::black), 60);
    EXPECT_FALSE(p.isCheck());
    EXPECT_EQ(squareName(36), "e5");
    EXPECT_FALSE(parseSquare("E5"));
}

TEST(Fen, RefusesMaterialNoGameCanReach) {
    struct Case {
        const char* fen;
        std::optional<FenError> error; // none: accepted
    };
    // The limits hold per side: 16 pieces, 8 pawns, and no more promoted pieces than pawns
    // missing. Promoted pieces are counted as the surplus over one queen and two each of rooks,
    // bishops and knights. RRRBBBN has one rook and one bishop too many, so 2 promotions against 8
    // missing pawns pass; QQQ with seven pawns needs 2 against 1 and fails. In the last row Black
    // has 17 pieces and also a surplus queen, which fixes that the piece count is reported first.
    const Case cases[] = {
        // 259 legal moves: more than any move list holds.
        {"QQQQQQ2/Q5QQ/Q6Q/Q6Q/Q6Q/QQ5Q/ppQ4Q/krQQQQQK w - - 0 1", FenError::tooManyPieces},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", FenError::tooManyPawns},
        {"4k3/8/8/8/8/8/PPPPPPPP/NNN1K3 w - - 0 1", FenError::tooManyPromotedPieces},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", std::nullopt}, // one pawn missing, one queen more
        {"4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - - 0 1", FenError::tooManyPromotedPieces},
        {"QQQQQQQQ/Q7/8/8/8/8/8/k6K b - - 0 1", std::nullopt}, // nine queens, no pawn left
        {"QQQQQQQQ/QQ6/8/8/8/8/8/k6K b - - 0 1", FenError::tooManyPromotedPieces},
        {"4k3/8/8/8/8/8/8/RRRBBBNK w - - 0 1", std::nullopt}, // two promoted, eight pawns gone
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", std::nullopt},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNQ w Qkq - 0 1", FenError::tooManyPromotedPieces},
        {"rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", std::nullopt},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNq b KQkq - 0 1", FenError::tooManyPieces},
    };
    for (const Case& c : cases) {
        const FenResult r = parseFen(c.fen);
        // The result must be true exactly when the row names no error.
        EXPECT_EQ(bool(r), !c.error) << c.fen;
        if (c.error) {
            EXPECT_EQ(r.error, *c.error) << c.fen;
            EXPECT_FALSE(fenErrorText(r.error).empty());
        }
    }
    // The wording itself is pinned for one error; the other rows only need some text.
    EXPECT_EQ(fenErrorText(FenError::tooManyPawns), "Un camp ne peut pas avoir plus de 8 pions.");
}

TEST(Fen, AMoveListNeverGrowsPastItsCapacity) {
    // Built square by square, as only the library itself can: 259 legal moves.
    const char* placement = "QQQQQQ2/Q5QQ/Q6Q/Q6Q/Q6Q/QQ5Q/ppQ4Q/krQQQQQK";
    // Placing pieces through PositionAccess goes round the checks of parseFen, which refuses this
    // same placement as tooManyPieces.
    Position p;
    // FEN lists ranks from the eighth down, each from the a-file, so reading starts at rank index
    // 7 and a slash steps down one rank.
    int rank = 7, file = 0;
    for (const char* c = placement; *c; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            // A digit skips empty squares. In "Q5QQ" the first queen lands on file 0, the 5 moves
            // the file from 1 to 6, and the other two land on files 6 and 7.
            file += *c - '0';
        } else {
            // The optional is dereferenced unchecked, which holds only while the literal contains
            // nothing but piece letters, digits and slashes.
            const auto piece = parseFenLetter(*c);
            PositionAccess::put(p, piece->first, piece->second, makeSquare(file++, rank));
        }
    }
    PositionAccess::setSide(p, Color::white);
    // Counting is not bound by the list's storage and reaches all 259, while the list stops
    // filling at its capacity instead of writing past it.
    EXPECT_EQ(legalMoveCount(p), 259);
    EXPECT_EQ(legalMoves(p).size(), MoveList::capacity);
}

// An en-passant square that is taken, or whose square behind is taken, is no
// double step: keeping it would let exd6 remove a pawn it does not capture.
TEST(Fen, EnPassantOnOrBehindAnOccupiedSquareIsDropped) {
    struct Case {
        const char* fen;
        bool kept;    // the en-passant square stays
        bool legal;   // exd6 can be played
        bool d5Stays; // the black pawn on d5 survives exd6
    };
    // The same move e5-d6 means something else in each row. With a knight on d6 it is an ordinary
    // capture and the d5 pawn stays. With a knight on d7 the pawn cannot have come through, so the
    // square is dropped, d6 is empty and the move is illegal. In the last row it is en passant and
    // d5 is emptied.
    const Case cases[] = {
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", false, true, true},  // a knight on d6 itself
        {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", false, false, true}, // a knight on d7, behind it
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true, true, false},    // a real double step
    };
    const Square d5 = *parseSquare("d5"), d6 = *parseSquare("d6");
    const Move exd6(*parseSquare("e5"), d6);
    for (const Case& c : cases) {
        const FenResult r = parseFen(c.fen);
        ASSERT_TRUE(r) << c.fen;
        const Position& p = *r.position;
        EXPECT_EQ(p.enPassantSquare().has_value(), c.kept) << c.fen;
        // after() is called below only for a legal move, so a wrong answer here has to end the
        // test first.
        ASSERT_EQ(p.isLegal(exd6), c.legal) << c.fen;
        if (!c.legal)
            continue;
        const Position after = p.after(exd6);
        EXPECT_EQ(after.pieceAt(d6), (Piece{Color::white, PieceKind::pawn, d6})) << c.fen;
        EXPECT_EQ(after.pieceAt(d5).has_value(), c.d5Stays) << c.fen;
    }
}
