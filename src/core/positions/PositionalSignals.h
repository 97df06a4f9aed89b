#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// Static tests on one position for judging moves: exchanges on a square, legal
// move counts, mates and drawn endings, sacrifices and threatened pieces.
// Values are whole pawns (knight and bishop 3), not the centipawns of Material.
namespace corvane::PositionalSignals {

// What the side opposite to the piece on `square` wins, in whole pawns, by
// taking it with its cheapest legal attacker and both sides then recapturing
// with their least valuable piece, each free to stop after the first capture.
// 0 for an empty square or a piece that cannot be taken.
int staticExchange(chess::Square square, const chess::Position& position);

// Legal moves of the side to move, counting stopped at `limit` (a promotion
// square is four moves): with 2, tells no move, a forced move and a choice apart.
int legalMoveCount(const chess::Position& position, int limit);

// Drawn by the material left, whatever is played.
enum class DeadPosition { bareKings, lonelyMinor, sameColourBishops };
inline constexpr std::array<DeadPosition, 3> allDeadPositions{
    DeadPosition::bareKings, DeadPosition::lonelyMinor, DeadPosition::sameColourBishops};
QString rawValue(DeadPosition kind);
std::optional<DeadPosition> deadPosition(const chess::Position& position);

bool isInCheck(const chess::Position& position);
bool isMated(const chess::Position& position);

// A piece (not a pawn) put where the opponent wins more than a pawn by
// exchanges, not out of check, and not a capture of something worth as much.
bool isSacrifice(const chess::Move& move, const chess::Position& before, const chess::Position& after);

// A threatened piece (not a pawn or king) whose every legal move still loses it.
bool isTrappedPiece(chess::Square square, const chess::Position& position);

// The colour's pieces that the other side wins something by taking.
std::vector<chess::Square> hangingSquares(const chess::Position& position, chess::Color colour);

// Some piece of the colour (not a king, not on `excluded`) was worth at least
// `amount` to take before and no longer is after: gone, taken or covered.
bool hangingPieceRelieved(const chess::Position& before, chess::Color colour, int amount,
                          std::optional<chess::Square> excluded, const chess::Position& after);

// Squares around the colour's king (its own included) the other side attacks.
int kingZoneAttackCount(const chess::Position& position, chess::Color colour);

} // namespace corvane::PositionalSignals
