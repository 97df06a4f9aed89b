/*
 * Checks how AppState opens, focuses and closes game sessions, and what that does to the board's
 * side, the batch analysis queue and live analysis. Short PGN texts are parsed into documents and
 * handed to the state, which returns the session to inspect. The fixture owns the queue and the
 * accounts store and lends them to the state, so a test changes the conditions through them or
 * through the settings before it opens a document. Services are set before the first document
 * opens, and sessions are closed before the queue is emptied and the settings released.
 */
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoireMatcher.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include "chess/Fen.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace corvane {
namespace {

std::shared_ptr<GameDocument> parse(const QString& pgn) {
    return PGNDocumentImporter::parse(pgn);
}

// The extra tags get a line of their own between the players and the moves. The form of arg with
// several arguments fills all the places in one pass, so a "%1" inside a name would not be
// expanded again.
QString game(const QString& white, const QString& black, const QString& extraTags = {},
             const QString& moves = QStringLiteral("1. e4 e5 2. Nf3 *")) {
    return QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n%3\n%4\n").arg(white, black, extraTags, moves);
}

// Members are destroyed in reverse order, so the state goes before the queue and the accounts
// store, whose addresses it was given. Moving it above them would leave it with dangling pointers
// during destruction.
class SessionOperationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        // The queue keeps its order here; its worker never gets an engine.
        queue.setEngine({[] { return nullptr; }, [](std::function<void()>) {}});
        // The services are passed as plain addresses and stay owned by the fixture.
        state.setServices(
            {.settings = &Settings::shared(), .batchQueue = &queue, .onlineAccounts = &accounts});
    }
    void TearDown() override {
        state.closeAllSessions();
        // Written before the test's folder goes away.
        state.gameLibrary().flush();
        // Saves can still be under way after the flush; waiting here keeps them from writing into
        // a folder that is being removed.
        GameLibrary::waitForDeferredSaves();
        queue.cancelAll();
        // Posted events run while the test's settings are still in place, so the reset has to come
        // after this call.
        QApplication::processEvents();
        settings.reset();
    }
    test::TempDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    // Built after the data folder points into the test's folder.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    BatchAnalysisQueue queue;
    OnlineAccountsStore accounts{Settings::shared()};
    AppState state;
};

TEST_F(SessionOperationsTest, BoardOpensFromTheUsersSide) {
    // Spaces and mixed case are put in on purpose: the cases below match "anna_k" and "ANNA_K", so
    // neither counts when the account is compared with a player's name.
    accounts.addAccount(OnlinePlatform::lichess, " Anna_K ");
    struct Case {
        const char* name;
        QString pgn;
        bool flipped;
    };
    // The order of the cases follows the order of the rules: the user's own name, then the colour
    // tag of a study, then its branchings. The last case has the colour tag but no "Type" tag, and
    // the board stays on White's side.
    const Case cases[] = {
        {"user plays White", game("anna_k", "Lee"), false},
        {"user plays Black, other case", game("Lee", "ANNA_K"), true},
        {"study tagged Black, any case", game("?", "?", "[Type \"Study\"]\n[StudyColor \"BLACK\"]"), true},
        {"study tagged White", game("?", "?", "[Type \"Study\"]\n[StudyColor \"white\"]"), false},
        // Black branches twice below the root, White never: a Black study.
        {"study by its branchings",
         game("?", "?", "[Type \"Study\"]", "1. e4 e5 (1... c5) 2. Nf3 Nc6 (2... d6) *"), true},
        {"game tagged Black is no study", game("X", "Y", "[StudyColor \"black\"]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sessions pile up in one state, so the check goes through the session just returned
        // and not through the focus.
        GameSession* session = state.openDocument(parse(c.pgn));
        EXPECT_EQ(session->gameVM().isBoardFlipped(), c.flipped);
    }
}

TEST_F(SessionOperationsTest, StudyColorReadsTheTagThenTheBranchings) {
    EXPECT_EQ(AppState::studyColor(*parse(game("?", "?", "[StudyColor \"Black\"]"))), chess::Color::black);
    // "blanc" is not a value the tag is read with, and these moves have no branching to fall back
    // on, so there is no colour.
    EXPECT_EQ(AppState::studyColor(*parse(game("?", "?", "[StudyColor \"blanc\"]"))), std::nullopt);
    // A branching at the root does not count; one below it does, for the side to move there.
    const auto rootOnly = parse(game("?", "?", {}, "1. e4 (1. d4) 1... e5 *"));
    EXPECT_EQ(RepertoireMatcher::detectStudyColor(*rootOnly), std::nullopt);
    const auto white = parse(game("?", "?", {}, "1. e4 e5 2. Nf3 (2. f4) 2... Nc6 *"));
    // 2. f4 is an alternative with White to move, and Black has none: one branching against zero
    // gives White.
    EXPECT_EQ(RepertoireMatcher::detectStudyColor(*white), chess::Color::white);
    const auto tie = parse(game("?", "?", {}, "1. e4 e5 (1... c5) 2. Nf3 (2. f4) 2... Nc6 *"));
    // 1... c5 counts for Black and 2. f4 for White. One each is a tie, which gives no colour.
    EXPECT_EQ(RepertoireMatcher::detectStudyColor(*tie), std::nullopt);
}

TEST_F(SessionOperationsTest, AutomaticAnalysisSkipsStudiesAndEmptyGames) {
    Settings::shared().setValue("analysis.autoOnOpen", true);
    // Each of these two misses one condition: the first has moves but is a study, the second is a
    // game without moves.
    state.openDocument(parse(game("A", "B", "[Type \"Study\"]")));
    state.openDocument(parse(game("A", "B", {}, "*")));
    EXPECT_TRUE(queue.pendingKeys().isEmpty());
    GameSession* played = state.openDocument(parse(game("A", "B")));
    // Either sign is accepted that the game reached the queue: a position of its own, or a single
    // pending key.
    EXPECT_TRUE(queue.queuePosition(played->document()) || queue.pendingKeys().size() == 1);

    Settings::shared().setValue("analysis.autoOnOpen", false);
    // Emptied first, so that the check below sees just what the next opening adds.
    queue.cancelAll();
    state.openDocument(parse(game("C", "D")));
    EXPECT_TRUE(queue.pendingKeys().isEmpty()) << "off unless the user asked";
}

TEST_F(SessionOperationsTest, OpeningAWaitingGameMovesItToTheFrontOfTheLine) {
    // The queue knows games by their moves.
    const auto running = parse(game("A", "B", {}, "1. e4 *"));
    // The first moves differ because games with the same moves would be one and the same to the
    // queue.
    const auto second = parse(game("C", "D", {}, "1. d4 *"));
    const auto third = parse(game("E", "F", {}, "1. c4 *"));
    queue.enqueue(running, false);
    queue.enqueue(third, false);
    queue.enqueue(second, false);
    ASSERT_EQ(queue.queuePosition(*third), 2);
    state.openDocument(third);
    // The opened game goes from place 2 to place 1, with the other waiting game right behind it;
    // the running game holds neither place.
    EXPECT_EQ(queue.queuePosition(*third), 1);
    EXPECT_EQ(queue.queuePosition(*second), 2);
    // Comparing the whole list of keys also covers their order.
    const QStringList before = queue.pendingKeys();
    state.openDocument(running);
    EXPECT_EQ(queue.pendingKeys(), before) << "the game being analysed stays where it is";
}

TEST_F(SessionOperationsTest, FocusPausesTheOthersAndResumesOnlyWhatItPaused) {
    GameSession* a = state.openDocument(parse(game("A", "B")));
    GameSession* b = state.openDocument(parse(game("C", "D")));
    // Opening B took the focus from A.
    EXPECT_FALSE(a->analysisVM().liveAnalysisEnabled());
    // This flag tells a pause caused by the focus from one chosen by the user; it decides what is
    // resumed when the focus returns.
    EXPECT_TRUE(a->analysisVM().liveSuspendedForBackground());
    EXPECT_TRUE(b->analysisVM().liveAnalysisEnabled());

    state.focusSession(a->id());
    EXPECT_TRUE(a->analysisVM().liveAnalysisEnabled());
    EXPECT_FALSE(a->analysisVM().liveSuspendedForBackground());
    EXPECT_FALSE(b->analysisVM().liveAnalysisEnabled());
    EXPECT_TRUE(b->analysisVM().liveSuspendedForBackground());

    // The user turns A off: it stays off across a round trip.
    a->analysisVM().setLiveAnalysis(false, a->document().currentNode());
    // A was already off when it lost the focus, so it is not marked as suspended, and coming back
    // finds nothing to resume.
    state.focusSession(b->id());
    state.focusSession(a->id());
    EXPECT_FALSE(a->analysisVM().liveAnalysisEnabled());
    EXPECT_FALSE(a->analysisVM().liveSuspendedForBackground());

    state.focusSession(a->id());
    state.focusSession(QUuid::createUuid());
    EXPECT_EQ(state.sessionsStore().focusedSessionID(), a->id()) << "unknown and same ids do nothing";

    // Closing the focused session resumes the one the focus falls to.
    state.focusSession(b->id());
    // Opening C suspends B, and closing C hands the focus to the last session left, which is B and
    // not A.
    GameSession* c = state.openDocument(parse(game("E", "F")));
    EXPECT_TRUE(b->analysisVM().liveSuspendedForBackground());
    state.closeSession(c->id());
    EXPECT_EQ(state.sessionsStore().focusedSessionID(), b->id());
    EXPECT_TRUE(b->analysisVM().liveAnalysisEnabled());
}

TEST_F(SessionOperationsTest, ClosingAsksOnlyForUnsavedGames) {
    GameSession* clean = state.openDocument(parse(game("A", "B")));
    state.requestCloseSession(clean->id());
    EXPECT_EQ(state.sessionsStore().sessions().size(), 0u);

    GameSession* edited = state.openDocument(parse(game("A", "B")));
    edited->document().markChanged(true, false);
    // The request raises the question and leaves the session open; it is the one still counted at
    // the end of the scratch study's part.
    state.requestCloseSession(edited->id());
    EXPECT_EQ(state.sessionsStore().pendingCloseSessionID(), edited->id());

    auto scratch = GameDocument::newStudy("Brouillon");
    scratch->setScratch(true);
    // The scratch study is marked as changed too, so it is its scratch state that spares it the
    // question.
    scratch->markChanged(true, false);
    GameSession* study = state.openDocument(std::move(scratch));
    state.requestCloseSession(study->id());
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u) << "a scratch study is dropped clean, then closed";
    state.closeAllSessions();
    EXPECT_TRUE(state.sessionsStore().sessions().empty()) << "unsaved games close without asking";
}

TEST_F(SessionOperationsTest, QuittingWaitsForTheAnswerAboutAnUnsavedGame) {
    GameSession* clean = state.openDocument(parse(game("A", "B")));
    // Open sessions do not hold up quitting as long as none has unsaved changes.
    EXPECT_TRUE(state.readyToQuit());
    GameSession* edited = state.openDocument(parse(game("C", "D")));
    edited->document().markChanged(true, false);
    // The call does more than answer: on a refusal it also puts the unsaved game up for the
    // closing question.
    EXPECT_FALSE(state.readyToQuit());
    EXPECT_EQ(state.sessionsStore().pendingCloseSessionID(), edited->id());
    EXPECT_EQ(state.sessionsStore().sessions().size(), 2u) << "nothing closes before the answer";
    state.closeSession(edited->id()); // the answer: not saved
    EXPECT_TRUE(state.readyToQuit());
    EXPECT_EQ(state.sessionsStore().sessions().front()->id(), clean->id());
}

TEST_F(SessionOperationsTest, CustomPositionOpensAsANewGame) {
    // A pawn on e2 and the kings on e1 and e5, White to move: far from the usual start, so the
    // game can be replayed only with its position stored.
    const auto fen = chess::parseFen("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
    ASSERT_TRUE(fen.position);
    state.openCustomPosition(*fen.position);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    const GameTags& tags = session->document().tags();
    EXPECT_EQ(tags.event, "Position personnalisée");
    EXPECT_EQ(tags.white, "?");
    EXPECT_EQ(tags.date, "????.??.??");
    EXPECT_EQ(tags.result, GameResult::ongoing);
    // PGN gives a game's own start position through the pair "FEN" and "SetUp"; the count below
    // shows that no further tag comes with them.
    EXPECT_EQ(tags.other.value("FEN"), "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(tags.other.value("SetUp"), "1");
    EXPECT_EQ(tags.other.size(), 2);
}

} // namespace
} // namespace corvane
