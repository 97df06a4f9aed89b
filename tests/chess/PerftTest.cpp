/*
 * Checks the move generator by counting the positions reached from reference positions and
 * comparing with the node counts in perft.tsv. perftRows reads that table for two of the tests:
 * one compares the counts, the other uses each position once to set the single-move legality test
 * against the generated list. The remaining test covers the count limit and the destination
 * squares.
 */
#include "chess/Fen.h"
#include "chess/MoveGen.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace corvane::chess;

namespace {

struct PerftRow {
    std::string name, fen;
    int depth;
    std::uint64_t nodes;
};

// Reads the tab-separated columns name, FEN, depth and nodes. A depth or node count that is not a
// number makes stoi or stoull throw, which fails the calling test.
std::vector<PerftRow> perftRows() {
    std::istringstream in(corvane::test::readFile(corvane::test::testDataPath("perft.tsv")));
    std::vector<PerftRow> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PerftRow row;
        std::string depth, nodes;
        std::getline(fields, row.name, '\t');
        std::getline(fields, row.fen, '\t');
        std::getline(fields, depth, '\t');
        std::getline(fields, nodes, '\t');
        row.depth = std::stoi(depth);
        row.nodes = std::stoull(nodes);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The deeper rows belong to the perft benchmark.
TEST(Perft, EveryReferenceRowUpToTwelveMillionNodes) {
    const auto rows = perftRows();
    // A fixed row count makes a truncated or partly read table fail instead of quietly checking
    // less.
    ASSERT_EQ(rows.size(), 40u);
    int checked = 0;
    for (const PerftRow& row : rows) {
        if (row.nodes > 12'000'000)
            continue;
        const FenResult parsed = parseFen(row.fen);
        ASSERT_TRUE(parsed) << row.name;
        EXPECT_EQ(perft(*parsed.position, row.depth), row.nodes) << row.name << " depth " << row.depth;
        ++checked;
    }
    // Keeps the node limit above from skipping nearly everything unnoticed.
    EXPECT_GE(checked, 30);
}

TEST(Perft, LegalMoveCountStopsAtLimitAndDestinationsAreSorted) {
    const Position start = Position::standard();
    EXPECT_EQ(legalMoveCount(start), 20);
    // The second argument caps the count: the 20 opening moves are reported as 5, and a cap of 0
    // gives 0.
    EXPECT_EQ(legalMoveCount(start, 5), 5);
    EXPECT_EQ(legalMoveCount(start, 0), 0);
    // Knight on g1: e2 is occupied, so f3 then h3.
    const SquareSet d = legalDestinations(start, *parseSquare("g1"));
    EXPECT_EQ(std::vector<Square>(d.begin(), d.end()), (std::vector<Square>{21, 23}));
    EXPECT_TRUE(legalDestinations(start, *parseSquare("e8")).empty()); // not the side to move
    EXPECT_TRUE(legalDestinations(start, *parseSquare("e4")).empty()); // empty square
}

// The one-move legality test agrees with the generator on every square pair,
// with and without a promotion piece, over the perft positions and their children.
TEST(Perft, SingleMoveLegalityAgreesWithTheGenerator) {
    int positions = 0;
    for (const PerftRow& row : perftRows()) {
        // The table repeats each position at several depths; taking the depth 1 row uses it once.
        if (row.depth != 1)
            continue;
        const Position root = *parseFen(row.fen).position;
        std::vector<Position> all{root};
        for (Move m : legalMoves(root))
            all.push_back(root.after(m));
        for (const Position& p : all) {
            const MoveList legal = legalMoves(p);
            // That makes 64 * 64 * 4 = 16384 candidates for each position, including moves from a
            // square to itself and promotions to a king, which both sides must reject.
            for (Square from = 0; from < 64; ++from)
                for (Square to = 0; to < 64; ++to)
                    for (auto promotion :
                         {std::optional<PieceKind>{}, std::optional(PieceKind::queen),
                          std::optional(PieceKind::knight), std::optional(PieceKind::king)}) {
                        const Move m(from, to, promotion);
                        ASSERT_EQ(p.isLegal(m), legal.contains(m)) << p.fen() << " " << from << "-" << to;
                    }
            ++positions;
        }
    }
    // The 184 children are the legal moves of the seven roots added up, so a lost or extra root
    // move shows here too.
    EXPECT_EQ(positions, 7 + 184); // the roots and their children
}
