/*
 * Turns a game listed by the online explorer into an open document or a library entry. The PGN
 * text comes through the callbacks in Services, or through GameURLResolver when the source has a
 * page, and must pass readGame before a document is made of it. Closures that need AppState after
 * a fetch hold it as a QPointer, so a result that comes after its destruction is dropped.
 */
#include "app/state/OnlineExplorerTasks.h"

#include "app/state/AppState.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/online/GameURLResolver.h"
#include "core/onlineservices/LichessService.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/ToastSink.h"

#include <QPointer>

namespace corvane::OnlineExplorerTasks {

namespace {

void failed() {
    toastError(failureMessage());
}

// A game the explorer found reached a position: a text that gives no move,
// such as an error page, is no such game.
std::shared_ptr<GameDocument> readGame(const std::optional<QString>& pgn) {
    // A missing text and one the importer refuses both end as null, so callers have a single case
    // to test.
    std::shared_ptr<GameDocument> document = pgn ? PGNDocumentImporter::tryParse(*pgn) : nullptr;
    if (!document || document->mainLine().empty())
        return nullptr;
    return document;
}

} // namespace

Services lichessServices(LichessService& lichess, SerialExecutor& background) {
    Services services;
    // The client and the executor are held by reference: both must outlive the returned Services
    // and its copies, and the client any fetch still running.
    services.fetchPGN = [&lichess, &background](const OnlineGamePGNSource& source,
                                                std::function<void(std::optional<QString>)> done) {
        // Nobody waits for the future: the text comes back through the UI thread.
        (void)background.submit([&lichess, source, done = std::move(done)](std::stop_token token) {
            std::optional<QString> pgn = lichess.sourcePGN(source, token);
            postToMainThread([done, pgn = std::move(pgn)] { done(pgn); });
        });
    };
    services.mastersPGNURL = [&lichess](const QString& id) { return lichess.mastersPGNURL(id); };
    services.siteRoot = lichess.hostURL(OnlineHost::lichessSite, QString()).toString();
    return services;
}

QString failureMessage() {
    return QStringLiteral("Impossible de récupérer cette partie depuis Lichess.");
}

void openOnlineGamePage(AppState& appState, const QString& pageURL) {
    appState.openGameFromURL(pageURL, [](std::optional<QString> message) {
        if (message)
            toastError(*message);
    });
}

void openOnlineMastersGame(AppState& appState, const Services& services, const OnlineGameHit& hit,
                           const OnlineGamePGNSource& source) {
    fetchOnlineGameDocument(services, hit, source,
                            [state = QPointer<AppState>(&appState)](std::shared_ptr<GameDocument> document) {
                                // A null document has already had its toast in
                                // fetchOnlineGameDocument, so nothing more is said here.
                                if (document && state)
                                    state->openDocument(std::move(document));
                            });
}

void fetchOnlineGameDocument(const Services& services, const OnlineGameHit& hit,
                             const OnlineGamePGNSource& source,
                             std::function<void(std::shared_ptr<GameDocument>)> done) {
    // With no fetcher, `done` runs before this function returns; callers must not count on it
    // coming later.
    if (!services.fetchPGN) {
        failed();
        done(nullptr);
        return;
    }
    // Worked out before the fetch, so that the closure keeps neither `services` nor `hit`,
    // references that may be gone when the text arrives.
    const std::optional<QUrl> address =
        services.mastersPGNURL ? services.mastersPGNURL(hit.game.id) : std::nullopt;
    services.fetchPGN(source, [address, done = std::move(done)](std::optional<QString> pgn) {
        std::shared_ptr<GameDocument> document = readGame(pgn);
        if (!document) {
            failed();
            done(nullptr);
            return;
        }
        // Set even without an address, so that no identifier from the import remains.
        document->setSourceIdentifier(address ? std::optional(address->toString()) : std::nullopt);
        done(std::move(document));
    });
}

void addOnlineGameToLibrary(AppState& appState, const Services& services, const OnlineGamePGNSource& source) {
    const std::optional<QString> page = source.webURL(services.siteRoot);
    // Shared by both routes below, so that a resolved page and a fetched text are read, tagged and
    // reported alike.
    auto add = [state = QPointer<AppState>(&appState), page](const std::optional<QString>& pgn) {
        std::shared_ptr<GameDocument> document = readGame(pgn);
        if (!document) {
            failed();
            return;
        }
        // Done before the import, so that the library receives the document with its page; without
        // one, the Site tag stays as read.
        if (page)
            document->mutateTags([&](GameTags& tags) { tags.site = *page; });
        if (state)
            state->importToLibrary({document});
    };
    // A page takes precedence over the fetcher, which may then be empty.
    if (page) {
        GameURLResolver::resolve(*page, [add](GameURLResolver::Outcome outcome) { add(outcome.pgn); });
        return;
    }
    if (!services.fetchPGN) {
        failed();
        return;
    }
    services.fetchPGN(source, add);
}

} // namespace corvane::OnlineExplorerTasks
