/*
 * Checks the position builder without opening a window. The model tests load a draft, edit it
 * through the model's operations, then read back the messages, the draft or the number of
 * draftChanged signals. The palette tests call two static functions that turn one choice into the
 * next, so they need neither a model nor a widget. The small builders at the top make drafts from
 * piece lists or from FEN text.
 */
#include "app/positionbuilder/PositionBuilderModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace corvane;
using chess::Color;
using chess::PieceKind;

namespace {

// The name must be a real square such as "e4": the result is dereferenced without a check.
chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// Sets only pieces, so side to move, rights and counters keep the defaults of an empty
// PositionDraft. The check case below relies on White having the move by default.
PositionDraft board(std::initializer_list<std::tuple<Color, PieceKind, const char*>> pieces) {
    PositionDraft draft;
    for (const auto& [colour, kind, square] : pieces)
        draft.setPiece(sq(square), chess::Piece{colour, kind, 0});
    return draft;
}

PositionDraft fromFen(const char* fen) {
    return *PositionDraft::initFromFEN(QString::fromLatin1(fen));
}

} // namespace

TEST(PositionBuilderModel, ValidationMessagesInTheDraftsOrder) {
    struct Case {
        const char* name;
        PositionDraft draft;
        QStringList expected;
    };
    // The messages come in a fixed order: white king count, black king count, then misplaced pawns
    // by square. In the back-rank case a8 is listed before h1 on input, yet h1 is reported first
    // because rank 1 precedes rank 8.
    const Case cases[] = {
        {"empty board",
         PositionDraft{},
         {"Il faut exactement 1 roi blanc (actuellement : 0)",
          "Il faut exactement 1 roi noir (actuellement : 0)"}},
        {"two white kings, no black one, a black pawn on a1",
         board({{Color::white, PieceKind::king, "e1"},
                {Color::white, PieceKind::king, "e3"},
                {Color::black, PieceKind::pawn, "a1"}}),
         {"Il faut exactement 1 roi blanc (actuellement : 2)",
          "Il faut exactement 1 roi noir (actuellement : 0)", "Un pion noir sur a1 — illégal"}},
        {"back-rank pawns in square order",
         board({{Color::white, PieceKind::king, "e1"},
                {Color::black, PieceKind::king, "e8"},
                {Color::black, PieceKind::pawn, "a8"},
                {Color::white, PieceKind::pawn, "h1"}}),
         {"Un pion blanc sur h1 — illégal", "Un pion noir sur a8 — illégal"}},
        {"the side to move could take the king",
         board({{Color::white, PieceKind::king, "g1"},
                {Color::white, PieceKind::rook, "e1"},
                {Color::black, PieceKind::king, "e8"}}),
         {"Le roi noir est en échec alors que les Blancs ont le trait"}},
        {"standard position", PositionDraft::standard(), {}},
    };
    for (const Case& c : cases) {
        PositionBuilderModel model(chess::Position::standard());
        model.setDraft(c.draft);
        EXPECT_EQ(model.validationMessages(), c.expected) << c.name;
    }
}

TEST(PositionBuilderModel, EveryOperationSignalsOnceButAnEqualDraftIsSilent) {
    PositionBuilderModel model(chess::Position::standard());
    QSignalSpy changes(&model, &PositionBuilderModel::draftChanged);

    // Emptying an empty square changes nothing on the board but still counts as an operation, so
    // it signals. Only setDraft, just below, compares and stays silent for an equal draft.
    model.place(std::nullopt, sq("e4")); // already empty
    EXPECT_EQ(changes.count(), 1);
    model.setDraft(PositionDraft::standard());
    EXPECT_EQ(changes.count(), 1);
    model.resetToStart(); // unchanged, still one change
    EXPECT_EQ(changes.count(), 2);
    model.place(chess::Piece{Color::black, PieceKind::queen, 0}, sq("e2"));
    EXPECT_EQ(changes.count(), 3);
    ASSERT_TRUE(model.draft().piece(sq("e2")));
    EXPECT_EQ(model.draft().piece(sq("e2"))->kind, PieceKind::queen);
    // The piece was handed over with 0 as its square; the draft must store the square it was
    // placed on instead.
    EXPECT_EQ(model.draft().piece(sq("e2"))->square, sq("e2"));
    model.setDraft(fromFen("8/8/8/4k3/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(changes.count(), 4);
}

TEST(PositionBuilderModel, EditsKeepWhatTheyShould) {
    PositionBuilderModel model(chess::Position::standard());
    // Every field differs from a plain default here: all four rights, an en passant square, and
    // the counters 7 and 23. An operation that resets one of them by mistake therefore shows up.
    model.setDraft(fromFen("r3k2r/pppq1ppp/8/3pP3/8/8/PPPQ1PPP/R3K2R w KQkq d6 7 23"));
    const PositionDraft start = model.draft();

    model.mirror();
    EXPECT_EQ(model.draft().sideToMove, Color::black);
    EXPECT_FALSE(model.draft().enPassantSquare);
    // Mirroring twice restores everything except the en passant square, which the first mirror
    // drops for good. That is why it is reset in the expected draft.
    model.mirror();
    PositionDraft expected = start;
    expected.enPassantSquare.reset();
    EXPECT_EQ(model.draft(), expected);

    // Taking the rook off h1 leaves the stored right alone; the model does not tidy rights after
    // an edit.
    model.place(std::nullopt, sq("h1"));
    EXPECT_TRUE(model.draft().whiteOO);

    // Black is set first so that keeping the side can be told apart from falling back to White.
    // clear() must then keep side and counters but drop the castling rights.
    model.mutateDraft([](PositionDraft& draft) { draft.sideToMove = Color::black; });
    model.clear();
    EXPECT_EQ(model.draft().sideToMove, Color::black);
    EXPECT_EQ(model.draft().halfmoveClock, 7);
    EXPECT_EQ(model.draft().fullmoveNumber, 23);
    EXPECT_FALSE(model.draft().whiteOO || model.draft().blackOOO);

    model.resetToStart();
    EXPECT_EQ(model.draft(), PositionDraft::standard());
}

TEST(PositionBuilderPalette, ClickPieceAndArrowKeys) {
    using chess::Piece;
    // A palette choice is either a piece or nothing, and nothing stands for the eraser.
    const auto piece = [](Color c, PieceKind k) { return PaletteChoice(Piece{c, k, 0}); };
    const PaletteChoice eraser;

    // The flag swaps the colour for this one click: a black knight becomes a white one. The eraser
    // has no colour, so the flag does not affect it.
    EXPECT_EQ(PositionBuilderSheet::clickPiece(piece(Color::black, PieceKind::knight), true),
              piece(Color::white, PieceKind::knight));
    EXPECT_EQ(PositionBuilderSheet::clickPiece(piece(Color::black, PieceKind::knight), false),
              piece(Color::black, PieceKind::knight));
    EXPECT_EQ(PositionBuilderSheet::clickPiece(eraser, true), eraser);
    EXPECT_EQ(PositionBuilderSheet::clickPiece(eraser, false), eraser);

    struct Case {
        PaletteChoice from;
        PaletteArrow arrow;
        PaletteChoice to;
    };
    // Left and right walk the kinds within one colour and wrap, so right from the king gives the
    // pawn and left from the pawn gives the king. Up and down both swap the colour and keep the
    // kind. From the eraser, left and right both enter at the white pawn, while up and down do
    // nothing.
    const Case cases[] = {
        {eraser, PaletteArrow::left, piece(Color::white, PieceKind::pawn)},
        {eraser, PaletteArrow::right, piece(Color::white, PieceKind::pawn)},
        {eraser, PaletteArrow::up, eraser},
        {eraser, PaletteArrow::down, eraser},
        {piece(Color::white, PieceKind::king), PaletteArrow::right, piece(Color::white, PieceKind::pawn)},
        {piece(Color::white, PieceKind::pawn), PaletteArrow::left, piece(Color::white, PieceKind::king)},
        {piece(Color::black, PieceKind::knight), PaletteArrow::right, piece(Color::black, PieceKind::bishop)},
        {piece(Color::white, PieceKind::king), PaletteArrow::up, piece(Color::black, PieceKind::king)},
        {piece(Color::black, PieceKind::rook), PaletteArrow::down, piece(Color::white, PieceKind::rook)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionBuilderSheet::handleArrowKey(c.from, c.arrow), c.to)
            << static_cast<int>(c.arrow) << " from "
            << (c.from ? chess::fenLetter(c.from->color, c.from->kind) : '-');
}
