#pragma once

#include "chess/Position.h"

#include <optional>
#include <span>

namespace corvane::chess {

enum class DrawReason {
    stalemate,
    insufficientMaterial, // no sequence of legal moves can mate
    fiftyMoves,           // half-move clock at 100 or more
    repetition,           // the same position for the third time
};

// The side to move is checkmated / stalemated.
bool isCheckmate(const Position& position);
bool isStalemate(const Position& position);

// Neither side has mating material: K v K, K+minor v K, and kings with
// bishops all on squares of one colour.
bool hasInsufficientMaterial(const Position& position);

// The half-move clock has reached 100 (and the side to move is not mated).
bool isFiftyMoveDraw(const Position& position);

// `history` is the game's positions in order, the current one last. True when
// the last position occurred at least three times (see Position::isRepetitionOf).
bool isThreefoldRepetition(std::span<const Position> history);

// The state of the game at the last position of `history` (which must not be
// empty): checkmate wins over everything, then the draws in the order of
// DrawReason.
enum class GameState { ongoing, check, checkmate, draw };
struct GameStatus {
    GameState state = GameState::ongoing;
    std::optional<DrawReason> drawReason; // set when state is draw
};
GameStatus gameStatus(std::span<const Position> history);

} // namespace corvane::chess
