#pragma once

#include "core/model/MoveNode.h"

#include <QString>

#include <optional>

namespace corvane {

class GameDocument;

// How long each move took, from the clock comments and the TimeControl tag.
namespace MoveClock {

// Seconds the mover spent on the node's move, never negative; none when the
// clocks do not tell it.
std::optional<double> moveThinkSeconds(const MoveNode& node, const GameDocument& document);
// "4.2s", "42s", "3m 05s", "1h 05m"; a value that is not finite reads "0.0s".
QString thinkTimeText(double seconds);

} // namespace MoveClock

} // namespace corvane
