#pragma once

#include "chess/Move.h"
#include "chess/Piece.h"
#include "chess/SquareSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::chess {

// Castling rights as bits, in FEN order K, Q, k, q.
enum CastlingRight : std::uint8_t {
    whiteKingSide = 1,
    whiteQueenSide = 2,
    blackKingSide = 4,
    blackQueenSide = 8,
};

// An immutable chess position: placement, side to move, castling rights,
// en-passant square, half-move clock and full-move counter. Cheap to copy.
//
// Every Position is consistent: one king per side, no pawn on a back rank,
// the side not to move not in check, castling rights backed by king and rook
// on their home squares, an en-passant square only behind a pawn that can
// just have made a double step. FEN text that breaks the first three is
// refused; the last two are repaired (see Fen.h).
//
// The whole library is free of shared mutable state: any function may be
// called from any thread.
class Position {
  public:
    // An empty board: only a placeholder to assign to, not a playable position.
    Position() { board_.fill(emptyCode); }

    // The standard starting position.
    static Position standard();

    // Parses FEN text; nothing when it is refused. parseFen (Fen.h) gives the reason.
    static std::optional<Position> fromFen(std::string_view fen);

    // The six-field FEN text. The en-passant square is printed whenever the
    // last move was a double step, as FEN does, capture possible or not.
    std::string fen() const;

    Color sideToMove() const { return side_; }
    // Bits of CastlingRight.
    int castlingRights() const { return castling_; }
    bool canCastle(Color c, bool kingSide) const;
    std::optional<Square> enPassantSquare() const;
    int halfmoveClock() const { return halfmove_; }
    int fullmoveNumber() const { return fullmove_; }

    std::optional<Piece> pieceAt(Square s) const;
    // The pieces of a side, in ascending square order (a1, b1 … h8).
    std::vector<Piece> pieces(Color c) const;
    // Every piece, white and black mixed, in ascending square order.
    std::vector<Piece> pieces() const;
    Square kingSquare(Color c) const;

    // The side to move is in check.
    bool isCheck() const;
    // The move is legal here (promotion piece required on the last rank).
    bool isLegal(Move m) const;
    // The position after a legal move. The move must be legal (see isLegal).
    Position after(Move m) const;
    // The position after the move, or nothing when the move is not legal.
    std::optional<Position> play(Move m) const;

    // Same placement, side, castling rights and en-passant capture chance:
    // the sense of "the same position" for repetitions. Clocks are ignored.
    bool isRepetitionOf(const Position& other) const;

    // Every field equal, the clocks included.
    friend bool operator==(const Position& a, const Position& b);

    // Bitboards, for the move generator, attacks and hashing.
    Bitboard occupied() const { return byColor_[0] | byColor_[1]; }
    Bitboard occupied(Color c) const { return byColor_[index(c)]; }
    Bitboard bitboard(PieceKind k) const { return byKind_[index(k)]; }
    Bitboard bitboard(Color c, PieceKind k) const { return byColor_[index(c)] & byKind_[index(k)]; }

    // The raw en-passant target square, noSquare when none.
    Square enPassantTarget() const { return ep_; }

  private:
    // The FEN reader and the move maker set fields directly.
    friend struct PositionAccess;

    static constexpr std::uint8_t emptyCode = 0xff;
    static constexpr std::uint8_t code(Color c, PieceKind k) {
        return static_cast<std::uint8_t>(index(k) | (index(c) << 3));
    }

    void put(Color c, PieceKind k, Square s) {
        byColor_[index(c)] |= bit(s);
        byKind_[index(k)] |= bit(s);
        board_[s] = code(c, k);
    }
    void remove(Square s) {
        const std::uint8_t pc = board_[s];
        byColor_[pc >> 3] ^= bit(s);
        byKind_[pc & 7] ^= bit(s);
        board_[s] = emptyCode;
    }

    std::array<Bitboard, 2> byColor_{};
    std::array<Bitboard, 6> byKind_{};
    std::array<std::uint8_t, 64> board_{};
    Color side_ = Color::white;
    std::uint8_t castling_ = 0;
    std::uint8_t ep_ = noSquare;
    std::uint32_t halfmove_ = 0;
    std::uint32_t fullmove_ = 1;
};

} // namespace corvane::chess
