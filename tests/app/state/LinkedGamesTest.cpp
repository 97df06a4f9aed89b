/*
 * Opens games from pasted links and from the library, and refreshes the missing clocks of
 * Chess.com games, through the application state and a loopback server. A test registers the
 * server's answers, starts an action on state, and waits for its callback, which comes back
 * through Qt's event loop. It then looks at the sessions, the recent files, the library and the
 * recorded toasts, since one action may touch several of them. Failed actions are held to the
 * opposite: a message, and no new session.
 */
#include "app/state/AppState.h"
#include "app/state/LinkServerFixture.h"
#include "app/state/StateFixture.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::HttpAnswer;

// The number at the end must match the one given to serveChessComGame, whose routes are built from
// it.
const QString chessComLink = QStringLiteral("https://www.chess.com/game/live/4242");
const QByteArray withClocks = "[Event \"Live\"]\n[White \"Ann\"]\n[Black \"Ben\"]\n\n"
                              "1. e4 {[%clk 0:02:59]} e5 {[%clk 0:02:58]} 1-0\n";

class LinkedGamesTest : public test::StateFixture {
  protected:
    // What openGameFromURL answered once it has.
    std::optional<QString> open(const QString& text) {
        // Two levels of optional: the outer one tells whether the callback has run, the inner one
        // is its answer, where nullopt means success and a text says what failed.
        std::optional<std::optional<QString>> answer;
        state.openGameFromURL(text, [&](std::optional<QString> message) { answer = std::move(message); });
        // The answer is queued on Qt's event loop, so a wait that blocked this thread would keep
        // it from arriving.
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); })) << text.toStdString();
        // A missing answer becomes a text of its own, so that it cannot be mistaken for nullopt,
        // the sign of success.
        return answer.value_or(QStringLiteral("(no answer)"));
    }
    // Refreshes the focused game's clocks and waits for the outcome.
    void refreshClocks() {
        bool done = false;
        state.refreshChessComClocks([&] { done = true; });
        // ASSERT leaves only this helper, not the test that called it, and works only in functions
        // returning void. That is why open(), which returns a value, uses EXPECT instead.
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    GameSession* focus(const QString& pgn) { return state.openDocument(PGNDocumentImporter::parse(pgn)); }
    GameSession* focused() { return state.sessionsStore().focusedSession(); }
    size_t sessionCount() { return state.sessionsStore().sessions().size(); }

    // As a member of the derived class it is built after whatever StateFixture sets up, and
    // destroyed before it. LinkServer needs that order, because it must come after the scoped
    // settings.
    test::LinkServer links;
};

TEST_F(LinkedGamesTest, APastedLinkOpensItsGameAndIsRememberedTrimmed) {
    links.server.route("GET", "/game/export/AbCd1234.pgn",
                       {HttpAnswer::withStatus(200, "[White \"Anna\"]\n[Black \"Lee\"]\n\n1. d4 d5 *\n")});
    const QString pasted = "   https://lichess.org/AbCd1234\n";
    EXPECT_EQ(open(pasted), std::nullopt);
    ASSERT_EQ(sessionCount(), 1u);
    const GameDocument& doc = focused()->document();
    EXPECT_EQ(doc.tags().site, pasted) << "as pasted, spaces included";
    EXPECT_EQ(doc.sourceIdentifier(), pasted);
    EXPECT_EQ(doc.mainLine().size(), 2u);
    auto recents = RecentFilesManager::loadOnlineRecents();
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0].url, "https://lichess.org/AbCd1234");
    EXPECT_EQ(recents[0].white, "Anna");
    EXPECT_EQ(recents[0].platform, "lichess");

    // Again, and a plain-http Lichess address: the service's test comes before the scheme's.
    EXPECT_EQ(open(pasted), std::nullopt);
    EXPECT_EQ(open("http://lichess.org/AbCd1234"), std::nullopt);
    // Each opening adds a session, even for an address already open, whereas the recents below
    // merge equal addresses and list the latest first.
    EXPECT_EQ(sessionCount(), 3u);
    recents = RecentFilesManager::loadOnlineRecents();
    ASSERT_EQ(recents.size(), 2u) << "one entry per trimmed address";
    EXPECT_EQ(recents[0].url, "http://lichess.org/AbCd1234");
    EXPECT_EQ(recents[1].url, "https://lichess.org/AbCd1234");
}

TEST_F(LinkedGamesTest, AFailedLinkSaysWhyAndChangesNothing) {
    links.server.route("GET", "/game/export/Junk1234.pgn", {HttpAnswer::withStatus(200, "1. zz9 *")});
    const QString cannot = "Impossible d'extraire un PGN depuis cette URL";
    // The web address is refused for its scheme before anything is fetched. The failures after it
    // share one message, whether the link names no game, the server answers 404 or the text holds
    // no playable move.
    const std::pair<QString, QString> cases[] = {
        {"", "Aucune adresse saisie"},
        {" \n ", "Aucune adresse saisie"},
        {"http://example.test/game.pgn", "Seules les adresses https sont acceptées"},
        {"https://lichess.org/@/someone", cannot},
        // Not served: 404.
        {"https://lichess.org/Gone1234", cannot},
        // Served, but no game in it.
        {"https://lichess.org/Junk1234", cannot},
        {"https://www.chess.com/game/live/1", cannot},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(open(text), message) << text.toStdString();
    // Counted after the whole table, so a session left behind by one of the cases would show here.
    EXPECT_EQ(sessionCount(), 0u);
    EXPECT_TRUE(RecentFilesManager::loadOnlineRecents().empty());
}

TEST_F(LinkedGamesTest, ALibraryGameOpensAtTheAskedMove) {
    const QString moves =
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 (6... d6 7. c3) 7. Bb3 *";
    // addGames returns the games as the library stored them; the identity compared below is taken
    // from that result.
    LibraryGame game =
        state.gameLibrary()
            .addGames({GameLibrary::makeLibraryGame(*PGNDocumentImporter::parse("[White \"A\"]\n\n" + moves),
                                                    QDateTime::currentDateTimeUtc())})
            .front();
    struct Case {
        qint64 ply;
        std::optional<QString> path;
        QString expectedSAN; // empty: the root, where the document starts
    };
    // Ply 12 is Black's sixth move, b5 in the main line and d6 in the variation. With "12:1", ply
    // 12 gives d6 and ply 13 its continuation c3. "12:5" names a branch that does not exist, so
    // the main line answers with b5, then Bb3. Ply 99 lies past the thirteen plies and, without a
    // path, leaves the game at its start.
    const Case cases[] = {
        {12, std::nullopt, "b5"}, {12, "12:1", "d6"}, {13, "12:1", "c3"},  {0, std::nullopt, ""},
        {99, std::nullopt, ""},   {12, "12:5", "b5"}, {13, "12:5", "Bb3"}, // a path gone astray falls back to
                                                                           // the main line, up to its last
                                                                           // ply
    };
    for (const Case& c : cases) {
        // Each case opens a new session although the earlier ones carry the same library identity:
        // the game has no address yet, and the address is what lets a session be reused.
        GameSession* session = state.openLibraryGame(game, c.ply, c.path);
        ASSERT_TRUE(session);
        EXPECT_EQ(session, focused());
        const MoveNode::Ptr& current = session->document().currentNode();
        // The root has no move and so no SAN, which is read here as the empty text of the table.
        EXPECT_EQ(current->san().value_or(QString()), c.expectedSAN) << c.ply;
        EXPECT_TRUE(session->analysisVM().liveAnalysisEnabled());
        // Its analysis never files a second record of it, even once edited.
        EXPECT_EQ(session->document().libraryGameID(), game.id());
    }
    EXPECT_EQ(sessionCount(), std::size(cases));

    // A session showing the game's address is moved instead of opening another.
    game.url = QUrl("https://example.test/partie/7");
    auto shown = PGNDocumentImporter::parse("[White \"A\"]\n\n" + moves);
    // Reuse compares the library game's url with the document's file URL, so both must hold the
    // same address.
    shown->setFileURL(*game.url);
    GameSession* showing = state.openDocument(shown);
    EXPECT_EQ(state.openLibraryGame(game, 3), showing);
    // The reused session was opened without the library, and takes on the game's identity when it
    // is moved.
    EXPECT_EQ(showing->document().libraryGameID(), game.id());
    EXPECT_EQ(showing->document().currentNode()->san(), QString("Nf3"));
    EXPECT_EQ(sessionCount(), std::size(cases) + 1);

    // An unreadable game is reported, yet still recorded first.
    LibraryGame damaged = game;
    // With the address kept, the session already showing it would be reused and the unreadable
    // text would not be what is tested.
    damaged.url.reset();
    damaged.pgn = "1. zz9 *";
    EXPECT_EQ(state.openLibraryGame(damaged, 3), nullptr);
    EXPECT_TRUE(state.showError());
    ASSERT_TRUE(state.ui().errorMessage());
    EXPECT_TRUE(state.ui().errorMessage()->startsWith("Impossible d'ouvrir la partie : "))
        << state.ui().errorMessage()->toStdString();
    const auto recent = RecentFilesManager::recentFiles(&state.gameLibrary());
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(std::get<QUuid>(recent.front().source), game.id());
}

TEST_F(LinkedGamesTest, OnlyAFocusedChessComGameWithoutClocksCanBeRefreshed) {
    EXPECT_FALSE(state.canRefreshChessComClocks()) << "no game";
    struct Case {
        const char* pgn;
        bool can;
    };
    // The Link tag, when present, outweighs Site: a Lichess link on a Chess.com site forbids the
    // refresh, and the reverse allows it. Letter case does not matter, the bare name without an
    // address or moves is enough, and a clock on a single move already rules the refresh out.
    const Case cases[] = {
        {"[Site \"https://www.Chess.com/game/live/1\"]\n\n1. e4 e5 *", true},
        {"[Site \"Chess.com\"]\n\n*", true},
        {"[Site \"https://www.chess.com/game/live/1\"]\n\n1. e4 e5 {[%clk 0:02:58]} *", false},
        {"[Site \"https://www.chess.com/game/live/1\"]\n[Link \"https://lichess.org/AbCd1234\"]\n\n1. e4 *",
         false},
        {"[Site \"https://lichess.org/x\"]\n[Link \"https://www.chess.com/game/live/1\"]\n\n1. e4 *", true},
        {"[Site \"?\"]\n\n1. e4 *", false},
    };
    // Each game becomes the focused one in turn, and the earlier sessions stay open without
    // affecting the answer.
    for (const Case& c : cases) {
        focus(c.pgn);
        EXPECT_EQ(state.canRefreshChessComClocks(), c.can) << c.pgn;
    }
}

TEST_F(LinkedGamesTest, RefreshedClocksReplaceTheLibraryCopyAndOpenTheGameAgain) {
    GameLibrary& library = state.gameLibrary();
    const GameFolder folder = library.createFolder("Blitz");
    LibraryGame stored = GameLibrary::makeLibraryGame(
        *PGNDocumentImporter::parse("[Site \"" + chessComLink + "\"]\n\n1. e4 e5 1-0"),
        QDateTime::currentDateTimeUtc());
    stored.url = QUrl(chessComLink);
    stored.folderID = folder.id();
    stored = library.addGames({stored}).front();
    library.addTag(QUuid::createUuid(), stored.id());
    // addTag changes the library's record, not this copy. Without reading it again, the tags
    // compared at the end would be those from before the tag was added.
    stored = *library.game(stored.id());

    // Opened from its text and not through openLibraryGame; the address in its Site tag is what it
    // shares with the library copy.
    GameSession* old = focus("[Site \"" + chessComLink + "\"]\n\n1. e4 e5 1-0");
    links.serveChessComGame("4242", withClocks);
    refreshClocks();
    EXPECT_EQ(toasts.back(),
              (test::RecordedToast{"Horloges récupérées", ToastLevel::success, "clock.fill", 3}));
    ASSERT_EQ(sessionCount(), 2u) << "the game without clocks stays open";
    EXPECT_NE(focused(), old);
    // The served clock 0:02:59 is 2 × 60 + 59 = 179 seconds.
    EXPECT_EQ(focused()->document().mainLine().front()->clockSecondsRemaining(), 179.0);
    EXPECT_FALSE(state.canRefreshChessComClocks());
    // The text is replaced by the served one, while folder, tags and date of addition survive. The
    // entry is updated in place, so the library still counts one game.
    const LibraryGame after = *library.game(stored.id());
    EXPECT_EQ(after.pgn, QString::fromUtf8(withClocks));
    EXPECT_EQ(after.folderID, stored.folderID);
    EXPECT_EQ(after.tagIDs, stored.tagIDs);
    EXPECT_EQ(after.addedAt, stored.addedAt);
    EXPECT_EQ(library.games().size(), 1);
}

TEST_F(LinkedGamesTest, ARefreshWithoutClocksOrAnswerOnlySaysSo) {
    const QString noClocks = "[Event \"Live\"]\n[White \"Ann\"]\n[Black \"Ben\"]\n\n1. e4 e5 1-0\n";
    const QString pgn = "[Site \"" + chessComLink + "\"]\n\n1. e4 e5 1-0";
    focus(pgn);
    // Nothing served yet: the callbacks answer 404.
    refreshClocks();
    // The same game is asked again after a failure: the failed refresh must leave it refreshable.
    links.serveChessComGame("4242", noClocks.toUtf8());
    refreshClocks();
    // The whole list is compared, so an extra toast or a different order would fail as well.
    EXPECT_EQ(toasts,
              (std::vector<test::RecordedToast>{
                  test::failure("Impossible de rafraîchir le PGN — chess.com n'a pas répondu"),
                  {"PGN rafraîchi mais chess.com n'a toujours pas écrit les horloges — réessaye plus tard",
                   ToastLevel::warning, "clock.badge.exclamationmark", 3}}));
    EXPECT_EQ(sessionCount(), 1u);
}

} // namespace
} // namespace corvane
