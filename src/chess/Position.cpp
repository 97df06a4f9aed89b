/*
 * Answers questions about a position and prints it as FEN, while parsing, legality and move making
 * are handed to other code. The placement is held twice, as a byte per square for lookups by
 * square and as bitboards by colour and by kind for set operations. A move given to play is tested
 * first and only then made, on a new position, so the original stays as it was.
 */
#include "chess/Position.h"

#include "chess/AttackTables.h"
#include "chess/Fen.h"
#include "chess/Legality.h"
#include "chess/MoveGen.h"
#include "chess/PositionAccess.h"

#include <cstdlib>

namespace corvane::chess {

Position Position::standard() {
    // Parsed once, on the first call, with later calls copying the result; initialisation of a
    // local static is thread-safe.
    static const Position start = *fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    return start;
}

std::optional<Position> Position::fromFen(std::string_view fen) {
    return parseFen(fen).position;
}

bool Position::canCastle(Color c, bool kingSide) const {
    const int right = c == Color::white ? (kingSide ? whiteKingSide : whiteQueenSide)
                                        : (kingSide ? blackKingSide : blackQueenSide);
    return castling_ & right;
}

std::optional<Square> Position::enPassantSquare() const {
    if (ep_ == noSquare)
        return std::nullopt;
    return Square{ep_};
}

std::optional<Piece> Position::pieceAt(Square s) const {
    const std::uint8_t pc = board_[s];
    // The empty code has to be caught first, as its low three bits give 7, which is no kind.
    // Otherwise 11 is 8 + 3: colour 1, kind 3, a black rook.
    if (pc == emptyCode)
        return std::nullopt;
    return Piece{static_cast<Color>(pc >> 3), static_cast<PieceKind>(pc & 7), s};
}

std::vector<Piece> Position::pieces(Color c) const {
    std::vector<Piece> result;
    result.reserve(16);
    for (Square s : SquareSet(byColor_[index(c)]))
        result.push_back(Piece{c, static_cast<PieceKind>(board_[s] & 7), s});
    return result;
}

std::vector<Piece> Position::pieces() const {
    std::vector<Piece> result;
    result.reserve(32);
    for (Square s : SquareSet(occupied()))
        result.push_back(*pieceAt(s));
    return result;
}

Square Position::kingSquare(Color c) const {
    // With no king on the board the count of trailing zeros is 64, which equals noSquare.
    return std::countr_zero(bitboard(c, PieceKind::king));
}

bool Position::isCheck() const {
    const Square k = kingSquare(side_);
    const Color them = opposite(side_);
    const Bitboard occ = occupied();
    // Looks outward from the king: a piece attacks it if the same kind standing on the king's
    // square would attack that piece. Pawns are not symmetric, so the pawn pattern is that of the
    // king's own colour.
    return (pawnAttacks(side_, k) & bitboard(them, PieceKind::pawn)) ||
           (knightAttacks(k) & bitboard(them, PieceKind::knight)) ||
           (bishopAttacks(k, occ) & (bitboard(them, PieceKind::bishop) | bitboard(them, PieceKind::queen))) ||
           (rookAttacks(k, occ) & (bitboard(them, PieceKind::rook) | bitboard(them, PieceKind::queen)));
}

bool Position::isLegal(Move m) const {
    return isLegalMove(*this, m);
}

Position Position::after(Move m) const {
    return PositionAccess::after(*this, m);
}

std::optional<Position> Position::play(Move m) const {
    if (!isLegal(m))
        return std::nullopt;
    return after(m);
}

namespace {

// The en-passant square only counts for repetitions when the capture is legal.
Square effectiveEnPassant(const Position& p) {
    const Square ep = p.enPassantTarget();
    if (ep == noSquare)
        return noSquare;
    // Runs the pawn attack backwards: with the target on e6 and white to move, a black pawn there
    // would attack d5 and f5, the squares a white capturer must stand on.
    const Bitboard capturers =
        pawnAttacks(opposite(p.sideToMove()), ep) & p.bitboard(p.sideToMove(), PieceKind::pawn);
    for (Square from : SquareSet(capturers))
        if (p.isLegal(Move(from, ep)))
            return ep;
    return noSquare;
}

} // namespace

bool Position::isRepetitionOf(const Position& o) const {
    // The legality tests come last, so they run only when all else agrees.
    return byColor_ == o.byColor_ && byKind_ == o.byKind_ && side_ == o.side_ && castling_ == o.castling_ &&
           effectiveEnPassant(*this) == effectiveEnPassant(o);
}

bool operator==(const Position& a, const Position& b) {
    // The bitboards are left out because put and remove change them together with board_.
    return a.board_ == b.board_ && a.side_ == b.side_ && a.castling_ == b.castling_ && a.ep_ == b.ep_ &&
           a.halfmove_ == b.halfmove_ && a.fullmove_ == b.fullmove_;
}

std::string Position::fen() const {
    std::string out;
    out.reserve(90);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const std::uint8_t pc = board_[makeSquare(file, rank)];
            if (pc == emptyCode) {
                ++empty;
                continue;
            }
            // Write the run of empty squares before the piece that ends it; a lone king on e1
            // gives "4K3", its last 3 coming from the test after the loop.
            if (empty)
                out += static_cast<char>('0' + empty);
            empty = 0;
            out += fenLetter(static_cast<Color>(pc >> 3), static_cast<PieceKind>(pc & 7));
        }
        if (empty)
            out += static_cast<char>('0' + empty);
        if (rank)
            out += '/';
    }
    out += side_ == Color::white ? " w " : " b ";
    if (!castling_)
        out += '-';
    if (castling_ & whiteKingSide)
        out += 'K';
    if (castling_ & whiteQueenSide)
        out += 'Q';
    if (castling_ & blackKingSide)
        out += 'k';
    if (castling_ & blackQueenSide)
        out += 'q';
    out += ' ';
    out += ep_ == noSquare ? std::string("-") : squareName(ep_);
    out += ' ';
    out += std::to_string(halfmove_);
    out += ' ';
    out += std::to_string(fullmove_);
    return out;
}

} // namespace corvane::chess
