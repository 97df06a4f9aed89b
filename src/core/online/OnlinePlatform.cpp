/*
 * Converts between the two services and their texts: the stored form, the display name, the icon
 * name, and two looser readings of links and free text. The two loose readings test the names in
 * opposite order, so they can disagree on a text holding both.
 */
#include "core/online/OnlinePlatform.h"

namespace corvane {

QString rawValue(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QStringLiteral("chesscom") : QStringLiteral("lichess");
}

// Reads back what rawValue writes; "Lichess" with a capital gives nothing.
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

QString symbolName(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QStringLiteral("globe.americas.fill")
                                                : QStringLiteral("globe.europe.africa.fill");
}

// Callers fold the case first: "Lichess.org" as typed matches nothing.
std::optional<OnlinePlatform> onlinePlatformFromURLString(const QString& text) {
    // The link domains are fixed: the configurable hosts are where requests go,
    // not what a pasted address is recognised by.
    if (text.contains(QLatin1String("lichess.org")))
        return OnlinePlatform::lichess;
    if (text.contains(QLatin1String("chess.com")))
        return OnlinePlatform::chesscom;
    return std::nullopt;
}

std::optional<OnlinePlatform> detectOnlinePlatform(const QString& text) {
    const QString lower = text.toLower();
    // The dotless stored form counts only as the entire text, so "chesscom" matches but "my
    // chesscom games" does not.
    if (lower.contains(QLatin1String("chess.com")) || lower == QLatin1String("chesscom"))
        return OnlinePlatform::chesscom;
    if (lower.contains(QLatin1String("lichess")))
        return OnlinePlatform::lichess;
    return std::nullopt;
}

} // namespace corvane
