/*
 * Compares and hashes browser places by kind first, then by the id or query that the kind carries.
 */
#include "core/library/BrowserPlace.h"

#include "core/library/RecordHashing.h"

namespace corvane {

bool operator==(const BrowserPlace& a, const BrowserPlace& b) {
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case BrowserPlace::Kind::folder:
    case BrowserPlace::Kind::tag:
    case BrowserPlace::Kind::smartFolder:
        return a.id_ == b.id_;
    case BrowserPlace::Kind::position:
        // The position factory sets the kind and the query together, so both queries are present
        // here.
        return *a.query_ == *b.query_;
    // A new kind with data of its own needs a case above, or all its places would compare equal.
    default:
        return true;
    }
}

size_t qHash(const BrowserPlace& place, size_t seed) {
    size_t h = RecordHashing::combine(seed, place.ordinal());
    switch (place.kind()) {
    case BrowserPlace::Kind::folder:
    case BrowserPlace::Kind::tag:
    case BrowserPlace::Kind::smartFolder:
        return RecordHashing::combine(h, place.id());
    case BrowserPlace::Kind::position:
        return RecordHashing::combine(h, place.positionQuery()->key);
    default:
        return h;
    }
}

} // namespace corvane
