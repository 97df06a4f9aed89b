#include "core/model/MoveNode.h"

#include "core/model/DocumentPly.h"
#include "core/util/RandomUuid.h"

#include "chess/San.h"

#include <algorithm>

namespace corvane {

namespace {

// True when `node` is not the first element of its parent's children.
bool isSideBranch(const MoveNode& node, const MoveNode& parent) {
    return parent.children().empty() || parent.children().front().get() != &node;
}

} // namespace

MoveNode::MoveNode(const QUuid& id, std::optional<chess::Move> move, const chess::Position& position,
                   std::int64_t ply)
    : id_(id), move_(move), position_(position), ply_(ply) {}

MoveNode::~MoveNode() {
    // Releases a long line node by node instead of by recursion.
    std::vector<Ptr> pending = std::move(children_);
    while (!pending.empty()) {
        Ptr node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1)
            for (Ptr& child : node->children_)
                pending.push_back(std::move(child));
    }
}

MoveNode::Ptr MoveNode::makeRoot(const chess::Position& position) {
    return std::make_shared<MoveNode>(randomUuid(), std::nullopt, position, 0);
}

MoveNode::Ptr MoveNode::makeChild(const QUuid& id, chess::Move move, const chess::Position& position,
                                  const Ptr& parent, std::optional<QString> comment, std::optional<NAG> nag,
                                  bool isEphemeral) {
    auto node = std::make_shared<MoveNode>(id.isNull() ? randomUuid() : id, move, position,
                                           parent ? parent->ply() + 1 : 1);
    node->parent_ = parent;
    node->comment_ = std::move(comment);
    node->nag_ = nag;
    node->isEphemeral_ = isEphemeral;
    return node;
}

void MoveNode::appendChild(const Ptr& child) {
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

void MoveNode::insertChild(const Ptr& child, std::size_t index) {
    child->parent_ = weak_from_this();
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())),
                     child);
}

int MoveNode::indexOfChild(const MoveNode* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

bool MoveNode::removeChild(const MoveNode* child) {
    const int i = indexOfChild(child);
    if (i < 0)
        return false;
    children_[static_cast<std::size_t>(i)]->parent_.reset();
    children_.erase(children_.begin() + i);
    return true;
}

void MoveNode::swapChildren(std::size_t a, std::size_t b) {
    std::swap(children_.at(a), children_.at(b));
}

bool MoveNode::isOnMainLine() const {
    const MoveNode* node = this;
    Ptr parent = node->parent();
    while (parent) {
        if (isSideBranch(*node, *parent))
            return false;
        node = parent.get();
        parent = node->parent();
    }
    return true;
}

std::int64_t MoveNode::moveNumber() const {
    if (isRoot())
        return position_.fullmoveNumber();
    return DocumentPly::lastMoveNumber(position_);
}

MoveNode::Ptr MoveNode::variationStart() const {
    const MoveNode* node = this;
    Ptr parent = node->parent();
    while (parent) {
        if (isSideBranch(*node, *parent))
            return std::const_pointer_cast<MoveNode>(node->shared_from_this());
        node = parent.get();
        parent = node->parent();
    }
    return nullptr;
}

std::int64_t MoveNode::subtreeSize() const {
    // Iterative, so a very long line cannot exhaust the stack.
    std::int64_t count = 0;
    std::vector<const MoveNode*> pending{this};
    while (!pending.empty()) {
        const MoveNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const Ptr& child : node->children_)
            pending.push_back(child.get());
    }
    return count;
}

std::int64_t MoveNode::variationDepth() const {
    std::int64_t depth = 0;
    const MoveNode* node = this;
    Ptr parent = node->parent();
    while (parent) {
        if (isSideBranch(*node, *parent))
            ++depth;
        node = parent.get();
        parent = node->parent();
    }
    return depth;
}

std::optional<QString> MoveNode::san() const {
    const Ptr from = parent();
    if (!from || !move_)
        return std::nullopt;
    return QString::fromStdString(chess::toSan(from->position(), *move_));
}

} // namespace corvane
