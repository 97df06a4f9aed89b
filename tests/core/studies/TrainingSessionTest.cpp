/*
 * Checks a session that drills a player on the lines of one or more studies, from choosing and
 * ordering the lines to judging answers and reporting failures. A test parses movetext into a
 * document, wraps it in a source with a colour and perhaps a study id, and creates a session over
 * a drill tracker whose clock is fixed. It then alternates answer() for the user's moves with
 * opponentMovePlayed() for the board's, and calls nextLine() once a line is complete. Results show
 * in the returned outcome, in the session's counters and queue, and in the statistics stored per
 * position under the study id. The queue order is also tested directly, without a session.
 */
#include "core/studies/TrainingSession.h"
#include "StudyTreeFixtures.h"
#include "chess/Fen.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/DrillStateEnvironment.h"
#include "support/TestSupport.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace corvane;
using test::nodeAt;
using test::studyOf;
using Session = TrainingSession;
using State = TrainingSession::State;
using Hint = TrainingSession::HintLevel;
using Outcome = TrainingSession::Outcome;
using Quality = TrainingSession::AlternativeQuality;
using chess::Color;

namespace corvane {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TrainingSession. It lets a failed comparison show the moves and the verdict instead of raw
// bytes.
void PrintTo(const TrainingSession::Outcome& o, std::ostream* os) {
    *os << "Outcome{" << int(o.kind) << ", played " << o.playedSAN.toStdString() << ", expected "
        << o.expectedSAN.toStdString() << ", " << rawValue(o.quality).toStdString() << ", "
        << (o.accepted ? "accepted" : "rejected") << "}";
}
} // namespace corvane

namespace {

// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const drillStateEnvironment =
    testing::AddGlobalTestEnvironment(new test::DrillStateEnvironment);

// Counts the reads of each study's drill state.
class CountingDrills final : public RepertoirePerformance {
  public:
    using RepertoirePerformance::RepertoirePerformance;
    // operator[] starts an unknown study at 0, so the map ends up with an entry for exactly the
    // studies that were read. The real state still comes from the base class.
    StudyDrillState drillState(const QUuid& studyID) override {
        ++reads[studyID];
        return RepertoirePerformance::drillState(studyID);
    }
    std::map<QUuid, int> reads;
};

// Replays the draws it is given and remembers the bounds it was asked for.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<double> draws) : draws_(std::move(draws)) {}
    // The cap keeps a scripted draw strictly below `upper`, as a caller turning it into an index
    // needs. at() throws when more draws are asked for than were scripted, so a surplus draw
    // cannot go unnoticed.
    double bounded(double upper) override {
        bounds.push_back(upper);
        return std::min(draws_.at(next_++), upper - 1e-9);
    }
    std::vector<double> bounds;

  private:
    std::vector<double> draws_;
    std::size_t next_ = 0;
};

// Holds the drill tracker, its clock and one study id that the tests share. Sessions are given the
// address of `drills`, so they must be destroyed before the fixture; as locals of the test body
// they are.
class TrainingSessionTest : public testing::Test {
  protected:
    // The parameters are ordered by how often tests change them, and create() takes the start node
    // before the scope, so the two are swapped on the way through.
    std::unique_ptr<Session> make(const std::vector<Session::TrainingSource>& sources,
                                  TrainingMode mode = TrainingMode::inOrder,
                                  TrainingScope scope = TrainingScope::everything,
                                  const MoveNode::Ptr& start = nullptr, bool skips = false,
                                  bool exercise = false) {
        return Session::create(sources, &drills, mode, start, scope, skips, exercise);
    }
    // Leaving out `id` gives a source with no link to stored statistics, which is what the tests
    // on sessions without study ids rely on.
    Session::TrainingSource source(std::shared_ptr<GameDocument> document, Color color = Color::white,
                                   std::optional<QUuid> id = std::nullopt) const {
        Session::TrainingSource s;
        s.document = std::move(document);
        s.trainedColor = color;
        s.studyID = id;
        return s;
    }
    // `before` is the path to the position in which the move is asked, not to the move itself: {}
    // is the root, where White's first move is due. The lookup is fixed to `study`, so a source
    // created with another id will not show up here.
    PositionStats statsAt(const GameDocument& document, const QStringList& before) {
        return drills.drillState(study).positions.value(
            RepertoirePerformance::positionKey(nodeAt(document, before)->position()));
    }
    // Overwrites the whole entry of the position, so a field left out of `stats` falls back to its
    // default rather than keeping an earlier value.
    void setStats(const GameDocument& document, const QStringList& before, PositionStats stats,
                  const QUuid& id) {
        drills.update(id, [&](StudyDrillState& state) {
            state.positions[RepertoirePerformance::positionKey(nodeAt(document, before)->position())] = stats;
        });
    }
    // A node without a SAN shows as "?", so that the list keeps one entry per node.
    static QStringList sansOf(const Session::Line& line) {
        QStringList sans;
        for (const auto& node : line)
            sans << node->san().value_or("?");
        return sans;
    }
    static std::vector<QStringList> linesOf(const Session& session) {
        std::vector<QStringList> lines;
        for (const auto& line : session.allLines())
            lines.push_back(sansOf(line));
        return lines;
    }

    // The declaration order matters: `drills` is initialised from `dir` and its clock reads `now`,
    // so both must stand above it. The clock captures `this` and looks at `now` on each call,
    // which makes the expected `lastSeen` values exact.
    test::TempDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    RepertoirePerformance drills{dir.path(), [this] { return now; }};
    const QUuid study = QUuid::createUuid();
};

// Two lines sharing 1. e4: the main line and the Sicilian.
std::shared_ptr<GameDocument> twoLines() {
    // The main line has index 0 and the Sicilian index 1, an order the queue and scope tests count
    // on.
    return studyOf("1. e4 e5 (1... c5 2. Nf3 d6) 2. Nf3 Nc6 *");
}

TEST(TrainingRawValues, ScopesAndHintLevelsDecodeOnlyTheirOwnValues) {
    for (TrainingScope scope : allTrainingScopes)
        EXPECT_EQ(trainingScopeFromRawValue(rawValue(scope)), scope);
    EXPECT_EQ(rawValue(TrainingScope::punishments), "punishments");
    // The capital letter in "Repertoire" shows that the match respects case; the empty text and a
    // word that names no scope give no value either, instead of some default.
    for (const char* other : {"Repertoire", "", "all"})
        EXPECT_EQ(trainingScopeFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    // The four levels are 0 to 3, and the conversion refuses -1 and 4. raiseHintLevel() behaves
    // differently and takes out-of-range numbers.
    for (int raw = 0; raw <= 3; ++raw)
        EXPECT_EQ(rawValue(*hintLevelFromRawValue(raw)), raw);
    EXPECT_EQ(hintLevelFromRawValue(-1), std::nullopt);
    EXPECT_EQ(hintLevelFromRawValue(4), std::nullopt);
    EXPECT_EQ(alternativeQualityFromRawValue(u"playable"), Quality::playable);
    EXPECT_EQ(alternativeQualityFromRawValue(u"good"), std::nullopt);
}

// Lines, scope and exclusions.

struct ScopeCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    TrainingScope scope;
    std::optional<double> mainLoss;     // worstOpponentLoss of the main line, none for no verdict
    std::optional<double> sicilianLoss; // and of the Sicilian
    bool excludeMain;
    std::vector<int> kept; // 0 main, 1 Sicilian
    // What excludedLines() must return. It is 0 when filtering would leave nothing, because both
    // lines are then trained after all.
    int excluded;
};

// Names each case in the test's name, which a raw dump of its bytes would make
// differ from one build to the next.
void PrintTo(const ScopeCase& c, std::ostream* out) {
    *out << c.name;
}

// Combines the shared fixture with the parameter, so the cases can use make() and source() like
// the plain tests.
class TrainingScopeTest : public TrainingSessionTest, public testing::WithParamInterface<ScopeCase> {};

TEST_P(TrainingScopeTest, KeepsTheLinesOfTheScope) {
    const ScopeCase& c = GetParam();
    const auto document = twoLines();
    const auto mainLeaf = nodeAt(*document, {"e4", "e5", "Nf3", "Nc6"});
    const auto sicilianLeaf = nodeAt(*document, {"e4", "c5", "Nf3", "d6"});
    StudyTreeAnalysis analysis;
    // Verdicts are stored under the id of a line's last node. A case with no loss inserts nothing,
    // which is how a line without a verdict is expressed.
    if (c.mainLoss)
        analysis.lineVerdicts.insert(mainLeaf->id(), StudyLineVerdict{.worstOpponentLoss = *c.mainLoss});
    if (c.sicilianLoss)
        analysis.lineVerdicts.insert(sicilianLeaf->id(),
                                     StudyLineVerdict{.worstOpponentLoss = *c.sicilianLoss});
    auto s = source(document);
    s.analysis = analysis;
    if (c.excludeMain)
        s.excludedLeafIDs.insert(mainLeaf->id());

    const auto session = make({s}, TrainingMode::inOrder, c.scope);
    ASSERT_TRUE(session);
    std::vector<int> kept;
    // A line is recognised by its last node, since both lines share 1. e4 and the moves in front
    // do not tell them apart at once.
    for (const auto& line : session->allLines())
        kept.push_back(line.back() == mainLeaf ? 0 : 1);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(session->excludedLines(), c.excluded);
    EXPECT_EQ(session->totalLines(), int(c.kept.size()));
    EXPECT_EQ(session->scope(), c.scope);
}

// The border is 15: with losses of 15.0 and 14.99, punishments keeps the first line and repertoire
// the second. A line without a verdict stays in both scopes. When nothing is left the filter is
// dropped as a whole: losses of 10.0 and 14.99 under punishments keep both lines, and in the last
// case even the main line that was excluded by hand returns, because the scope had removed the
// Sicilian with its loss of 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingScopeTest,
    testing::Values(
        ScopeCase{"punishmentsKeepsFifteen", TrainingScope::punishments, 15.0, 14.99, false, {0}, 1},
        ScopeCase{"repertoireKeepsBelowFifteen", TrainingScope::repertoire, 15.0, 14.99, false, {1}, 1},
        ScopeCase{"punishmentsKeepsALineWithoutVerdict",
                  TrainingScope::punishments,
                  std::nullopt,
                  14.99,
                  false,
                  {0},
                  1},
        ScopeCase{"repertoireKeepsALineWithoutVerdict",
                  TrainingScope::repertoire,
                  std::nullopt,
                  14.99,
                  false,
                  {0, 1},
                  0},
        ScopeCase{"everythingKeepsAll", TrainingScope::everything, 15.0, 14.99, false, {0, 1}, 0},
        ScopeCase{"allFilteredOutIsTrainedWhole", TrainingScope::punishments, 10.0, 14.99, false, {0, 1}, 0},
        ScopeCase{
            "exclusionSetsALineAside", TrainingScope::everything, std::nullopt, std::nullopt, true, {1}, 1},
        ScopeCase{"exclusionAndScopeTogetherLeaveNothing",
                  TrainingScope::repertoire,
                  std::nullopt,
                  20.0,
                  true,
                  {0, 1},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainingSessionTest, ASessionNeedsALine) {
    EXPECT_FALSE(make({}));
    EXPECT_FALSE(make({source(studyOf("*")), source(studyOf("*"))})) << "studies without moves";

    const auto document = twoLines();
    // This node comes from another document, so no line of `document` passes through it.
    const auto elsewhere = nodeAt(*studyOf("1. d4 d5 *"), {"d4"});
    EXPECT_FALSE(make({source(document)}, TrainingMode::inOrder, TrainingScope::everything, elsewhere))
        << "a start node in no line";
    const auto withTwo = make({source(document), source(studyOf("1. d4 d5 *"))}, TrainingMode::inOrder,
                              TrainingScope::everything, elsewhere);
    ASSERT_TRUE(withTwo) << "with two sources the start node is ignored";
    // Two lines from the first source and one from the second, none of them cut.
    EXPECT_EQ(withTwo->allLines().size(), 3u);
}

TEST_F(TrainingSessionTest, AStartNodeCutsTheLinesThroughIt) {
    const auto document = twoLines();
    const auto session = make({source(document)}, TrainingMode::inOrder, TrainingScope::everything,
                              nodeAt(*document, {"e4", "c5"}));
    ASSERT_TRUE(session);
    // The main line is gone because it does not pass through c5, and the remaining line begins
    // with c5 itself, without 1. e4. As c5 is Black's move and White is trained, the board moves
    // first, from the position after e4.
    EXPECT_EQ(linesOf(*session), (std::vector<QStringList>{{"c5", "Nf3", "d6"}}));
    EXPECT_EQ(session->state(), State::opponentToMove);
    EXPECT_EQ(session->currentPosition().fen(), nodeAt(*document, {"e4"})->position().fen());
}

TEST_F(TrainingSessionTest, ExercisesStopAfterTheTrainedColoursFirstMoveUnlessTheyMate) {
    // The main line ends in mate and is kept whole. The line with 3... g6 does not mate, so it
    // shrinks to White's first move, e4. The Black source has no Black move at which to stop and
    // keeps its one move, which gives the second {"e4"}.
    const auto scholar = studyOf("1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 (3... g6 4. Qf3) 4. Qxf7# *");
    const auto blackHasNoMove = studyOf("1. e4 *");
    auto black = source(blackHasNoMove, Color::black);
    black.title = "Sans coup noir";
    const auto session = make({source(scholar), black}, TrainingMode::inOrder, TrainingScope::everything,
                              nullptr, false, true);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->exerciseMode());
    EXPECT_EQ(linesOf(*session),
              (std::vector<QStringList>{{"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}, {"e4"}, {"e4"}}));
    EXPECT_EQ(session->lineMeta()[2].trainedColor, Color::black);
    EXPECT_EQ(session->trainedColor(), Color::white) << "the first source's";
}

// The state machine.

TEST_F(TrainingSessionTest, WalksTheLinesAsWhite) {
    // Follows one session through both lines without an error, so each counter can be checked
    // after each step. The study has no id here, so the session's own state is all that is
    // examined.
    const auto document = twoLines();
    const auto session = make({source(document)});
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state(), State::userToMove);
    EXPECT_EQ(session->currentLineIndex(), 0);
    EXPECT_EQ(session->expectedNode(), nodeAt(*document, {"e4"}));
    EXPECT_FALSE(session->opponentNode());
    EXPECT_EQ(session->currentPosition().fen(), chess::Position::standard().fen());
    EXPECT_EQ(session->remainingLines(), 2);
    EXPECT_EQ(session->lineNumber(), 1);
    // Before the first card the accuracy is 100, not a division of zero by zero.
    EXPECT_DOUBLE_EQ(session->accuracyPercent(), 100.0);
    EXPECT_EQ(session->currentLineSANs(), (QStringList{"e4", "e5", "Nf3", "Nc6"}));

    EXPECT_EQ(session->answer("e4!?"), Outcome::correct());
    EXPECT_EQ(session->state(), State::opponentToMove);
    EXPECT_EQ(session->opponentNode(), nodeAt(*document, {"e4", "e5"}));
    // A false result says that the pending move belongs to the opponent, not to the user. The call
    // does not advance the line; that takes opponentMovePlayed(), after which the cursor is at 2
    // and not 3.
    EXPECT_FALSE(session->playOpponentMove());
    EXPECT_EQ(session->answer("e5"), Outcome::incorrect({})) << "not the user's turn";

    session->opponentMovePlayed();
    EXPECT_EQ(session->state(), State::userToMove);
    // The cursor is the index of the next move in the line: e4 and e5 are behind it, and index 2
    // is Nf3.
    EXPECT_EQ(session->cursor(), 2);
    EXPECT_EQ(session->answer("Nf3+"), Outcome::correct());
    session->nextLine();
    EXPECT_EQ(session->state(), State::opponentToMove) << "nextLine applies only to a completed line";
    // Nc6 is the last move, so a line can also be completed by the board's move and not just by an
    // answer.
    session->opponentMovePlayed();
    EXPECT_EQ(session->state(), State::lineCompleted);
    EXPECT_EQ(session->linesCompleted(), 1);
    EXPECT_EQ(session->lineNumber(), 1) << "the line on the board until the next one starts";
    EXPECT_FALSE(session->isLastLine());
    EXPECT_FALSE(session->willRetryCurrentLine());
    EXPECT_EQ(session->remainingLines(), 1);

    session->nextLine();
    EXPECT_EQ(session->lineNumber(), 2);
    EXPECT_EQ(session->currentLineIndex(), 1);
    EXPECT_EQ(session->state(), State::userToMove);
    for (const char* move : {"e4", "Nf3"}) {
        EXPECT_EQ(session->answer(move), Outcome::correct());
        session->opponentMovePlayed();
    }
    EXPECT_EQ(session->state(), State::lineCompleted);
    EXPECT_TRUE(session->isLastLine());
    // Two White moves in each of two lines. The shared e4 counts twice, because this session was
    // not asked to skip moves already answered.
    EXPECT_EQ(session->cardsSeen(), 4);
    EXPECT_EQ(session->cardsCorrect(), 4);
    EXPECT_TRUE(session->report().empty());

    // Going on from the last line ends the session: there is no current line any more, and a
    // further nextLine() changes nothing.
    session->nextLine();
    EXPECT_TRUE(session->isFinished());
    EXPECT_FALSE(session->currentLineIndex());
    EXPECT_TRUE(session->currentLine().empty());
    session->nextLine();
    EXPECT_TRUE(session->isFinished());
}

TEST_F(TrainingSessionTest, ALineOpeningWithTheOpponentsMoveStartsWithTheBoard) {
    // The FEN has Black to move, so the first move of the line is the opponent's although the user
    // is White.
    const auto document =
        studyOf("1... e5 2. Nf3 *", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const auto session = make({source(document)});
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state(), State::opponentToMove);
    EXPECT_EQ(session->opponentNode(), nodeAt(*document, {"e5"}));
    EXPECT_EQ(session->currentPosition().fen(), document->root()->position().fen());
    session->opponentMovePlayed();
    EXPECT_EQ(session->expectedNode(), nodeAt(*document, {"e5", "Nf3"}));
}

TEST_F(TrainingSessionTest, ObserversHearOfACommandOnceItIsWholeAndOnlyOfChanges) {
    const auto session = make({source(twoLines(), Color::white, study)});
    ASSERT_TRUE(session);
    // The slot reads the state while cursorChanged is being delivered. Finding opponentToMove
    // there shows that the state was already updated when the signal went out, so an observer does
    // not see a half-finished command.
    std::vector<State> statesSeenAtCursorChange;
    QObject::connect(session.get(), &Session::cursorChanged,
                     [&] { statesSeenAtCursorChange.push_back(session->state()); });
    // The connections are made after create(), so building the queue and choosing the first line
    // are not counted.
    int stateChanges = 0, seenChanges = 0, queueChanges = 0;
    QObject::connect(session.get(), &Session::stateChanged, [&] { ++stateChanges; });
    QObject::connect(session.get(), &Session::cardsSeenChanged, [&] { ++seenChanges; });
    QObject::connect(session.get(), &Session::queueChanged, [&] { ++queueChanges; });

    session->answer("e4");
    EXPECT_EQ(statesSeenAtCursorChange, std::vector<State>{State::opponentToMove});
    EXPECT_EQ(stateChanges, 1);
    session->opponentMovePlayed();
    EXPECT_EQ(stateChanges, 2);

    // e4 was the first card seen and this wrong move is the second. The repeated error below is
    // not a new card, and the move that finally corrects it adds none either.
    session->answer("d4");
    EXPECT_EQ(seenChanges, 2);
    EXPECT_EQ(stateChanges, 2) << "a wrong move leaves the user to move";
    session->answer("c4");
    EXPECT_EQ(seenChanges, 2) << "a second wrong move changes nothing";
    session->raiseHint(Hint::piece);
    EXPECT_EQ(session->hint(), Hint::none) << "no hint while a correction is awaited";
    session->answer("Nf3");
    session->opponentMovePlayed();
    EXPECT_EQ(queueChanges, 1) << "the failed line is queued again";
}

TEST_F(TrainingSessionTest, AWrongMoveFailsTheLineOnceAndTheCorrectionRecordsNothing) {
    const auto document = studyOf("1. e4 e5 2. Nf3 *");
    const auto session = make({source(document, Color::white, study)});
    ASSERT_TRUE(session);

    // The first error does everything that counts: one card seen, one miss stored, the line marked
    // as failed. Until the expected move is played the session only waits for it, and further
    // wrong moves repeat the same outcome.
    EXPECT_EQ(session->answer("d4"), Outcome::incorrect("e4"));
    EXPECT_TRUE(session->awaitingCorrection());
    EXPECT_TRUE(session->currentLineFailed());
    EXPECT_EQ(session->state(), State::userToMove);
    EXPECT_EQ(session->answer("c4"), Outcome::incorrect("e4"));
    EXPECT_EQ(session->cardsSeen(), 1);
    EXPECT_EQ(statsAt(*document, {}).misses, 1) << "no second miss";
    EXPECT_FALSE(session->acceptMatingMove("c4#").accepted) << "refused while a correction is awaited";

    // The correction is reported as correct and moves the line on, but it stores no hit: the entry
    // still has one miss and box 1. The node is not listed as answered either, so accuracy is 0
    // correct out of 1 seen.
    EXPECT_EQ(session->answer("e4"), Outcome::correct());
    EXPECT_FALSE(session->awaitingCorrection());
    EXPECT_EQ(statsAt(*document, {}), (PositionStats{.misses = 1, .box = 1, .lastSeen = now}));
    EXPECT_TRUE(session->answeredNodeIDs().isEmpty());
    EXPECT_EQ(session->cardsCorrect(), 0);
    EXPECT_DOUBLE_EQ(session->accuracyPercent(), 0.0);

    session->opponentMovePlayed();
    session->answer("Nf3");
    EXPECT_EQ(session->state(), State::lineCompleted);
    EXPECT_TRUE(session->willRetryCurrentLine());
    EXPECT_EQ(session->queue(), std::vector<int>{0});
    EXPECT_EQ(session->remainingLines(), 1);

    // The retry, failed again, is not queued a third time.
    session->nextLine();
    EXPECT_EQ(session->lineNumber(), 1) << "a retry never counts past the total";
    EXPECT_EQ(session->answer("d4"), Outcome::incorrect("e4"));
    session->answer("e4");
    session->opponentMovePlayed();
    session->answer("Nf3");
    EXPECT_TRUE(session->isLastLine());
    // The retry counts as a completed line of its own, while the report below still lists the line
    // once. Its title is "#1" because the source has neither a title nor a file name.
    EXPECT_EQ(session->linesCompleted(), 2);
    EXPECT_EQ(session->report(), (std::vector<Session::ReportItem>{
                                     {0, study, "#1", true, false, session->allLines()[0].back()}}));
}

TEST_F(TrainingSessionTest, TheReportNamesEachLineByTitleThenFileNameThenNumber) {
    auto titled = source(studyOf("1. e4 *"));
    titled.title = "Sicilienne";
    const auto filed = studyOf("1. d4 *");
    // The parsed study has an Event tag, yet this source has no title: a session built from
    // sources takes the title from the source alone and then falls back to the file name.
    filed->setFileURL(QUrl::fromLocalFile(dir.filePath("najdorf.pgn")));
    filed->mutateTags([](GameTags& tags) { tags.other.insert("Theme", "Clouage"); });
    const auto session = make({titled, source(filed), source(studyOf("1. c4 *"))});
    ASSERT_TRUE(session);

    EXPECT_EQ(session->currentLineTitle(), "Sicilienne");
    // A target hint reveals enough to fail the line although e4 is then answered correctly. In the
    // report this line has both flags set, while the two lines failed by a wrong move have only
    // the first.
    session->raiseHint(Hint::target);
    session->answer("e4");
    session->nextLine();
    EXPECT_EQ(session->currentLineFileName(), "najdorf.pgn");
    EXPECT_EQ(session->currentLineTheme(), "Clouage");
    EXPECT_EQ(session->currentLineTitle(), std::nullopt);
    session->answer("Nf3");
    session->answer("d4");
    // Each line here is a single move, so the answer completes it. The failed lines are queued
    // behind the untouched ones, which is why the second and third line come before any retry.
    session->nextLine();
    session->answer("Nf3");
    session->answer("c4");

    const auto& lines = session->allLines();
    EXPECT_EQ(session->report(), (std::vector<Session::ReportItem>{
                                     {0, std::nullopt, "Sicilienne", true, true, lines[0].back()},
                                     {1, std::nullopt, "najdorf.pgn", true, false, lines[1].back()},
                                     {2, std::nullopt, "#3", true, false, lines[2].back()}}));

    // A study drilled alone is named by its own title before its file, each line by its last move.
    const auto repertoire = studyOf("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *");
    repertoire->setFileURL(QUrl::fromLocalFile(dir.filePath("Repertoire 2.pgn")));
    repertoire->mutateTags([](GameTags& tags) { tags.event = "Répertoire blancs"; });
    // This overload takes one document with its colour and id instead of a list of sources. Here
    // the event tag does name the line and wins over the file name.
    const auto alone = Session::create(repertoire, Color::white, study, &drills, TrainingMode::inOrder,
                                       nullptr, {}, std::nullopt, TrainingScope::everything, false);
    ASSERT_TRUE(alone);
    // One wrong move is enough to bring the line into the report, as only failed lines are listed
    // there.
    alone->answer("d4");
    alone->answer("e4");
    alone->opponentMovePlayed();
    alone->answer("Nf3");
    ASSERT_EQ(alone->state(), State::lineCompleted);
    const std::vector<Session::ReportItem> report = alone->report();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].title, "Répertoire blancs");
    EXPECT_EQ(report[0].leaf, nodeAt(*repertoire, {"e4", "e5", "Nf3"}));
}

TEST_F(TrainingSessionTest, AnsweredOwnMovesAreReplayedByTheBoard) {
    const auto document = twoLines();
    // The `true` turns on skipping: own moves answered correctly earlier in the session are played
    // by the board.
    const auto session =
        make({source(document)}, TrainingMode::inOrder, TrainingScope::everything, nullptr, true);
    ASSERT_TRUE(session);
    session->answer("e4");
    session->opponentMovePlayed();
    session->answer("Nf3");
    session->opponentMovePlayed();
    session->nextLine();

    // e4 was answered in the first line, so in the second the session waits for the board although
    // White is to move. playOpponentMove() returns true for such a replayed move, and the test
    // still has to advance the line with opponentMovePlayed().
    EXPECT_EQ(session->state(), State::opponentToMove);
    EXPECT_EQ(session->opponentNode(), nodeAt(*document, {"e4"}));
    EXPECT_TRUE(session->playOpponentMove());
    session->opponentMovePlayed();
    EXPECT_EQ(session->state(), State::opponentToMove);
    EXPECT_FALSE(session->playOpponentMove()) << "c5 is the opponent's own move";
    session->opponentMovePlayed();
    EXPECT_EQ(session->state(), State::userToMove) << "Nf3 after c5 is a position of its own";
    // Just e4 and Nf3 of the first line were asked; the replayed e4 is not a card.
    EXPECT_EQ(session->cardsSeen(), 2);
}

// Answers.

TEST_F(TrainingSessionTest, CheckAndAnnotationMarksDoNotChangeAnAnswer) {
    const auto session = make({source(studyOf("1. Nf3 *"))});
    ASSERT_TRUE(session);
    // Check, mate and annotation marks at the end are ignored on comparison. The second list shows
    // what still counts: the square, the case of the piece letter and a promotion.
    for (const char* played : {"Nf3", "Nf3+", "Nf3#", "Nf3!?", "Nf3?!"})
        EXPECT_TRUE(session->isExpectedMove(played)) << played;
    for (const char* played : {"Nh3", "nf3", "Nf3=Q"})
        EXPECT_FALSE(session->isExpectedMove(played)) << played;
}

TEST_F(TrainingSessionTest, AnotherMateIsAnEquallyGoodAlternative) {
    // Both rooks can mate on the back rank, as the king on g8 is shut in by its own pawns. Re8# is
    // neither in the study nor backed by an analysis, so the mate alone makes it equally good.
    const auto document = studyOf("1. Ra8# *", "6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1");
    const auto session = make({source(document, Color::white, study)});
    ASSERT_TRUE(session);
    EXPECT_EQ(session->answer("Re8#"), Outcome::alternative("Re8#", "Ra8#", Quality::equallyGood, true));
    EXPECT_EQ(session->cardsCorrect(), 1);
    // The position had no statistics before, and one full hit takes it to box 2.
    EXPECT_EQ(statsAt(*document, {}).box, 2) << "a full hit";
    EXPECT_EQ(session->state(), State::lineCompleted);
}

// The move as the user plays it. Each of these moves is a branch of the study next to the expected
// 1. e4.
struct BranchCase {
    const char* played;
    bool analysed;
    Quality quality;
    bool accepted;
    // Box 3 leaves room in both directions: a full hit gives 4, a soft hit stays at 3 and a miss
    // falls back to 1.
    std::int64_t boxAfter; // from box 3
};

void PrintTo(const BranchCase& c, std::ostream* out) {
    *out << c.played << (c.analysed ? " analysed" : " unanalysed");
}

class TrainingBranchTest : public TrainingSessionTest, public testing::WithParamInterface<BranchCase> {};

// A branch is measured by its loss minus that of the expected move, here 2.0. d4 loses 5.0 - 2.0 =
// 3 more and is equally good, c4 loses 10 more and is still playable, and Nf3 with 10.01 more is
// inferior and rejected. a3 gets no verdict, so it is unjudged and rejected, as d4 is when the
// source has no analysis at all.
TEST_P(TrainingBranchTest, JudgesAStudyBranchByItsExtraLoss) {
    const BranchCase& c = GetParam();
    const auto document = studyOf("1. e4 (1. d4) (1. c4) (1. Nf3) (1. a3) e5 *");
    StudyTreeAnalysis analysis;
    for (const auto& [san, loss] :
         std::vector<std::pair<QString, double>>{{"e4", 2.0}, {"d4", 5.0}, {"c4", 12.0}, {"Nf3", 12.01}})
        analysis.moveVerdicts.insert(nodeAt(*document, {san})->id(), StudyMoveVerdict{loss});
    auto s = source(document, Color::white, study);
    if (c.analysed)
        s.analysis = analysis;
    setStats(*document, {}, PositionStats{.box = 3}, study);
    const auto session = make({s});
    ASSERT_TRUE(session);

    EXPECT_TRUE(session->isStudyAlternative(c.played));
    EXPECT_EQ(session->answer(c.played), Outcome::alternative(c.played, "e4", c.quality, c.accepted));
    EXPECT_EQ(statsAt(*document, {}).box, c.boxAfter);
    EXPECT_EQ(session->awaitingCorrection(), !c.accepted);
    EXPECT_EQ(session->currentLineFailed(), !c.accepted);
    EXPECT_EQ(session->cardsCorrect(), c.accepted ? 1 : 0);
    if (c.accepted) {
        // An accepted branch does not switch lines: the opponent answers e5 as if e4 had been
        // played.
        EXPECT_EQ(session->opponentNode(), nodeAt(*document, {"e4", "e5"})) << "the line goes on past e4";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainingBranchTest,
                         testing::Values(BranchCase{"d4", true, Quality::equallyGood, true, 4},
                                         BranchCase{"c4", true, Quality::playable, true, 3},
                                         BranchCase{"Nf3", true, Quality::inferior, false, 1},
                                         BranchCase{"a3", true, Quality::unjudged, false, 1},
                                         BranchCase{"d4", false, Quality::unjudged, false, 1}));

TEST_F(TrainingSessionTest, ListsTheStudyAlternativesWithTheirQuality) {
    const auto document = studyOf("1. e4 (1. d4) (1. c4) e5 *");
    StudyTreeAnalysis analysis;
    // The expected move needs a verdict too, as it is the base of the comparison: d4 loses 20.0 -
    // 1.0 = 19 more and is inferior. c4 gets none and is listed as unjudged instead of being left
    // out.
    analysis.moveVerdicts.insert(nodeAt(*document, {"e4"})->id(), StudyMoveVerdict{1.0});
    analysis.moveVerdicts.insert(nodeAt(*document, {"d4"})->id(), StudyMoveVerdict{20.0});
    auto s = source(document);
    s.analysis = analysis;
    const auto session = make({s});
    ASSERT_TRUE(session);
    const auto alternatives = session->studyAlternatives();
    ASSERT_EQ(alternatives.size(), 2u);
    EXPECT_EQ(alternatives[0], std::make_pair(nodeAt(*document, {"d4"}), Quality::inferior));
    EXPECT_EQ(alternatives[1], std::make_pair(nodeAt(*document, {"c4"}), Quality::unjudged));
    EXPECT_EQ(session->expectedMoveVerdict(), StudyMoveVerdict{1.0});
    EXPECT_FALSE(session->isStudyAlternative("e4")) << "the expected move is no alternative";
}

TEST_F(TrainingSessionTest, ARevealingHintTurnsTheRightAnswerIntoAMiss) {
    const auto document = studyOf("1. e4 e5 2. Nf3 *");
    const auto session = make({source(document, Color::white, study)});
    ASSERT_TRUE(session);
    // A number above the highest level counts as the highest, so 7 gives the solution. A negative
    // one, tried at the end of the test, changes nothing.
    session->raiseHintLevel(7);
    EXPECT_EQ(session->hint(), Hint::solution);
    EXPECT_EQ(session->revealedLineIndices(), QSet<int>{0});

    // The outcome says correct because the move is right, but the books say otherwise: a miss is
    // stored, the line fails and cardsCorrect stays at 0. The hint is cleared for the next move
    // and remains readable through lastAnswerHint().
    EXPECT_EQ(session->answer("e4"), Outcome::correct());
    EXPECT_EQ(session->lastAnswerHint(), Hint::solution);
    EXPECT_EQ(session->hint(), Hint::none);
    EXPECT_EQ(session->cardsCorrect(), 0);
    EXPECT_EQ(session->cardsSeen(), 1);
    EXPECT_TRUE(session->currentLineFailed());
    EXPECT_TRUE(session->answeredNodeIDs().isEmpty());
    EXPECT_EQ(statsAt(*document, {}).misses, 1);

    session->opponentMovePlayed();
    session->raiseHint(Hint::target);
    session->raiseHint(Hint::piece);
    EXPECT_EQ(session->hint(), Hint::target) << "a hint is never lowered";
    session->raiseHintLevel(-4);
    EXPECT_EQ(session->hint(), Hint::target);
}

TEST_F(TrainingSessionTest, APieceHintGivesASoftHit) {
    const auto document = studyOf("1. e4 *");
    // Starting at box 3 separates the possible results: a full hit would lead to 4 and a miss to
    // 1. The piece hint adds a hit and renews `lastSeen`, but leaves the box where it is.
    setStats(*document, {}, PositionStats{.box = 3}, study);
    const auto session = make({source(document, Color::white, study)});
    ASSERT_TRUE(session);
    session->raiseHint(Hint::piece);
    EXPECT_EQ(session->answer("e4"), Outcome::correct());
    EXPECT_EQ(session->lastAnswerHint(), Hint::piece);
    EXPECT_EQ(session->cardsCorrect(), 1);
    EXPECT_EQ(statsAt(*document, {}), (PositionStats{.hits = 1, .box = 3, .lastSeen = now}));
}

TEST_F(TrainingSessionTest, TheLastExerciseMoveAcceptsAnEquivalentMove) {
    // Trained as Black, the exercise is cut after e5, so Nf3 is never reached and e5 is both the
    // first and the last answer.
    const auto document = studyOf("1. e4 e5 2. Nf3 *");
    const auto session = make({source(document, Color::black)}, TrainingMode::inOrder,
                              TrainingScope::everything, nullptr, false, true);
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->isFinalExerciseMove()) << "the board plays e4 first";
    session->opponentMovePlayed();
    EXPECT_TRUE(session->isFinalExerciseMove());
    session->answer("d5");
    EXPECT_FALSE(session->isFinalExerciseMove()) << "not while a correction is awaited";
    session->answer("e5");
    EXPECT_EQ(session->state(), State::lineCompleted);

    const auto again = make({source(document, Color::black)}, TrainingMode::inOrder,
                            TrainingScope::everything, nullptr, false, true);
    again->opponentMovePlayed();
    // The call does not look for a mate itself: c5 mates nothing and is still accepted as equally
    // good, so judging the move is left to the caller. It also ends the line, which is why the
    // second call is refused with no expected move.
    EXPECT_EQ(again->acceptMatingMove("c5"), Outcome::alternative("c5", "e5", Quality::equallyGood, true));
    EXPECT_EQ(again->cardsCorrect(), 1);
    EXPECT_EQ(again->state(), State::lineCompleted);
    EXPECT_EQ(again->acceptMatingMove("c5"), Outcome::incorrect({}));
}

// No value in both fields of a side means that this side has no evaluation. A mate count is
// positive when the side in question mates and negative when it is mated.
struct EquivalenceCase {
    std::optional<double> playedCp;
    std::optional<int> playedMate;
    std::optional<double> solutionCp;
    std::optional<int> solutionMate;
    bool equivalent;
};

TEST(SolutionEquivalence, ComparesWinPercentagesWithinThreePoints) {
    // The shortfalls noted in the first two rows fit the curve 100 / (1 + e^(-0.005 cp)): 0 gives
    // 50 and -24 gives 47.0036, which is 2.9964 less and within the limit of 3. At -25 the gap is
    // 3.1209. A missing evaluation on either side is never equivalent, not even when the played
    // move mates.
    const std::vector<EquivalenceCase> cases{
        {-24.0, std::nullopt, 0.0, std::nullopt, true},  // shortfall 2.9964
        {-25.0, std::nullopt, 0.0, std::nullopt, false}, // 3.1209
        {300.0, std::nullopt, 0.0, std::nullopt, true},  // better than the solution
        {900.0, std::nullopt, std::nullopt, 3, false},   // the solution mates
        {std::nullopt, -2, std::nullopt, 3, false},      // being mated is no mate
        {std::nullopt, 5, std::nullopt, 3, true},        // a slower mate still mates
        {std::nullopt, 1, -400.0, std::nullopt, true},   // a mate beats any solution
        {std::nullopt, 0, 0.0, std::nullopt, false},     // mate 0 is a lost position
        {std::nullopt, std::nullopt, 0.0, std::nullopt, false},
        {0.0, std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, 2, std::nullopt, std::nullopt, false},
        {0.0, std::nullopt, std::nullopt, -1, true}, // the solution is mated as well
    };
    // The rows have no names, so the index in the message is what identifies a failing one.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const EquivalenceCase& c = cases[i];
        EXPECT_EQ(SolutionEquivalence::isEquivalent(c.playedCp, c.playedMate, c.solutionCp, c.solutionMate),
                  c.equivalent)
            << "case " << i;
    }
}

// The queue.

// Three lines as Black, each with its own first user position: after 1. e4, 1. d4, 1. c4.
std::shared_ptr<GameDocument> threeOpenings() {
    return studyOf("1. e4 (1. d4 d5) (1. c4 c5) e5 *");
}

TEST_F(TrainingSessionTest, WithoutStudyIdsEveryOrderButShuffledKeepsTheTree) {
    const auto document = threeOpenings();
    // Box 1 is due at once, so this would bring the 1. c4 line to the front if the sessions in the
    // loop looked at it. They have no study id and therefore do not.
    setStats(*document, {"c4"}, PositionStats{.box = 1, .lastSeen = now}, study);
    for (TrainingMode mode : {TrainingMode::all, TrainingMode::dueOnly, TrainingMode::inOrder}) {
        const auto session = make({source(document, Color::black)}, mode);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->currentLineIndex(), 0);
        EXPECT_EQ(session->queue(), (std::vector<int>{1, 2}));
    }
    // With the id, the due line comes first; inOrder keeps the tree.
    EXPECT_EQ(make({source(document, Color::black, study)}, TrainingMode::all)->currentLineIndex(), 2);
    // The stored statistics are the same as for the session above, so the mode alone makes the
    // difference.
    EXPECT_EQ(make({source(document, Color::black, study)}, TrainingMode::inOrder)->currentLineIndex(), 0);
}

TEST_F(TrainingSessionTest, OrdersDueLinesFirstThenWeakestThenByIndex) {
    const auto document = threeOpenings();
    const auto lines = Session::linesFrom(document->root());
    ASSERT_EQ(lines.size(), 3u);

    // Both expected orders are lists of line indices. They differ only where some of the lines are
    // due: dueOnly then leaves out the rest, and when nothing is due it falls back to all lines.
    struct Case {
        const char* name;
        std::vector<PositionStats> stats; // for the lines' user positions; box 0 for none
        std::vector<int> all;
        std::vector<int> dueOnly;
    };
    const QDateTime dayAgo = now.addSecs(-86400);
    const std::vector<Case> cases{
        {"nothing drilled: ties keep index order",
         {{.box = 0}, {.box = 0}, {.box = 0}},
         {0, 1, 2},
         {0, 1, 2}},
        {"nothing due: weakest first",
         {{.box = 4, .lastSeen = now}, {.box = 2, .lastSeen = now}, {.box = 3, .lastSeen = now}},
         {1, 2, 0},
         {1, 2, 0}},
        {"due first",
         {{.box = 2, .lastSeen = dayAgo}, {.box = 1, .lastSeen = now}, {.box = 5, .lastSeen = dayAgo}},
         {1, 0, 2},
         {1, 0}},
        {"never drilled counts as box 1",
         {{.box = 3, .lastSeen = now}, {.box = 0}, {.box = 1}},
         {1, 2, 0},
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        // A new id for each case keeps the statistics of the previous case out of this one.
        const QUuid id = QUuid::createUuid();
        std::vector<Session::LineMeta> lineMeta(3, Session::LineMeta{id, Color::black});
        for (int i = 0; i < 3; ++i) {
            // Box 0 stores nothing, which leaves the position undrilled. The front of a line is
            // White's first move, so the key belongs to the position in which Black has to answer.
            if (c.stats[std::size_t(i)].box > 0)
                setStats(*document, {sansOf(lines[std::size_t(i)]).front()}, c.stats[std::size_t(i)], id);
        }
        EXPECT_EQ(Session::buildQueue(lines, lineMeta, drills, TrainingMode::all), c.all) << c.name;
        EXPECT_EQ(Session::buildQueue(lines, lineMeta, drills, TrainingMode::dueOnly), c.dueOnly) << c.name;
    }
}

TEST_F(TrainingSessionTest, ABoxIsDueOnceItsIntervalHasPassed) {
    const auto document = studyOf("1. e4 e5 *");
    const auto lines = Session::linesFrom(document->root());
    const std::vector<Session::LineMeta> meta{{study, Color::black}};
    // Each row holds the box, the seconds since the last visit and whether the line is due. The
    // limits include the exact second: box 2 is due at 86400 s, one day, and not at 86399. Box 5
    // needs 1382400 s, 16 days, and box 1 does not wait at all.
    const std::vector<std::tuple<std::int64_t, qint64, bool>> cases{
        {1, 0, true},      {2, 86399, false},   {2, 86400, true},  {3, 259199, false},
        {4, 604800, true}, {5, 1382399, false}, {5, 1382400, true}};
    for (const auto& [box, ago, due] : cases) {
        setStats(*document, {"e4"}, PositionStats{.box = box, .lastSeen = now.addSecs(-ago)}, study);
        // The order is built anew in each round, after the statistics were written, so it works on
        // the current values.
        EXPECT_EQ(Session::QueueOrder(lines, meta, drills).isDue(0), due)
            << "box " << box << ", " << ago << " s";
    }
    // Without a `lastSeen` there is nothing to count from, so even box 1 is not due.
    setStats(*document, {"e4"}, PositionStats{.box = 1}, study);
    EXPECT_FALSE(Session::QueueOrder(lines, meta, drills).isDue(0)) << "never seen";
}

TEST_F(TrainingSessionTest, ALinesWeaknessIsItsLowestBoxAndOnlyStudiesWithIdsAreDue) {
    const auto document = studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    const auto lines = Session::linesFrom(document->root());
    // Thirty days are well beyond the wait of box 4, so this position is due, and one due position
    // is enough for the whole line.
    setStats(*document, {"e4"}, PositionStats{.box = 4, .lastSeen = now.addDays(-30)}, study);
    const std::vector<Session::LineMeta> meta{{study, Color::black}};
    const Session::QueueOrder order(lines, meta, drills);
    // Black has to answer after e4 and after Nf3. Bb5 ends the line without a reply, so the
    // position after it is not asked and has no key here.
    EXPECT_EQ(order.userPositionKeys(0),
              (QStringList{
                  RepertoirePerformance::positionKey(nodeAt(*document, {"e4"})->position()),
                  RepertoirePerformance::positionKey(nodeAt(*document, {"e4", "e5", "Nf3"})->position())}));
    // The lowest box decides: 4 after e4 and 1 for the undrilled position after Nf3.
    EXPECT_EQ(order.lineWeakness(0), 1) << "Nf3's position was never drilled";
    EXPECT_TRUE(order.isDue(0));

    const std::vector<Session::LineMeta> withoutID{{std::nullopt, Color::black}};
    const Session::QueueOrder noID(lines, withoutID, drills);
    EXPECT_FALSE(noID.isDue(0));
    EXPECT_EQ(noID.lineWeakness(0), 1);

    const auto onlyWhite = studyOf("1. e4 *");
    const std::vector<Session::LineMeta> asBlack{{study, Color::black}};
    const auto whiteLines = Session::linesFrom(onlyWhite->root());
    // Black has no move in this line, so there is no box to take the minimum of, and 1 is the
    // result.
    EXPECT_EQ(Session::QueueOrder(whiteLines, asBlack, drills).lineWeakness(0), 1) << "no user position";
}

TEST_F(TrainingSessionTest, ShuffledDrawsEachSwapFromTheRemainingEntries) {
    const auto document = studyOf("1. e4 (1. d4) (1. c4) (1. Nf3) *");
    const auto lines = Session::linesFrom(document->root());
    const std::vector<Session::LineMeta> meta(4, Session::LineMeta{study, Color::white});

    auto scripted = std::make_unique<ScriptedRandom>(std::vector<double>{3.5, 0.2, 1.9});
    // The pointer is taken before the move below hands the object over. It stays valid as long as
    // `seeded`, which owns the source from then on, is alive.
    ScriptedRandom* draws = scripted.get();
    RepertoirePerformance seeded(dir.path(), {}, std::move(scripted));
    // i = 0 swaps with 3, i = 1 with 1, i = 2 with 3.
    EXPECT_EQ(Session::buildQueue(lines, meta, seeded, TrainingMode::shuffled),
              (std::vector<int>{3, 1, 0, 2}));
    // Each draw is limited to the entries not yet fixed, and its whole part is added to i. From 0,
    // 1, 2, 3 the draw 3.5 of 4 swaps places 0 and 3, 0.2 of 3 leaves place 1 as it is, and 1.9 of
    // 2 swaps places 2 and 3, giving 3, 1, 0, 2. The last entry needs no draw, hence three bounds
    // for four lines.
    EXPECT_EQ(draws->bounds, (std::vector<double>{4, 3, 2}));

    RepertoirePerformance random(dir.path(), {}, std::make_unique<SeededRandomSource>(84));
    // Whatever the draws are, sorting the queue must give back each index once, so no line is lost
    // or doubled.
    for (int round = 0; round < 20; ++round) {
        std::vector<int> queue = Session::buildQueue(lines, meta, random, TrainingMode::shuffled);
        std::sort(queue.begin(), queue.end());
        EXPECT_EQ(queue, (std::vector<int>{0, 1, 2, 3}));
    }
    // With a single line nothing is left to swap, and the queue is just that line.
    const auto single = Session::linesFrom(studyOf("1. e4 *")->root());
    EXPECT_EQ(Session::buildQueue(single, {meta.front()}, random, TrainingMode::shuffled),
              std::vector<int>{0});
}

TEST_F(TrainingSessionTest, EachStudysDrillStateIsReadOncePerBuild) {
    CountingDrills counting(dir.path(), [this] { return now; });
    const QUuid other = QUuid::createUuid();
    for (TrainingMode mode : {TrainingMode::all, TrainingMode::dueOnly}) {
        // The counts have to start from zero for each mode, or the second round would add to the
        // first.
        counting.reads.clear();
        const auto session = Session::create(
            {source(threeOpenings(), Color::black, study), source(twoLines(), Color::white, other),
             source(threeOpenings(), Color::black, study), source(studyOf("1. d4 *"))},
            &counting, mode, nullptr, TrainingScope::everything, false, false);
        ASSERT_TRUE(session);
        // 3 + 2 + 3 + 1 lines from the four sources.
        EXPECT_EQ(session->totalLines(), 9);
        // `study` occurs in two sources and is still read once, and the source without an id
        // causes no read. Comparing the whole map also rules out reads under some other id.
        EXPECT_EQ(counting.reads, (std::map<QUuid, int>{{study, 1}, {other, 1}}));
    }
}

} // namespace
