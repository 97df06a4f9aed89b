#pragma once

#include "chess/Piece.h"
#include "chess/Position.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// Ply numbering of a game that may start from a set-up position: ply 1 is the
// first move played, ply 0 the starting position. Numbers and plies are 64-bit;
// the arithmetic holds for values well below 2^62 in magnitude.
namespace DocumentPly {

// The side that plays ply 1 and the full-move number of that ply.
struct Origin {
    chess::Color firstMover = chess::Color::white;
    int firstMoveNumber = 1;

    constexpr Origin() = default;
    // A number below 1 is raised to 1.
    constexpr Origin(chess::Color mover, int number)
        : firstMover(mover), firstMoveNumber(number < 1 ? 1 : number) {}

    // White, move 1.
    static constexpr Origin standard() { return Origin(); }

    friend constexpr bool operator==(const Origin&, const Origin&) = default;
};

inline size_t qHash(const Origin& origin, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(origin.firstMover), origin.firstMoveNumber);
}

// A full-move number with the side to move.
struct Turn {
    std::int64_t moveNumber = 1;
    chess::Color side = chess::Color::white;

    friend constexpr bool operator==(const Turn&, const Turn&) = default;
};

// The value of the first "[FEN" tag of a PGN text, trimmed of spaces and tabs;
// absent when there is none or it is empty or unterminated.
std::optional<QString> fenTag(const QString& pgn);
// The origin of the game in a PGN text: from its FEN tag, else the standard one.
Origin origin(const QString& pgn);

// The side that plays `ply` (from 1).
chess::Color moverColor(std::int64_t ply, const Origin& origin);
// The full-move number of `ply`.
std::int64_t moveNumber(std::int64_t ply, const Origin& origin);
// "12." for a White ply, "12" followed by `blackMarker` for a Black one.
QString label(std::int64_t ply, const QString& blackMarker, const Origin& origin);

// The turn `plies` plies after (number, side); the input itself for 0.
Turn advance(std::int64_t plies, std::int64_t number, chess::Color side);
// How many plies (number, side) lies after (fromNumber, fromSide).
std::int64_t plyDistance(std::int64_t number, chess::Color side, std::int64_t fromNumber,
                         chess::Color fromSide);

// White made the move that led to the position (Black is to move).
bool whiteJustMoved(const chess::Position& position);
// The full-move number of the move that led to the position, at least 1.
std::int64_t lastMoveNumber(const chess::Position& position);

} // namespace DocumentPly

} // namespace corvane
