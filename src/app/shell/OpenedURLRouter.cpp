/*
 * Turns command-line arguments into URLs and acts on a list of them in two passes. Links with an
 * authorisation scheme go to the OAuth flow, if there is one, and its answer comes back through a
 * callback as a toast. Then at most one file is opened, after the hub is dismissed and the main
 * window brought forward.
 */
#include "app/shell/OpenedURLRouter.h"

#include "app/state/AppState.h"
#include "app/state/LichessOAuth.h"
#include "app/windows/AppNavigator.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace corvane {

namespace {

bool isAuthorisationScheme(const QString& scheme) {
    return scheme == u"com.dova.corvane" || scheme == u"corvane";
}

// The last suffix alone counts, whatever its case: `Games.PGN` gives `pgn`, `a.b.corvane` gives
// `corvane`.
QString lowerExtension(const QUrl& url) {
    return QFileInfo(url.path()).suffix().toLower();
}

void bringMainWindowForward(AppNavigator& navigator) {
    navigator.dismissHub();
    AppWindow* main = navigator.ensureMainWindow();
    main->setWindowOpacity(1.0);
    main->bringToFront();
}

} // namespace

void OpenedURLRouter::route(const QList<QUrl>& urls, AppState& appState, AppNavigator& navigator,
                            LichessOAuth* oauth) {
    for (const QUrl& url : urls) {
        // Without a flow there is nothing a callback could answer.
        if (!oauth || url.scheme().isEmpty() || !isAuthorisationScheme(url.scheme()))
            continue;
        // The lambda captures nothing, so it stays valid however late the flow answers, even after
        // `route` has returned.
        oauth->handleCallback(url, [](LichessOAuth::Result result) {
            if (result.ok()) {
                if (QWidget* window = QApplication::activeWindow())
                    window->activateWindow();
                showToast(QStringLiteral("Compte Lichess connecté."), ToastLevel::success,
                          QStringLiteral("checkmark.circle.fill"), 3);
            } else {
                showToast(QStringLiteral("Connexion Lichess : ") + result.tokenOrError(), ToastLevel::error,
                          QStringLiteral("xmark.octagon.fill"), 5);
            }
        });
    }
    const auto firstWith = [&](const QString& extension) -> std::optional<QUrl> {
        for (const QUrl& url : urls) {
            if (url.isLocalFile() && lowerExtension(url) == extension)
                return url;
        }
        return std::nullopt;
    };
    // The whole list is searched for a pack before a PGN is looked for: given a.pgn then
    // b.corvane, b.corvane is read and a.pgn is left alone.
    if (const auto pack = firstWith(QString::fromLatin1(packExtension))) {
        bringMainWindowForward(navigator);
        appState.readPackFile(*pack);
        return;
    }
    if (const auto pgn = firstWith(QStringLiteral("pgn"))) {
        bringMainWindowForward(navigator);
        appState.openPGNFile(pgn->toLocalFile());
    }
}

QList<QUrl> OpenedURLRouter::urlsFromArguments(const QStringList& arguments,
                                               const QString& workingDirectory) {
    QList<QUrl> urls;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        // A plain path such as `games/a.pgn` also parses as a valid URL, only without a scheme, so
        // the scheme decides: this one falls to the last branch and is resolved against `base`.
        const QUrl asURL(argument, QUrl::StrictMode);
        if (asURL.isValid() && isAuthorisationScheme(asURL.scheme())) {
            urls << asURL;
        } else if (asURL.isValid() && asURL.scheme() == u"file") {
            urls << QUrl::fromLocalFile(QFileInfo(asURL.toLocalFile()).absoluteFilePath());
        } else {
            urls << QUrl::fromLocalFile(QFileInfo(base, argument).absoluteFilePath());
        }
    }
    return urls;
}

} // namespace corvane
