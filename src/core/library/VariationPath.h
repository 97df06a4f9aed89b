#pragma once

#include "core/model/MoveNode.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// Where a move lies off the main line: at each ply where the path leaves the
// first child, the index of the child taken, written "3:1.7:2".
namespace corvane::VariationPath {

using Segment = std::pair<qint64, qint64>; // ply of the child taken, child index

// Nothing for an empty list: the main line has no path text.
std::optional<QString> format(const std::vector<Segment>& segments);

// Ply to child index. Malformed pieces are ignored; a later piece for the
// same ply wins.
std::map<qint64, qint64> parse(const std::optional<QString>& text);

// The node at `ply` along the path from the root; nothing when the path
// leaves the tree. Preview nodes are walked like any other.
MoveNode::Ptr resolve(const MoveNode::Ptr& root, qint64 ply, const std::optional<QString>& text);

} // namespace corvane::VariationPath
