#pragma once

#include "chess/Piece.h"
#include "core/model/GameTags.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class MoveNode;

// What the board's centre panel shows around the board: clocks, the resigned
// king and the evaluation bar. Pure functions of the game model.
namespace BoardCenterRules {

// Seconds left on a side's clock at `node`: the latest clock that side recorded
// on the way up to the root, else the time control's base time.
std::optional<double> clockRemaining(const MoveNode& node, bool white,
                                     const std::optional<QString>& timeControl);

// The side whose king gets the resignation mark, when the game ended by resignation.
// `loserClock` gives the losing side's remaining seconds, when known.
std::optional<chess::Color> resignedSide(GameResult result, bool showsLastMainLineNode, bool highlightsCheck,
                                         const std::optional<QString>& termination,
                                         const std::function<std::optional<double>()>& loserClock);

// White's win percentage (0–100) for the evaluation bar; a live value reads from
// the side to move, otherwise the game's history at the shown ply.
double whiteWinPercent(std::optional<double> live, bool whiteToMove, const QList<double>& history,
                       qint64 ply);

} // namespace BoardCenterRules

} // namespace corvane
