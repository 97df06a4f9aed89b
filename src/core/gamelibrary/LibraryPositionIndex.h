#pragma once

#include "core/gamelibrary/HashedChains.h"
#include "core/library/PositionIndexBuilder.h"
#include "core/library/PositionOccurrence.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Position key to the moves played from that position in the library's games.
// A large library holds millions of occurrences, so they are packed: keys as
// their 64-bit hash, each occurrence as a few 32-bit numbers chained per key,
// game ids, SANs and paths stored once. A key that is not a hash written as
// 16 lower-case hexadecimal digits (a hand-written file) is kept as its text.
// Copies share their storage until one of them changes.
class LibraryPositionIndex {
  public:
    static constexpr quint32 none = 0xFFFFFFFF;

    struct Slot {
        quint32 game = 0;
        quint32 ply = 0;
        quint32 san = 0;
        quint32 path = none; // none on the main line
        quint32 next = none;
    };

    // One key's occurrences in the order they were added; valid while the index is unchanged.
    class Occurrences {
      public:
        class const_iterator {
          public:
            PositionOccurrence operator*() const { return index_->occurrenceAt(slot_); }
            const Slot& slot() const { return index_->slots_[slot_]; }
            const_iterator& operator++() {
                slot_ = index_->slots_[slot_].next;
                return *this;
            }
            bool operator==(const const_iterator& other) const { return slot_ == other.slot_; }

          private:
            friend class Occurrences;
            const_iterator(const LibraryPositionIndex* index, quint32 slot) : index_(index), slot_(slot) {}
            const LibraryPositionIndex* index_;
            quint32 slot_;
        };

        Occurrences() = default;
        qsizetype size() const;
        bool isEmpty() const { return first_ == none; }
        const_iterator begin() const { return {index_, first_}; }
        const_iterator end() const { return {index_, none}; }
        QList<PositionOccurrence> toList() const;

      private:
        friend class LibraryPositionIndex;
        Occurrences(const LibraryPositionIndex* index, quint32 first) : index_(index), first_(first) {}
        const LibraryPositionIndex* index_ = nullptr;
        quint32 first_ = none;
    };

    struct Chain {
        quint32 first = none;
        quint32 last = none;
    };

    // The keys with their occurrences: the hashed keys, then those kept as text.
    class const_iterator {
      public:
        Occurrences operator*() const { return index_->occurrencesOf(chain()); }
        bool isHashed() const { return hashed_ != index_->hashed_.capacity(); }
        std::uint64_t hash() const { return index_->hashed_.keyAt(hashed_); }
        QString key() const;
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const {
            return hashed_ == other.hashed_ && texts_ == other.texts_;
        }

      private:
        friend class LibraryPositionIndex;
        const Chain& chain() const { return isHashed() ? index_->hashed_.chainAt(hashed_) : texts_.value(); }
        const LibraryPositionIndex* index_;
        // A position in the hashed table.
        qsizetype hashed_;
        QHash<QString, Chain>::const_iterator texts_;
    };

    qsizetype size() const { return hashed_.size() + texts_.size(); }
    bool isEmpty() const { return size() == 0; }
    qsizetype occurrenceCount() const { return slots_.size() - dead_; }
    void clear();
    void reserve(qsizetype keys, qsizetype occurrences);
    // Gives back the room kept for more occurrences, once a whole index is built or read.
    void squeeze() { slots_.squeeze(); }
    // Lays each key's occurrences side by side, in the order the keys are
    // walked: a build leaves them game by game, and every later walk of a
    // key, a write of the file or a query, would read them out of order.
    void packByKey() { compact(); }

    void append(std::uint64_t key, const PositionOccurrence& occurrence);
    void append(const QString& key, const PositionOccurrence& occurrence);
    // A game's entries, keyed by their hash.
    void append(const std::vector<PositionIndexBuilder::Entry>& entries);
    // The key's occurrences replaced by these.
    void insert(const QString& key, const QList<PositionOccurrence>& occurrences);
    void removeGames(const QSet<QUuid>& gameIDs);

    bool contains(std::uint64_t key) const { return hashed_.contains(key); }
    bool contains(const QString& key) const;
    Occurrences occurrences(std::uint64_t key) const { return occurrencesOf(hashed_.value(key)); }
    // Fetches the key's place ahead of a look-up that follows shortly.
    void prefetch(std::uint64_t key) const { hashed_.prefetch(key); }
    Occurrences occurrences(const QString& key) const;
    QList<PositionOccurrence> value(const QString& key) const { return occurrences(key).toList(); }

    const_iterator begin() const;
    const_iterator end() const;

    // The same keys with the same occurrences in the same order.
    bool operator==(const LibraryPositionIndex& other) const;

    // The packed form, for the file's reader and writer.
    quint32 internGame(const QUuid& id);
    quint32 internSan(const QString& san);
    quint32 internPath(const QString& path);
    void appendSlot(std::uint64_t key, const Slot& slot);
    void appendSlot(const QString& key, const Slot& slot);
    // The key's occurrences replaced by these.
    void replaceSlots(std::uint64_t key, const std::vector<Slot>& added);
    void replaceSlots(const QString& key, const std::vector<Slot>& added);
    const QUuid& gameAt(quint32 game) const { return games_[game]; }
    const QString& sanAt(quint32 san) const { return sans_[san]; }
    const QString& pathAt(quint32 path) const { return paths_[path]; }
    qsizetype gameCount() const { return games_.size(); }
    qsizetype sanCount() const { return sans_.size(); }
    qsizetype pathCount() const { return paths_.size(); }
    const QList<QString>& paths() const { return paths_; }
    // Every slot in storage order, the unlinked ones included: a pass that
    // needs no key order reads memory in sequence rather than chain by chain.
    const QList<Slot>& storedSlots() const { return slots_; }
    // A slot dropped from its key points at itself until a compaction.
    bool isUnlinked(qsizetype slot) const { return slots_[slot].next == quint32(slot); }

    // The hash a key's text stands for, when it is 16 lower-case hexadecimal digits.
    static std::optional<std::uint64_t> hashOfKey(QStringView key);
    static QString keyOfHash(std::uint64_t hash);

  private:
    Occurrences occurrencesOf(const Chain& chain) const { return {this, chain.first}; }
    PositionOccurrence occurrenceAt(quint32 slot) const;
    Slot slotOf(const PositionOccurrence& occurrence);
    void link(Chain& chain, const Slot& slot);
    // Room for `count` more slots at the end, grown geometrically; the first new one's index.
    quint32 grow(qsizetype count);
    void unlinkAll(Chain& chain);
    // Appended one after the other at the end of the chain.
    void linkAll(Chain& chain, const std::vector<Slot>& added);
    // Rewrites the slots without the unlinked ones.
    void compact();

    HashedChains<Chain> hashed_;
    QHash<QString, Chain> texts_;
    QList<Slot> slots_;
    // Slots no longer linked from any key, left until a compaction.
    qsizetype dead_ = 0;
    QList<QUuid> games_;
    QHash<QUuid, quint32> gameIDs_;
    QList<QString> sans_;
    QHash<QString, quint32> sanIDs_;
    QList<QString> paths_;
    QHash<QString, quint32> pathIDs_;
};

} // namespace corvane
