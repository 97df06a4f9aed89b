#pragma once

#include <QDateTime>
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
    std::optional<QString> platform;
    std::optional<QString> siteURL;
    double whiteAccuracy = 0;
    double blackAccuracy = 0;
    qint64 brilliant = 0;
    qint64 excellent = 0;

    bool operator==(const AnalyzedGameRow&) const = default;
};

} // namespace corvane
