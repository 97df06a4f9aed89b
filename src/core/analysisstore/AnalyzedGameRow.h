/*
 * Carries one analysed game as a plain value that can be compared and hashed, and so can sit in a
 * hashed container. A field added to the struct joins the defaulted equality by itself, but joins
 * qHash only when written there.
 */
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace corvane {

// One analysed game as the statistics list it.
struct AnalyzedGameRow {
    QString cacheKey;
    QString white;
    QString black;
    std::optional<qint64> whiteElo;
    std::optional<qint64> blackElo;
    QString result;
    std::optional<QString> eco;
    std::optional<QString> opening;
    std::optional<QString> timeControl;
    std::optional<QDateTime> playedAt;
    // Text handed to detectOnlinePlatform; without it a row can be matched by its library cache
    // key only.
    std::optional<QString> platform;
    std::optional<QString> siteURL;
    double whiteAccuracy = 0;
    double blackAccuracy = 0;
    qint64 brilliant = 0;
    qint64 excellent = 0;

    bool operator==(const AnalyzedGameRow&) const = default;
};

namespace analyzedRowHash {
// The leading flag keeps an absent value apart from a present zero: one hashes (false), the other
// (true, 0).
template <class T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
// +0 and -0 are equal, so they must hash alike.
inline double hashableDouble(double value) {
    return value == 0 ? 0.0 : value;
}
} // namespace analyzedRowHash

// Each result seeds the next step, so the order of the fields is part of the hash.
inline size_t qHash(const AnalyzedGameRow& row, size_t seed = 0) {
    seed = qHashMulti(seed, row.cacheKey, row.white, row.black);
    seed = analyzedRowHash::hashOptional(row.whiteElo, seed);
    seed = analyzedRowHash::hashOptional(row.blackElo, seed);
    seed = qHash(row.result, seed);
    seed = analyzedRowHash::hashOptional(row.eco, seed);
    seed = analyzedRowHash::hashOptional(row.opening, seed);
    seed = analyzedRowHash::hashOptional(row.timeControl, seed);
    seed = analyzedRowHash::hashOptional(row.playedAt, seed);
    seed = analyzedRowHash::hashOptional(row.platform, seed);
    seed = analyzedRowHash::hashOptional(row.siteURL, seed);
    return qHashMulti(seed, analyzedRowHash::hashableDouble(row.whiteAccuracy),
                      analyzedRowHash::hashableDouble(row.blackAccuracy), row.brilliant, row.excellent);
}

} // namespace corvane
