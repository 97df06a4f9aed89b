/*
 * Writes small Polyglot books to a temporary directory and checks what PolyglotBook reads from
 * them. A position is hashed to a key, the first entry with that key is located in the sorted
 * file, and the run of equal keys becomes a list of moves, heaviest first. A BookMove keeps the
 * squares as the file has them, and matches compares it with one of our moves, given the position.
 * The last test reads the shipped book instead.
 */
#include "core/openings/PolyglotBook.h"

#include "chess/Position.h"
#include "chess/San.h"
#include "support/TestSupport.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct Entry {
    std::uint64_t key;
    int from;
    int to;
    std::uint16_t weight;
    int promotion = 0;
};

// Three bits each, from the lowest: target file, target rank, origin file, origin rank, then the
// promotion. For e2 to e4 this is 4 + 3 * 8 + 4 * 64 + 1 * 512 = 796.
std::uint16_t encodeMove(int from, int to, int promotion) {
    return static_cast<std::uint16_t>(chess::fileOf(to) | chess::rankOf(to) << 3 | chess::fileOf(from) << 6 |
                                      chess::rankOf(from) << 9 | promotion << 12);
}

// A book file holds its entries sorted by key.
QByteArray bookBytes(std::vector<Entry> entries) {
    // The sort must be stable: entries with the same key keep the order given by the test, which
    // the ties test relies on.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QByteArray bytes;
    // Writes the highest byte first, as the book format is big-endian whatever the machine.
    auto put = [&](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bytes.append(static_cast<char>(value >> (8 * i) & 0xff));
    };
    for (const Entry& e : entries) {
        put(e.key, 8);
        put(encodeMove(e.from, e.to, e.promotion), 2);
        put(e.weight, 2);
        // Fills the last four of the 16 bytes of an entry; a BookMove has no field for them.
        put(0xdeadbeef, 4);
    }
    return bytes;
}

std::shared_ptr<const PolyglotBook> writeBook(const test::TempDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("Book.bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to the file before the book opens it.
    file.close();
    return PolyglotBook::open(path);
}

// The text has to be a valid FEN, as the result is dereferenced without a check.
chess::Position at(const char* fen) {
    return *chess::Position::fromFen(fen);
}

// Squares are numbered rank by rank from a1 = 0, so a square is rank * 8 + file: e4 is 3 * 8 + 4 =
// 28.
constexpr chess::Square a1 = 0, e1 = 4, g1 = 6, h1 = 7, e2 = 12, e4 = 28, d2 = 11, d4 = 27, g7 = 54, g8 = 62,
                        a8 = 56, c8 = 58, e8 = 60, h8 = 63;

TEST(PolyglotBook, EmptyFileOpensWithoutMoves) {
    test::TempDir dir;
    const auto book = writeBook(dir, QByteArray());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->entryCount(), 0u);
    EXPECT_TRUE(book->moves(chess::Position::standard()).empty());
    // This is the key of the starting position, so a lookup of a plausible key finds nothing
    // either.
    EXPECT_FALSE(book->firstIndex(0x463b96181691fc9cULL));
}

TEST(PolyglotBook, MissingFileIsNoBook) {
    test::TempDir dir;
    EXPECT_FALSE(PolyglotBook::open(dir.filePath(QStringLiteral("none.bin"))));
}

TEST(PolyglotBook, EntriesOfOneKeyHeaviestFirstTiesInFileOrder) {
    const auto start = chess::Position::standard();
    const std::uint64_t key = PolyglotBook::key(start);
    ASSERT_EQ(key, 0x463b96181691fc9cULL);
    test::TempDir dir;
    // The neighbouring keys carry the heaviest weights, 50 and 70, so a run of equal keys that is
    // read one entry too far on either side would show up at the top. Of the four entries for the
    // position, the one of weight 0 is left out.
    const auto book = writeBook(dir, bookBytes({
                                         {key - 1, e2, e4, 50},
                                         {key, d2, d4, 10},
                                         {key, e2, e4, 30},
                                         {key, g1, 21, 10}, // Nf3, same weight as d4: after it
                                         {key, 1, 18, 0},   // weight 0: never offered
                                         {key + 1, d2, d4, 70},
                                     }));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->firstIndex(key), 1u);
    const auto moves = book->moves(start);
    ASSERT_EQ(moves.size(), 3u);
    // The fields are origin file, origin rank, target file, target rank and weight, all squares
    // counted from zero.
    EXPECT_EQ(moves[0], (BookMove{4, 1, 4, 3, 30}));
    EXPECT_EQ(moves[1], (BookMove{3, 1, 3, 3, 10}));
    EXPECT_EQ(moves[2], (BookMove{6, 0, 5, 2, 10}));
}

TEST(PolyglotBook, OnlyEntryOfWeightZeroGivesNothing) {
    const auto start = chess::Position::standard();
    test::TempDir dir;
    const auto book = writeBook(dir, bookBytes({{PolyglotBook::key(start), e2, e4, 0}}));
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->moves(start).empty());
}

TEST(PolyglotBook, TrailingPartialEntryIsIgnored) {
    const auto start = chess::Position::standard();
    test::TempDir dir;
    QByteArray bytes = bookBytes({{PolyglotBook::key(start), e2, e4, 5}});
    // 17 bytes hold one whole entry of 16; the byte left over does not make the file unreadable.
    bytes.append('\x01');
    const auto book = writeBook(dir, bytes);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->entryCount(), 1u);
    EXPECT_EQ(book->moves(start).size(), 1u);
}

// Read as signed numbers, keys from 0x8000000000000000 up would be negative and the ascending file
// would look unsorted to a search. That key stands twice, at 2 and 3, and the first index is
// wanted. 0x9000000000000000 falls between two entries and finds nothing.
TEST(PolyglotBook, KeysCompareUnsigned) {
    test::TempDir dir;
    const auto book = writeBook(dir, bookBytes({
                                         {0x0000000000000001ULL, e2, e4, 1},
                                         {0x7fffffffffffffffULL, e2, e4, 1},
                                         {0x8000000000000000ULL, e2, e4, 1},
                                         {0x8000000000000000ULL, d2, d4, 1},
                                         {0xffffffffffffffffULL, e2, e4, 1},
                                     }));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->firstIndex(0x8000000000000000ULL), 2u);
    EXPECT_EQ(book->firstIndex(0xffffffffffffffffULL), 4u);
    EXPECT_EQ(book->firstIndex(0x1ULL), 0u);
    EXPECT_FALSE(book->firstIndex(0x9000000000000000ULL));
}

// The book writes castling as the king taking its own rook, e1 to h1, while our move goes from e1
// to g1. The entry is kept as written, and matches uses the position to tell that the two are the
// same move.
TEST(PolyglotBook, CastlingKeepsTheBookFormAndMatchesOurCastling) {
    const auto white = at("r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8");
    const auto black = at("r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R4RK1 b kq - 1 8");
    test::TempDir dir;
    const auto book = writeBook(dir, bookBytes({
                                         {PolyglotBook::key(white), e1, h1, 2},
                                         {PolyglotBook::key(black), e8, a8, 2},
                                     }));
    ASSERT_TRUE(book);
    const auto whiteMoves = book->moves(white);
    ASSERT_EQ(whiteMoves.size(), 1u);
    EXPECT_EQ(whiteMoves[0], (BookMove{4, 0, 7, 0, 2}));
    const auto castle = chess::parseSan(white, "O-O");
    ASSERT_TRUE(castle);
    EXPECT_EQ(castle->to, g1);
    EXPECT_TRUE(whiteMoves[0].matches(*castle, white));
    // Rf1 is a move of the h1 rook, so sharing the castling side is not enough to match.
    EXPECT_FALSE(whiteMoves[0].matches(*chess::parseSan(white, "Rf1"), white));

    const auto blackMoves = book->moves(black);
    ASSERT_EQ(blackMoves.size(), 1u);
    EXPECT_TRUE(blackMoves[0].matches(*chess::parseSan(black, "O-O-O"), black));
    EXPECT_FALSE(blackMoves[0].matches(*chess::parseSan(black, "O-O"), black));
    EXPECT_EQ(*chess::parseSan(black, "O-O-O"), chess::Move(e8, c8));
}

// A BookMove has no promotion piece, so one entry for g7 to g8 matches both the knight and the
// queen. The caller cannot tell from a match which piece the book meant.
TEST(PolyglotBook, MatchingComparesSquaresOnly) {
    const auto position = at("4k3/6P1/8/8/8/8/8/4K2R w K - 0 1");
    const BookMove promotion{6, 6, 6, 7, 1};
    EXPECT_TRUE(promotion.matches(chess::Move(g7, g8, chess::PieceKind::knight), position));
    EXPECT_TRUE(promotion.matches(chess::Move(g7, g8, chess::PieceKind::queen), position));
    // A rook move to a square that happens to be a rook's is not castling.
    const BookMove rookMove{7, 0, 7, 7, 1};
    EXPECT_TRUE(rookMove.matches(chess::Move(h1, h8), position));
    EXPECT_FALSE(rookMove.matches(chess::Move(a1, h8), position));
}

// Setting the promotion bits to 4 must not leak into the squares: the entry still reads as g7 to
// g8 with weight 3.
TEST(PolyglotBook, PromotionBitsDoNotChangeTheEntry) {
    const auto position = at("4k3/6P1/8/8/8/8/8/4K3 w - - 0 1");
    test::TempDir dir;
    const auto book = writeBook(dir, bookBytes({{PolyglotBook::key(position), g7, g8, 3, 4}}));
    ASSERT_TRUE(book);
    const auto moves = book->moves(position);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (BookMove{6, 6, 6, 7, 3}));
}

TEST(PolyglotBook, ShippedBookOpensWithKingsAndQueensPawn) {
    const auto book = PolyglotBook::shared();
    ASSERT_TRUE(book) << "Book.bin is missing from the resources (package gnuchess-book)";
    // Both calls give the same object, so the shipped book is held once.
    EXPECT_EQ(book.get(), PolyglotBook::shared().get());
    const auto start = chess::Position::standard();
    const auto moves = book->moves(start);
    // Stops the test before the two elements below are read from a shorter list.
    ASSERT_GE(moves.size(), 2u);
    EXPECT_TRUE(moves[0].matches(chess::Move(e2, e4), start));
    EXPECT_TRUE(moves[1].matches(chess::Move(d2, d4), start));
    EXPECT_GE(moves[0].weight, moves[1].weight);
    // After 1.e4 the book still answers.
    EXPECT_FALSE(book->moves(start.after(chess::Move(e2, e4))).empty());
}

} // namespace
} // namespace corvane
