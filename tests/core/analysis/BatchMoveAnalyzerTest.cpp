/*
 * Feeds hand-built inputs to BatchMoveAnalyzer and checks the record it makes for one played move.
 * The builders below make the parent evaluation, the search of the position after the move and the
 * BatchMoveInput that joins them. Tests look at classifierInput, which derives the facts for the
 * classifier, and at analyze, which adds the class, win percentages and accuracy. Three points of
 * view meet here: parent lines are scored for the mover, the after search for the opponent, and
 * winPercentBefore for White. The last tests cover the move text and the book lookup.
 */
#include "core/analysis/BatchMoveAnalyzer.h"

#include "chess/San.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/util/WinPercent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using MC = MoveClassification;

// A bad FEN fails the test but does not stop it: the standard position stands in, so the caller
// still gets a valid Position.
chess::Position at(const char* fen) {
    const auto position = chess::Position::fromFen(fen);
    EXPECT_TRUE(position) << fen;
    return position.value_or(chess::Position::standard());
}

chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// Empty parts are skipped, so an empty string gives a line with a score but no moves.
CachedLine line(const char* moves, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    return CachedLine{cp, mate, QString::fromLatin1(moves).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

CachedEvaluation evaluation(std::vector<CachedLine> lines, int depth = 20) {
    CachedEvaluation e;
    e.depth = depth;
    e.multiPV = static_cast<int>(lines.size());
    e.lines = std::move(lines);
    return e;
}

// The score is for the side to move after the played move, so +80 here means -80 for the mover.
// Depth 18 differs from the 20 of the parent evaluation, so a result shows which search its depth
// came from.
FastEvalResult afterScore(std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    FastEvalResult r;
    r.evalCentipawns = cp;
    r.evalMate = mate;
    r.depth = 18;
    r.pvMoves = {QStringLiteral("d7d5")};
    r.bestMoveLAN = QStringLiteral("d7d5");
    return r;
}

// A move from the start, with the parent lines e4 (+30) and d4 (+20).
BatchMoveInput fromStart(const char* from, const char* to, FastEvalResult after) {
    BatchMoveInput in;
    in.move = chess::Move(sq(from), sq(to));
    in.mover = chess::Color::white;
    in.before = chess::Position::standard();
    in.after = in.before.after(*in.move);
    in.parentEvaluation = evaluation({line("e2e4 e7e5", 30), line("d2d4 d7d5", 20)});
    in.afterEvaluation = std::move(after);
    in.winPercentBefore = WinPercent::fromCentipawns(30.0);
    return in;
}

TEST(FastEval, ShortFormOfAnEvaluation) {
    const auto empty = fastEval(evaluation({}, 7));
    EXPECT_EQ(empty.depth, 7);
    EXPECT_EQ(empty.bestMoveLAN, "");
    EXPECT_FALSE(empty.evalCentipawns || empty.evalMate || empty.secondBestCentipawns);

    // A line without moves still passes on its mate score, and with no second line both
    // second-best fields stay empty.
    const auto single = fastEval(evaluation({line("", std::nullopt, 3)}));
    EXPECT_EQ(single.bestMoveLAN, "");
    EXPECT_EQ(single.evalMate, 3);
    EXPECT_FALSE(single.secondBestCentipawns || single.secondBestMate);

    const auto two = fastEval(evaluation({line("e2e4 e7e5", 30), line("d2d4", std::nullopt, -2)}));
    EXPECT_EQ(two.bestMoveLAN, "e2e4");
    EXPECT_EQ(two.pvMoves, QStringList({"e2e4", "e7e5"}));
    EXPECT_EQ(two.evalCentipawns, 30);
    EXPECT_EQ(two.secondBestMate, -2);
}

TEST(BatchMoveAnalyzer, PlayedMoveInTheParentLinesTakesThatLinesScore) {
    // The two sources disagree: the parent line of d4 says +20, while the after search says -15
    // for Black, thus +15 for White. The classifier has to use 20 and the accuracy 15.
    const auto in = fromStart("d2", "d4", afterScore(-15));
    const ClassifierInput facts = BatchMoveAnalyzer::classifierInput(in);
    EXPECT_EQ(facts.after, (EvalPOV{20.0, std::nullopt}));
    EXPECT_TRUE(facts.isInEngineLines);
    ASSERT_TRUE(facts.secondBest);

    const BatchMoveResult r = BatchMoveAnalyzer::analyze(in);
    // The accuracy still follows the separate search of the position after.
    EXPECT_DOUBLE_EQ(r.winPercentAfter, WinPercent::fromCentipawns(15.0));
    EXPECT_DOUBLE_EQ(r.winPercentBefore, WinPercent::fromCentipawns(30.0));
    EXPECT_DOUBLE_EQ(r.accuracy, WinPercent::moveAccuracy(r.winPercentBefore, r.winPercentAfter));
    // About 0.5431 - 0.5288 = 0.0143 expected points, which is below 0.02 but not zero, so the
    // class checked below is great and not best.
    EXPECT_DOUBLE_EQ(r.epLoss, ChessComClassifier::expectedPointsLoss(EvalPOV{30.0, {}}, EvalPOV{20.0, {}}));
    EXPECT_DOUBLE_EQ(r.epBefore, 1 / (1 + std::exp(-0.0057565 * 30)));
    EXPECT_EQ(r.classification, MC::great);
    EXPECT_EQ(r.bestMoveLAN, "e2e4");
    EXPECT_EQ(r.bestPVMovesLAN, QStringList({"e2e4", "e7e5"}));
    // The after search is stored as it came, from the opponent's side, not flipped.
    EXPECT_EQ(r.evalCentipawns, -15);
    EXPECT_EQ(r.depth, 18);
    EXPECT_EQ(r.pvMovesLAN, QStringList({"d7d5"}));
    ASSERT_EQ(r.parentMultiPVLines.size(), 2u);
    EXPECT_EQ(r.parentMultiPVLines[1].evalCentipawns, 20);
}

TEST(BatchMoveAnalyzer, UnmatchedMoveTakesTheAfterScoreFlipped) {
    const auto in = fromStart("g2", "g4", afterScore(80));
    const ClassifierInput facts = BatchMoveAnalyzer::classifierInput(in);
    EXPECT_EQ(facts.after, (EvalPOV{-80.0, std::nullopt}));
    EXPECT_FALSE(facts.isInEngineLines);
    const auto r = BatchMoveAnalyzer::analyze(in);
    EXPECT_DOUBLE_EQ(r.epLoss, ChessComClassifier::expectedPointsLoss(EvalPOV{30.0, {}}, EvalPOV{-80.0, {}}));
    EXPECT_EQ(r.classification, MC::mistake); // 0.156 expected points lost
}

TEST(BatchMoveAnalyzer, OneParentLineNeverGivesExcellent) {
    BatchMoveInput in = fromStart("d2", "d4", afterScore(-200));
    in.playerEarlierExpectedPoints = 0.4;
    // d4 is the best line and loses nothing, and it leads the second line by 0.76 - 0.5 = 0.26
    // expected points, more than the 0.1 gap. Without that second line there is no gap to measure.
    in.parentEvaluation = evaluation({line("d2d4", 200), line("e2e4", 0)});
    EXPECT_EQ(BatchMoveAnalyzer::analyze(in).classification, MC::excellent);
    in.parentEvaluation = evaluation({line("d2d4", 200)});
    EXPECT_FALSE(BatchMoveAnalyzer::classifierInput(in).secondBest);
    EXPECT_EQ(BatchMoveAnalyzer::analyze(in).classification, MC::best);
}

TEST(BatchMoveAnalyzer, OnlyLegalMoveIsForcedAndBlackSeesTheOtherSide) {
    BatchMoveInput in;
    // The white king covers a7 and b7, which leaves Kb8 as Black's one legal move; Rh8 then mates.
    in.before = at("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    in.move = chess::Move(sq("a8"), sq("b8"));
    in.mover = chess::Color::black;
    in.after = in.before.after(*in.move);
    // Minus one from the mover's side: Black gets mated. The after score below says the same as
    // plus one, since White is then to move.
    in.parentEvaluation = evaluation({line("a8b8 h1h8", std::nullopt, -1)});
    in.afterEvaluation = afterScore(std::nullopt, 1);
    // Given from White's side; for a black mover the record holds 100 - 30 = 70.
    in.winPercentBefore = 30;
    const auto r = BatchMoveAnalyzer::analyze(in);
    EXPECT_EQ(r.classification, MC::forced);
    EXPECT_DOUBLE_EQ(r.winPercentBefore, 70);
    EXPECT_DOUBLE_EQ(r.winPercentAfter, 0); // White mates next
}

TEST(BatchMoveAnalyzer, MoveFacts) {
    struct Case {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        std::optional<const char*> previousDestination;
        bool capture;
        bool recapture;
        bool mate;
    };
    // The en passant row has an empty target square and still counts as a capture. The next three
    // rows show that a recapture needs both parts: something is taken, and on the square the
    // opponent just moved to.
    const Case cases[] = {
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5", "d6", std::nullopt, true, false, false},
        {"recapture on the last destination", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", "d5", true,
         true, false},
        {"capture elsewhere", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", "a5", true, false, false},
        {"quiet move on the last destination", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", "e5", "e5", false,
         false, false},
        {"back-rank mate", "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a8", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        BatchMoveInput in;
        in.before = at(c.fen);
        in.move = chess::Move(sq(c.from), sq(c.to));
        ASSERT_TRUE(in.before.isLegal(*in.move)) << c.what;
        in.after = in.before.after(*in.move);
        in.mover = in.before.sideToMove();
        if (c.previousDestination)
            in.previousDestination = sq(*c.previousDestination);
        in.parentEvaluation = evaluation({line("a1a2", 0)});
        in.afterEvaluation = afterScore(0);
        const auto facts = BatchMoveAnalyzer::classifierInput(in);
        EXPECT_EQ(facts.isCapture, c.capture) << c.what;
        EXPECT_EQ(facts.isRecapture, c.recapture) << c.what;
        EXPECT_EQ(facts.deliversMate, c.mate) << c.what;
        EXPECT_FALSE(facts.isForced) << c.what;
    }
}

TEST(BatchMoveAnalyzer, KnightSacrificeTheEngineApprovesIsBrilliant) {
    // Nxd5 gives the knight for a pawn: 320 given, 100 taken, nothing to win elsewhere.
    BatchMoveInput in;
    in.before = at("4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1");
    in.move = chess::Move(sq("c3"), sq("d5"));
    in.after = in.before.after(*in.move);
    // The sacrifice is the first line, so it loses nothing, and +50 is worth about 0.571, above
    // the 0.5 the mover must keep.
    in.parentEvaluation = evaluation({line("c3d5 e6d5", 50), line("e1e2", 0)});
    in.afterEvaluation = afterScore(-50);
    in.winPercentBefore = WinPercent::fromCentipawns(50.0);
    const auto facts = BatchMoveAnalyzer::classifierInput(in);
    EXPECT_EQ(facts.netSacrificed, 220);
    // The knight alone is endgame material, but 0.571 is far from the 0.9 of a won endgame, so the
    // sacrifice still counts.
    EXPECT_EQ(facts.nonPawnMaterial, 320);
    EXPECT_EQ(BatchMoveAnalyzer::analyze(in).classification, MC::brilliant);
}

TEST(BatchMoveAnalyzer, WithoutAMoveTheRecordIsStillMade) {
    BatchMoveInput in = fromStart("e2", "e4", afterScore(-30));
    // With no move to look up in the parent lines, the score falls back to the flipped after
    // search, +30. Nothing is lost, yet the move is outside the engine lines, so the class is
    // great instead of best.
    in.move.reset();
    const auto facts = BatchMoveAnalyzer::classifierInput(in);
    EXPECT_FALSE(facts.isCapture || facts.isRecapture || facts.isInEngineLines);
    EXPECT_EQ(facts.netSacrificed, 0);
    EXPECT_EQ(BatchMoveAnalyzer::analyze(in).classification, MC::great);
}

TEST(BatchMoveAnalyzer, UnusableScoresThrow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<BatchMoveInput> inputs(5, fromStart("d2", "d4", afterScore(-15)));
    inputs[0].parentEvaluation = evaluation({});
    inputs[1].parentEvaluation = evaluation({line("e2e4", nan)});
    // The parent line still scores d4 at +20, but the win percentage after the move needs this
    // search.
    inputs[2].afterEvaluation = afterScore(std::nullopt);
    inputs[3].winPercentBefore = nan;
    // The parent line of the played move has no score.
    inputs[4].parentEvaluation = evaluation({line("e2e4", 30), line("d2d4", std::nullopt)});
    // In the last input the after search is usable, but a matching line without a score does not
    // fall back to it.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_THROW(BatchMoveAnalyzer::analyze(inputs[i]), ClassificationError) << i;
}

TEST(BatchMoveAnalyzer, LanText) {
    EXPECT_EQ(BatchMoveAnalyzer::lanText(chess::Move(sq("e7"), sq("e8"), chess::PieceKind::knight)), "e7e8n");
    EXPECT_EQ(BatchMoveAnalyzer::lanText(chess::Move(sq("e1"), sq("g1"))), "e1g1");
}

// Each SAN is parsed against the position reached so far and dereferenced unchecked, so the moves
// must be legal in this order.
chess::Position afterSans(const QStringList& sans) {
    chess::Position p = chess::Position::standard();
    for (const QString& san : sans)
        p = p.after(*chess::parseSan(p, san.toStdString()));
    return p;
}

TEST(BatchMoveAnalyzer, BookMoves) {
    const auto book = PolyglotBook::shared();
    ASSERT_TRUE(book) << "Book.bin is missing from the resources";
    const auto start = chess::Position::standard();
    const chess::Move e4(sq("e2"), sq("e4"));
    // The SAN path names h4, not e4, and the table is null, so a true result below can come from
    // the book alone.
    const QStringList notNamed = {QStringLiteral("h4")};
    // The number is how many plies were already played: 23 is the last that may still be book, 24
    // is too late.
    EXPECT_TRUE(BatchMoveAnalyzer::isBookMove(e4, start, notNamed, 23, book.get(), nullptr));
    EXPECT_FALSE(BatchMoveAnalyzer::isBookMove(e4, start, notNamed, 24, book.get(), nullptr));

    // The book keeps castling as e1h1; the game plays e1g1.
    const QStringList ruy = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6"};
    const auto ruyPosition = afterSans(ruy);
    const chess::Move castle(sq("e1"), sq("g1"));
    ASSERT_TRUE(ruyPosition.isLegal(castle));
    EXPECT_TRUE(BatchMoveAnalyzer::isBookMove(castle, ruyPosition, notNamed, 8, book.get(), nullptr));
    EXPECT_FALSE(BatchMoveAnalyzer::isBookMove(chess::Move(sq("h2"), sq("h4")), ruyPosition, notNamed, 8,
                                               book.get(), nullptr));

    // Without a book, or a move the book does not offer: the opening table decides.
    const auto table = *ECODatabase::parse("eco\tname\tpgn\nB20\tSicilian Defense\t1. e4 c5\n");
    const chess::Move h4(sq("h2"), sq("h4"));
    // The table lists just 1. e4 c5, and e4 alone is accepted: the start of a listed line is
    // enough.
    EXPECT_TRUE(BatchMoveAnalyzer::isBookMove(e4, start, {"e4"}, 0, nullptr, &table));
    EXPECT_TRUE(BatchMoveAnalyzer::isBookMove(std::nullopt, start, {"e4"}, 0, book.get(), &table));
    EXPECT_FALSE(BatchMoveAnalyzer::isBookMove(h4, start, {"h4"}, 0, book.get(), &table));
    EXPECT_FALSE(BatchMoveAnalyzer::isBookMove(e4, start, {"e4"}, 24, nullptr, &table));
    EXPECT_FALSE(BatchMoveAnalyzer::isBookMove(e4, start, {"e4"}, 0, nullptr, nullptr));
}

} // namespace
} // namespace corvane
