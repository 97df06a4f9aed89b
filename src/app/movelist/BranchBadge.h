#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"

#include <QStringList>

namespace corvane {

// The mark beside a move after which the tree branches: a branch symbol and
// the number of alternatives to the main continuation. Its sizes are fixed;
// it does not follow the move list's text scale.
namespace BranchBadge {

inline double symbolPoints(bool compact) {
    return compact ? 7 : 8;
}
inline double numberPoints(bool compact) {
    return compact ? 8 : 9;
}

// The moves of the children after the first, in the style's letters ("?" for a child without a move).
QStringList alternatives(const MoveNode& node, NotationStyle::Style style);
// "2 suites alternatives : d4, Cf3"; empty when the node has at most one child.
QString helpText(const MoveNode& node, NotationStyle::Style style);
// Empty (no parts, no size) when there is no alternative.
PaintedItem item(const MoveNode& node, bool compact, NotationStyle::Style style, ColorScheme scheme);

} // namespace BranchBadge

} // namespace corvane
