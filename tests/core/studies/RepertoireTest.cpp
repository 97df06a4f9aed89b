/*
 * Checks how a game is compared with a study, both live and afterwards. The follower takes moves
 * one at a time, tracks whether the position is in the study, records hits and misses for the
 * human side and chooses replies by drill weight. The matcher takes finished games, loads the
 * studies that fit the player's colour and reports hits and misses without recording them. Both
 * name a position by the same key, so results from either can be held against the same drill
 * statistics. Fixtures give each test its own folder, clock and study id.
 */
#include "StudyTreeFixtures.h"
#include "chess/San.h"
#include "core/library/LibraryGame.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoireFollower.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyExplorerProjection.h"
#include "support/DrillStateEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace corvane;
using test::nodeAt;
using test::studyOf;
using Book = RepertoireFollower::BookState;
using chess::Color;

namespace {

[[maybe_unused]] testing::Environment* const drillStateEnvironment =
    testing::AddGlobalTestEnvironment(new test::DrillStateEnvironment);

// Replays the draws it is given and remembers the bounds it was asked for.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<double> draws) : draws_(std::move(draws)) {}
    double bounded(double upper) override {
        bounds.push_back(upper);
        // A draw beyond the script throws, so the number of values given is also the highest
        // number of draws allowed.
        return draws_.at(next_++);
    }
    std::vector<double> bounds;

  private:
    std::vector<double> draws_;
    std::size_t next_ = 0;
};

// `sans` is the path of moves from the root, variations included; an empty path gives the key of
// the study's first position.
QString keyOf(const GameDocument& document, const QStringList& sans) {
    return RepertoireFollower::positionKey(nodeAt(document, sans)->position());
}

class RepertoireTest : public testing::Test {
  protected:
    // Puts the process in a zone that differs from UTC, while the test clock is in UTC, so a
    // mix-up of local and universal time would show.
    RepertoireTest() { qputenv("TZ", "Europe/Paris"); }

    // Plays SAN moves through the follower from its current position.
    void play(RepertoireFollower& follower, chess::Position& position, const QStringList& sans) {
        // SAN has meaning in one position alone, so the caller's position advances together with
        // the follower. It is passed by reference, and a later call carries on from where this one
        // stopped.
        for (const QString& san : sans) {
            const auto move = chess::parseSan(position, san.toStdString());
            ASSERT_TRUE(move) << san.toStdString();
            follower.apply(*move);
            position = position.after(*move);
        }
    }
    StudyDrillState state() { return drills.drillState(study); }

    test::TempDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Uses `dir` on construction, so it must be declared after it. The clock reads `now` when
    // asked, not when the fixture is built.
    RepertoirePerformance drills{dir.path(), [this] { return now; }};
    const QUuid study = QUuid::createUuid();
};

// The follower.

TEST_F(RepertoireTest, ATranspositionBringsTheGameBackInBookWithoutAHit) {
    const auto document = studyOf("1. e4 e5 2. Nf3 Nc6 *");
    RepertoireFollower follower(document, Color::white, study, &drills);
    EXPECT_EQ(follower.cursor(), document->root());
    chess::Position position = chess::Position::standard();

    // The study opens with e4, so Nf3 is a miss at the starting position, and the cursor is
    // cleared because no node matches.
    play(follower, position, {"Nf3"});
    EXPECT_EQ(follower.state(), Book::outOfBook);
    EXPECT_FALSE(follower.cursor());
    // Nc6 is the opponent's and is not recorded. White's e4 is a second miss, as the position
    // after Nf3 Nc6 is not in the study.
    play(follower, position, {"Nc6", "e4"});
    EXPECT_EQ(follower.state(), Book::outOfBook);
    // Completes the four moves of the study in another order. The opponent makes this last move,
    // so coming back in book adds no record.
    play(follower, position, {"e5"});
    EXPECT_EQ(follower.state(), Book::inBook);
    EXPECT_EQ(follower.cursor(), nodeAt(*document, {"e4", "e5", "Nf3", "Nc6"}));

    const QString start = keyOf(*document, {});
    const QString afterNc6 = RepertoireFollower::positionKey(
        *chess::Position::fromFen("r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"));
    // Two entries for four moves: just the human's moves are recorded, each under the position
    // before it.
    EXPECT_EQ(state().positions.size(), 2);
    EXPECT_EQ(state().positions.value(start), (PositionStats{.misses = 1, .box = 1, .lastSeen = now}));
    EXPECT_EQ(state().positions.value(afterNc6), (PositionStats{.misses = 1, .box = 1, .lastSeen = now}));
}

TEST_F(RepertoireTest, StudyMovesOfTheHumanAreHitsAndTheOpponentsExitIsNotAMiss) {
    const auto document = studyOf("1. e4 e5 2. Nf3 Nc6 *");
    RepertoireFollower follower(document, Color::white, study, &drills);
    chess::Position position = chess::Position::standard();
    // e4 is a hit at the start. c5 leaves the study, but it is the opponent's choice, so the one
    // entry below stays the only one.
    play(follower, position, {"e4", "c5"});
    EXPECT_EQ(follower.state(), Book::outOfBook);
    EXPECT_EQ(state().positions.size(), 1);
    EXPECT_EQ(state().positions.value(keyOf(*document, {})),
              (PositionStats{.hits = 1, .box = 2, .lastSeen = now}));
    play(follower, position, {"Nf3"});
    EXPECT_EQ(state().positions.size(), 2) << "out of book, every human move is a miss";
}

TEST_F(RepertoireTest, APromotionMatchesOnlyTheSamePiece) {
    const QString fen = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
    const auto document = studyOf("1. e8=Q (1. e8=N) *", fen);
    RepertoireFollower follower(document, Color::white, std::nullopt, &drills);
    // The study holds two moves from e7 to e8, and the list is reduced by origin and target
    // square, so one remains.
    EXPECT_EQ(follower.bookMoves().size(), 1u) << "promotions on the same squares are one move";

    const auto only = studyOf("1. e8=Q *", fen);
    RepertoireFollower queen(only, Color::white, study, &drills);
    // Squares count from a1 = 0 along the ranks, so 52 is e7 and 60 is e8. The squares match the
    // study's move but the piece does not, which makes it a miss.
    queen.apply(chess::Move(chess::Square(52), chess::Square(60), chess::PieceKind::knight));
    EXPECT_EQ(queen.state(), Book::outOfBook);
    EXPECT_EQ(state().positions.value(keyOf(*only, {})).misses, 1);
}

TEST_F(RepertoireTest, PositionsDifferingOnlyInEnPassantShareAKey) {
    const auto withEP =
        chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const auto without =
        chess::Position::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 4 7");
    EXPECT_EQ(RepertoireFollower::positionKey(*withEP), RepertoireFollower::positionKey(*without));
    EXPECT_EQ(RepertoireFollower::positionKey(*without),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq");

    // The study reaches the position with a double step, the game without one.
    const auto document = studyOf("1. Nf3 Nf6 2. e4 *");
    RepertoireFollower follower(document, Color::black, std::nullopt, &drills);
    chess::Position position = chess::Position::standard();
    play(follower, position, {"e4", "Nf6", "Nf3"});
    EXPECT_EQ(follower.state(), Book::inBook);
    EXPECT_EQ(follower.cursor(), nodeAt(*document, {"Nf3", "Nf6", "e4"}));
}

TEST_F(RepertoireTest, AnIllegalMoveLeavesTheBookAndThePositionAlone) {
    const auto document = studyOf("1. e4 e5 *");
    RepertoireFollower follower(document, Color::white, study, &drills);
    // Square 12 is e2 and 36 is e5. The follower meets moves it cannot play without throwing: it
    // drops out of book, records neither hit nor miss, and keeps its position.
    follower.apply(chess::Move(chess::Square(12), chess::Square(36))); // e2-e5
    EXPECT_EQ(follower.state(), Book::outOfBook);
    EXPECT_FALSE(follower.cursor());
    EXPECT_TRUE(state().positions.isEmpty());
    EXPECT_EQ(follower.bookMoves().size(), 1u) << "still the starting position";
}

TEST_F(RepertoireTest, WithoutAStudyIdNothingIsWritten) {
    const auto document = studyOf("1. e4 e5 *");
    RepertoireFollower follower(document, Color::white, std::nullopt, &drills);
    chess::Position position = chess::Position::standard();
    // With an id, these moves would leave a hit for e4 and misses past the end of the study, so an
    // empty folder shows that the absent id is what prevents the writing.
    play(follower, position, {"e4", "e5", "Nf3"});
    play(follower, position, {"Nc6", "Bc4"});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(RepertoireTest, BookMovesFollowThePositionNotTheCursor) {
    const auto document = studyOf("1. e4 (1. Nf3 Nc6 2. e4 e5 3. Bc4) 1... e5 2. Nf3 Nc6 3. Bb5 *");
    RepertoireFollower follower(document, Color::white, std::nullopt, &drills);
    chess::Position position = chess::Position::standard();
    // The main line and the variation in the first move meet in this position. The cursor can
    // stand on just one of the nodes, the main line's.
    play(follower, position, {"e4", "e5", "Nf3", "Nc6"});
    EXPECT_EQ(follower.cursor(), nodeAt(*document, {"e4", "e5", "Nf3", "Nc6"}));
    QStringList moves;
    for (const chess::Move& move : follower.bookMoves())
        moves << QString::fromStdString(chess::squareName(chess::Square(move.from)) + "-" +
                                        chess::squareName(chess::Square(move.to)));
    // Bb5 comes from the main line and Bc4 from the variation, so the moves are gathered from
    // every node that shares the position, with the main line first.
    EXPECT_EQ(moves, (QStringList{"f1-b5", "f1-c4"}));

    play(follower, position, {"a4"});
    EXPECT_TRUE(follower.bookMoves().empty()) << "a position the study never reaches";
}

TEST_F(RepertoireTest, ChoosesAReplyWithDrillWeights) {
    const auto document = studyOf("1. e4 e5 (1... c5) (1... e6) 2. Nf3 *");
    auto scripted = std::make_unique<ScriptedRandom>(std::vector<double>{4.9, 5.0, 7.1, 0.0, 2.5, 4.99});
    // Kept before the pointer is moved into `weighted`, which then owns the object; valid while
    // `weighted` lives.
    ScriptedRandom* draws = scripted.get();
    RepertoirePerformance weighted(
        dir.path(), [this] { return now; }, std::move(scripted));
    weighted.update(study, [&](StudyDrillState& s) {
        // A reply is weighed by the statistics of the position it leads to, so the keys are those
        // after c5 and e6, not the one after e4.
        s.positions[keyOf(*document, {"e4", "c5"})] = PositionStats{.box = 4};                  // weight 2
        s.positions[keyOf(*document, {"e4", "e6"})] = PositionStats{.box = 1, .lastSeen = now}; // 5, halved
    });
    RepertoireFollower follower(document, Color::white, study, &weighted);
    chess::Position position = chess::Position::standard();
    play(follower, position, {"e4"});
    // The replies share [0, 9.5) in study order: e5 up to 5, c5 up to 7, e6 up to 9.5. The draws
    // 4.9, 5.0 and 7.1 fall into one part each.
    for (const char* expected : {"e5", "c5", "e6"})
        EXPECT_EQ(follower.chooseReply(), nodeAt(*document, {"e4", expected})->move()) << expected;
    EXPECT_EQ(draws->bounds, (std::vector<double>{9.5, 9.5, 9.5})) << "5 + 2 + 2.5, the studys id";

    play(follower, position, {"e5"});
    // A single candidate still uses a draw each time, so the remaining three values of the script
    // are spent here and the count below is 6.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(follower.chooseReply(), nodeAt(*document, {"e4", "e5", "Nf3"})->move()) << "one candidate";
    play(follower, position, {"Nf3"});
    EXPECT_EQ(follower.chooseReply(), std::nullopt) << "at a leaf";
    EXPECT_EQ(draws->bounds.size(), 6u) << "no draw without a candidate";
}

// Matching played games.

LibraryGame libraryGame(const QString& movetext, const QString& fen = {}) {
    // The text gets its tags and the closing result marker here, so callers pass bare moves. A
    // set-up position needs both the SetUp and the FEN tag to be read as the start.
    QString pgn = "[White \"moi\"]\n[Black \"eux\"]\n";
    if (!fen.isEmpty())
        pgn += QStringLiteral("[SetUp \"1\"]\n[FEN \"%1\"]\n").arg(fen);
    return LibraryGame(QUuid::createUuid(), QUuid::createUuid(), {}, "moi", "eux", "*", std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, pgn + "\n" + movetext + " *\n",
                       QDateTime::currentDateTimeUtc());
}

// Each entry gets a new id, which ties it to a document in the loader's map. An empty colour
// stands for a study whose side is not declared.
StudyEntry entryOf(std::optional<Color> color) {
    return StudyEntry(QUuid::createUuid(), "Étude", "etude.pgn", QDateTime::currentDateTimeUtc(),
                      std::nullopt, {}, color);
}

class RepertoireMatchTest : public RepertoireTest {
  protected:
    // The loader gives `studies` by entry id and counts its calls.
    RepertoireMatcher::StudyLoader loader() {
        return [this](const StudyEntry& entry) -> std::shared_ptr<GameDocument> {
            // Counted before the lookup, so attempts that end in an exception count as well.
            ++loads;
            const auto found = studies.find(entry.id);
            // An id without a document plays the part of a study that cannot be read; the matcher
            // must skip it and go on.
            if (found == studies.end())
                throw std::runtime_error("unreadable");
            return found->second;
        };
    }
    std::map<QUuid, std::shared_ptr<GameDocument>> studies;
    int loads = 0;
};

TEST_F(RepertoireMatchTest, KeepsAGameWithThreeInBookMovesInEntryOrder) {
    const auto ruyLopez = studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 *");
    const StudyEntry first = entryOf(Color::white), unreadable = entryOf(Color::white),
                     second = entryOf(Color::white), black = entryOf(Color::black);
    // `unreadable` is left out on purpose, so its load throws between two good ones and shows that
    // the studies after it are still matched.
    studies = {{first.id, ruyLopez}, {second.id, ruyLopez}, {black.id, ruyLopez}};
    const QList<StudyEntry> entries{first, unreadable, second, black};

    // White's e4, Nf3 and Bb5 follow the study, and O-O replaces its Ba4: three moves in book and
    // one out. The moves of Black are not counted.
    const auto three = RepertoireMatcher::matchGames(libraryGame("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O"),
                                                     entries, loader(), Color::white);
    ASSERT_EQ(three.size(), 2u) << "the unreadable study and the Black one are skipped";
    EXPECT_EQ(three[0].studyID, first.id);
    EXPECT_EQ(three[1].studyID, second.id);
    EXPECT_EQ(three[0].inBookMoves, 3);
    EXPECT_EQ(three[0].outOfBookMoves, 1);
    // Each key names the position before the move, so the first is the start and the miss belongs
    // to the position after a6, where Ba4 was expected.
    EXPECT_EQ(three[0].hitKeys, (QStringList{keyOf(*ruyLopez, {}), keyOf(*ruyLopez, {"e4", "e5"}),
                                             keyOf(*ruyLopez, {"e4", "e5", "Nf3", "Nc6"})}));
    EXPECT_EQ(three[0].missKeys, QStringList{keyOf(*ruyLopez, {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"})});

    // With Bc4 the game leaves after e4 and Nf3. Two moves in book fall short of the three needed
    // for a match.
    EXPECT_TRUE(RepertoireMatcher::matchGames(libraryGame("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3"), entries,
                                              loader(), Color::white)
                    .empty())
        << "two in-book moves";
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "matching records nothing";
}

TEST_F(RepertoireMatchTest, AnUnreadableGameNeverLoadsAStudy) {
    const StudyEntry entry = entryOf(Color::white);
    studies = {{entry.id, studyOf("1. e4 e5 *")}};
    LibraryGame unreadable = libraryGame("1. e4");
    // The game is parsed before any study is asked for, so a text that gives no moves costs no
    // load, as the counter shows.
    unreadable.pgn = "1. Zz9 Qq0 (((";
    EXPECT_TRUE(RepertoireMatcher::matchGames(unreadable, {entry}, loader(), Color::white).empty());
    EXPECT_EQ(loads, 0);
}

TEST_F(RepertoireMatchTest, AStudyWithoutColourOrBranchingIsMatchedAsWhite) {
    const auto line = studyOf("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    // The study is a single line, so its shape gives no hint of which side it was made for.
    EXPECT_EQ(RepertoireMatcher::detectStudyColor(*line), std::nullopt);
    const StudyEntry entry = entryOf(std::nullopt);
    studies = {{entry.id, line}};
    const LibraryGame game = libraryGame("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6");
    // e4, Nf3 and Bb5 are just enough for a match as White. The same game seen as Black gives
    // none, since the study counts as White's.
    EXPECT_EQ(RepertoireMatcher::matchGames(game, {entry}, loader(), Color::white).size(), 1u);
    EXPECT_TRUE(RepertoireMatcher::matchGames(game, {entry}, loader(), Color::black).empty());
}

TEST_F(RepertoireMatchTest, AfterTheOpponentLeavesTheBookNoMoveIsAMiss) {
    const auto study = studyOf("1. e4 e5 2. Nf3 Nc6 *");
    const auto game = studyOf("1. e4 c5 2. Nf3 d6 3. d4 *");
    // The local `study` hides the fixture's id of the same name, hence `this->study`. Called
    // directly, matchGame reports even one move in book; the minimum of three is applied by
    // matchGames.
    const auto result = RepertoireMatcher::matchGame(*game, study, this->study, Color::white);
    ASSERT_TRUE(result);
    // One move in book, then Nf3 and d4 out of it, but no miss keys, because c5 was the opponent's
    // departure. The live follower differs here: it records a miss for each human move out of
    // book.
    EXPECT_EQ(*result, (RepertoireMatcher::MatchResult{this->study, 1, 2, {keyOf(*study, {})}, {}}));
    EXPECT_FALSE(RepertoireMatcher::matchGame(*studyOf("*"), study, this->study, Color::white)) << "no moves";
}

TEST_F(RepertoireMatchTest, AGameFromASetUpPositionKeysItsFirstMoveThere) {
    // The set-up names e6 as en passant square and starts at move 2. Neither is part of the key,
    // but both documents must start from it for their moves to be legal.
    const QString fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    const auto study = studyOf("2. Nf3 Nc6 3. Bb5 a6 4. Ba4 *", fen);
    const auto game = studyOf("2. Nf3 Nc6 3. Bb5 a6 4. Ba4 *", fen);
    const auto result = RepertoireMatcher::matchGame(*game, study, this->study, Color::white);
    ASSERT_TRUE(result);
    // White's moves from here are Nf3, Bb5 and Ba4, all in the study.
    EXPECT_EQ(result->inBookMoves, 3);
    // The first hit is keyed by the set-up position, not by the normal starting position.
    EXPECT_EQ(result->hitKeys.front(),
              RepertoireFollower::positionKey(*chess::Position::fromFen(fen.toStdString())));
}

} // namespace
