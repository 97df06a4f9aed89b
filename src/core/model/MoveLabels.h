#pragma once

#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"

#include <QString>

namespace corvane {

// "12.Cf3", "12…e5": the move's number, "…" after a Black move, and its SAN
// in the given piece letters; "?" stands for a node without a move.
QString moveLabel(const MoveNode& node, NotationStyle::Style style);

// The next `count` main-line moves after `node`, numbered as a reader
// expects ("12.e4 e5 13.Cf3"), and "…" when the line goes on beyond them.
QString linePreview(const MoveNode& node, int count, NotationStyle::Style style);

// The moves from the tree's start up to `node`, numbered the same way
// ("1.e4 e5 2.Cf3"); empty for the start itself.
QString pathText(const MoveNode& node, NotationStyle::Style style);

} // namespace corvane
