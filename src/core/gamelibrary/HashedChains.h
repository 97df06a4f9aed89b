#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace corvane {

// Position hashes to their chains, in one flat table probed in sequence. A
// build looks a key up for every occurrence, millions of times, and a table of
// nodes waits on memory twice a look-up where this one waits once, and not at
// all for a key fetched ahead. Copies share the table until one of them changes.
template <typename Chain> class HashedChains {
  public:
    qsizetype size() const { return count_; }
    // The number of places, used or not: positions run below it.
    qsizetype capacity() const { return entries_.size(); }

    void reserve(qsizetype keys) {
        qsizetype wanted = 16;
        while (wanted * 3 < keys * 4)
            wanted *= 2;
        if (wanted > capacity())
            rehash(wanted);
    }

    const Chain* find(std::uint64_t key) const {
        if (count_ == 0)
            return nullptr;
        const Entry& entry = entries_.constData()[placeOf(key)];
        return entry.chain.last == vacant ? nullptr : &entry.chain;
    }
    bool contains(std::uint64_t key) const { return find(key) != nullptr; }
    Chain value(std::uint64_t key) const {
        const Chain* chain = find(key);
        return chain ? *chain : Chain();
    }

    // The key's chain, added empty when it is not there; valid until the next insertion or removal.
    Chain& operator[](std::uint64_t key) {
        if (capacity() == 0)
            rehash(16);
        qsizetype at = placeOf(key);
        if (entries_.constData()[at].chain.last == vacant && (count_ + 1) * 4 > capacity() * 3) {
            rehash(capacity() * 2);
            at = placeOf(key);
        }
        Entry& entry = entries_.data()[at];
        if (entry.chain.last == vacant) {
            entry.key = key;
            entry.chain = Chain();
            ++count_;
        }
        return entry.chain;
    }

    void remove(std::uint64_t key) {
        if (count_ == 0)
            return;
        qsizetype at = placeOf(key);
        if (entries_.constData()[at].chain.last == vacant)
            return;
        Entry* entries = entries_.data();
        // The entries after it that would no longer be reached move back into the gap.
        for (qsizetype next = (at + 1) & mask();; next = (next + 1) & mask()) {
            if (entries[next].chain.last == vacant)
                break;
            const qsizetype wanted = home(entries[next].key);
            if (((next - wanted) & mask()) >= ((next - at) & mask())) {
                entries[at] = entries[next];
                at = next;
            }
        }
        entries[at].chain.last = vacant;
        --count_;
    }

    // Fetches the key's place ahead of its look-up.
    void prefetch(std::uint64_t key) const {
        if (!entries_.isEmpty())
            __builtin_prefetch(entries_.constData() + home(key));
    }

    // The first used position at or after `at`; capacity() when none is left.
    qsizetype nextUsed(qsizetype at) const {
        const Entry* entries = entries_.constData();
        while (at < capacity() && entries[at].chain.last == vacant)
            ++at;
        return at;
    }
    std::uint64_t keyAt(qsizetype at) const { return entries_.constData()[at].key; }
    const Chain& chainAt(qsizetype at) const { return entries_.constData()[at].chain; }
    Chain& chainAt(qsizetype at) { return entries_.data()[at].chain; }

  private:
    // A chain's last slot is never this: it marks a place no key holds.
    static constexpr quint32 vacant = 0xFFFFFFFE;

    struct Entry {
        std::uint64_t key = 0;
        Chain chain{0, vacant};
    };

    qsizetype mask() const { return capacity() - 1; }
    // Hand-written keys need not be random: their bits are mixed first.
    qsizetype home(std::uint64_t key) const {
        return qsizetype((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask();
    }

    // Where the key is, or else the free place where it would go.
    qsizetype placeOf(std::uint64_t key) const {
        const Entry* entries = entries_.constData();
        qsizetype at = home(key);
        while (entries[at].chain.last != vacant && entries[at].key != key)
            at = (at + 1) & mask();
        return at;
    }

    void rehash(qsizetype places) {
        QList<Entry> old = std::exchange(entries_, QList<Entry>(places));
        Entry* entries = entries_.data();
        for (const Entry& entry : std::as_const(old)) {
            if (entry.chain.last == vacant)
                continue;
            qsizetype at = home(entry.key);
            while (entries[at].chain.last != vacant)
                at = (at + 1) & mask();
            entries[at] = entry;
        }
    }

    QList<Entry> entries_;
    qsizetype count_ = 0;
};

} // namespace corvane
