/*
 * Checks how lines of moves for display are derived from four sources: the tree of a study, chosen
 * tree nodes, the games of a collection, and an opening book. Each test builds its source in
 * memory or in a temporary file, asks for the lines and compares their SAN lists. The lengths and
 * counts expected here fix the limits of each projection, and inputs that offer nothing to show
 * must give no result instead of an empty list. A last test turns board coordinates into SAN.
 */
#include "core/studies/RepertoireProjection.h"

#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace RP = RepertoireProjection;

// Plays `sans` from `start` and gives the last node.
MoveNode::Ptr line(GameDocument& doc, const MoveNode::Ptr& start, const QString& sans) {
    // Empty parts are skipped, so extra spaces do no harm. Starting from an existing node adds a
    // variation there, which is how the tests create branches.
    return doc.addMoves(sans.split(u' ', Qt::SkipEmptyParts), start);
}

// An empty string leaves no words to play and gives the starting position. Each SAN must be legal
// where it is played, because the parse result is dereferenced directly.
QString fenAfter(const QString& sans) {
    chess::Position position = chess::Position::standard();
    for (const QString& san : sans.split(u' ', Qt::SkipEmptyParts))
        position = position.after(*chess::parseSan(position, san.toStdString()));
    return QString::fromStdString(position.fen());
}

QStringList movesOf(const std::vector<EngineLine>& lines, std::size_t i) {
    // at() throws for an index past the end, so a projection with too few lines fails the test
    // cleanly.
    return lines.at(i).moves;
}

class Projection : public ::testing::Test {
  protected:
    GameDocument study{chess::Position::standard(), GameTags()};
    // Initialised from `study`, so it must stay declared after it.
    MoveNode::Ptr root = study.root();
};

TEST_F(Projection, StudyContinuationsShareTheForcedStretch) {
    // 1.e4 e5, then three white choices.
    const MoveNode::Ptr e5 = line(study, root, "e4 e5");
    line(study, e5, "Nf3 Nc6 Bb5");
    line(study, e5, "Bc4 Bc5");
    line(study, e5, "Nc3");
    // After e4 the study knows one reply, e5. That forced move opens all three lines, and each
    // then follows its own branch to the end.
    const auto lines = RP::continuations(study, fenAfter("e4"));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ(movesOf(*lines, 0), QStringList({"e5", "Nf3", "Nc6", "Bb5"}));
    EXPECT_EQ(movesOf(*lines, 1), QStringList({"e5", "Bc4", "Bc5"}));
    EXPECT_EQ(movesOf(*lines, 2), QStringList({"e5", "Nc3"}));
    // Lines taken from a study carry moves but no evaluation, neither centipawns nor mate.
    EXPECT_FALSE(lines->front().evalCentipawns || lines->front().evalMate);

    // Reached by another move order: found by its first four FEN fields.
    GameDocument other{chess::Position::standard(), GameTags()};
    const MoveNode::Ptr end = line(other, other.root(), "d4 Nf6 c4 e6 Nc3 Bb4");
    line(other, end->parent(), "d5");
    // The two orders reach the same placement with different halfmove clocks, 1 in the study and 2
    // here, so comparing whole FEN strings would miss the node.
    const auto transposed = RP::continuations(other, fenAfter("c4 e6 d4 Nf6 Nc3"));
    ASSERT_TRUE(transposed);
    EXPECT_EQ(transposed->size(), 2u);
    // Two steps up from Bb4 is the node after e6, which this other order of the same four moves
    // also reaches.
    EXPECT_EQ(RP::studyNode(other, fenAfter("c4 e6 d4 Nf6")), end->parent()->parent());
    EXPECT_FALSE(RP::studyNode(other, fenAfter("e4")));
}

TEST_F(Projection, StudyLineShapes) {
    // Eight first moves: the first five, in child order.
    for (const char* san : {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4", "Nc3"})
        line(study, root, QString::fromLatin1(san));
    // The choice lies at the root itself, so there is no forced stretch and each line is just its
    // first move.
    const auto eight = RP::continuations(study, fenAfter(""));
    ASSERT_TRUE(eight);
    ASSERT_EQ(eight->size(), 5u);
    EXPECT_EQ(movesOf(*eight, 4), QStringList({"g3"}));

    // A single line of twenty moves: six forced, the seventh, five more.
    GameDocument single{chess::Position::standard(), GameTags()};
    // The knights return home every four moves, so the starting position recurs after moves 4, 8,
    // 12 and 16. The expected line begins with the first move of the study, which shows that the
    // earliest match, the root, is used.
    const QString twenty =
        QStringLiteral("Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 Nc3 Nc6 Nb1 Nb8 e3 e6 d3 d6");
    line(single, single.root(), twenty);
    const auto one = RP::continuations(single, fenAfter(""));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(movesOf(*one, 0), twenty.split(u' ').mid(0, 12));

    // A line ending two moves on, a position with no continuation, one not in the study.
    GameDocument shortStudy{chess::Position::standard(), GameTags()};
    line(shortStudy, shortStudy.root(), "e4 e5 Nf3");
    // After e4 the remaining e5 and Nf3 are both forced and end the study before any choice, so
    // there is no line to offer.
    EXPECT_FALSE(RP::continuations(shortStudy, fenAfter("e4")));
    EXPECT_FALSE(RP::continuations(shortStudy, fenAfter("e4 e5 Nf3")));
    EXPECT_FALSE(RP::continuations(shortStudy, fenAfter("d4")));
}

TEST_F(Projection, TreeLinesFollowFirstChildren) {
    EXPECT_FALSE(RP::treeLines({}));
    line(study, root, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6");
    const MoveNode::Ptr d4 = line(study, root, "d4");
    const auto first = root->children().front();
    // Each line starts with the node's own move and then takes first children. The e4 line has 14
    // moves and is cut to 12, which makes b5 the last.
    const auto lines = RP::treeLines({first, d4, root});
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u); // the root carries no move
    EXPECT_EQ(movesOf(*lines, 0).size(), 12);
    EXPECT_EQ(movesOf(*lines, 0).back(), QStringLiteral("b5"));
    EXPECT_EQ(movesOf(*lines, 1), QStringList({"d4"}));
    // Counted from the node given, whose own move is not included: from the root, three moves end
    // at Nf3.
    EXPECT_EQ(RP::mainLineSANs(*root, 3), QStringList({"e4", "e5", "Nf3"}));
}

TEST_F(Projection, CollectionLinesContinueAlongTheirGame) {
    EXPECT_FALSE(RP::collectionLines({}));
    auto game = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    line(*game, game->root(), "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O");
    // The lambda holds a share of the game, which keeps it alive for as long as a collection move
    // may ask for it.
    const auto loader = [game] { return game; };
    // e4 is main-line move 0; the move after it is at index 1.
    std::vector<RP::CollectionMove> moves = {
        {"e4", 1, loader},
        {"d6", 16, loader},                                        // the game ends there
        {"c4", 1, [] { return std::shared_ptr<GameDocument>(); }}, // cannot be parsed
        {"d4", 0, {}},                                             // no source game
        {"Nf3", 1, loader},
        {"g3", 1, loader},
    };
    // Six moves go in and five lines come out, so g3 is dropped. A line is the move itself plus up
    // to ten from its game, eleven for e4. Index 16 equals the length of the game, so d6 stands
    // alone, as do moves whose game cannot be had.
    const auto lines = RP::collectionLines(moves);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 5u);
    EXPECT_EQ(movesOf(*lines, 0),
              QStringList({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1"}));
    EXPECT_EQ(movesOf(*lines, 1), QStringList({"d6"}));
    EXPECT_EQ(movesOf(*lines, 2), QStringList({"c4"}));
    EXPECT_EQ(movesOf(*lines, 3), QStringList({"d4"}));
}

// ---- The opening book ---------------------------------------------------------------

struct Entry {
    // The hash of the position before the move; entries with the same key are the alternatives in
    // one position.
    std::uint64_t key;
    chess::Square from;
    chess::Square to;
    std::uint16_t weight;
};

std::shared_ptr<const PolyglotBook> writeBook(const test::TempDir& dir, std::vector<Entry> entries) {
    // A Polyglot book is searched by key, so its entries must be in ascending order. The stable
    // sort keeps entries with equal keys in the order the test gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QByteArray bytes;
    // Writes the lowest `count` bytes with the highest first, as the format asks: put(100, 2)
    // gives 0x00 0x64.
    const auto put = [&bytes](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bytes.append(static_cast<char>(value >> (8 * i) & 0xff));
    };
    for (const Entry& e : entries) {
        put(e.key, 8);
        // Three bits each, from the lowest: target file, target rank, origin file, origin rank.
        // For e2-e4 that is 4 + 3 * 8 + 4 * 64 + 1 * 512 = 796. The promotion bits above stay 0.
        put(chess::fileOf(e.to) | chess::rankOf(e.to) << 3 | chess::fileOf(e.from) << 6 |
                chess::rankOf(e.from) << 9,
            2);
        put(e.weight, 2);
        // The learning field closes the 16-byte entry. Without these four bytes the entries that
        // follow would be read out of step.
        put(0, 4);
    }
    const QString path = dir.filePath(QStringLiteral("Book.bin"));
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is still buffered, so the book opened next sees the whole file.
    file.close();
    return PolyglotBook::open(path);
}

TEST(ProjectionBook, LinesFollowTheHeaviestBookMove) {
    // One long book line, castling written as the king taking its rook.
    const QStringList main = QString("e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3 d6 c3 O-O h3 h6").split(u' ');
    std::vector<Entry> entries;
    chess::Position position = chess::Position::standard();
    for (const QString& san : main) {
        const chess::Move move = *chess::parseSan(position, san.toStdString());
        chess::Square to = move.to;
        // The rook's square is on the h-file of the king's own rank, so White's castling is stored
        // as e1-h1 and Black's as e8-h8. The expected line has O-O for both, so the reader must
        // translate them back.
        if (san == QLatin1String("O-O"))
            to = chess::makeSquare(7, chess::rankOf(move.from));
        // The key is taken before the move is played, as the book is asked what to play in that
        // position.
        entries.push_back({PolyglotBook::key(position), move.from, to, 100});
        position = position.after(move);
    }
    const std::uint64_t start = PolyglotBook::key(chess::Position::standard());
    const auto sq = [](const char* name) { return chess::makeSquare(name[0] - 'a', name[1] - '1'); };
    entries.push_back({start, sq("e2"), sq("e5"), 50}); // not a legal move: no line
    entries.push_back({start, sq("d2"), sq("d4"), 40});
    entries.push_back({start, sq("c2"), sq("c4"), 30});
    entries.push_back({start, sq("g1"), sq("f3"), 20});
    entries.push_back({start, sq("g2"), sq("g3"), 10}); // sixth: not taken
    test::TempDir dir;
    const auto book = writeBook(dir, entries);
    ASSERT_TRUE(book);

    // The five heaviest entries are taken before legality is checked: e4, the illegal e2-e5, d4,
    // c4 and Nf3. That leaves four lines, and g3 does not move up to fill the gap.
    const auto lines = RP::bookLines(chess::Position::standard(), *book);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    // The book knows 14 moves in a row here, but a line stops after 12.
    EXPECT_EQ(movesOf(*lines, 0), main.mid(0, 12));
    EXPECT_EQ(movesOf(*lines, 1), QStringList({"d4"})); // no book move after it
    EXPECT_EQ(movesOf(*lines, 3), QStringList({"Nf3"}));
    EXPECT_FALSE(RP::bookLines(
        chess::Position::standard().after(*chess::parseSan(chess::Position::standard(), "a3")), *book));
}

TEST(ProjectionSquares, SanForSquares) {
    const chess::Position start = chess::Position::standard();
    struct Case {
        // Files and ranks count from 0, origin first: 4, 1 to 4, 3 is e2-e4.
        int ff, fr, tf, tr;
        std::optional<QString> san;
    };
    // The refused rows are, in order, a pawn moving three squares, a rank off the board, a Black
    // pawn while White is to move, and a file off the board. Coordinates outside 0 to 7 must give
    // no SAN.
    const std::vector<Case> cases = {
        {4, 1, 4, 3, QStringLiteral("e4")}, {6, 0, 5, 2, QStringLiteral("Nf3")}, {4, 1, 4, 4, std::nullopt},
        {4, 1, 4, 8, std::nullopt},         {4, 6, 4, 4, std::nullopt},          {8, 0, 0, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RP::sanForSquares(c.ff, c.fr, c.tf, c.tr, start), c.san) << c.ff << c.fr << c.tf << c.tr;
}

} // namespace
} // namespace corvane
