/*
 * Checks that moves survive the trip through SAN and UCI text. Most tests set up a position from a
 * FEN, turn text into a Move and print it again, since both readers need the position to tell
 * whether a move is legal. A fixed table covers the notation rules, further tables cover lenient
 * spellings and refusals, and a sweep over the perft positions repeats the round trip for
 * thousands of legal moves. Promotion to a king or a pawn gets its own test, because a Move can
 * hold such a piece although no reader or generator may let it through.
 */
#include "chess/Fen.h"
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "chess/Uci.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace corvane::chess;

namespace {

// A FEN that is refused is recorded as a failure, and the starting position stands in so that the
// calling test can go on without dereferencing an empty result.
Position fen(const char* text) {
    const FenResult r = parseFen(text);
    EXPECT_TRUE(r) << text;
    return r ? *r.position : Position::standard();
}

} // namespace

TEST(San, PrintsAndReadsTheTable) {
    struct Case {
        const char* fen;
        const char* uci;
        const char* san;
    };
    // The origin is written only as far as needed. Queens on a1, a3, c1 and c3 all reach b2, and
    // each shares its file with one rival and its rank with another, so both letters and digits
    // appear. Only the c3 queen reaches e5, because it blocks the diagonal of the one on a1, so
    // plain "Qe5+" is enough. In the pin row the e3 knight shields e1 from the rook on e7; as it
    // may not move, the c3 knight needs no file letter.
    const Case cases[] = {
        // Disambiguation by file, by rank, by both.
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},
        {"4k3/R7/8/8/8/8/8/R3K3 w - - 0 1", "a1a4", "R1a4"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a4", "Ra4"},
        {"4k3/8/8/8/8/Q1Q5/8/Q1Q4K w - - 0 1", "a1b2", "Qa1b2"},
        {"4k3/8/8/8/8/Q1Q5/8/Q1Q4K w - - 0 1", "c3b2", "Qc3b2"},
        {"4k3/8/8/8/8/Q1Q5/8/Q1Q4K w - - 0 1", "c3e5", "Qe5+"},
        {"4k3/8/8/8/1N3N2/8/8/4K3 w - - 0 1", "b4d5", "Nbd5"},
        // A pinned knight does not make its twin ambiguous.
        {"k7/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "c3d5", "Nd5"},
        // En passant, promotion with check, capture promotion.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},
        {"8/8/8/2k5/4Pp2/8/8/4K3 b - e3 0 1", "f4e3", "fxe3"},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", "e8=Q"},
        {"8/4P3/8/1k6/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
        {"3r4/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7d8n", "exd8=N"},
        // Castling both ways.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        // Mate.
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8", "Ra8#"},
    };
    for (const Case& c : cases) {
        const Position p = fen(c.fen);
        const auto m = parseUci(p, c.uci);
        ASSERT_TRUE(m) << c.fen << " " << c.uci;
        EXPECT_EQ(toSan(p, *m), c.san) << c.fen;
        // Both sides are optionals, and m is known to hold a move from the assertion above, so an
        // unreadable SAN fails here as well.
        EXPECT_EQ(parseSan(p, c.san), m) << c.san;
    }
}

TEST(San, ReadsLenientFormsAndRefusesWithAReason) {
    const Position castle = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Castling is stored as the king's own step: e1 is square 4, g1 is 6 and c1 is 2.
    EXPECT_EQ(parseSan(castle, "0-0"), Move(4, 6));
    EXPECT_EQ(parseSan(castle, "0-0-0"), Move(4, 2));
    EXPECT_EQ(parseSan(castle, "O-O+"), Move(4, 6)); // surplus check mark
    EXPECT_FALSE(parseSan(castle, "Kg1"));           // a king step, not castling

    const Position promote = fen("8/1k2P3/8/8/8/8/8/4K3 w - - 0 1");
    const Move queen(52, 60, PieceKind::queen);
    // The check and mate marks here are wrong, since a queen on e8 does not attack b7; the reader
    // ignores them instead of refusing the move. The last two spellings give the origin square in
    // full.
    for (const char* text : {"e8Q", "e8=Q", "e8Q+", "e8=Q#", "e8=Q!?", "e7e8q", "e7-e8=Q"})
        EXPECT_EQ(parseSan(promote, text), queen) << text;

    const Position start = Position::standard();
    EXPECT_EQ(parseSan(start, "Ng1-f3"), Move(6, 21));
    EXPECT_EQ(parseSan(start, "Ngf3"), Move(6, 21)); // needless disambiguation
    EXPECT_EQ(parseSan(start, "e2e4"), Move(12, 28));

    struct Bad {
        const char* fen;
        const char* san;
        SanError error;
    };
    // syntax means the text cannot be a move in any position, illegal means it is well formed but
    // cannot be played here, and ambiguous means more than one piece fits. So "e4=Q" is illegal,
    // as its form is right but e4 is no promotion square, whereas "e8=K" is already refused as
    // text.
    const Bad bad[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", SanError::syntax},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Z0", SanError::syntax},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "--", SanError::syntax},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Tf3", SanError::syntax},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", SanError::illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "O-O", SanError::illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4=Q", SanError::illegal},
        {"8/1k2P3/8/8/8/8/8/4K3 w - - 0 1", "e8", SanError::illegal}, // promotion piece missing
        {"4k3/8/8/8/1N3N2/8/8/4K3 w - - 0 1", "Nd5", SanError::ambiguous},
        // Promotion to a king or a pawn, from a damaged record.
        {"8/1k2P3/8/8/8/8/8/4K3 w - - 0 1", "e8=K", SanError::syntax},
        {"8/1k2P3/8/8/8/8/8/4K3 w - - 0 1", "e8K", SanError::syntax},
        {"8/1k2P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8k", SanError::syntax},
        {"8/1k2P3/8/8/8/8/8/4K3 w - - 0 1", "e8=P", SanError::syntax},
    };
    for (const Bad& b : bad) {
        // readSan gives the reason along with the optional move; parseSan, used above, gives the
        // move alone.
        const SanResult r = readSan(fen(b.fen), b.san);
        EXPECT_FALSE(r.move) << b.san;
        EXPECT_EQ(r.error, b.error) << b.san;
    }
}

// Every legal move of the perft positions, two plies deep: SAN and UCI both
// name the move back, and every SAN of a position is distinct.
TEST(San, RoundTripsOverThePerftPositions) {
    std::istringstream in(corvane::test::readFile(corvane::test::testDataPath("perft.tsv")));
    std::set<std::string> fens;
    std::string line;
    // The first line holds the column names.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // The FEN is the second column, between the first tab at a and the second at b. The same
        // FEN stands on one row per depth, and the set reduces the rows to the distinct positions.
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        fens.insert(line.substr(a + 1, b - a - 1));
    }
    ASSERT_EQ(fens.size(), 7u);
    int moves = 0;
    for (const std::string& f : fens) {
        const Position root = fen(f.c_str());
        // The root and each position one move later are examined, so the moves tested are those of
        // the first and second ply.
        std::vector<Position> positions{root};
        for (Move m : legalMoves(root))
            positions.push_back(root.after(m));
        for (const Position& p : positions) {
            std::set<std::string> seen;
            for (Move m : legalMoves(p)) {
                const std::string san = toSan(p, m);
                // insert reports false when the text was already there, which would mean two legal
                // moves share one SAN and could not be told apart on reading.
                EXPECT_TRUE(seen.insert(san).second) << san << " twice in " << p.fen();
                EXPECT_EQ(parseSan(p, san), m) << san << " in " << p.fen();
                EXPECT_EQ(parseUci(p, toUci(m)), m) << toUci(m) << " in " << p.fen();
                ++moves;
            }
        }
    }
    // Guards against the loops passing because they had hardly anything to check.
    EXPECT_GT(moves, 5000);
}

TEST(Uci, PrintsAndReads) {
    EXPECT_EQ(toUci(Move(12, 28)), "e2e4");
    EXPECT_EQ(toUci(Move(52, 60, PieceKind::queen)), "e7e8q");
    EXPECT_EQ(toUci(Move(4, 6)), "e1g1");
    EXPECT_EQ(parseUciText("a7a8n"), Move(48, 56, PieceKind::knight));
    // Text alone is judged here, without a position: wrong length, squares off the board, a king
    // as promotion piece, a capital letter and a trailing space are each refused.
    for (const char* bad : {"", "e2", "e2e9", "i2e4", "e7e8k", "e7e8Q", "e2e4 "})
        EXPECT_FALSE(parseUciText(bad)) << bad;
    const Position start = Position::standard();
    EXPECT_EQ(parseUci(start, "g1f3"), Move(6, 21));
    EXPECT_FALSE(parseUci(start, "e2e5"));
    // Castling is the king's two-square step, never king takes rook.
    const Position castle = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(parseUci(castle, "e1g1"));
    EXPECT_FALSE(parseUci(castle, "e1h1"));
    // A promotion needs its piece.
    const Position promote = fen("8/1k2P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(parseUci(promote, "e7e8"));
    EXPECT_TRUE(parseUci(promote, "e7e8r"));
}

// A king or a pawn is no promotion piece: such a move from a damaged record is
// refused, and its piece is never written.
TEST(Promotion, AKingOrAPawnIsRefusedAndNeverWritten) {
    const Position promote = fen("8/1k2P3/8/8/8/8/8/4K3 w - - 0 1");
    for (PieceKind kind : {PieceKind::king, PieceKind::pawn}) {
        // The constructor accepts any piece kind, so the refusal has to come from isLegal and
        // play, and toUci must leave the letter out.
        const Move m(52, 60, kind);
        EXPECT_FALSE(promote.isLegal(m));
        EXPECT_FALSE(promote.play(m));
        EXPECT_EQ(toUci(m), "e7e8");
    }
    const std::pair<PieceKind, const char*> written[] = {{PieceKind::knight, "e7e8n"},
                                                         {PieceKind::bishop, "e7e8b"},
                                                         {PieceKind::rook, "e7e8r"},
                                                         {PieceKind::queen, "e7e8q"}};
    // The four real promotion pieces go through the same calls, which shows that the refusals
    // above depend on the kind and not on the move.
    for (const auto& [kind, uci] : written) {
        EXPECT_EQ(toUci(Move(52, 60, kind)), uci);
        EXPECT_EQ(parseUci(promote, uci), Move(52, 60, kind));
    }
    EXPECT_FALSE(parseUci(promote, "e7e8k"));
}
