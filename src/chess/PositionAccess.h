#pragma once

#include "chess/Position.h"

#include <array>
#include <cstdlib>

namespace corvane::chess {

// Direct field access for the library's own readers and makers of positions.
struct PositionAccess {
    static void put(Position& p, Color c, PieceKind k, Square s) { p.put(c, k, s); }
    static void setSide(Position& p, Color c) { p.side_ = c; }
    // The board code of a square: kind in the low three bits, colour above; 0xff when empty.
    static std::uint8_t codeAt(const Position& p, Square s) { return p.board_[s]; }
    // The 64 codes, a1 first.
    static const std::uint8_t* codes(const Position& p) { return p.board_.data(); }
    static void setCastling(Position& p, int rights) { p.castling_ = static_cast<std::uint8_t>(rights); }
    static void setEnPassant(Position& p, Square s) { p.ep_ = static_cast<std::uint8_t>(s); }
    static void setClocks(Position& p, int halfmove, int fullmove) {
        p.halfmove_ = static_cast<std::uint32_t>(halfmove);
        p.fullmove_ = static_cast<std::uint32_t>(fullmove);
    }

    // Rights lost when a piece leaves or reaches a square.
    static constexpr std::array<std::uint8_t, 64> castlingLoss = [] {
        std::array<std::uint8_t, 64> t{};
        t[0] = whiteQueenSide;
        t[7] = whiteKingSide;
        t[4] = whiteKingSide | whiteQueenSide;
        t[56] = blackQueenSide;
        t[63] = blackKingSide;
        t[60] = blackKingSide | blackQueenSide;
        return t;
    }();

    // The position after a legal move; inline so the move generator's perft
    // makes moves without a call.
    static Position after(const Position& from, Move m) {
        Position p = from;
        const Square f = m.from, t = m.to;
        const std::uint8_t pc = from.board_[f];
        const PieceKind kind = static_cast<PieceKind>(pc & 7);
        const Color us = from.side_;

        ++p.halfmove_;
        if (from.board_[t] != Position::emptyCode) {
            p.remove(t);
            p.halfmove_ = 0;
        }
        p.remove(f);
        p.put(us, m.promotion ? *m.promotion : kind, t);
        p.ep_ = noSquare;

        if (kind == PieceKind::pawn) {
            p.halfmove_ = 0;
            if (t == from.ep_)
                p.remove(us == Color::white ? t - 8 : t + 8);
            else if (std::abs(t - f) == 16)
                p.ep_ = static_cast<std::uint8_t>((f + t) / 2);
        } else if (kind == PieceKind::king && std::abs(t - f) == 2) {
            p.remove(t > f ? f + 3 : f - 4);
            p.put(us, PieceKind::rook, t > f ? f + 1 : f - 1);
        }
        p.castling_ &= static_cast<std::uint8_t>(~(castlingLoss[f] | castlingLoss[t]));
        p.side_ = opposite(us);
        if (us == Color::black)
            ++p.fullmove_;
        return p;
    }
};

} // namespace corvane::chess
