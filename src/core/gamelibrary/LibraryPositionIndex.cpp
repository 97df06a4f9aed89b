/*
 * Keeps, for each position key, the ordered occurrences of that position in the library's games,
 * packed into one array of slots. A chain holds the numbers of its first and last slot, and each
 * slot the number of the next, so appending needs no walk. Keys of sixteen lowercase hex digits
 * live in a table under their 64-bit value, other keys in a text map. Game ids, moves and paths
 * are interned, and slots carry only their numbers. Replaced or removed slots stay in the array,
 * linked to themselves and counted in dead_, until removeGames finds enough of them to compact.
 */
#include "core/gamelibrary/LibraryPositionIndex.h"

#include "core/gamelibrary/LargePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The advice is given only when reserve moved the list to a new block, seen by its address.
template <typename T> void reserveLarge(QList<T>& list, qsizetype count) {
    const T* before = list.constData();
    list.reserve(count);
    if (list.constData() != before)
        adviseLargePages(list.constData(), list.capacity() * qsizetype(sizeof(T)));
}

// A value's number is its index in `values`, so the list and the hash must grow together: the
// third distinct value gets 2. Removing games leaves these tables alone, so numbers held by slots
// stay valid.
template <typename Value>
quint32 intern(const Value& value, QList<Value>& values, QHash<Value, quint32>& ids) {
    const auto found = ids.constFind(value);
    if (found != ids.cend())
        return *found;
    const auto id = quint32(values.size());
    values.push_back(value);
    ids.insert(value, id);
    return id;
}

} // namespace

// The length is not stored: each call walks the chain.
qsizetype LibraryPositionIndex::Occurrences::size() const {
    qsizetype count = 0;
    for (quint32 slot = first_; slot != none; slot = index_->slots_[slot].next)
        ++count;
    return count;
}

QList<PositionOccurrence> LibraryPositionIndex::Occurrences::toList() const {
    QList<PositionOccurrence> list;
    for (auto it = begin(); it != end(); ++it)
        list.push_back(*it);
    return list;
}

QString LibraryPositionIndex::const_iterator::key() const {
    return isHashed() ? keyOfHash(hash()) : texts_.key();
}

// The hashed keys come first, then the text keys.
LibraryPositionIndex::const_iterator& LibraryPositionIndex::const_iterator::operator++() {
    if (isHashed())
        hashed_ = index_->hashed_.nextUsed(hashed_ + 1);
    else
        ++texts_;
    return *this;
}

// With no hashed key the table part already stands at its end, and the walk starts in the text
// map.
LibraryPositionIndex::const_iterator LibraryPositionIndex::begin() const {
    const_iterator it;
    it.index_ = this;
    it.hashed_ = hashed_.nextUsed(0);
    it.texts_ = texts_.cbegin();
    return it;
}

LibraryPositionIndex::const_iterator LibraryPositionIndex::end() const {
    const_iterator it;
    it.index_ = this;
    it.hashed_ = hashed_.capacity();
    it.texts_ = texts_.cend();
    return it;
}

void LibraryPositionIndex::clear() {
    *this = LibraryPositionIndex();
}

void LibraryPositionIndex::reserve(qsizetype keys, qsizetype occurrences) {
    hashed_.reserve(keys);
    reserveLarge(slots_, occurrences);
}

quint32 LibraryPositionIndex::internGame(const QUuid& id) {
    return intern(id, games_, gameIDs_);
}

quint32 LibraryPositionIndex::internSan(const QString& san) {
    return intern(san, sans_, sanIDs_);
}

quint32 LibraryPositionIndex::internPath(const QString& path) {
    return intern(path, paths_, pathIDs_);
}

// The link is left to link, linkAll or the caller. The ply is narrowed to 32 bits, so it must be
// non-negative and fit.
LibraryPositionIndex::Slot LibraryPositionIndex::slotOf(const PositionOccurrence& occurrence) {
    Slot slot;
    slot.game = internGame(occurrence.gameID);
    slot.ply = quint32(occurrence.ply);
    slot.san = internSan(occurrence.san);
    if (occurrence.path)
        slot.path = internPath(*occurrence.path);
    return slot;
}

PositionOccurrence LibraryPositionIndex::occurrenceAt(quint32 index) const {
    const Slot& slot = slots_[index];
    return PositionOccurrence{games_[slot.game], qint64(slot.ply), sans_[slot.san],
                              slot.path == none ? std::nullopt : std::optional<QString>(paths_[slot.path])};
}

// Adds `count` slots and returns the number of the first. Capacity grows by at least half, so that
// single appends do not each copy the array: full at 1000, one more slot reserves 1500. The array
// may move, so callers take their pointer to it afterwards.
quint32 LibraryPositionIndex::grow(qsizetype count) {
    const qsizetype size = slots_.size();
    if (slots_.capacity() < size + count)
        reserveLarge(slots_, std::max(size + count, slots_.capacity() + slots_.capacity() / 2));
    slots_.resize(size + count);
    return quint32(size);
}

// The new slot is at the end of the array, behind the chain's old last one. Links therefore point
// forward, which removeGames relies on for its single pass.
void LibraryPositionIndex::link(Chain& chain, const Slot& slot) {
    const quint32 at = grow(1);
    Slot* data = slots_.data();
    data[at] = slot;
    data[at].next = none;
    if (chain.last == none)
        chain.first = at;
    else
        data[chain.last].next = at;
    chain.last = at;
}

// The added slots become one contiguous run, whatever their own links said: three placed at 10
// link 10 to 11 to 12, and 12 ends the chain.
void LibraryPositionIndex::linkAll(Chain& chain, const std::vector<Slot>& added) {
    if (added.empty())
        return;
    const quint32 at = grow(qsizetype(added.size()));
    Slot* data = slots_.data();
    std::copy(added.cbegin(), added.cend(), data + at);
    for (quint32 i = at; i + 1 < at + added.size(); ++i)
        data[i].next = i + 1;
    data[at + added.size() - 1].next = none;
    if (chain.last == none)
        chain.first = at;
    else
        data[chain.last].next = at;
    chain.last = quint32(at + added.size() - 1);
}

void LibraryPositionIndex::append(const std::vector<PositionIndexBuilder::Entry>& entries) {
    if (entries.empty())
        return;
    // Room for the whole batch is made at once, so `data` stays valid through the loop; interning
    // touches other lists only.
    quint32 at = grow(qsizetype(entries.size()));
    Slot* data = slots_.data();
    // A game's entries share their id.
    QUuid lastID = entries.front().occurrence.gameID;
    quint32 game = internGame(lastID);
    // Each key's place is fetched a few entries ahead, while the ones before are linked.
    constexpr size_t ahead = 8;
    // Entries 0 to 7 are fetched here; the loop then fetches entry 8 while it links entry 0.
    for (size_t i = 0; i < std::min(ahead, entries.size()); ++i)
        hashed_.prefetch(entries[i].hash);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + ahead < entries.size())
            hashed_.prefetch(entries[i + ahead].hash);
        const PositionIndexBuilder::Entry& entry = entries[i];
        const PositionOccurrence& occurrence = entry.occurrence;
        if (occurrence.gameID != lastID) {
            lastID = occurrence.gameID;
            game = internGame(lastID);
        }
        Slot& slot = data[at];
        slot.game = game;
        slot.ply = quint32(occurrence.ply);
        slot.san = internSan(occurrence.san);
        slot.path = occurrence.path ? internPath(*occurrence.path) : none;
        slot.next = none;
        Chain& chain = hashed_[entry.hash];
        if (chain.last == none)
            chain.first = at;
        else
            data[chain.last].next = at;
        chain.last = at;
        ++at;
    }
}

void LibraryPositionIndex::appendSlot(std::uint64_t key, const Slot& slot) {
    link(hashed_[key], slot);
}

// A text key that spells a hash goes to the hash table, so that both forms of the key reach the
// same chain.
void LibraryPositionIndex::appendSlot(const QString& key, const Slot& slot) {
    if (const auto hash = hashOfKey(key))
        link(hashed_[*hash], slot);
    else
        link(texts_[key], slot);
}

void LibraryPositionIndex::append(std::uint64_t key, const PositionOccurrence& occurrence) {
    appendSlot(key, slotOf(occurrence));
}

void LibraryPositionIndex::append(const QString& key, const PositionOccurrence& occurrence) {
    appendSlot(key, slotOf(occurrence));
}

void LibraryPositionIndex::unlinkAll(Chain& chain) {
    for (quint32 slot = chain.first; slot != none;) {
        // Read before the slot is pointed at itself, or the walk would never leave it.
        const quint32 next = slots_[slot].next;
        // Pointing at itself marks it dead for the compaction.
        slots_[slot].next = slot;
        ++dead_;
        slot = next;
    }
    chain = Chain();
}

// Replaces what the key had. An empty list leaves the key with an empty chain rather than removing
// it.
void LibraryPositionIndex::insert(const QString& key, const QList<PositionOccurrence>& occurrences) {
    const auto hash = hashOfKey(key);
    Chain& chain = hash ? hashed_[*hash] : texts_[key];
    unlinkAll(chain);
    for (const PositionOccurrence& occurrence : occurrences)
        link(chain, slotOf(occurrence));
}

// The slots must carry numbers interned by this index, as they are stored unchanged apart from
// their links.
void LibraryPositionIndex::replaceSlots(std::uint64_t key, const std::vector<Slot>& added) {
    Chain& chain = hashed_[key];
    unlinkAll(chain);
    linkAll(chain, added);
}

void LibraryPositionIndex::replaceSlots(const QString& key, const std::vector<Slot>& added) {
    if (const auto hash = hashOfKey(key)) {
        replaceSlots(*hash, added);
        return;
    }
    Chain& chain = texts_[key];
    unlinkAll(chain);
    linkAll(chain, added);
}

bool LibraryPositionIndex::contains(const QString& key) const {
    const auto hash = hashOfKey(key);
    return hash ? hashed_.contains(*hash) : texts_.contains(key);
}

LibraryPositionIndex::Occurrences LibraryPositionIndex::occurrences(const QString& key) const {
    const auto hash = hashOfKey(key);
    return occurrencesOf(hash ? hashed_.value(*hash) : texts_.value(key));
}

// Works in two stages: first it finds the going slots and the new links by reading alone, then it
// mends the chains and writes the links. The ids themselves stay interned.
void LibraryPositionIndex::removeGames(const QSet<QUuid>& gameIDs) {
    // Indexed by game number, so that the test for each slot is an array read and not a hash of
    // its id.
    std::vector<bool> removed(size_t(games_.size()), false);
    bool any = false;
    for (const QUuid& id : gameIDs)
        if (const auto found = gameIDs_.constFind(id); found != gameIDs_.cend()) {
            removed[*found] = true;
            any = true;
        }
    if (!any)
        return;
    // A walk of every chain reads the whole index out of order, which takes
    // seconds for a large library: the slots are read in storage order
    // instead, and only the links and chains that change are written.
    const Slot* const read = slots_.constData();
    const auto count = quint32(slots_.size());
    std::vector<bool> going(count, false);
    qsizetype goingCount = 0;
    std::vector<std::pair<quint32, quint32>> relinks;
    QHash<quint32, quint32> newLastOf;
    // Follows the old links to the first kept slot, or to the chain's end; `lastGoing` ends as the
    // last going slot passed, and is untouched if there was none.
    const auto pastGoing = [&](quint32 slot, quint32* lastGoing) {
        while (slot != none && going[slot]) {
            *lastGoing = slot;
            slot = read[slot].next;
        }
        return slot;
    };
    // Each kept slot followed by going ones links past them; when nothing
    // follows them, it becomes its chain's last, found through the old last.
    const auto relink = [&](quint32 i) {
        // In a chain 3, 5, 7 where 5 and 7 go, slot 3 gets no next, and newLastOf maps 7, the old
        // last, to 3.
        quint32 lastGoing = none;
        const quint32 target = pastGoing(read[i].next, &lastGoing);
        relinks.emplace_back(i, target);
        if (target == none)
            newLastOf.insert(lastGoing, i);
    };
    // Links point forward, as slots are only ever appended or compacted in
    // chain order: one pass from the end sees where a link leads before the
    // slot that holds it. A backward link makes it fall back to a second pass.
    bool forward = true;
    for (quint32 i = count; i-- > 0;) {
        const quint32 next = read[i].next;
        // Already dead: counting it again would make dead_ too large, and compact sizes its array
        // by that number.
        if (next == i)
            continue;
        if (removed[read[i].game]) {
            going[i] = true;
            ++goingCount;
        } else if (next != none) {
            // A lower slot has not been judged yet in this pass, so its `going` flag says nothing.
            if (next < i)
                forward = false;
            else if (going[next])
                relink(i);
        }
    }
    // Nothing written when no slot goes: a copy held by a save keeps sharing the storage.
    if (goingCount == 0)
        return;
    // Every flag is known by now, so the links are worked out afresh in any order.
    if (!forward) {
        relinks.clear();
        newLastOf.clear();
        for (quint32 i = 0; i < count; ++i) {
            const quint32 next = read[i].next;
            if (!going[i] && next != i && next != none && going[next])
                relink(i);
        }
    }
    // Chains whose first or last slot goes: their keys, found without detaching the maps.
    const auto changes = [&](const Chain& chain) {
        // A chain that loses only inner slots needs no change here: the relinks cover it.
        return chain.first != none && (going[chain.first] || going[chain.last]);
    };
    // The keys are gathered first because mending removes entries, which must not happen while the
    // tables are walked.
    QList<std::uint64_t> hashedKeys;
    for (qsizetype at = hashed_.nextUsed(0); at < hashed_.capacity(); at = hashed_.nextUsed(at + 1))
        if (changes(hashed_.chainAt(at)))
            hashedKeys.push_back(hashed_.keyAt(at));
    QList<QString> textKeys;
    for (auto it = texts_.cbegin(); it != texts_.cend(); ++it)
        if (changes(*it))
            textKeys.push_back(it.key());
    // Moves a chain's first slot past the going ones and drops the key when none is left. It must
    // run before the going slots are pointed at themselves, as pastGoing still follows their old
    // links.
    const auto mend = [&](auto& chains, const auto& keys) {
        for (const auto& key : keys) {
            Chain& chain = chains[key];
            quint32 lastGoing = none;
            chain.first = pastGoing(chain.first, &lastGoing);
            if (chain.first == none) {
                chains.remove(key);
                continue;
            }
            if (going[chain.last])
                chain.last = newLastOf.value(chain.last, chain.first);
        }
    };
    mend(hashed_, hashedKeys);
    mend(texts_, textKeys);

    // The first write access: storage shared with a copy is detached here, and `read` is not used
    // after it.
    Slot* const write = slots_.data();
    for (const auto& [slot, next] : relinks)
        write[slot].next = next;
    for (quint32 i = 0; i < count; ++i)
        if (going[i])
            write[i].next = i;
    dead_ += goingCount;
    // Compacting waits until more than half the slots are dead: of 1000, at 501 but not at 500.
    if (dead_ > slots_.size() / 2)
        compact();
}

namespace {

// Calls visit(c, slot) for each slot of each chain, in chain order. A chain's
// slots lie scattered over the storage and each step of a walk waits on
// memory: a few chains are walked side by side so that their waits overlap.
template <typename Chain, typename Slot, typename Visit>
void walkSideBySide(const Slot* storage, const std::vector<Chain*>& chains, quint32 none, Visit&& visit) {
    // The number of the chain being walked and the slot to visit next.
    struct Lane {
        size_t chain;
        quint32 slot;
    };
    constexpr size_t width = 8;
    std::array<Lane, width> lanes;
    size_t next = 0;
    // Takes the next chain that has a slot, passing over empty ones; false once no chain is left.
    const auto refill = [&](Lane& lane) {
        while (next < chains.size()) {
            const size_t chain = next++;
            if (chains[chain]->first != none) {
                lane = Lane{chain, chains[chain]->first};
                return true;
            }
        }
        return false;
    };
    size_t active = 0;
    while (active < width && refill(lanes[active]))
        ++active;
    while (active > 0) {
        for (size_t i = 0; i < active;) {
            Lane& lane = lanes[i];
            visit(lane.chain, lane.slot);
            lane.slot = storage[lane.slot].next;
            // A finished lane takes a new chain. When there is none, the last active lane moves
            // into its place, and `i` stays so that the moved lane gets its turn in this round.
            if (lane.slot == none && !refill(lane)) {
                lane = lanes[--active];
                continue;
            }
            ++i;
        }
    }
}

} // namespace

// Copies the live slots into a new array, each chain contiguous and in order. dead_ must be exact:
// the new array has room for just the slots it leaves.
void LibraryPositionIndex::compact() {
    QList<Slot> kept;
    reserveLarge(kept, slots_.size() - dead_);
    kept.resize(slots_.size() - dead_);
    Slot* const out = kept.data();
    const Slot* const in = slots_.constData();
    // These pointers into the tables stay valid because no key is added or removed before the end.
    std::vector<Chain*> chains;
    chains.reserve(size_t(size()));
    for (qsizetype at = hashed_.nextUsed(0); at < hashed_.capacity(); at = hashed_.nextUsed(at + 1))
        chains.push_back(&hashed_.chainAt(at));
    for (auto it = texts_.begin(); it != texts_.end(); ++it)
        chains.push_back(&it.value());
    // Counted first, then each chain copied side by side with its neighbours.
    std::vector<quint32> at(chains.size(), 0);
    walkSideBySide(in, chains, none, [&](size_t chain, quint32) { ++at[chain]; });
    quint32 start = 0;
    // Turns the counts into starting places: 3, 0, 2 become 0, 3, 3.
    for (quint32& place : at)
        start += std::exchange(place, start);
    // Each place advances as its chain is copied, so 0, 3, 3 end as 3, 3, 5. The link to the
    // following slot is right for all but a chain's last, which is corrected below.
    walkSideBySide(in, chains, none, [&](size_t chain, quint32 slot) {
        const quint32 to = at[chain]++;
        out[to] = in[slot];
        out[to].next = to + 1;
    });
    // Each chain now ends where the next begins.
    quint32 first = 0;
    for (size_t c = 0; c < chains.size(); ++c) {
        // An empty chain has not moved past `first` and is left as it is.
        if (at[c] > first) {
            out[at[c] - 1].next = none;
            *chains[c] = Chain{first, at[c] - 1};
        }
        first = at[c];
    }
    // The chains already hold numbers of the new array, so it must take over here.
    slots_ = std::move(kept);
    dead_ = 0;
}

// Compares decoded occurrences in chain order, so two indexes that interned or stored the same
// content differently are equal. With equal sizes, finding each key of this one in the other is
// enough.
bool LibraryPositionIndex::operator==(const LibraryPositionIndex& other) const {
    if (size() != other.size())
        return false;
    for (auto it = begin(); it != end(); ++it) {
        if (it.isHashed() ? !other.contains(it.hash()) : !other.contains(it.key()))
            return false;
        const Occurrences theirs = it.isHashed() ? other.occurrences(it.hash()) : other.occurrences(it.key());
        auto mine = (*it).begin();
        auto their = theirs.begin();
        for (; mine != (*it).end() && their != theirs.end(); ++mine, ++their)
            if (*mine != *their)
                return false;
        // One chain is a prefix of the other.
        if (mine != (*it).end() || their != theirs.end())
            return false;
    }
    return true;
}

// Only lowercase digits count, so that keyOfHash gives back the very same text; an uppercase key
// is kept as text. "00000000000000ff" gives 255.
std::optional<std::uint64_t> LibraryPositionIndex::hashOfKey(QStringView key) {
    if (key.size() != 16)
        return std::nullopt;
    std::uint64_t hash = 0;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return std::nullopt;
        hash = hash << 4 | std::uint64_t(digit);
    }
    return hash;
}

QString LibraryPositionIndex::keyOfHash(std::uint64_t hash) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text(16, Qt::Uninitialized);
    // Filled from the lowest digit leftwards through all sixteen places, which keeps the leading
    // zeros: 255 gives fourteen zeros and "ff".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[i] = QChar(digits[hash & 0xF]);
    return text;
}

} // namespace corvane
