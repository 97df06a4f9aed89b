#pragma once

#include "core/library/LibraryGame.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// One game behind a move of a position query.
struct MoveSource {
    LibraryGame game;
    qint64 ply = 0;
    std::optional<QString> path;

    bool isMainLine() const { return !path.has_value(); }
};

// The games behind one move. A frequent position has a source in nearly every
// game of the library, and a game's record is large: an answer of the library
// holds where each source is in a shared list of the games, and a record is
// copied out only when one source is read. Otherwise a list like any other.
class MoveSources {
  public:
    static constexpr quint32 noPath = 0xFFFFFFFF;

    // What the sources of one answer read from: the library's games and the
    // variation paths as they were when the answer was made.
    struct Games {
        QList<LibraryGame> games;
        QList<QString> paths;
    };
    struct Ref {
        quint32 row = 0;
        quint32 ply = 0;
        quint32 path = noPath;
    };

    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = MoveSource;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = MoveSource;

        const_iterator() = default;
        MoveSource operator*() const { return sources_->at(at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        friend class MoveSources;
        const_iterator(const MoveSources* sources, qsizetype at) : sources_(sources), at_(at) {}
        const MoveSources* sources_ = nullptr;
        qsizetype at_ = 0;
    };

    MoveSources() = default;
    MoveSources(std::initializer_list<MoveSource> sources) : list_(sources) {}
    MoveSources(std::shared_ptr<const Games> games, std::vector<Ref> refs);

    qsizetype size() const { return refs_ ? qsizetype(refs_->size()) : list_.size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }
    MoveSource at(qsizetype i) const;
    MoveSource operator[](qsizetype i) const { return at(i); }
    MoveSource front() const { return at(0); }
    MoveSource back() const { return at(size() - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Read without copying the game's record.
    const LibraryGame& gameAt(qsizetype i) const;
    qint64 plyAt(qsizetype i) const;
    bool isMainLineAt(qsizetype i) const;

    void append(MoveSource source);
    void push_back(MoveSource source) { append(std::move(source)); }
    void reserve(qsizetype count);

    // The same games at the same places, in the same order.
    bool operator==(const MoveSources& other) const;

  private:
    // A list read from a shared answer becomes a list of its own before it changes.
    void detach();
    std::optional<QString> pathAt(qsizetype i) const;

    QList<MoveSource> list_;
    std::shared_ptr<const Games> games_;
    std::shared_ptr<const std::vector<Ref>> refs_;
};

// One move played from the searched position, identified by its SAN.
struct MoveStat {
    QString san;
    MoveSources sources;
    qint64 whiteWins = 0;
    qint64 draws = 0;
    qint64 blackWins = 0;

    qint64 total() const { return sources.size(); }
};

struct PositionMatches {
    // The games that reach the position, each once: those that play a move
    // from it and those that end there.
    qint64 totalGames = 0;
    QList<MoveStat> moves;
    // The games that end at the position, their SAN empty.
    MoveStat endings;

    static const PositionMatches& empty();
};

} // namespace corvane
