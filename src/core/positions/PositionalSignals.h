#pragma once

#include "chess/Position.h"

namespace corvane::PositionalSignals {

// What the side opposite to the piece on `square` wins, in whole pawns, by
// taking it with its cheapest legal attacker and both sides then recapturing
// with their least valuable piece, each free to stop after the first capture.
// 0 for an empty square or a piece that cannot be taken.
int staticExchange(chess::Square square, const chess::Position& position);

} // namespace corvane::PositionalSignals
