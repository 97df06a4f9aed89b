#pragma once

// Hash combining for the stored records: an absent optional feeds a 0 marker,
// a present one a 1 marker followed by its value; sets hash without order.

#include <QHashFunctions>
#include <QSet>

#include <optional>

namespace corvane::RecordHashing {

template <typename T> size_t combine(size_t seed, const T& value) {
    using ::qHash;
    return seed ^ (qHash(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template <typename T> size_t combine(size_t seed, const std::optional<T>& value) {
    if (!value)
        return combine(seed, 0);
    return combine(combine(seed, 1), *value);
}

template <typename T> size_t combine(size_t seed, const QSet<T>& set) {
    return combine(seed, qHashRangeCommutative(set.cbegin(), set.cend(), 0));
}

} // namespace corvane::RecordHashing
