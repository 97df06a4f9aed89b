#include "core/online/OnlinePlatform.h"

namespace corvane {

QString rawValue(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QStringLiteral("chesscom") : QStringLiteral("lichess");
}

std::optional<OnlinePlatform> onlinePlatformFromRawValue(const QString& raw) {
    if (raw == QLatin1String("chesscom"))
        return OnlinePlatform::chesscom;
    if (raw == QLatin1String("lichess"))
        return OnlinePlatform::lichess;
    return std::nullopt;
}

QString displayName(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QStringLiteral("Chess.com") : QStringLiteral("Lichess");
}

std::optional<OnlinePlatform> detectOnlinePlatform(const QString& text) {
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("chess.com")) || lower == QLatin1String("chesscom"))
        return OnlinePlatform::chesscom;
    if (lower.contains(QLatin1String("lichess")))
        return OnlinePlatform::lichess;
    return std::nullopt;
}

} // namespace corvane
