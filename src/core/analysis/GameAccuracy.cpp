/*
 * Turns per-move accuracies into one figure per side. fromCachedAnalysis splits the record's moves
 * by mover, and weightedAccuracy then weighs each move by how unsettled the evaluation was around
 * it. Both sides read the same history, because a ply counts the moves of both colours.
 */
#include "core/analysis/GameAccuracy.h"

#include <algorithm>
#include <cmath>

namespace corvane::GameAccuracy {

double windowWeight(int ply, const std::vector<double>& evalHistory) {
    // Signed, so that ply - 2 can go below zero before it is clamped. Ply 1 of a 41-entry history
    // reads indices 0 to 2, ply 2 reads 0 to 3, and ply 40 reads 38 to 40.
    const long long size = static_cast<long long>(evalHistory.size());
    const long long begin = std::max(0LL, static_cast<long long>(ply) - 2);
    const long long end = std::min(static_cast<long long>(ply) + 2, size);
    if (begin >= end)
        return 0.5;
    const double count = static_cast<double>(end - begin);
    double sum = 0;
    for (long long i = begin; i < end; ++i)
        sum += evalHistory[i];
    const double mean = sum / count;
    double squares = 0;
    for (long long i = begin; i < end; ++i)
        squares += (evalHistory[i] - mean) * (evalHistory[i] - mean);
    // Population deviation: 50, 50, 60, 60 has mean 55 and gives 5.
    const double deviation = std::sqrt(squares / count);
    if (deviation <= 0.5)
        return 0.5;
    if (deviation > 12)
        return 12;
    return deviation;
}

double weightedAccuracy(const std::vector<PlyAccuracy>& moves, const std::vector<double>& evalHistory) {
    if (moves.empty())
        return 0;
    double totalWeight = 0;
    double weightedSum = 0;
    double plainSum = 0;
    double inverseSum = 0;
    for (const PlyAccuracy& move : moves) {
        const double weight = windowWeight(move.ply, evalHistory);
        const double accuracy = std::max(move.accuracy, accuracyFloor);
        totalWeight += weight;
        weightedSum += accuracy * weight;
        plainSum += accuracy;
        inverseSum += 1.0 / std::max(accuracy, 1.0);
    }
    const double count = static_cast<double>(moves.size());
    const double weightedMean = totalWeight > 0 ? weightedSum / totalWeight : plainSum / count;
    const double harmonicMean = count / inverseSum;
    // Accuracies 90 and 30 with equal weights have a weighted mean of 60 and a harmonic mean of
    // 45, which gives 52.5.
    return (weightedMean + harmonicMean) / 2;
}

SideAccuracies fromCachedAnalysis(const CachedAnalysis& record,
                                  const std::optional<DocumentPly::Origin>& start) {
    std::vector<PlyAccuracy> white;
    std::vector<PlyAccuracy> black;
    record.forEachMove(start.value_or(record.origin()), [&](int ply, chess::Color mover,
                                                            const CachedAnalysis::CachedEntry& entry) {
        (mover == chess::Color::white ? white : black).push_back({ply, entry.annotation.accuracy});
    });
    return {weightedAccuracy(white, record.evalHistory), weightedAccuracy(black, record.evalHistory)};
}

} // namespace corvane::GameAccuracy
