#pragma once

#include "concurrency/Hook.h"
#include "core/online/OnlinePlatform.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Why an address gave no game, in the words shown to the user.
enum class GameURLError { empty, malformed, insecureScheme, notFound };
QString userText(GameURLError error);

// Fetches the PGN text of a game from its web address on Lichess or Chess.com.
namespace GameURLResolver {

// The PGN text, or the resolver's error, or neither for any other failure
// (no answer, a refused request).
struct Outcome {
    std::optional<QString> pgn;
    std::optional<GameURLError> error;
};
using Completion = std::function<void(Outcome)>;

// Calls `done` once, on the UI thread. Until the online clients install their
// resolver, no address reaches a service and every one fails as unreachable.
void resolve(const QString& url, Completion done);

// The service a link belongs to, by its host when it parses as an address
// with one, else by the whole text; both lower-cased.
std::optional<OnlinePlatform> platform(const QString& text);

// Installed by the online clients; called on the UI thread, it must call `done` there.
Hook<void(const QString& url, Completion done)>& implementation();

} // namespace GameURLResolver

} // namespace corvane
