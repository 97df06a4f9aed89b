/*
 * Sorts a callback link into one of two failures, a malformed link or a state that matches no
 * pending flow, and hands it to `done` later; `ok` stays false on both paths.
 */
#include "app/shell/LichessOAuth.h"

#include <QTimer>
#include <QUrlQuery>

namespace corvane {

void LichessOAuth::handleCallback(const QUrl& url, std::function<void(Result)> done) {
    Result result;
    const QString scheme = url.scheme();
    const bool ours = scheme == u"com.dova.corvane" || scheme == u"corvane";
    bool hasState = false;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // An empty value counts as absent: a query of `state=` gives the malformed answer,
        // `state=x` the mismatch.
        if (name == u"state" && !value.isEmpty())
            hasState = true;
    }
    if (!ours || url.host() != u"oauth" || !hasState)
        result.tokenOrError = QStringLiteral("Callback Lichess malformée.");
    else
        result.tokenOrError =
            QStringLiteral("Réponse OAuth invalide (state mismatch). Relancez la connexion.");
    // Asynchronous like the real exchange, so callers never depend on the order.
    QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
}

} // namespace corvane
