#pragma once

#include "core/online/OnlinePlatform.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane {

// The summary of one game downloaded from a service. Kept in memory only.
struct OnlineGame {
    // Unique within its platform, as the importer forms it: the row identity.
    QString id;
    OnlinePlatform platform = OnlinePlatform::lichess;
    QString white;
    QString black;
    std::optional<int> whiteElo;
    std::optional<int> blackElo;
    // "1-0", "0-1", "1/2-1/2" or "*".
    QString result;
    std::optional<QString> timeControl;
    // The service's speed category ("blitz", "rapid" …).
    std::optional<QString> timeClass;
    // The ECO code for Lichess, the opening's label for Chess.com.
    std::optional<QString> ecoCode;
    std::optional<QString> ecoName;
    std::optional<QDateTime> endDate;
    std::optional<QUrl> url;
    QString pgn;

    // Every field counts: an absent value differs from any present one.
    bool operator==(const OnlineGame&) const = default;
};

size_t qHash(const OnlineGame& game, size_t seed = 0);

} // namespace corvane
