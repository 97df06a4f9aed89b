#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The online service a game or an account belongs to.
enum class OnlinePlatform { chesscom, lichess };

// "chesscom" or "lichess", the form every stored record carries.
QString rawValue(OnlinePlatform platform);
// Exactly the two raw values, case-sensitive.
std::optional<OnlinePlatform> onlinePlatformFromRawValue(const QString& raw);
QString displayName(OnlinePlatform platform);

// Guesses the service from free text (a Site tag, an address, a stored
// platform text); Chess.com wins when both names appear.
std::optional<OnlinePlatform> detectOnlinePlatform(const QString& text);

} // namespace corvane
