// The AppState operations that open games from elsewhere than a local file:
// a pasted address, a library record, a Chess.com game fetched again.
#include "app/state/AppState.h"

#include "app/state/OnlineAccountsStore.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/library/VariationPath.h"
#include "core/model/BoardOrientationRule.h"
#include "core/online/GameURLResolver.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/ToastSink.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

namespace corvane {

namespace {

// The match is a case-insensitive substring test, so a tag holding only "Chess.com" passes as well
// as a full link to a game.
bool isChessComAddress(const QString& address) {
    return address.toLower().contains(QStringLiteral("chess.com"));
}

} // namespace

// The common last step of opening a game: it wraps the document in a session, attaches the
// analysis, then hands the session to the store. The returned pointer is borrowed, as the store
// takes over the shared pointer built here.
GameSession* AppState::addSession(std::shared_ptr<GameDocument> document, bool liveAnalysis) {
    auto session = std::make_shared<GameSession>(std::move(document), sessionServices());
    GameDocument& doc = session->document();
    // Only a session opened with live analysis has its board turned here; the one that
    // applyRefreshedClocks adds passes false and skips this block.
    if (liveAnalysis) {
        // Without an accounts store the set is empty, and the rule has only the two player tags
        // and the document's viewer name to go by.
        const QSet<QString> myNames =
            services_.onlineAccounts ? services_.onlineAccounts->normalizedUsernames() : QSet<QString>();
        const GameTags& tags = doc.tags();
        if (BoardOrientationRule::shouldFlip(tags.white, tags.black, doc.viewerUsername(), myNames))
            session->gameVM().setBoardFlipped(true);
    }
    AnalysisViewModel& analysis = session->analysisVM();
    analysis.setCurrentDocument(&doc);
    analysis.loadCachedAnalysis(doc, false);
    if (liveAnalysis)
        analysis.setLiveAnalysis(true, doc.currentNode());
    // Taken before the move below, which leaves the local shared pointer empty.
    GameSession* raw = session.get();
    sessionsStore_.add(std::move(session));
    moveLiveAnalysisTo(*raw);
    revealFocusedSession();
    return raw;
}

// Returns null in one case only, a game that does not parse, after the error has been shown.
// Otherwise it returns the session, with the board on the requested move when one was found.
GameSession* AppState::openLibraryGame(const LibraryGame& game, qint64 ply,
                                       const std::optional<QString>& variationPath, bool atParent) {
    // Recorded even when the game turns out unreadable.
    RecentFilesManager::recordLibraryGame(game.id());
    GameSession* session = sessionsStore_.focusedSession();
    // Only the focused session can be reused, and only for a game that has a URL. Without the test
    // on game.url, a record and a document that both lack one would compare equal and pass for the
    // same game.
    const bool reuse = session && game.url && session->document().fileURL() == game.url;
    if (!reuse) {
        // The library's parsed copy spares a second parse; the session edits
        // it, so the cache lets go of it. Only a failure is parsed again, for its reason.
        std::shared_ptr<GameDocument> document = gameLibrary_.parsedDocument(game);
        if (document) {
            gameLibrary_.evictParsedDocuments(QList<QUuid>{game.id()});
        } else {
            try {
                document = PGNDocumentImporter::parse(game.pgn);
            } catch (const std::exception& error) {
                ui_.presentError(QStringLiteral("Impossible d'ouvrir la partie : ") + errorText(error));
                return nullptr;
            }
        }
        // Past this point session is not null: it is either the reused one or the one just added.
        session = addSession(std::move(document), true);
    }
    // Set on a reused session too, since it may have been opened without going through the
    // library.
    session->document().setLibraryGameID(game.id());
    GameDocument& doc = session->document();
    // The variation path is tried first. The fallback counts plies from 1 along the main line: ply
    // 1 is mainLine()[0], and in a line of 40 moves ply 40 is the last one, while ply 0 or 41
    // finds nothing and leaves the board where it is.
    MoveNode::Ptr target = VariationPath::resolve(doc.root(), ply, variationPath);
    // Both bounds are checked on the signed value before the cast, because a negative ply turned
    // into size_t would become a huge index.
    if (!target && ply >= 1 && ply <= qint64(doc.mainLine().size()))
        target = doc.mainLine()[size_t(ply - 1)];
    // Steps back one move, to show the position in which the move was played. A node without a
    // parent is kept as it is.
    if (target && atParent && target->parent())
        target = target->parent();
    if (target)
        session->gameVM().goToNode(target);
    // addSession has already done this for a new session; the reused one depends on this call.
    revealFocusedSession();
    return session;
}

// The completion gets nothing on success and a text for the user on failure. Each path through the
// resolver's callback calls it exactly once, even when the state has gone, so a caller can wait on
// it.
void AppState::openGameFromURL(const QString& text, OpenURLCompletion done) {
    GameURLResolver::resolve(text, [state = QPointer<AppState>(this), text,
                                    done = std::move(done)](GameURLResolver::Outcome outcome) {
        if (!state) {
            done(userText(GameURLError::notFound));
            return;
        }
        if (!outcome.pgn) {
            // An outcome with neither a PGN nor an error is reported as not found.
            done(userText(outcome.error.value_or(GameURLError::notFound)));
            return;
        }
        // The non-throwing parse is enough here, because an unreadable PGN gets the same message
        // as a missing game.
        std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(*outcome.pgn);
        if (!document) {
            done(userText(GameURLError::notFound));
            return;
        }
        // The text as pasted: reopening it later asks the same address.
        document->mutateTags([&](GameTags& tags) { tags.site = text; });
        document->setSourceIdentifier(text);
        const std::optional<OnlinePlatform> platform = GameURLResolver::platform(text);
        // Recorded only after the PGN has parsed, so a failed address does not enter the recent
        // files. The player names are read here because the document is moved away just below.
        RecentFilesManager::recordOnlineGame(text, document->tags().white, document->tags().black,
                                             platform ? std::optional(rawValue(*platform)) : std::nullopt);
        state->openDocument(std::move(document));
        done(std::nullopt);
    });
}

// The "Link" tag goes before Site: Chess.com exports write the bare site name in Site and the
// address of the game in "Link". For a game opened by openGameFromURL without a "Link" tag, the
// result is the pasted text.
std::optional<QString> AppState::gameAddress(const GameDocument& document) {
    const GameTags& tags = document.tags();
    const auto link = tags.other.constFind(QStringLiteral("Link"));
    if (link != tags.other.cend())
        return *link;
    // PGN writes "?" for an unknown value, so it counts as no address.
    if (tags.site == u"?")
        return std::nullopt;
    return tags.site;
}

bool AppState::canRefreshChessComClocks() const {
    const GameSession* session = sessionsStore_.focusedSession();
    if (!session)
        return false;
    const std::optional<QString> address = gameAddress(session->document());
    if (!address || !isChessComAddress(*address))
        return false;
    // A single clock on the main line is enough to answer no. Side variations are not looked at,
    // and a game without moves passes.
    for (const MoveNode::Ptr& node : session->document().mainLine()) {
        if (node->clockSecondsRemaining())
            return false;
    }
    return true;
}

// Here the completion may be empty, and it is called whether or not anything was fetched. The
// clocks are not checked again: canRefreshChessComClocks answers that beforehand.
void AppState::refreshChessComClocks(std::function<void()> done) {
    const GameSession* session = sessionsStore_.focusedSession();
    const std::optional<QString> address = session ? gameAddress(session->document()) : std::nullopt;
    if (!address || !isChessComAddress(*address)) {
        if (done)
            done();
        return;
    }
    // The address goes as written in the tag: the library matches it exactly.
    GameURLResolver::resolve(*address, [state = QPointer<AppState>(this), address = *address,
                                        done = std::move(done)](GameURLResolver::Outcome outcome) {
        // The result is applied before the completion runs, so the completion already sees the new
        // session or the error.
        if (state)
            state->applyRefreshedClocks(address, outcome.pgn);
        if (done)
            done();
    });
}

// The answer must pass three checks in turn: a PGN was received, it contains clocks, and it
// parses. The library and the open sessions are untouched until all three have passed.
void AppState::applyRefreshedClocks(const QString& address, const std::optional<QString>& pgn) {
    if (!pgn) {
        toastError(QStringLiteral("Impossible de rafraîchir le PGN — chess.com n'a pas répondu"));
        return;
    }
    // Clocks are written in PGN comments as commands such as [%clk 0:09:58], so a text search can
    // tell before any parsing.
    if (!pgn->contains(QStringLiteral("%clk"))) {
        showToast(QStringLiteral("PGN rafraîchi mais chess.com n'a toujours pas écrit les horloges — "
                                 "réessaye plus tard"),
                  ToastLevel::warning, QStringLiteral("clock.badge.exclamationmark"), 3);
        return;
    }
    // Parsed before the library is touched, so that an unreadable answer cannot replace a stored
    // game.
    std::shared_ptr<GameDocument> document;
    try {
        document = PGNDocumentImporter::parse(*pgn);
    } catch (const std::exception& error) {
        toastError(QStringLiteral("PGN reçu invalide : ") + errorText(error));
        return;
    }
    // The first game with this exact address is replaced, and the loop ends at once, so games() is
    // not walked any further after the library has changed. Without a match, the game only opens
    // in a session.
    for (const LibraryGame& game : gameLibrary_.games()) {
        if (game.url && game.url->toString() == address) {
            gameLibrary_.replacePGN(game.id(), *pgn);
            break;
        }
    }
    // The session without clocks stays open beside it.
    addSession(std::move(document), false);
    showToast(QStringLiteral("Horloges récupérées"), ToastLevel::success, QStringLiteral("clock.fill"), 3);
}

} // namespace corvane
