#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

// Material without the engine, in centipawns: pawn 100, knight 320, bishop
// 330, rook 500, queen 900, king 10000 (the king's only as a capturer).
namespace corvane::Material {

double pieceValue(chess::PieceKind kind);

// The colour's material minus the other colour's, kings left out.
double balance(const chess::Position& position, chess::Color colour);

// What `capturing` wins by the best sequence of captures on the square, each
// side taking with its least valuable piece that does not leave its king in
// check; a piece behind a capturer on the same line joins in. 0 for an empty
// square, a king, a piece of `capturing`, or no attacker. Can be negative.
double staticExchange(chess::Square square, const chess::Position& position, chess::Color capturing);

// The value of what the move takes; 100 for a pawn changing file onto an
// empty square (en passant).
double captureValue(const chess::Move& move, const chess::Position& before);

// The best exchange `colour` has against any enemy piece but the king; 0 when
// there is none.
double maxThreat(const chess::Position& position, chess::Color colour);

// Knights, bishops, rooks and queens of both colours.
double nonPawnMaterial(const chess::Position& position);

// What the opponent wins by exchanging on the move's destination after it,
// less what the move took.
double sacrifice(const chess::Move& move, const chess::Position& before, const chess::Position& after);

} // namespace corvane::Material
