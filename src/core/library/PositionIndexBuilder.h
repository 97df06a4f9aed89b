#pragma once

#include "core/library/PositionOccurrence.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

namespace corvane {

class GameDocument;

// One game tree as a flat position index: for every move, the key of the
// position it was played from and where it was played.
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
    std::vector<Entry> entries; // the main line in order, then its alternatives breadth first
    bool truncated = false;     // the node limit stopped the walk
    qint64 nodeCount = 0;
};

// Preview branches and everything below them are left out.
Result build(const GameDocument& document, const QUuid& gameID, KeyForm form,
             qint64 nodeLimit = defaultNodeLimit);

} // namespace PositionIndexBuilder

} // namespace corvane
