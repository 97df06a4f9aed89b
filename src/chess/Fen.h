#pragma once

#include "chess/Position.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// Why FEN text was refused.
enum class FenError {
    empty,
    badPlacement,  // not eight ranks of eight squares, or an unknown letter
    badSideToMove, // not "w" or "b"
    badCastling,   // not "-" nor letters from "KQkq"
    badEnPassant,  // not "-" nor a square name
    badClock,      // a counter that is not a non-negative number
    tooManyFields,
    wrongKingCount, // not exactly one king of each colour
    pawnOnBackRank,
    opponentInCheck,       // the side not to move is in check
    tooManyPieces,         // more than 16 pieces of one side
    tooManyPawns,          // more than 8 pawns of one side
    tooManyPromotedPieces, // more pieces beyond the starting set than missing pawns
};

// The French text of the reason, for users.
std::string fenErrorText(FenError error);

struct FenResult {
    std::optional<Position> position;
    FenError error = FenError::empty; // meaningful only without a position
    // What the text gave and the position cannot have, dropped (see parseFen).
    int droppedCastling = 0; // bits of CastlingRight
    bool droppedEnPassant = false;

    explicit operator bool() const { return position.has_value(); }
};

// FEN text read for its form alone: the fields as written, nothing of the
// board judged. What parseFen goes on to check, for a caller that shows why
// a text was refused.
struct FenFields {
    std::array<std::optional<std::pair<Color, PieceKind>>, 64> board{}; // index = square
    Color side = Color::white;
    int castling = 0; // bits of CastlingRight, as written
    Square enPassant = noSquare;
    int halfmove = 0;
    int fullmove = 1; // a written 0 reads 1
};
struct FenFieldsResult {
    std::optional<FenFields> fields;
    FenError error = FenError::empty; // a syntax error, meaningful only without fields
};
FenFieldsResult readFenFields(std::string_view fen);

// Parses FEN text.
// Refused: bad syntax, king counts other than one each, pawns on rank 1 or 8,
// the side not to move in check, and material no game can reach: more than 16
// pieces or 8 pawns of a side, or more promoted pieces than missing pawns.
// Repaired, since engines and books take them strictly and they carry no
// information: castling rights whose king or rook is not on its home square
// are dropped; an en-passant square that no double step can have left is
// dropped. The result says what was dropped. Accepted as well: white space around the text and runs of spaces
// between fields, missing trailing fields after the side to move (no castling,
// no en passant, clocks 0 and 1: the four-field EPD form reads), a move
// number 0 (read 1).
FenResult parseFen(std::string_view fen);

// The text describes a position parseFen accepts.
bool isValidFen(std::string_view fen);

// FEN text read only as far as a position key needs, for text parseFen may
// refuse: ranks may be short or missing (empty squares), kings, pawns and
// checks are not looked at, the castling rights are the letters "KQkq" found
// in their field whatever the board, a side other than "w" is black, and an
// en-passant field naming a square of rank 3 or 6 is kept. Nothing when there
// are fewer than four fields or the placement cannot be read. The position may
// break Position's rules: hash it, never play on it.
std::optional<Position> readFenForKey(std::string_view fen);

} // namespace corvane::chess
