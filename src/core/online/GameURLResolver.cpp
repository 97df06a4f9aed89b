/*
 * Routes a game address to the resolver held in a hook shared by the whole process, gives the
 * user's wording for each error, and matches a link to its service. The hook is created on first
 * use and may still be empty when an address arrives.
 */
#include "core/online/GameURLResolver.h"

#include <QUrl>

namespace corvane {

QString userText(GameURLError error) {
    switch (error) {
    case GameURLError::empty:
        return QStringLiteral("Aucune adresse saisie");
    case GameURLError::malformed:
        return QStringLiteral("Adresse illisible");
    case GameURLError::insecureScheme:
        return QStringLiteral("Seules les adresses https sont acceptées");
    case GameURLError::notFound:
        return QStringLiteral("Impossible d'extraire un PGN depuis cette URL");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

namespace GameURLResolver {

void resolve(const QString& url, Completion done) {
    // With an empty hook, done runs before resolve returns.
    if (auto resolver = implementation().get())
        resolver(url, std::move(done));
    else
        done(Outcome{});
}

std::optional<OnlinePlatform> platform(const QString& text) {
    const QUrl url(text);
    // "lichess.org/abc" parses as a path without a host, so it takes the whole-text search below.
    if (url.isValid() && !url.host().isEmpty())
        return onlinePlatformFromURLString(url.host().toLower());
    return onlinePlatformFromURLString(text.toLower());
}

Hook<void(const QString& url, Completion done)>& implementation() {
    static Hook<void(const QString&, Completion)> hook;
    return hook;
}

} // namespace GameURLResolver

} // namespace corvane
