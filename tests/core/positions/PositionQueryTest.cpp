/*
 * Covers the way from a board being set up to a search for it: the query with its key, the limits
 * on what is shown, the check of remembered text, and the editable draft. Query and draft both
 * start from FEN text, but the query identifies a position without its counters while the draft
 * keeps them. The French messages are compared word for word, so rewording one breaks a test here.
 */
#include "core/positions/PositionQuery.h"
#include "core/positions/PositionDraft.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString start = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

TEST(PositionQuery, KeysIgnoreTheMoveCounters) {
    const PositionQuery a(start);
    const PositionQuery b(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 20"));
    // Equality and hash follow the position, while the query keeps the FEN as it was given,
    // counters included; the JSON round trip has to preserve that too.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a.fen, b.fen);
    EXPECT_EQ(a.key, "463b96181691fc9c");
    EXPECT_EQ(a.canonicalFEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(PositionQuery::fromJson(a.toJson())->fen, a.fen);
    QJsonObject missing = a.toJson();
    missing.remove("canonicalFEN");
    EXPECT_FALSE(PositionQuery::fromJson(missing));
}

TEST(PositionSearchLimits, PlansAndCaps) {
    using namespace PositionSearchLimits;
    // The plan keeps the full count next to the number shown: 1200 found with a cap of 500 is
    // truncated, 40 found is not.
    EXPECT_EQ(plan(1200, maxShown), (Plan{1200, 500}));
    EXPECT_TRUE(plan(1200, maxShown).isTruncated());
    EXPECT_EQ(plan(40, maxShown), (Plan{40, 40}));
    EXPECT_FALSE(plan(40, maxShown).isTruncated());
    // A negative cap shows nothing here, whereas capped() below returns the whole list for -1.
    EXPECT_EQ(plan(40, -3).shown, 0);
    EXPECT_FALSE(isFrequent(199));
    // The threshold itself counts as frequent.
    EXPECT_TRUE(isFrequent(200));
    const QList<int> list{1, 2, 3};
    EXPECT_TRUE(capped(list, 0).isEmpty());
    EXPECT_EQ(capped(list, 2), (QList<int>{1, 2}));
    EXPECT_EQ(capped(list, 3), list);
    EXPECT_EQ(capped(list, -1), list);
}

TEST(PositionSearchMemory, PlausibleBoards) {
    struct Case {
        const char* fen;
        bool plausible;
    };
    // The second board is accepted with castling rights and an en passant square that do not fit
    // its pieces: the check does not compare those fields with the board.
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - -", true},    {"8/8/8/4k3/8/8/8/4K3 b KQkq e3 0 1", true},
        {"8/8/4k3/8/8/8/4K3 w - -", false},     // seven ranks
        {"9/8/8/4k3/8/8/8/4K3 w - -", false},   // a 9
        {"p7p/8/8/4k3/8/8/8/4K3 w - -", false}, // nine squares
        {"8/8/8/4k3/8/8/8/3KK3 w - -", false},  // two white kings
        {"8/8/8/4k3/8/8/8/4K3 W - -", false},   // side W
        {"8/8/8/4k3/8/8/8/4K3 w -", false},     // three fields
        {"8/8/8/4k3/8//8/4K3 w - -", false},    // an empty rank
        {"8/8/8/4k3/8/8/8/4K2x w - -", false},  // an unknown letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionSearchMemory::isPlausibleBoard(QString::fromLatin1(c.fen)), c.plausible) << c.fen;
    // Surrounding blanks are trimmed, so the restored text equals the original exactly.
    const auto restored = PositionSearchMemory::restore("  " + start + "\n");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->fen, start);
    EXPECT_FALSE(PositionSearchMemory::restore(QString()));
    EXPECT_EQ(PositionSearchMemory::queryKey, "parties.recherchePosition");
}

TEST(PositionDraft, Validation) {
    PositionDraft empty = PositionDraft::standard();
    empty.clear();
    const auto issues = empty.validationIssues();
    // Stops the test here if the count is wrong, since the next lines index into the list. White's
    // king is reported before Black's.
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].text(), "Il faut exactement 1 roi blanc (actuellement : 0)");
    EXPECT_EQ(issues[1].text(), "Il faut exactement 1 roi noir (actuellement : 0)");
    EXPECT_EQ(empty.fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE(empty.isValid());

    PositionDraft pawn = empty;
    pawn.setPiece(*PositionDraft::square("e", 1),
                  chess::Piece{chess::Color::white, chess::PieceKind::king, 0});
    pawn.setPiece(*PositionDraft::square("a", 8),
                  chess::Piece{chess::Color::black, chess::PieceKind::king, 0});
    pawn.setPiece(*PositionDraft::square("e", 8),
                  chess::Piece{chess::Color::white, chess::PieceKind::pawn, 0});
    // The piece was handed over with square 0; setPiece writes the real one into it. Squares count
    // from a1 along the ranks, so e8 is 7 × 8 + 4 = 60.
    EXPECT_EQ(pawn.piece(*PositionDraft::square("e", 8))->square, 60);
    const auto pawnIssues = pawn.validationIssues();
    ASSERT_EQ(pawnIssues.size(), 1u);
    EXPECT_EQ(pawnIssues[0], PositionDraft::ValidationIssue::pawnOnBackRank(chess::Color::white, 60));
    EXPECT_EQ(pawnIssues[0].text(), "Un pion blanc sur e8 — illégal");

    // Kings side by side: the library refuses it.
    PositionDraft touching = empty;
    // 4 is e1 and 12 is e2. Each side has its one king and there are no pawns, so the counting
    // rules pass and the remaining issue comes from the position itself.
    touching.setPiece(4, chess::Piece{chess::Color::white, chess::PieceKind::king, 4});
    touching.setPiece(12, chess::Piece{chess::Color::black, chess::PieceKind::king, 12});
    ASSERT_EQ(touching.validationIssues().size(), 1u);
    EXPECT_EQ(touching.validationIssues()[0].text(),
              "Le roi noir est en échec alors que les Blancs ont le trait");
    EXPECT_FALSE(PositionDraft::square("i", 1));
}

TEST(PositionDraft, FenAndEdits) {
    const auto parsed = PositionDraft::initFromFEN("   " + start + "\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, PositionDraft::standard());
    EXPECT_EQ(parsed->fen(), start);
    EXPECT_TRUE(parsed->isValid());
    EXPECT_FALSE(PositionDraft::initFromFEN("not a position"));

    // Rights given out of order are read, then written back in the usual order: "qK" becomes "Kq".
    // The counters 3 and 9 survive.
    const auto rights = PositionDraft::initFromFEN("r3k3/8/8/8/8/8/8/4K2R w qK - 3 9");
    ASSERT_TRUE(rights);
    EXPECT_TRUE(rights->whiteOO && rights->blackOOO);
    EXPECT_FALSE(rights->whiteOOO || rights->blackOO);
    EXPECT_EQ(rights->fen(), "r3k3/8/8/8/8/8/8/4K2R w Kq - 3 9");

    const auto withEnPassant =
        PositionDraft::initFromFEN("rnbqkbnr/pppp1ppp/8/4pP2/8/8/PPPPP1PP/RNBQKBNR w KQkq e6 0 3");
    ASSERT_TRUE(withEnPassant && withEnPassant->enPassantSquare);
    PositionDraft twice = *withEnPassant;
    // The board is mirrored top to bottom as the colours change: Black's pawn on e5 becomes
    // White's on e4, and White's on f5 becomes Black's on f4. The side to move changes too, but
    // the en passant square is dropped.
    twice.swapColours();
    EXPECT_EQ(twice.sideToMove, chess::Color::black);
    EXPECT_EQ(twice.fen(), "rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    // A second swap therefore restores the pieces but not the en passant square.
    twice.swapColours();
    EXPECT_EQ(twice.pieces, withEnPassant->pieces);
    EXPECT_FALSE(twice.enPassantSquare);
}

} // namespace
} // namespace corvane
