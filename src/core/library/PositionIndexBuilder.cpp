/*
 * Flattens a game tree into entries that pair a position's key with a place in the game. build
 * follows first children to collect the main line, emits it, adds the end position if asked, then
 * walks the whole tree breadth first for the other branches. All entries count against one node
 * limit; hitting it sets truncated and returns what was gathered so far.
 */
#include "core/library/PositionIndexBuilder.h"

#include "core/library/VariationPath.h"
#include "core/model/GameDocument.h"
#include "core/positions/PositionKey.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace corvane::PositionIndexBuilder {

namespace {

// Fills key or hash, not both: the hash form leaves the text empty and the two text forms leave
// hash at 0, so entries are comparable only within one form.
Entry entryOf(const chess::Position& position, KeyForm form, PositionOccurrence occurrence) {
    if (form == KeyForm::hash)
        return Entry{{}, PositionKey::zobrist(position), std::move(occurrence)};
    const auto canonical = PositionKey::canonical(position);
    return Entry{form == KeyForm::zobrist ? PositionKey::hex(canonical.zobrist) : canonical.fen4, 0,
                 std::move(occurrence)};
}

} // namespace

bool playsAMove(const std::vector<Entry>& entries) {
    // An empty list gives false, as does a list holding only a final position.
    return std::any_of(entries.begin(), entries.end(),
                       [](const Entry& entry) { return !isFinalPosition(entry.occurrence); });
}

Result build(const GameDocument& document, const QUuid& gameID, KeyForm form, qint64 nodeLimit,
             FinalPosition finalPosition) {
    Result result;
    const MoveNode::Ptr root = document.root();

    std::vector<MoveNode::Ptr> mainLine;
    std::unordered_set<const MoveNode*> onMainLine;
    for (MoveNode::Ptr node = root; node && !node->children().empty();) {
        const MoveNode::Ptr& next = node->children().front();
        // The main line ends here even if a later sibling is not ephemeral; the walk below picks
        // that sibling up as an alternative.
        if (next->isEphemeral())
            break;
        mainLine.push_back(next);
        onMainLine.insert(next.get());
        node = next;
    }

    // False once the limit is reached: the walk stops there.
    auto add = [&](const MoveNode& node, const std::optional<QString>& path) {
        // Tested before storing, so a tree with exactly nodeLimit entries is not truncated: with a
        // limit of 3, the fourth node sets the flag.
        if (static_cast<qint64>(result.entries.size()) >= nodeLimit) {
            result.truncated = true;
            return false;
        }
        const MoveNode::Ptr parent = node.parent();
        const auto san = node.san();
        // The key comes from the parent's position but the ply from the node itself. A node
        // lacking a parent, move or SAN is passed over and the walk goes on.
        if (parent && node.move() && san)
            result.entries.push_back(
                entryOf(parent->position(), form, PositionOccurrence{gameID, node.ply(), *san, path}));
        return true;
    };

    auto finish = [&] {
        result.nodeCount = static_cast<qint64>(result.entries.size());
        return result;
    };

    for (const MoveNode::Ptr& node : mainLine) {
        if (!add(*node, std::nullopt))
            return finish();
    }
    if (finalPosition == FinalPosition::kept) {
        if (static_cast<qint64>(result.entries.size()) >= nodeLimit) {
            result.truncated = true;
            return finish();
        }
        // Where the game ends: reached there, though no move is played from it.
        const MoveNode& end = mainLine.empty() ? *root : *mainLine.back();
        // Shares its ply with the last main-line move, whose entry has the key of the position
        // before that move.
        result.entries.push_back(
            entryOf(end.position(), form, PositionOccurrence{gameID, end.ply(), QString(), std::nullopt}));
    }

    // Breadth first through the alternatives, without recursion.
    struct Item {
        MoveNode::Ptr node;
        std::vector<VariationPath::Segment> path;
    };
    std::deque<Item> work;
    // The root and the main-line nodes start with empty paths, so a path records only where a
    // branch leaves a first child.
    work.push_back({root, {}});
    for (const MoveNode::Ptr& node : mainLine)
        work.push_back({node, {}});
    while (!work.empty()) {
        const Item item = std::move(work.front());
        work.pop_front();
        const auto& children = item.node->children();
        for (std::size_t k = 0; k < children.size(); ++k) {
            const MoveNode::Ptr& child = children[k];
            // Main-line nodes already have entries and were queued at the start, so taking them
            // here would duplicate them. An ephemeral child is never queued, which drops its
            // subtree as well.
            if (child->isEphemeral() || onMainLine.contains(child.get()))
                continue;
            std::vector<VariationPath::Segment> path = item.path;
            // The second child (k = 1) of a node at ply 4 adds the segment (5, 1); that child's
            // own first child keeps the path unchanged.
            if (k > 0)
                path.emplace_back(item.node->ply() + 1, static_cast<qint64>(k));
            if (!add(*child, VariationPath::format(path)))
                return finish();
            work.push_back({child, std::move(path)});
        }
    }
    return finish();
}

} // namespace corvane::PositionIndexBuilder
