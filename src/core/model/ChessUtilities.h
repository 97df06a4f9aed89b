#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

// Textual forms of squares and moves turned into positions, SAN lines and
// material counts. Move texts in the engine's notation are "e2e4", "e7e8q".
namespace corvane::ChessUtilities {

// Index of a square name, either case ("e4", "E4" -> 28); 64 for anything else.
std::uint8_t squareIndex(QStringView text);

// The move played by an engine move text, promotion completed by a trailing
// q, r, b or n; nothing when it is not legal.
std::optional<chess::Move> moveFromUCI(QStringView text, const chess::Position& position);
QString uciText(chess::Move move);
// SAN of the move from its squares (a promotion is not completed); nothing when illegal.
std::optional<QString> sanText(chess::Move move, const chess::Position& position);
std::optional<chess::Position> positionAfterMove(chess::Move move, const chess::Position& position);

struct PlyPosition {
    chess::Position position;
    // From and to squares of the last move played.
    std::optional<std::pair<chess::Square, chess::Square>> lastMove;
};
// Plays the SAN moves with index 0 up to `ply`, stopping at the first that fails.
PlyPosition positionAfterPly(const QStringList& sanMoves, qsizetype ply, const chess::Position& start);

// SAN of the engine moves played in turn; stops at the first that fails.
QStringList sanLine(const QStringList& uciMoves, const chess::Position& start);

// Material won along an engine line (whole pawns, king 0), from the side to
// move at the start: its captures add, the other side's subtract.
int materialBalance(const QStringList& uciMoves, const chess::Position& start, int maxPlies);
// The largest deficit reached along the line, 0 or more.
int worstMaterialDeficit(const QStringList& uciMoves, const chess::Position& start, int maxPlies);
// The side not to move at the start gets at least `amount` ahead at some point.
bool pvRegainsMaterial(const QStringList& uciMoves, const chess::Position& start, int amount, int maxPlies);
// The line's first move lands where the other side wins at least `amount` by
// exchanges, and that side recaptures there (or ends the line) `amount` ahead.
bool pvRegainsMaterialOnSquare(const QStringList& uciMoves, const chess::Position& start, int amount,
                               int maxPlies);

} // namespace corvane::ChessUtilities
