#pragma once

#include "chess/Move.h"
#include "chess/PackedPosition.h"
#include "chess/Position.h"
#include "core/model/BoardAnnotations.h"
#include "core/model/NAG.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Extra marks of a node, one bit each.
class MoveNodeFlags {
  public:
    static const MoveNodeFlags offRepertoire;

    constexpr MoveNodeFlags() = default;
    constexpr explicit MoveNodeFlags(std::uint8_t raw) : raw_(raw) {}
    constexpr MoveNodeFlags(std::initializer_list<MoveNodeFlags> flags) {
        for (MoveNodeFlags f : flags)
            raw_ |= f.raw_;
    }

    constexpr std::uint8_t rawValue() const { return raw_; }
    constexpr bool isEmpty() const { return raw_ == 0; }
    constexpr bool contains(MoveNodeFlags f) const { return (raw_ & f.raw_) == f.raw_; }
    constexpr bool isSubset(MoveNodeFlags of) const { return (raw_ & ~of.raw_) == 0; }
    constexpr bool isSuperset(MoveNodeFlags of) const { return of.isSubset(*this); }
    constexpr bool isDisjoint(MoveNodeFlags with) const { return (raw_ & with.raw_) == 0; }
    constexpr void insert(MoveNodeFlags f) { raw_ |= f.raw_; }
    constexpr void remove(MoveNodeFlags f) { raw_ &= static_cast<std::uint8_t>(~f.raw_); }
    constexpr void update(MoveNodeFlags f) { raw_ |= f.raw_; }

    friend constexpr MoveNodeFlags operator|(MoveNodeFlags a, MoveNodeFlags b) {
        return MoveNodeFlags(a.raw_ | b.raw_);
    }
    friend constexpr MoveNodeFlags operator&(MoveNodeFlags a, MoveNodeFlags b) {
        return MoveNodeFlags(a.raw_ & b.raw_);
    }
    friend constexpr MoveNodeFlags operator^(MoveNodeFlags a, MoveNodeFlags b) {
        return MoveNodeFlags(a.raw_ ^ b.raw_);
    }
    friend constexpr bool operator==(MoveNodeFlags, MoveNodeFlags) = default;

  private:
    std::uint8_t raw_ = 0;
};

inline constexpr MoveNodeFlags MoveNodeFlags::offRepertoire{std::uint8_t{1}};

// One node of a game's move tree: the root holds the starting position, every
// other node one move and the position it reaches. Children are held strongly,
// the parent weakly, so the tree is owned from the root down. A plain class:
// large imports build hundreds of thousands of them, so a node keeps its
// position packed and the fields most moves leave empty (comment, name,
// arrows, circles, clock) out of line.
class MoveNode : public std::enable_shared_from_this<MoveNode> {
  public:
    using Ptr = std::shared_ptr<MoveNode>;

    // The root of a tree.
    static Ptr makeRoot(const chess::Position& position);
    // A child of `parent`; the caller appends it to the parent's children.
    static Ptr makeChild(const QUuid& id, chess::Move move, const chess::Position& position,
                         const Ptr& parent, std::optional<QString> comment = std::nullopt,
                         std::optional<NAG> nag = std::nullopt, bool isEphemeral = false);

    // Use the factories; public only for std::make_shared.
    MoveNode(const QUuid& id, std::optional<chess::Move> move, const chess::Position& position,
             std::int64_t ply);
    ~MoveNode();
    MoveNode(const MoveNode&) = delete;
    MoveNode& operator=(const MoveNode&) = delete;

    const QUuid& id() const { return id_; }
    std::optional<chess::Move> move() const;
    // Unpacked on each call: keep the result rather than calling again.
    chess::Position position() const;
    std::int64_t ply() const { return ply_; }

    Ptr parent() const { return parent_.lock(); }
    void setParent(const Ptr& parent) { parent_ = parent; }
    void clearParent() { parent_.reset(); }

    const std::vector<Ptr>& children() const { return children_; }
    void setChildren(std::vector<Ptr> children) { children_ = std::move(children); }
    // Links the child to this node and puts it last (or at `index`, clamped).
    void appendChild(const Ptr& child);
    void insertChild(const Ptr& child, std::size_t index);
    // Position of the child in `children` (by identity), or -1.
    int indexOfChild(const MoveNode* child) const;
    // Unlinks the child (found by identity); false when it is not a child.
    bool removeChild(const MoveNode* child);
    void swapChildren(std::size_t a, std::size_t b);

    const std::optional<QString>& comment() const;
    void setComment(std::optional<QString> comment);
    std::optional<NAG> nag() const {
        return nag_ ? std::optional<NAG>(static_cast<NAG>(nag_ - 1)) : std::nullopt;
    }
    void setNag(std::optional<NAG> nag) { nag_ = nag ? static_cast<std::uint8_t>(int(*nag) + 1) : 0; }
    bool isEphemeral() const { return moveBits_ & ephemeralBit; }
    void setEphemeral(bool ephemeral);
    const std::optional<QString>& name() const;
    void setName(std::optional<QString> name);
    const std::vector<BoardArrow>& arrows() const;
    void setArrows(std::vector<BoardArrow> arrows);
    const std::vector<BoardCircle>& circles() const;
    void setCircles(std::vector<BoardCircle> circles);
    std::optional<double> clockSecondsRemaining() const;
    void setClockSecondsRemaining(std::optional<double> seconds);
    MoveNodeFlags flags() const { return flags_; }
    void setFlags(MoveNodeFlags flags) { flags_ = flags; }

    bool isRoot() const { return parent_.expired(); }
    bool isOnMainLine() const;
    chess::Color sideToMove() const { return position_.sideToMove(); }
    // The full-move number shown with the node's move, from its own position.
    std::int64_t moveNumber() const;
    // First node, going up from this one, that is not its parent's first child;
    // null on the main line.
    Ptr variationStart() const;
    std::int64_t subtreeSize() const;
    std::int64_t variationDepth() const;
    // The move in SAN, read in the parent's position; none for the root or a detached node.
    std::optional<QString> san() const;
    // White played the move: Black is to move in the node's position.
    bool isWhiteMove() const { return position_.sideToMove() == chess::Color::black; }

    // Identity is the id alone.
    friend bool operator==(const MoveNode& a, const MoveNode& b) { return a.id_ == b.id_; }

  private:
    struct Extras;
    Extras& extras();
    // Frees the out-of-line fields once they are all empty.
    void trimExtras();

    static constexpr std::uint8_t promotionMask = 0x07; // promotion kind + 1, 0 for none
    static constexpr std::uint8_t hasMoveBit = 0x08;
    static constexpr std::uint8_t ephemeralBit = 0x10;

    // Ordered so that the node takes 120 bytes.
    std::weak_ptr<MoveNode> parent_;
    std::vector<Ptr> children_;
    QUuid id_;
    std::unique_ptr<Extras> extras_;
    std::int32_t ply_;
    chess::PackedPosition position_;
    std::uint8_t from_ = 0;
    std::uint8_t to_ = 0;
    std::uint8_t moveBits_ = 0;
    std::uint8_t nag_ = 0; // NAG + 1, 0 for none
    MoveNodeFlags flags_;
};

inline size_t qHash(const MoveNode& node, size_t seed = 0) {
    return qHash(node.id(), seed);
}

} // namespace corvane
