#include "app/state/OnlineExplorerTasks.h"
#include "app/state/StateFixture.h"
#include "core/model/GameDocument.h"
#include "core/online/GameURLResolver.h"
#include "core/session/GameSession.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace Tasks = OnlineExplorerTasks;

const QString siteRoot = QStringLiteral("https://lichess.example");
const QString mastersPGN =
    QStringLiteral("[Event \"Tata Steel\"]\n[Site \"Wijk aan Zee NED\"]\n[White \"Giri\"]\n"
                   "[Black \"Carlsen\"]\n[Result \"1/2-1/2\"]\n\n1. e4 c5 2. Nf3 1/2-1/2\n");
// The Site here is on another host than siteRoot, so finding siteRoot + "/abcd1234" in the stored
// PGN proves that the tag was rewritten and not merely copied from the text.
const QString lichessPGN =
    QStringLiteral("[Event \"Rated blitz\"]\n[Site \"https://lichess.org/abcd1234\"]\n"
                   "[White \"anna\"]\n[Black \"ben\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. c4 1-0\n");

OnlineGameHit masters(const QString& id) {
    OnlineGameHit hit;
    hit.database = LichessExplorerDB::masters;
    hit.game.id = id;
    return hit;
}

class OnlineExplorerTasksTest : public test::StateFixture {
  protected:
    void SetUp() override {
        StateFixture::SetUp();
        // The lambda reads pgn when it is called, not when it is installed, so a test may change
        // the answer between two tasks. It ignores the id: even a malformed one gets the text.
        services.fetchPGN = [this](const OnlineGamePGNSource& source,
                                   std::function<void(std::optional<QString>)> done) {
            asked.push_back(source);
            done(pgn);
        };
        // "Xy12AbCd" gets an address, while "abc" fails isValidGameID and gets none; the first
        // test uses both.
        services.mastersPGNURL = [](const QString& id) -> std::optional<QUrl> {
            if (!OnlineGamePGNSource::isValidGameID(id))
                return std::nullopt;
            return QUrl("https://explorer.example/masters/pgn/" + id);
        };
        services.siteRoot = siteRoot;
        // The implementation is reached through a static accessor and this lambda captures the
        // fixture, so TearDown must reset it before the fixture is destroyed.
        GameURLResolver::implementation().install(
            [this](const QString& url, GameURLResolver::Completion done) {
                resolved << url;
                done({pagePGN, std::nullopt});
            });
    }
    void TearDown() override {
        GameURLResolver::implementation().reset();
        StateFixture::TearDown();
    }
    size_t sessionCount() { return state.sessionsStore().sessions().size(); }

    Tasks::Services services;
    // Empty by default, which means that a fetch finds no text until the test sets one.
    std::optional<QString> pgn;
    std::optional<QString> pagePGN;
    std::vector<OnlineGamePGNSource> asked;
    QStringList resolved;
};

TEST_F(OnlineExplorerTasksTest, AMastersGameOpensWithTheExplorersAddressAsItsSource) {
    pgn = mastersPGN;
    const struct {
        QString id;
        // The second case shows that a missing address does not stop the opening: the game still
        // gets its session, only without a source identifier.
        std::optional<QString> source;
    } cases[] = {{"Xy12AbCd", "https://explorer.example/masters/pgn/Xy12AbCd"}, {"abc", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const OnlineGamePGNSource source{OnlineGamePGNSource::Kind::masters, c.id};
        Tasks::openOnlineMastersGame(state, services, masters(c.id), source);
        GameSession* opened = state.sessionsStore().focusedSession();
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->document().tags().white, "Giri");
        EXPECT_EQ(opened->document().sourceIdentifier(), c.source);
        EXPECT_EQ(asked.back(), source);
    }
    // Each opening adds its own session, even though both cases receive the same PGN.
    EXPECT_EQ(sessionCount(), 2u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(OnlineExplorerTasksTest, AddingKeepsTheLichessPageAsSiteAndAddsOnce) {
    pagePGN = lichessPGN;
    const OnlineGamePGNSource game{OnlineGamePGNSource::Kind::lichessGame, "abcd1234"};
    Tasks::addOnlineGameToLibrary(state, services, game);
    EXPECT_EQ(resolved, QStringList{siteRoot + "/abcd1234"});
    EXPECT_TRUE(asked.empty()) << "a game with a page is fetched through its page";
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    EXPECT_TRUE(state.gameLibrary().games()[0].pgn.contains("[Site \"" + siteRoot + "/abcd1234\"]"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0],
              (test::RecordedToast{"1 partie importée", ToastLevel::success, "folder.badge.plus", 3}));

    Tasks::addOnlineGameToLibrary(state, services, game);
    // The second call receives the same text with the same Site, so the library stays at one game
    // and the toast of the first call remains the only one.
    EXPECT_EQ(state.gameLibrary().games().size(), 1);
    EXPECT_EQ(toasts.size(), 1u) << "already there: nothing said";

    // A masters game keeps the Site its PGN gives.
    pgn = mastersPGN;
    Tasks::addOnlineGameToLibrary(state, services, {OnlineGamePGNSource::Kind::masters, "Xy12AbCd"});
    ASSERT_EQ(state.gameLibrary().games().size(), 2);
    EXPECT_TRUE(state.gameLibrary().games()[1].pgn.contains("[Site \"Wijk aan Zee NED\"]"));
}

TEST_F(OnlineExplorerTasksTest, NoTextOrUnreadableTextChangesNothingButSaysSo) {
    const std::optional<QString> answers[] = {std::nullopt, QStringLiteral("{\"error\":\"not found\"}")};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or("(none)").toStdString());
        // Toasts are cleared on each pass, so the three failures expected below are exactly those
        // of the three calls in this pass.
        toasts.clear();
        pgn = answer;
        pagePGN = answer;
        Tasks::openOnlineMastersGame(state, services, masters("Xy12AbCd"),
                                     {OnlineGamePGNSource::Kind::masters, "Xy12AbCd"});
        Tasks::addOnlineGameToLibrary(state, services, {OnlineGamePGNSource::Kind::masters, "Xy12AbCd"});
        Tasks::addOnlineGameToLibrary(state, services, {OnlineGamePGNSource::Kind::lichessGame, "abcd1234"});
        EXPECT_EQ(sessionCount(), 0u);
        EXPECT_TRUE(state.gameLibrary().games().isEmpty());
        const auto failure = test::failure("Impossible de récupérer cette partie depuis Lichess.");
        EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{failure, failure, failure}));
    }
}

TEST_F(OnlineExplorerTasksTest, AGamePageOpensAsALinkAndItsMessageIsShownUnchanged) {
    pagePGN = lichessPGN;
    Tasks::openOnlineGamePage(state, siteRoot + "/abcd1234");
    ASSERT_EQ(sessionCount(), 1u);
    EXPECT_TRUE(toasts.empty());

    // With no text and no error from the resolver, the user sees the resolver's own notFound
    // message, not the general one the other tasks show. The session count stays at 1 from the
    // first opening.
    pagePGN.reset();
    Tasks::openOnlineGamePage(state, siteRoot + "/abcd1234");
    EXPECT_EQ(sessionCount(), 1u);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], test::failure(userText(GameURLError::notFound)));
}

} // namespace
} // namespace corvane
