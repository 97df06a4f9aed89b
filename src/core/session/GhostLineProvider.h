#pragma once

#include "core/model/MoveNode.h"
#include "core/session/GhostLine.h"

#include <QSet>

#include <optional>

namespace corvane {

class GameDocument;

// Gathers the ghost lines of the current position from the chosen sources.
// This base gathers none: the sources behind it (engine, book, studies,
// collections, the tree) are not wired yet.
class GhostLineProvider {
  public:
    virtual ~GhostLineProvider() = default;

    // The lines of the current node, primary source first; nothing when none.
    virtual std::optional<GhostLines> combinedLines(const GameDocument& document, const GhostSource& primary,
                                                    const QSet<GhostSource>& extras) const;
    // The position among the tree lines of the line at `lineIndex`.
    virtual std::optional<int> treeChoiceIndex(int lineIndex, const GhostLines& lines) const;
    // The index in the combined lines of the tree line of the current node's
    // alternative at `alternativeIndex`.
    virtual std::optional<int> treeLineIndex(const GameDocument& document, int alternativeIndex,
                                             const GhostSource& primary,
                                             const QSet<GhostSource>& extras) const;
};

} // namespace corvane
