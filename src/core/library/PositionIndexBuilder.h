#pragma once

#include "core/library/PositionOccurrence.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

namespace corvane {

class GameDocument;

// One game tree as a flat position index: for every move, the key of the
// position it was played from and where it was played; and, when asked,
// the game's final position with no move (an empty SAN) at its own ply.
namespace PositionIndexBuilder {

enum class KeyForm {
    zobrist, // 16 lower-case hexadecimal digits
    fen4,
    hash, // no text: the Zobrist hash in `hash` alone, the fast form
};

inline constexpr qint64 defaultNodeLimit = 50000;

struct Entry {
    QString key; // of the position before the move
    std::uint64_t hash = 0;
    PositionOccurrence occurrence;

    bool operator==(const Entry&) const = default;
};

struct Result {
    // The main line in order, the final position when asked, then the
    // alternatives breadth first.
    std::vector<Entry> entries;
    bool truncated = false; // the node limit stopped the walk
    qint64 nodeCount = 0;
};

enum class FinalPosition { left, kept };

// Preview branches and everything below them are left out.
Result build(const GameDocument& document, const QUuid& gameID, KeyForm form,
             qint64 nodeLimit = defaultNodeLimit, FinalPosition finalPosition = FinalPosition::left);

// The entry of a position the game ends at rather than plays a move from.
inline bool isFinalPosition(const PositionOccurrence& occurrence) {
    return occurrence.san.isEmpty();
}
// At least one entry is a move.
bool playsAMove(const std::vector<Entry>& entries);

} // namespace PositionIndexBuilder

} // namespace corvane
