#include "core/studies/ExerciseSolver.h"

#include "StudyFolderTest.h"

#include "core/engine/DriverTestSupport.h"
#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/gameanalysis/AnalysisCoordinator.h"
#include "core/model/GameDocument.h"
#include "core/studies/StudiesStore.h"
#include "support/TestSupport.h"

#include "chess/Rules.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Answers each live search with the lines it was given, on a later turn of
// the event loop, as the engine's coordinator does; records what was asked.
class LinesCoordinator : public AnalysisCoordinating {
  public:
    // A copy of what the solver passed to a search, kept so that a test can check it after the
    // answer.
    struct Request {
        chess::Position position;
        int multiPV = 0;
        std::optional<int> maxDepth;
        std::optional<QStringList> searchMoves;
    };

    // Answers inside the call, as if the engine were already running.
    void ensureEngineStarted(std::function<void()> done) override { done(); }
    void startLiveAnalysis(const chess::Position& position, int multiPV, std::optional<int> maxDepth,
                           std::optional<QStringList> searchMoves, LiveUpdate onUpdate,
                           std::function<void(bool)> onFinish) override {
        // Recorded when the search is asked for, before any answer, so the size of this list is
        // the number of searches.
        requests.push_back({position, multiPV, maxDepth, std::move(searchMoves)});
        // The callbacks are captured by value, since they run after this method has returned. The
        // lines are read through this when the timer fires, so the coordinator must still be alive
        // then and its lines unchanged.
        QTimer::singleShot(0, [this, onUpdate, onFinish] {
            // A shallower update first: only the last one counts.
            if (!lines.empty())
                onUpdate({EngineLine{.moves = {"a3"}, .evalCentipawns = 0, .evalMate = std::nullopt}}, 5);
            if (!lines.empty())
                onUpdate(lines, 26);
            // With no lines there was no update either, and false is how the solver learns that
            // the search gave nothing.
            onFinish(!lines.empty());
            // A coordinator that calls twice still answers once.
            onFinish(!lines.empty());
        });
    }
    void stopEnrichment(std::function<void()> done) override {
        if (done)
            done();
    }
    void stopLiveAnalysis() override {}
    // This method and the ones below never call back, so a caller waiting on them would run into
    // its timeout.
    void analyzeGame(const chess::GameRecord&, bool, GameAnalysisCallbacks, GameDone) override {}
    void cancelBatch() override {}
    void startBackgroundEnrichment(std::vector<EnrichmentItem>, EnrichmentResult) override {}
    void deepenMove(const chess::MoveIndex&, const chess::GameRecord&, std::optional<int>, double,
                    DeepenDone) override {}

    // Set by the test before it calls solve; an empty list plays an engine that is unavailable.
    std::vector<EngineLine> lines;
    // Never cleared, so a test that solves several exercises sees the sum of their searches.
    std::vector<Request> requests;
};

// A line has either a score or a mate; passing nullopt for cp is how the cases below make a pure
// mate.
EngineLine line(QStringList moves, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    return {.moves = std::move(moves), .evalCentipawns = cp, .evalMate = mate};
}

// The outcome stays empty until the callback has run, and this is what the wait looks at.
struct Answer {
    std::optional<ExerciseSolver::Outcome> outcome;
    QString error;
};

class ExerciseSolverTest : public test::StudyFolderTest {
  protected:
    // The default position is the standard start, which the check on the requested position relies
    // on. Extra tags are pasted in as they are and need their own line ends. The store reloads
    // after the write, so the entry returned stands for the new file.
    StudyEntry exercise(const QString& name, const QString& moves = "*", const QString& extraTags = {},
                        const QString& fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1") {
        writeFile(name + ".pgn", ("[Event \"" + name + "\"]\n" + extraTags + "[SetUp \"1\"]\n[FEN \"" + fen +
                                  "\"]\n\n" + moves + "\n")
                                     .toUtf8());
        store.reload();
        return store.entryForFile(path(name + ".pgn"));
    }
    // Gives the raw bytes, so that a test can tell a file left alone from one written again with
    // the same moves.
    QByteArray bytes(const StudyEntry& entry) const {
        QFile file(entry.fileURL);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs the solver and turns the event loop until it answers. The coordinator's second onFinish
    // comes in the same turn as the first, so a solver that passed both on would trip the check in
    // the callback.
    Answer solve(const StudyEntry& entry, AnalysisCoordinating& coordinator, int timeoutMs = 20000) {
        Answer answer;
        ExerciseSolver::solve(entry, store, coordinator,
                              [&](ExerciseSolver::Outcome outcome, const QString& e) {
                                  EXPECT_FALSE(answer.outcome) << "answered twice";
                                  answer = {outcome, e};
                              });
        EXPECT_TRUE(test::waitUntil([&] { return answer.outcome.has_value(); }, timeoutMs));
        return answer;
    }
    // Looks the entry up again by path and parses the file, so it shows what was saved and not
    // what the solver held in memory.
    std::shared_ptr<GameDocument> reread(const StudyEntry& entry) {
        return store.parseStudyFile(store.entryForFile(entry.fileURL));
    }
    static QStringList mainLine(const GameDocument& document) {
        QStringList sans;
        // A node without a SAN becomes an empty string, which keeps the lengths comparable.
        for (const MoveNode::Ptr& node : document.mainLine())
            sans << node->san().value_or(QString());
        return sans;
    }

    // Built from the base class's folder, which exists by then because bases are constructed
    // before members.
    StudiesStore store{folder, false};
    LinesCoordinator engine;
};

TEST_F(ExerciseSolverTest, AnExerciseWithMovesIsAnsweredAtOnceAndLeftAsItWas) {
    const StudyEntry solved = exercise("Déjà", "1. e4 e5 *", "[Theme \"ouverture\"]\n");
    const QByteArray before = bytes(solved);
    bool answered = false;
    ExerciseSolver::solve(solved, store, engine, [&](ExerciseSolver::Outcome outcome, const QString&) {
        EXPECT_EQ(outcome, ExerciseSolver::Outcome::solved);
        answered = true;
    });
    // Checked with no wait in between: for an exercise that has moves, the callback must run
    // before solve returns.
    EXPECT_TRUE(answered);
    EXPECT_TRUE(engine.requests.empty());
    EXPECT_EQ(bytes(solved), before);

    // Solved once by the engine, a second solve asks nothing more.
    engine.lines = {line({"e4", "e5"}, 30), line({"d4"}, 20)};
    const StudyEntry fresh = exercise("Neuf");
    EXPECT_EQ(solve(fresh, engine).outcome, ExerciseSolver::Outcome::solved);
    const QByteArray written = bytes(fresh);
    // The first solve changed the file, so the entry is looked up again; it now has moves and
    // takes the path without a search.
    EXPECT_EQ(solve(store.entryForFile(fresh.fileURL), engine).outcome, ExerciseSolver::Outcome::solved);
    EXPECT_EQ(engine.requests.size(), 1u);
    EXPECT_EQ(bytes(fresh), written);
}

TEST_F(ExerciseSolverTest, TheBestLineBecomesTheMainLineWithItsThemeAndMargin) {
    // Ten plies, so the plain line is cut after a6, the sixth. The mate in 3 uses the first five:
    // three moves by White and two replies.
    const QStringList ruyLopez{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"};
    struct Case {
        const char* what;
        QString tags;
        std::vector<EngineLine> lines;
        QStringList written;
        std::optional<QString> theme;
        QString uniqueness;
    };
    // The margin is written as whole centipawns, 250 against 40 giving 210. It is 100000 when
    // there is no rival or when a mate faces a plain score, and 0 for mates of 2 and -2, which
    // have the same length.
    const Case cases[] = {
        {"a mate in 3 of five moves is written whole and names its theme",
         {},
         {line(ruyLopez.mid(0, 5), std::nullopt, 3), line({"d4"}, 40)},
         ruyLopez.mid(0, 5),
         "mat en 3",
         "100000"},
        {"ten moves without mate are cut to six",
         {},
         {line(ruyLopez, 250), line({"d4"}, 40)},
         ruyLopez.mid(0, 6),
         std::nullopt,
         "210"},
        {"a single legal move has no rival", {}, {line({"e4"}, 250)}, {"e4"}, std::nullopt, "100000"},
        {"two mates of one length leave it open",
         {},
         {line({"e4"}, std::nullopt, 2), line({"d4"}, std::nullopt, -2)},
         {"e4"},
         "mat en 2",
         "0"},
        {"the user's theme stays and an old margin is replaced",
         "[Theme \"fourchette\"]\n[Uniqueness \"7\"]\n",
         {line({"e4"}, std::nullopt, 1), line({"d4"}, 0)},
         {"e4"},
         "fourchette",
         "100000"},
        {"a theme of spaces is a theme",
         "[Theme \"  \"]\n",
         {line({"e4"}, std::nullopt, 1)},
         {"e4"},
         "  ",
         "100000"},
        {"a line is kept up to its first unreadable move",
         {},
         {line({"e4", "e5", "Qxz9", "Nc6"}, 80)},
         {"e4", "e5"},
         std::nullopt,
         "100000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        engine.lines = c.lines;
        // The counter gives each case its own file, so no case finds moves written by an earlier
        // one.
        const StudyEntry entry = exercise(QStringLiteral("Cas %1").arg(++n), "*", c.tags);
        EXPECT_EQ(solve(entry, engine).outcome, ExerciseSolver::Outcome::solved) << c.what;
        const std::shared_ptr<GameDocument> document = reread(entry);
        EXPECT_EQ(mainLine(*document), c.written) << c.what;
        // One child at the root: the rival line serves for the margin and is not written as a
        // variation.
        EXPECT_EQ(document->root()->children().size(), 1u) << c.what;
        const QMap<QString, QString>& tags = document->tags().other;
        // Asks whether the tag is there before reading it, since a missing theme and a blank one
        // would otherwise be hard to tell apart.
        EXPECT_EQ(tags.contains("Theme") ? std::optional(tags.value("Theme")) : std::nullopt, c.theme)
            << c.what;
        EXPECT_EQ(tags.value("Uniqueness"), c.uniqueness) << c.what;
        EXPECT_TRUE(document->isStudy()) << c.what;
        EXPECT_FALSE(document->isDirty()) << c.what;
    }
    // Two lines at the searched depth, on the exercise's own position, every move allowed.
    ASSERT_EQ(engine.requests.size(), std::size(cases));
    for (const LinesCoordinator::Request& request : engine.requests) {
        EXPECT_EQ(request.multiPV, 2);
        EXPECT_EQ(request.maxDepth, 26);
        EXPECT_FALSE(request.searchMoves);
        EXPECT_EQ(request.position, chess::Position::standard());
    }
}

TEST_F(ExerciseSolverTest, NothingPlayableOrAnUnreadableFileWritesNothing) {
    struct Case {
        const char* what;
        std::vector<EngineLine> lines;
    };
    // Ke9 names a square that does not exist, and e5 is out of reach for a white pawn in the start
    // position. When the first move fails nothing is left to keep, unlike a bad move later in the
    // line, which only shortens it.
    const Case cases[] = {
        {"no line: the engine is unavailable", {}},
        {"a best line without moves", {line({}, 30), line({"e4"}, 20)}},
        {"a first move that does not read", {line({"Ke9", "e4"}, 30)}},
        {"a first move that is not legal", {line({"e5"}, 30)}},
    };
    int n = 0;
    for (const Case& c : cases) {
        engine.lines = c.lines;
        const StudyEntry entry = exercise(QStringLiteral("Rien %1").arg(++n));
        const QByteArray before = bytes(entry);
        EXPECT_EQ(solve(entry, engine).outcome, ExerciseSolver::Outcome::notFound) << c.what;
        // Compares bytes, so tags added without any moves would fail here as well.
        EXPECT_EQ(bytes(entry), before) << c.what;
    }

    // A file gone since it was listed: no engine request, the store's error.
    const StudyEntry gone = exercise("Disparu");
    QFile::remove(gone.fileURL);
    // The loop above has already made requests, so the count is taken here and compared after the
    // solve.
    const std::size_t asked = engine.requests.size();
    const Answer answer = solve(gone, engine);
    EXPECT_EQ(answer.outcome, ExerciseSolver::Outcome::failed);
    EXPECT_FALSE(answer.error.isEmpty());
    EXPECT_EQ(engine.requests.size(), asked);
}

TEST_F(ExerciseSolverTest, AWriteThatFailsIsAFailureAndKeepsTheFile) {
    // A playable line, so only the write can make this solve fail.
    engine.lines = {line({"e4", "e5", "Nf3"}, 30)};
    const StudyEntry entry = exercise("Plein");
    const QByteArray before = bytes(entry);
    Answer answer;
    {
        // The disk fills up: no write can finish.
        test::FileSizeLimit full(16);
        // Solved inside the block, so that the limit covers the write and ends with it. The file's
        // text is longer than 16 bytes, so it cannot be written whole, and the old content must
        // survive the attempt.
        answer = solve(entry, engine);
    }
    EXPECT_EQ(answer.outcome, ExerciseSolver::Outcome::failed);
    EXPECT_EQ(bytes(entry), before);
}

class ExerciseSolverEngineTest : public test::DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        useStockfish();
        coordinator_ = std::make_unique<AnalysisCoordinator>(makeDriver(), 15, TablebaseLookup{});
    }
    void TearDown() override {
        // Destroyed before the base class takes down the set-up it was built on.
        coordinator_.reset();
        DriverFixture::TearDown();
    }
    std::unique_ptr<AnalysisCoordinator> coordinator_;
};

TEST_F(ExerciseSolverEngineTest, StockfishWritesTheMateInTwo) {
    const QString folder = dir_.filePath("Exercices");
    QDir().mkpath(folder);
    QFile file(folder + "/Escalier.pgn");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // White has rooks on a2 and b1 and Black a lone king on h8. One solution is Ra7, Kg8, Rb8
    // mate; starting with Rb7 and mating with Ra8 works too.
    file.write("[Event \"Escalier\"]\n[SetUp \"1\"]\n[FEN \"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1\"]\n\n*\n");
    file.close();
    StudiesStore store(folder, false);
    const StudyEntry entry = store.entryForFile(file.fileName());

    std::optional<ExerciseSolver::Outcome> outcome;
    ExerciseSolver::solve(entry, store, *coordinator_,
                          [&](ExerciseSolver::Outcome answer, const QString&) { outcome = answer; });
    // A real search to depth 26 takes longer than the canned answers, hence a minute instead of
    // the usual 20 seconds.
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(*outcome, ExerciseSolver::Outcome::solved);
    // The engine's log must show exactly one search at this depth.
    EXPECT_EQ(log_->count("go depth 26"), 1);

    const std::shared_ptr<GameDocument> document = store.parseStudyFile(store.entryForFile(file.fileName()));
    std::vector<MoveNode::Ptr> line = document->mainLine();
    // A mate in two is three plies: two white moves and one reply. It is an assertion because the
    // last node is read next.
    ASSERT_EQ(line.size(), 3u);
    // The rook ladder: a rook to the seventh, the king steps aside, the other rook mates.
    EXPECT_TRUE(chess::isCheckmate(line.back()->position()));
    EXPECT_EQ(document->tags().other.value("Theme"), "mat en 2");
    // Both rooks mate in two: no move stands out.
    EXPECT_EQ(document->tags().other.value("Uniqueness"), "0");
    EXPECT_TRUE(document->isStudy());
}

} // namespace
