/*
 * Builds and edits the nodes of a game's move tree and tells where a node stands in it. The
 * factories allocate node and reference count together through PooledAllocator, which draws slots
 * from a per-thread SlotPool and returns them there. makeChild only sets the upward link;
 * appendChild or insertChild must then put the node in its parent's list. The first child
 * continues a line and the others branch off, the test that isOnMainLine, variationStart and
 * variationDepth repeat while climbing the parents. Setters create Extras for the first value
 * stored and free it once nothing is left.
 */
#include "core/model/MoveNode.h"

#include "core/model/DocumentPly.h"
#include "core/util/RandomUuid.h"

#include "chess/San.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

// True when `node` is not the first element of its parent's children.
bool isSideBranch(const MoveNode& node, const MoveNode& parent) {
    // A node that makeChild has linked upwards but that is not yet in the parent's list counts as
    // a side branch too.
    return parent.children().empty() || parent.children().front().get() != &node;
}

} // namespace

struct MoveNode::Extras {
    std::optional<QString> comment;
    std::optional<QString> name;
    std::vector<BoardArrow> arrows;
    std::vector<BoardCircle> circles;
    std::optional<double> clock;
    // A position whose clocks do not pack.
    std::optional<chess::Position> position;

    // Has to test each field of the struct: trimExtras frees the whole block on a true result, so
    // a field left out here would lose its value.
    bool isEmpty() const {
        return !comment && !name && arrows.empty() && circles.empty() && !clock && !position;
    }
};

// Imports hold hundreds of thousands of nodes.
static_assert(sizeof(MoveNode) <= 120);

namespace {

// Nodes come and go by the hundred thousand in an import, and the heap's
// general allocator frees blocks of their size slowly. Each thread keeps the
// slots of the nodes it freed for its next ones and cuts new slots from large
// blocks. Blocks are kept for later nodes, never returned; the slots a thread
// still holds when it ends go to a shared list that the other threads draw on.
template <std::size_t Size, std::size_t Align> class SlotPool {
  public:
    // Tries the thread's own free list first, then the shared list, then the uncut rest of the
    // current block, and asks the heap for a new block last.
    static void* take() {
        if (localEnded)
            return takeShared();
        Local& local = localState;
        local.ensureHandOver();
        // The flag is only a hint read without the lock. A stale false costs a new block; after a
        // stale true, refill leaves local.free null and a slot is cut below.
        if (!local.free && sharedState().hasSlots.load(std::memory_order_relaxed))
            refill(local);
        if (Slot* slot = local.free) {
            local.free = slot->next;
            return slot;
        }
        if (local.next == local.end) {
            local.next = static_cast<char*>(::operator new(slotSize* slotsPerBlock));
            local.end = local.next + slotSize * slotsPerBlock;
        }
        void* slot = local.next;
        local.next += slotSize;
        return slot;
    }

    // The slot joins the list of the thread that frees it, whichever thread cut it. The link
    // overwrites the first bytes of the dead object.
    static void give(void* pointer) noexcept {
        Slot* slot = static_cast<Slot*>(pointer);
        if (localEnded) {
            slot->next = nullptr;
            giveShared(slot, slot);
            return;
        }
        Local& local = localState;
        local.ensureHandOver();
        slot->next = local.free;
        local.free = slot;
    }

  private:
    struct Slot {
        Slot* next;
    };
    struct Local;
    // Room for the object or the free-list link, whichever is larger, rounded up so that
    // neighbouring slots stay aligned: Size 20 with Align 8 and an 8-byte pointer gives (20 + 7) /
    // 8 * 8 = 24.
    static constexpr std::size_t slotSize = (std::max(Size, sizeof(Slot)) + Align - 1) / Align * Align;
    static constexpr std::size_t slotsPerBlock = 256;

    struct Shared {
        std::mutex mutex;
        Slot* free = nullptr;
        std::atomic<bool> hasSlots{false};
    };
    // Never destroyed: nodes may still be freed while the program ends.
    static Shared& sharedState() {
        static Shared* shared = new Shared;
        return *shared;
    }

    static void giveShared(Slot* first, Slot* last) {
        Shared& shared = sharedState();
        std::lock_guard lock(shared.mutex);
        last->next = shared.free;
        shared.free = first;
        shared.hasSlots.store(true, std::memory_order_relaxed);
    }

    static void refill(Local& local);

    // Serves a thread whose HandOver has already run. It must not cut a block, since nothing would
    // hand the remaining slots over any more.
    static void* takeShared() {
        Shared& shared = sharedState();
        {
            std::lock_guard lock(shared.mutex);
            if (Slot* slot = shared.free) {
                shared.free = slot->next;
                shared.hasSlots.store(shared.free != nullptr, std::memory_order_relaxed);
                return slot;
            }
        }
        return ::operator new(slotSize);
    }

    // At the thread's end, its slots and the rest of its block go to the shared list.
    struct HandOver {
        bool armed = false;
        ~HandOver() {
            if (!armed)
                return;
            // Set first, so that nodes freed later while this thread ends go to the shared list
            // instead of a local list nobody would empty.
            localEnded = true;
            Local& local = localState;
            // Turns uncut slots into list entries: a block with 200 of its 256 slots cut still
            // hands over the other 56.
            for (; local.next != local.end; local.next += slotSize) {
                Slot* slot = reinterpret_cast<Slot*>(local.next);
                slot->next = local.free;
                local.free = slot;
            }
            if (!local.free)
                return;
            Slot* last = local.free;
            while (last->next)
                last = last->next;
            giveShared(local.free, last);
            local.free = nullptr;
        }
    };

    // Plain data, so it stays readable while the thread ends.
    struct Local {
        Slot* free = nullptr;
        char* next = nullptr;
        char* end = nullptr;
        bool handOverArmed = false;
        // Touching handOver makes sure its destructor is registered for this thread; without that
        // access the thread's slots might not be passed on at its end.
        void ensureHandOver() {
            if (!handOverArmed) {
                handOverArmed = true;
                handOver.armed = true;
            }
        }
    };

    static inline thread_local Local localState;
    static inline thread_local HandOver handOver;
    static inline thread_local bool localEnded = false;
};

// Takes the entire shared list, so one lock serves many later calls of take.
template <std::size_t Size, std::size_t Align> void SlotPool<Size, Align>::refill(Local& local) {
    Shared& shared = sharedState();
    std::lock_guard lock(shared.mutex);
    local.free = shared.free;
    shared.free = nullptr;
    shared.hasSlots.store(false, std::memory_order_relaxed);
}

// Allocates single objects from the pool of their size; shared pointers made
// with it hold their count and node in one slot.
template <class T> struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    // allocate_shared rebinds the allocator to an internal type that holds count and node, so this
    // conversion is required and that type's size picks the pool, not sizeof(MoveNode).
    template <class U> PooledAllocator(const PooledAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(SlotPool<sizeof(T), alignof(T)>::take());
    }
    void deallocate(T* pointer, std::size_t n) noexcept {
        if (n != 1)
            ::operator delete(pointer);
        else
            SlotPool<sizeof(T), alignof(T)>::give(pointer);
    }
    template <class U> friend bool operator==(const PooledAllocator&, const PooledAllocator<U>&) {
        return true;
    }
};

} // namespace

namespace {

const std::optional<QString> noText;
const std::vector<BoardArrow> noArrows;
const std::vector<BoardCircle> noCircles;

} // namespace

MoveNode::MoveNode(const QUuid& id, std::optional<chess::Move> move, const chess::Position& position,
                   std::int64_t ply)
    : id_(id), ply_(static_cast<std::int32_t>(ply)), position_(position) {
    if (move) {
        from_ = move->from;
        to_ = move->to;
        // The low three bits hold the promotion index plus one, leaving 0 for none: index 4 is
        // stored as 5, which gives 0x08 | 0x05 = 0x0D, and move() subtracts the one again.
        moveBits_ = static_cast<std::uint8_t>(hasMoveBit |
                                              (move->promotion ? chess::index(*move->promotion) + 1 : 0));
    }
    // position() prefers this full copy, which also keeps Extras alive as long as the node, since
    // isEmpty is then false.
    if (!chess::PackedPosition::fits(position))
        extras().position = position;
}

std::optional<chess::Move> MoveNode::move() const {
    if (!(moveBits_ & hasMoveBit))
        return std::nullopt;
    const int promotion = moveBits_ & promotionMask;
    return chess::Move(from_, to_,
                       promotion
                           ? std::optional<chess::PieceKind>(static_cast<chess::PieceKind>(promotion - 1))
                           : std::nullopt);
}

chess::Position MoveNode::position() const {
    if (extras_ && extras_->position)
        return *extras_->position;
    return position_.unpack();
}

MoveNode::Extras& MoveNode::extras() {
    if (!extras_)
        extras_ = std::make_unique<Extras>();
    return *extras_;
}

// Runs at the end of each setter of an out-of-line field. References returned earlier by
// comment(), name(), arrows() or circles() dangle once it frees the block.
void MoveNode::trimExtras() {
    if (extras_ && extras_->isEmpty())
        extras_.reset();
}

const std::optional<QString>& MoveNode::comment() const {
    return extras_ ? extras_->comment : noText;
}

void MoveNode::setComment(std::optional<QString> comment) {
    // Clearing a value on a node without Extras stops here, so no block is allocated just to be
    // freed again.
    if (!comment && !extras_)
        return;
    extras().comment = std::move(comment);
    trimExtras();
}

void MoveNode::setEphemeral(bool ephemeral) {
    moveBits_ = static_cast<std::uint8_t>(ephemeral ? moveBits_ | ephemeralBit : moveBits_ & ~ephemeralBit);
}

const std::optional<QString>& MoveNode::name() const {
    return extras_ ? extras_->name : noText;
}

void MoveNode::setName(std::optional<QString> name) {
    if (!name && !extras_)
        return;
    extras().name = std::move(name);
    trimExtras();
}

const std::vector<BoardArrow>& MoveNode::arrows() const {
    return extras_ ? extras_->arrows : noArrows;
}

void MoveNode::setArrows(std::vector<BoardArrow> arrows) {
    if (arrows.empty() && !extras_)
        return;
    extras().arrows = std::move(arrows);
    trimExtras();
}

const std::vector<BoardCircle>& MoveNode::circles() const {
    return extras_ ? extras_->circles : noCircles;
}

void MoveNode::setCircles(std::vector<BoardCircle> circles) {
    if (circles.empty() && !extras_)
        return;
    extras().circles = std::move(circles);
    trimExtras();
}

std::optional<double> MoveNode::clockSecondsRemaining() const {
    return extras_ ? extras_->clock : std::nullopt;
}

void MoveNode::setClockSecondsRemaining(std::optional<double> seconds) {
    if (!seconds && !extras_)
        return;
    extras().clock = seconds;
    trimExtras();
}

MoveNode::~MoveNode() {
    // Releases a long line node by node instead of by recursion.
    std::vector<Ptr> pending = std::move(children_);
    while (!pending.empty()) {
        Ptr node = std::move(pending.back());
        pending.pop_back();
        // A node held by this list alone is about to die, so its children are taken over first;
        // its own destructor then finds only null pointers, whose use_count is 0. A node held
        // elsewhere keeps its children.
        if (node.use_count() == 1)
            for (Ptr& child : node->children_)
                pending.push_back(std::move(child));
    }
}

MoveNode::Ptr MoveNode::makeRoot(const chess::Position& position) {
    return std::allocate_shared<MoveNode>(PooledAllocator<MoveNode>(), randomUuid(), std::nullopt, position,
                                          0);
}

MoveNode::Ptr MoveNode::makeChild(const QUuid& id, chess::Move move, const chess::Position& position,
                                  const Ptr& parent, std::optional<QString> comment, std::optional<NAG> nag,
                                  bool isEphemeral) {
    // A null id is replaced by a random one. The ply is fixed here and does not follow if the node
    // is later linked to another parent.
    auto node = std::allocate_shared<MoveNode>(PooledAllocator<MoveNode>(), id.isNull() ? randomUuid() : id,
                                               move, position, parent ? parent->ply() + 1 : 1);
    node->parent_ = parent;
    node->setComment(std::move(comment));
    node->setNag(nag);
    node->setEphemeral(isEphemeral);
    return node;
}

// This node must be owned by a shared pointer, or weak_from_this is empty and the child looks like
// a root. An earlier parent's list is not changed.
void MoveNode::appendChild(const Ptr& child) {
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

// Index 0 makes the child the main continuation and turns the former first child into a side
// branch. With two children, index 9 is cut to 2.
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
    // Cleared before the erase, which may drop the last reference and destroy the child. A removed
    // node that survives reports isRoot() as true.
    children_[static_cast<std::size_t>(i)]->parent_.reset();
    children_.erase(children_.begin() + i);
    return true;
}

void MoveNode::swapChildren(std::size_t a, std::size_t b) {
    // A bad index makes at() throw before anything is swapped. Swapping with index 0 changes which
    // child continues the line.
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
    const chess::Position position = this->position();
    if (isRoot())
        return position.fullmoveNumber();
    return DocumentPly::lastMoveNumber(position);
}

// Stops at the nearest branch, so inside a variation of a variation it returns the start of the
// inner one.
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

// Counts the branch points on the way up: 0 on the main line, 1 in a variation, 2 in a variation
// of that variation.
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
    const std::optional<chess::Move> move = this->move();
    if (!from || !move)
        return std::nullopt;
    return QString::fromStdString(chess::toSan(from->position(), *move));
}

} // namespace corvane
