#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace corvane {

namespace chess {
class Position;
}

// One identity per position, whatever its move counters: the Polyglot book
// hash and the first four FEN fields. The rules library reads the text and
// computes the hash.
namespace PositionKey {

struct Canonical {
    std::uint64_t zobrist = 0;
    // Placement, side, castling, en passant ("-" when no capture is possible).
    QString fen4;

    friend bool operator==(const Canonical&, const Canonical&) = default;
};

// Never fails: text that is no usable FEN gets an FNV-1a hash of its first
// four fields instead.
Canonical canonical(QStringView fen);
Canonical canonical(const chess::Position& position);

std::uint64_t zobrist(QStringView fen);
// The key alone, without the text: the fast form for indexes and books.
std::uint64_t zobrist(const chess::Position& position);
QString fen4(QStringView fen);

// 16 lower-case hexadecimal digits.
QString hex(std::uint64_t key);

} // namespace PositionKey

inline size_t qHash(const PositionKey::Canonical& key, size_t seed = 0) {
    return qHashMulti(seed, key.zobrist, key.fen4);
}

} // namespace corvane

template <> struct std::hash<corvane::PositionKey::Canonical> {
    size_t operator()(const corvane::PositionKey::Canonical& key) const noexcept {
        return std::hash<std::uint64_t>()(key.zobrist) ^ (qHash(key.fen4) << 1);
    }
};
