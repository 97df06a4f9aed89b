#pragma once

#include "chess/Position.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Ply numbering from a game's origin: the side that plays ply 1 and that
// move's full-move number. Everything rests on one index, 2 × number + (1 for
// Black), so consecutive plies have consecutive indices.
namespace corvane::DocumentPly {

struct Origin {
    chess::Color firstMover = chess::Color::white;
    std::int64_t firstMoveNumber = 1;

    Origin() = default;
    // A number below 1 becomes 1.
    Origin(chess::Color mover, std::int64_t number) : firstMover(mover), firstMoveNumber(number < 1 ? 1 : number) {}

    static Origin standard() { return Origin(); }

    friend bool operator==(const Origin&, const Origin&) = default;
};

inline size_t qHash(const Origin& origin, size_t seed = 0)
{
    return qHashMulti(seed, chess::index(origin.firstMover), origin.firstMoveNumber);
}

struct MoveCounter {
    std::int64_t number;
    chess::Color side;

    friend bool operator==(const MoveCounter&, const MoveCounter&) = default;
};

// The value of the first `[FEN "…"]` tag of a PGN text, trimmed of spaces and tabs.
std::optional<QString> fenTag(QStringView pgn);
// The origin of the game: its FEN tag's side to move and move number, else the standard one.
Origin origin(QStringView pgn);

// For ply ≥ 1.
chess::Color moverColor(std::int64_t ply, const Origin& origin);
std::int64_t moveNumber(std::int64_t ply, const Origin& origin);
// "12." for White's ply, "12" + `blackMarker` for Black's.
QString label(std::int64_t ply, QStringView blackMarker, const Origin& origin);

// The move number and side to move after `plies` more plies.
MoveCounter advance(std::int64_t plies, std::int64_t number, chess::Color side);
// How many plies (number, side) lies after (otherNumber, otherSide).
std::int64_t plyDistance(std::int64_t number, chess::Color side, std::int64_t otherNumber, chess::Color otherSide);

// White made the move that led to the position.
bool whiteJustMoved(const chess::Position& position);
// The full-move number of the move that led to the position.
std::int64_t lastMoveNumber(const chess::Position& position);

} // namespace corvane::DocumentPly
