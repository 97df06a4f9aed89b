/*
 * Hashes a downloaded game over the same fields its equality compares, so that equal games land in
 * the same bucket.
 */
#include "core/online/OnlineGame.h"

#include <QHashFunctions>

namespace corvane {

namespace {

// An absent value hashes apart from every present one.
template <class T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    // The 1 or 0 mixed in first marks presence, so an absent rating and a rating of 0 feed
    // different input to the hash.
    return value ? qHashMulti(seed, 1, *value) : qHashMulti(seed, 0);
}

} // namespace

// A field added to OnlineGame can be left out here without breaking lookups, but a field that
// equality ignores must not be hashed.
size_t qHash(const OnlineGame& game, size_t seed) {
    seed = qHashMulti(seed, game.id, game.platform, game.white, game.black);
    seed = hashOptional(game.whiteElo, seed);
    seed = hashOptional(game.blackElo, seed);
    seed = qHash(game.result, seed);
    seed = hashOptional(game.timeControl, seed);
    seed = hashOptional(game.timeClass, seed);
    seed = hashOptional(game.ecoCode, seed);
    seed = hashOptional(game.ecoName, seed);
    seed = hashOptional(game.endDate, seed);
    seed = hashOptional(game.url, seed);
    return qHash(game.pgn, seed);
}

} // namespace corvane
