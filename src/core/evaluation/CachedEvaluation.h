#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// One principal variation of a cached evaluation. Scores are from the side to
// move of the evaluated position, as the engine reports them.
struct CachedLine {
    std::optional<double> evalCentipawns;
    std::optional<int> evalMate;
    QStringList movesLAN; // UCI moves, first move first

    bool operator==(const CachedLine&) const = default;
};

// One finished engine evaluation of a position.
struct CachedEvaluation {
    // Inline, so that any static initialised from them sees them ready.
    inline static const QString currentEngineVersion = QStringLiteral("stockfish-19-r6");
    inline static const QString engineRevision = QStringLiteral("r6");

    QString fenKey;
    int depth = 0;
    int multiPV = 0;
    std::vector<CachedLine> lines; // best first
    double timestamp = 0;          // seconds since 2001-01-01 00:00:00 UTC
    QString engineVersion;

    double secondsSince1970() const;
    // Now, as a timestamp.
    static double now();

    // The stored payload: compact JSON with the six keys; absent scores are
    // left out. Nothing when a number is not finite.
    std::optional<QByteArray> encode() const;
    // All six keys and every line's "movesLAN" are required.
    static std::optional<CachedEvaluation> decode(const QByteArray& payload);

    std::optional<QJsonObject> toJson() const;
    static std::optional<CachedEvaluation> fromJson(const QJsonObject& object);

    bool operator==(const CachedEvaluation&) const = default;
};

// A snapshot of a cache's counters.
struct CacheStats {
    int positionCount = 0;
    int hitCount = 0;
    int missCount = 0;

    bool operator==(const CacheStats&) const = default;
};

} // namespace corvane
