#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace corvane {

// The online service a game or an account belongs to.
enum class OnlinePlatform { chesscom, lichess };

// "chesscom" or "lichess", the form every stored record carries.
QString rawValue(OnlinePlatform platform);
// Exactly the two raw values, case-sensitive.
std::optional<OnlinePlatform> onlinePlatformFromRawValue(const QString& raw);
QString displayName(OnlinePlatform platform);
// The name of its icon in the symbol table.
QString symbolName(OnlinePlatform platform);
// Every platform, in the order pickers list them.
constexpr std::array<OnlinePlatform, 2> allOnlinePlatforms{OnlinePlatform::chesscom, OnlinePlatform::lichess};

inline size_t qHash(OnlinePlatform platform, size_t seed = 0) {
    return ::qHash(int(platform), seed);
}

// Guesses the service from free text (a Site tag, an address, a stored
// platform text); Chess.com wins when both names appear.
std::optional<OnlinePlatform> detectOnlinePlatform(const QString& text);
// The service of a game address or a host name, on the text as given (no
// case folding); Lichess wins when both names appear.
std::optional<OnlinePlatform> onlinePlatformFromURLString(const QString& text);

} // namespace corvane
