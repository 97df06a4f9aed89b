/*
 * Checks the rules that give a move its class from engine scores seen by the mover. A score
 * becomes expected points between 0 and 1, the drop from before to after is the loss, and the loss
 * picks a band from great to blunder. Some classes have conditions of their own, and the order
 * counts: unusable scores throw first, then come book, forced, brilliant and excellent, and the
 * rest goes by loss. The tests climb the same path, from EvalPOV and expected points up to
 * classify, and their numbers rest on the default thresholds.
 */
#include "core/analysis/ChessComClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvane {
namespace {

using MC = MoveClassification;

EvalPOV cp(double value) {
    return EvalPOV{value, std::nullopt};
}
// A positive count means that the mover mates, a negative one that the mover is mated. Zero is a
// special case that the tests below treat apart.
EvalPOV mate(int value) {
    return EvalPOV{std::nullopt, value};
}

// Classes are compared by their text, so that a failed check prints a readable name instead of a
// raw enum value.
std::string name(MoveClassification c) {
    return MoveClassificationInfo::rawValue(c).toStdString();
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(EvalPOV, UsabilityFlipAndEquality) {
    EXPECT_TRUE(cp(0).isUsable());
    // A mate in zero counts as a score: the field is set, even though its value is 0.
    EXPECT_TRUE(mate(0).isUsable());
    EXPECT_TRUE((EvalPOV{nan, 2}).isUsable()); // a mate makes any centipawns irrelevant
    EXPECT_FALSE(EvalPOV{}.isUsable());
    EXPECT_FALSE(cp(nan).isUsable());
    EXPECT_FALSE(cp(std::numeric_limits<double>::infinity()).isUsable());

    // Flipping to the other side negates both fields and leaves an absent one absent.
    EXPECT_EQ((EvalPOV{120, -3}).flipped(), (EvalPOV{-120, 3}));
    EXPECT_EQ(cp(50).flipped(), cp(-50));
    EXPECT_EQ(EvalPOV{}.flipped(), EvalPOV{});
    EXPECT_NE(cp(50), (EvalPOV{50, 1}));
}

// Expected points with the default gradient 0.0057565, computed with Python.
TEST(ChessComClassifier, ExpectedPoints) {
    const double g = ChessComThresholds().epGradient;
    EXPECT_EQ(g, 0.0057565);
    EXPECT_NEAR(ChessComClassifier::expectedPoints(cp(100), g), 0.6400658583781375, 1e-12);
    EXPECT_NEAR(ChessComClassifier::expectedPoints(cp(-100), g), 0.35993414162186255, 1e-12);
    EXPECT_NEAR(ChessComClassifier::expectedPoints(cp(400), g), 0.9090921410673594, 1e-12);
    // Exact, not near: exp(0) is 1, so the formula gives 1 / (1 + 1).
    EXPECT_EQ(ChessComClassifier::expectedPoints(cp(0), g), 0.5);
    // Mates have fixed values whatever their distance: 0.999 when the mover mates, 0.001 for a
    // negative or zero count.
    EXPECT_EQ(ChessComClassifier::expectedPoints(mate(3), g), 0.999);
    EXPECT_EQ(ChessComClassifier::expectedPoints(mate(0), g), 0.001);
    EXPECT_EQ(ChessComClassifier::expectedPoints(mate(-2), g), 0.001);
    // At this level an unusable score gives NaN; throwing is left to the classify functions.
    EXPECT_TRUE(std::isnan(ChessComClassifier::expectedPoints(EvalPOV{}, g)));
    EXPECT_TRUE(std::isnan(ChessComClassifier::expectedPoints(cp(nan), g)));
}

TEST(ChessComClassifier, ExpectedPointsLoss) {
    EXPECT_NEAR(ChessComClassifier::expectedPointsLoss(cp(100), cp(50)), 0.06860228464209805, 1e-12);
    // Into a mate against the mover: 0.6400… − 0.001.
    EXPECT_NEAR(ChessComClassifier::expectedPointsLoss(cp(100), mate(-4)), 0.6390658583781375, 1e-12);
    EXPECT_EQ(ChessComClassifier::expectedPointsLoss(cp(50), cp(100)), 0.0); // gains clamp at 0
    // Both mates are worth 0.999, so a longer mate costs nothing.
    EXPECT_EQ(ChessComClassifier::expectedPointsLoss(mate(3), mate(5)), 0.0);
    // Without the classifier's adjustment, a mate in zero is worth 0.001.
    EXPECT_NEAR(ChessComClassifier::expectedPointsLoss(mate(2), mate(0)), 0.998, 1e-12);
    // NaN has to come through the clamp at 0; a result of 0 would look like a perfect move.
    EXPECT_TRUE(std::isnan(ChessComClassifier::expectedPointsLoss(EvalPOV{}, cp(0))));
    EXPECT_TRUE(std::isnan(ChessComClassifier::expectedPointsLoss(cp(0), cp(nan))));
}

struct LossCase {
    EvalPOV before;
    EvalPOV after;
    MoveClassification expected;
};

// Losses from Python: 100→95 0.00666, 100→85 0.02012, 100→80 0.02693, 100→60 0.05457,
// 100→50 0.06860, 100→0 0.14007, 100→−100 0.28013, 0→−160 0.21525.
TEST(ChessComClassifier, LossLadderFromTheMoversSide) {
    // Spread over the bands whose upper bounds are 0.02, 0.05, 0.1 and 0.2. For instance 100 to 85
    // loses 0.02012, just past 0.02, and is good, whereas 100 to 95 loses 0.00666 and is great. A
    // mate in zero is read as 0.999 for the mover, so the loss clamps to 0.
    const LossCase cases[] = {
        {cp(100), cp(95), MC::great},      {cp(100), cp(85), MC::good},
        {cp(100), cp(80), MC::good},       {cp(100), cp(60), MC::inaccuracy},
        {cp(100), cp(50), MC::inaccuracy}, {cp(100), cp(0), MC::mistake},
        {cp(100), cp(-100), MC::blunder},  {cp(0), cp(-160), MC::blunder},
        {cp(100), mate(-4), MC::blunder}, // loses 0.6390…
        {mate(3), mate(5), MC::best},     // both 0.999: nothing lost
        {cp(100), mate(0), MC::best},     // mate in zero counts as delivered
        {mate(1), mate(0), MC::best},
    };
    for (const auto& c : cases) {
        ClassifierInput input(c.before, c.after);
        // Needed for the rows that lose nothing: outside the engine lines they would be great and
        // not best.
        input.isInEngineLines = true;
        EXPECT_EQ(name(ChessComClassifier::classify(input)), name(c.expected))
            << c.before.cp.value_or(-1) << " -> " << c.after.cp.value_or(-1);
    }
}

// The upper bound of each band belongs to the band: the bound is set to the exact
// loss of one move, then nudged just below it.
TEST(ChessComClassifier, BandBoundsAreInclusive) {
    const EvalPOV before = cp(100);
    const EvalPOV after = cp(70);
    // About 0.6401 - 0.5994 = 0.0407. The gradient keeps its default in the thresholds below, so
    // the classifier arrives at the very same double and an exact comparison works.
    const double loss = ChessComClassifier::expectedPointsLoss(before, after);
    struct Bound {
        double ChessComThresholds::*field;
        MoveClassification atBound;
        MoveClassification above;
    };
    const Bound bounds[] = {
        {&ChessComThresholds::excellentMax, MC::great, MC::good},
        {&ChessComThresholds::goodMax, MC::good, MC::inaccuracy},
        {&ChessComThresholds::inaccuracyMax, MC::inaccuracy, MC::mistake},
        {&ChessComThresholds::mistakeMax, MC::mistake, MC::blunder},
    };
    for (const auto& b : bounds) {
        ChessComThresholds t;
        // The bounds below the tested one stay at 0, which the loss exceeds, so those bands are
        // passed over.
        t.excellentMax = t.goodMax = t.inaccuracyMax = t.mistakeMax = 0;
        // Bands above the one tested stay open so only this bound decides.
        if (b.field == &ChessComThresholds::excellentMax)
            t.goodMax = t.inaccuracyMax = t.mistakeMax = 1;
        else if (b.field == &ChessComThresholds::goodMax)
            t.inaccuracyMax = t.mistakeMax = 1;
        else if (b.field == &ChessComThresholds::inaccuracyMax)
            t.mistakeMax = 1;
        t.*b.field = loss;
        EXPECT_EQ(name(ChessComClassifier::classify(ClassifierInput(before, after), t)), name(b.atBound));
        // Both entry points share the band rule and must agree; the loss is above zero, so the
        // engine-lines flag does not matter here.
        EXPECT_EQ(name(ChessComClassifier::classifyByLoss(before, after, false, t)), name(b.atBound));
        // The next smaller double: the loss is now above the bound by the least possible amount
        // and belongs to the next band.
        t.*b.field = std::nextafter(loss, 0.0);
        EXPECT_EQ(name(ChessComClassifier::classify(ClassifierInput(before, after), t)), name(b.above));
        EXPECT_EQ(name(ChessComClassifier::classifyByLoss(before, after, false, t)), name(b.above));
    }
}

TEST(ChessComClassifier, DefaultThresholds) {
    // Many numbers in the other tests are worked out for these values, so a change to a default
    // has to be matched there as well.
    const ChessComThresholds t;
    EXPECT_EQ(t.epGradient, 0.0057565);
    EXPECT_EQ(t.excellentMax, 0.02);
    EXPECT_EQ(t.goodMax, 0.05);
    EXPECT_EQ(t.inaccuracyMax, 0.1);
    EXPECT_EQ(t.mistakeMax, 0.2);
    EXPECT_EQ(t.greatGap, 0.1);
    EXPECT_EQ(t.sacrifice, 130);
    EXPECT_EQ(t.stillSolid, 0.5);
    EXPECT_EQ(t.endgameMaterial, 2600);
    EXPECT_EQ(t.endgameWon, 0.9);
    EXPECT_EQ(ChessComThresholds::standard.mistakeMax, t.mistakeMax);
    EXPECT_EQ(ChessComThresholds::standard.epGradient, t.epGradient);
}

TEST(ChessComClassifier, UnusableEvaluationsThrowBeforeAnyRule) {
    ClassifierInput book(cp(20), EvalPOV{});
    // Book and forced would each settle the class without looking at a score, and the missing
    // score still has to win.
    book.isBookMove = true;
    book.isForced = true;
    EXPECT_THROW(ChessComClassifier::classify(book), ClassificationError);
    ClassifierInput noBefore(cp(nan), cp(0));
    noBefore.isBookMove = true;
    EXPECT_THROW(ChessComClassifier::classify(noBefore), ClassificationError);
    EXPECT_THROW(ChessComClassifier::classifyByLoss(EvalPOV{}, cp(0), true), ClassificationError);
    EXPECT_THROW(ChessComClassifier::classifyByLoss(cp(0), cp(nan), true), ClassificationError);

    try {
        ChessComClassifier::classify(ClassifierInput(EvalPOV{}, EvalPOV{}));
        FAIL() << "no error";
    } catch (const ClassificationError& error) {
        EXPECT_EQ(error.code(), ClassificationError::Code::missingEvaluation);
        EXPECT_EQ(error.text(),
                  QStringLiteral("Analyse incomplète : une évaluation moteur est absente ou invalide."));
        EXPECT_EQ(error, ClassificationError());
    }
}

TEST(ChessComClassifier, ShortClassificationUsesTheLossAlone) {
    // The last argument says whether the move is in the engine lines. It matters when nothing is
    // lost: best with true, great with false, as the next two checks show.
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(50), cp(50), true)), name(MC::best));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(50), cp(80), false)), name(MC::great));
    // Mate in zero is taken as delivered here too; at 0.001 the loss would be 0.639 and the class
    // blunder.
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), mate(0), false)), name(MC::great));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), cp(95), true)), name(MC::great));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), cp(80), true)), name(MC::good));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), cp(50), true)), name(MC::inaccuracy));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), cp(0), true)), name(MC::mistake));
    EXPECT_EQ(name(ChessComClassifier::classifyByLoss(cp(100), cp(-100), true)), name(MC::blunder));
}

// Each class that needs more than a loss band: the base case gets the class,
// and every row breaks exactly one of its conditions.
struct ConditionCase {
    const char* broken;
    void (*change)(ClassifierInput&);
    MoveClassification expected;
};

void expectConditions(const ClassifierInput& base, MoveClassification expectedBase,
                      std::initializer_list<ConditionCase> cases,
                      const ChessComThresholds& thresholds = ChessComThresholds()) {
    // The base is checked first, since the rows prove nothing if it does not have its class. A
    // failure returns from this helper, not from the calling test.
    ASSERT_EQ(name(ChessComClassifier::classify(base, thresholds)), name(expectedBase));
    for (const auto& c : cases) {
        ClassifierInput input = base;
        c.change(input);
        EXPECT_EQ(name(ChessComClassifier::classify(input, thresholds)), name(c.expected)) << c.broken;
    }
}

// A loss-free capture starting an engine line, giving up 130 centipawns, with
// +50 after (0.5714… expected points) in a middlegame.
ClassifierInput brilliantBase() {
    ClassifierInput input(cp(50), cp(50));
    input.isInEngineLines = true;
    input.isCapture = true;
    // Exactly the default limit, so the base also shows that 130 itself is enough.
    input.netSacrificed = 130;
    input.nonPawnMaterial = 3000;
    return input;
}

TEST(ChessComClassifier, BrilliantNeedsEveryCondition) {
    // Where a row expects best, the move still loses nothing inside the engine lines, so it falls
    // through to the loss rule. The rows below 0.5 and in the won endgame set before and after
    // together to keep the loss at 0; -1 is just under 0.5 expected points.
    expectConditions(
        brilliantBase(), MC::brilliant,
        {
            {"outside the engine lines", [](ClassifierInput& i) { i.isInEngineLines = false; }, MC::great},
            {"loses expected points", [](ClassifierInput& i) { i.before = cp(60); }, MC::great}, // 0.0140
            {"not a capture", [](ClassifierInput& i) { i.isCapture = false; }, MC::best},
            {"sacrifice below 130", [](ClassifierInput& i) { i.netSacrificed = 129.9; }, MC::best},
            {"sacrifice not a number",
             [](ClassifierInput& i) { i.netSacrificed = std::numeric_limits<double>::quiet_NaN(); },
             MC::best},
            {"below 0.5 after", [](ClassifierInput& i) { i.before = i.after = cp(-1); }, MC::best},
            {"won endgame",
             [](ClassifierInput& i) {
                 // +400 is 0.9091, past 0.9, and 2600 is still endgame material: both are needed
                 // to rule the sacrifice out.
                 i.before = i.after = cp(400);
                 i.nonPawnMaterial = 2600;
             },
             MC::best},
            {"book move", [](ClassifierInput& i) { i.isBookMove = true; }, MC::book},
            {"forced move", [](ClassifierInput& i) { i.isForced = true; }, MC::forced},
        });
}

TEST(ChessComClassifier, BrilliantEndgameLimits) {
    struct Case {
        double after;
        double material;
        bool brilliant;
    };
    // 0.5714… is below 0.9 so the endgame does not matter; 0.9090… (+400) is not.
    const Case cases[] = {
        {50, 3000, true}, {50, 2600, true}, {400, 2600, false}, {400, 2601, true}, {400, 0, false},
    };
    for (const auto& c : cases) {
        ClassifierInput input = brilliantBase();
        // Set together, so that no expected points are lost and the endgame rule decides. At +400
        // the material limit is inclusive: 2600 is refused, 2601 passes.
        input.before = input.after = cp(c.after);
        input.nonPawnMaterial = c.material;
        EXPECT_EQ(ChessComClassifier::isBrilliant(input), c.brilliant) << c.after << " " << c.material;
    }
    // A mate in zero counts as a mate delivered (0.999) for the sacrifice test too.
    ClassifierInput mated = brilliantBase();
    // Read as 0.001 this would be a large loss and fail; read as 0.999 it passes.
    mated.after = mate(0);
    EXPECT_TRUE(ChessComClassifier::isBrilliant(mated));
    // 0.999 is above 0.9, so with endgame material the game counts as won anyway.
    mated.nonPawnMaterial = 2600;
    EXPECT_FALSE(ChessComClassifier::isBrilliant(mated));
}

// The only good move: +100 (0.6400…) against a second line of 0 (0.5): gap 0.14;
// the mover stood at 0.5 two plies earlier.
ClassifierInput excellentBase() {
    ClassifierInput input(cp(100), cp(100));
    input.isInEngineLines = true;
    input.secondBest = cp(0);
    // 0.5 is the highest value allowed; the row with 0.51 fails.
    input.playerEPTwoPliesAgo = 0.5;
    return input;
}

TEST(ChessComClassifier, ExcellentNeedsEveryCondition) {
    expectConditions(
        excellentBase(), MC::excellent,
        {
            {"outside the engine lines", [](ClassifierInput& i) { i.isInEngineLines = false; }, MC::great},
            {"loses expected points", [](ClassifierInput& i) { i.after = cp(95); }, MC::great},
            {"recapture", [](ClassifierInput& i) { i.isRecapture = true; }, MC::best},
            {"single engine line", [](ClassifierInput& i) { i.secondBest.reset(); }, MC::best},
            {"second line unusable", [](ClassifierInput& i) { i.secondBest = cp(nan); }, MC::best},
            {"no earlier expected points", [](ClassifierInput& i) { i.playerEPTwoPliesAgo.reset(); },
             MC::best},
            // ep(100) − ep(30) = 0.0969… < 0.1
            {"gap below 0.1", [](ClassifierInput& i) { i.secondBest = cp(30); }, MC::best},
            {"already better two plies ago", [](ClassifierInput& i) { i.playerEPTwoPliesAgo = 0.51; },
             MC::best},
            {"not ahead now",
             [](ClassifierInput& i) {
                 // The gap is large, 0.5 - 0.24 = 0.26, so the row fails because 0.5 is not more
                 // than even.
                 i.before = i.after = cp(0);
                 i.secondBest = cp(-200);
             },
             MC::best},
            {"book move", [](ClassifierInput& i) { i.isBookMove = true; }, MC::book},
            {"forced move", [](ClassifierInput& i) { i.isForced = true; }, MC::forced},
        });
    // A brilliant sacrifice wins over the only-move test.
    ClassifierInput both = excellentBase();
    both.isCapture = true;
    both.netSacrificed = 200;
    both.nonPawnMaterial = 3000;
    EXPECT_EQ(name(ChessComClassifier::classify(both)), name(MC::brilliant));
}

TEST(ChessComClassifier, ExcellentGapIsInclusiveAndUnclamped) {
    ClassifierInput input = excellentBase();
    ChessComThresholds t;
    // Built from the same two scores as the base, about 0.14, so the limit equals the gap exactly;
    // with the next larger double the move must fail.
    t.greatGap = ChessComClassifier::expectedPoints(cp(100), t.epGradient) -
                 ChessComClassifier::expectedPoints(cp(0), t.epGradient);
    EXPECT_TRUE(ChessComClassifier::isExcellent(input, t));
    t.greatGap = std::nextafter(t.greatGap, 1.0);
    EXPECT_FALSE(ChessComClassifier::isExcellent(input, t));
    // A second line better than the best gives a negative gap, never clamped to 0.
    ChessComThresholds zeroGap;
    zeroGap.greatGap = 0;
    // +150 is worth 0.703, so the gap is 0.640 - 0.703 = -0.063. Clamped to 0, it would meet the
    // limit of 0 and pass.
    input.secondBest = cp(150);
    EXPECT_FALSE(ChessComClassifier::isExcellent(input, zeroGap));
}

// A small loss (100 → 90: 0.0134) with no grave error before.
TEST(ChessComClassifier, GreatNeedsEveryCondition) {
    ClassifierInput base(cp(100), cp(90)); // loses 0.01337
    expectConditions(
        base, MC::great,
        {
            {"loses more than 0.02", [](ClassifierInput& i) { i.after = cp(80); }, MC::good},
            {"after a grave error", [](ClassifierInput& i) { i.previousWasGrave = true; }, MC::missed},
            {"loses nothing inside the engine lines",
             [](ClassifierInput& i) {
                 i.after = cp(100);
                 i.isInEngineLines = true;
             },
             MC::best},
        });
    // Loss-free moves outside the engine lines are great, never best.
    ClassifierInput lossFree(cp(100), cp(120));
    EXPECT_EQ(name(ChessComClassifier::classify(lossFree)), name(MC::great));
}

TEST(ChessComClassifier, MissedNeedsEveryCondition) {
    // 0.0686 is an inaccuracy by itself; after the opponent's grave move it becomes missed.
    ClassifierInput base(cp(100), cp(50)); // loses 0.0686
    base.previousWasGrave = true;
    base.isInEngineLines = true;
    // Missed covers losses above 0 up to 0.1. With nothing lost the move is best, and mistake and
    // blunder keep their own names.
    expectConditions(base, MC::missed,
                     {
                         {"opponent's move was not grave",
                          [](ClassifierInput& i) { i.previousWasGrave = false; }, MC::inaccuracy},
                         {"loses nothing", [](ClassifierInput& i) { i.after = cp(100); }, MC::best},
                         {"loses more than 0.1", [](ClassifierInput& i) { i.after = cp(0); }, MC::mistake},
                         {"loses more than 0.2", [](ClassifierInput& i) { i.after = cp(-100); }, MC::blunder},
                     });
    // The three mildest bands all become missed.
    for (double after : {95.0, 80.0, 50.0}) {
        ClassifierInput input(cp(100), cp(after));
        input.previousWasGrave = true;
        EXPECT_EQ(name(ChessComClassifier::classify(input)), name(MC::missed)) << after;
    }
}

TEST(ChessComClassifier, BookAndForcedNeedUsableScoresAndTakePrecedence) {
    // A loss of 0.28, a blunder by the bands, shows that book replaces the loss rule completely.
    ClassifierInput book(cp(100), cp(-100));
    book.isBookMove = true;
    expectConditions(book, MC::book,
                     {
                         {"not a book move", [](ClassifierInput& i) { i.isBookMove = false; }, MC::blunder},
                         {"forced too: book first", [](ClassifierInput& i) { i.isForced = true; }, MC::book},
                     });
    // EXPECT_THROW takes one statement, so a lambda called on the spot builds the input.
    EXPECT_THROW(ChessComClassifier::classify([] {
                     ClassifierInput i(cp(0), EvalPOV{});
                     i.isBookMove = true;
                     return i;
                 }()),
                 ClassificationError);

    ClassifierInput forced(cp(100), cp(-100)); // a forced move that loses 0.28
    forced.isForced = true;
    expectConditions(forced, MC::forced,
                     {
                         {"not forced", [](ClassifierInput& i) { i.isForced = false; }, MC::blunder},
                         {"sacrifice conditions met",
                          [](ClassifierInput& i) {
                              // No loss and a sacrifice of 500: this would be brilliant, were the
                              // move not forced.
                              i.after = i.before;
                              i.isInEngineLines = true;
                              i.isCapture = true;
                              i.netSacrificed = 500;
                              i.nonPawnMaterial = 3000;
                          },
                          MC::forced},
                     });
    EXPECT_THROW(ChessComClassifier::classify([] {
                     ClassifierInput i(EvalPOV{}, cp(0));
                     i.isForced = true;
                     return i;
                 }()),
                 ClassificationError);
}

TEST(ClassifierInput, ShortInitialiserDefaults) {
    // The flags start as false and secondBest is absent, so a caller that sets the scores alone
    // gets a class from the loss bands, and best, brilliant and excellent stay out of reach.
    const ClassifierInput input(cp(10), mate(2));
    EXPECT_EQ(input.before, cp(10));
    EXPECT_EQ(input.after, mate(2));
    EXPECT_FALSE(input.secondBest.has_value());
    EXPECT_FALSE(input.isInEngineLines || input.isBookMove || input.isForced || input.deliversMate ||
                 input.isCapture || input.isRecapture || input.previousWasGrave);
    EXPECT_EQ(input.netSacrificed, 0.0);
    EXPECT_EQ(input.nonPawnMaterial, 0.0);
    EXPECT_FALSE(input.playerEPTwoPliesAgo.has_value());
}

} // namespace
} // namespace corvane
