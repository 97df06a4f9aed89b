/*
 * Checks which exercises a review picks and what a list of engine lines says about a solution: its
 * moves, its mate label and its margin. The inputs are built by hand, so no engine or file takes
 * part. The first line is the solution and the second its only rival.
 */
#include "core/studies/ExerciseReviewQueue.h"
#include "core/studies/ExerciseSolution.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using Item = ExerciseReviewQueue::Item;

// The moves are placeholders (m0, m1 and so on), so the functions under test must count and copy
// them without playing them. With plies 0 the line has a score but no move.
EngineLine cp(double centipawns, int plies = 1) {
    EngineLine line{.evalCentipawns = centipawns};
    for (int i = 0; i < plies; ++i)
        line.moves << QStringLiteral("m%1").arg(i);
    return line;
}

// Clears the score that cp set: the line must carry a mate and no centipawns.
EngineLine mate(int distance, int plies = 1) {
    EngineLine line = cp(0, plies);
    line.evalCentipawns.reset();
    line.evalMate = distance;
    return line;
}

} // namespace

TEST(ExerciseReviewQueue, DueFirstThenNewInTheirOrder) {
    const Item a{QUuid::createUuid(), true, false};
    const Item b{QUuid::createUuid(), false, true};
    const Item c{QUuid::createUuid(), false, false};
    const Item d{QUuid::createUuid(), true, true};
    const QList<Item> items{a, b, c, d};
    struct Case {
        int limit;
        QList<Item> chosen;
    };
    // b, with only its second flag set, is missing even at limit 10, while d, with both set,
    // counts as due.
    const Case cases[] = {{3, {a, d, c}}, {10, {a, d, c}}, {2, {a, d}}, {1, {a}}, {0, {}}, {-5, {}}};
    for (const Case& k : cases)
        EXPECT_EQ(ExerciseReviewQueue::select(items, k.limit), k.chosen) << k.limit;
    // New ones come after every due one, wherever they stand.
    EXPECT_EQ(ExerciseReviewQueue::select({c, b, d}, 3), (QList<Item>{d, c}));
    EXPECT_EQ(ExerciseReviewQueue::select({}, 3), QList<Item>{});

    EXPECT_EQ(ExerciseReviewQueue::dueCount(items), 2);
    EXPECT_EQ(ExerciseReviewQueue::dueCount({b, c}), 0);
}

TEST(ExerciseSolution, SolutionMovesKeepSixPliesUnlessTheLineMates) {
    struct Case {
        const char* what;
        std::vector<EngineLine> lines;
        qsizetype count;
    };
    const Case cases[] = {
        {"no line", {}, 0},
        {"a line without moves", {cp(30, 0)}, 0},
        {"7 plain moves", {cp(120, 7)}, 6},
        {"exactly 6", {cp(120, 6)}, 6},
        {"9 moves ending in mate", {mate(5, 9)}, 9},
        {"only the first line counts", {cp(10, 2), mate(2, 9)}, 2},
    };
    for (const Case& c : cases) {
        const QStringList moves = ExerciseSolution::solutionMoves(c.lines);
        EXPECT_EQ(moves.size(), c.count) << c.what;
        if (!c.lines.empty()) {
            EXPECT_EQ(moves, c.lines.front().moves.mid(0, c.count)) << c.what;
        }
    }
}

TEST(ExerciseSolution, MateLabelReadsTheFirstLine) {
    EXPECT_EQ(ExerciseSolution::mateLabel({mate(-2)}), QString("mat en 2"));
    EXPECT_EQ(ExerciseSolution::mateLabel({mate(2), cp(0)}), QString("mat en 2"));
    EXPECT_EQ(ExerciseSolution::mateLabel({cp(300), mate(1)}), std::nullopt);
    EXPECT_EQ(ExerciseSolution::mateLabel({}), std::nullopt);
}

TEST(ExerciseSolution, Margin) {
    EngineLine unscored{.moves = {"e2e4"}};
    struct Case {
        const char* what;
        std::vector<EngineLine> lines;
        int margin;
    };
    // The margin is an absolute difference with its fraction cut: -40 against 250.9 is 290.9 and
    // gives 290, where rounding would give 291. Mates compare by length without their sign, so M3
    // against M-3 is 0. A mate in second place has no centipawns and counts as 0.
    const Case cases[] = {
        {"+250.9 against +40", {cp(250.9), cp(40)}, 210},
        {"-40 against +250.9", {cp(-40), cp(250.9)}, 290},
        {"one line", {cp(10)}, 100000},
        {"no line", {}, 0},
        {"M3 against M3", {mate(3), mate(3)}, 0},
        {"M3 against M5", {mate(3), mate(5)}, 100000},
        {"M3 against +900", {mate(3), cp(900)}, 100000},
        {"M3 against M-3", {mate(3), mate(-3)}, 0},
        {"+300 against a mate alone", {cp(300), mate(2)}, 300},
        {"an unscored line counts 0", {cp(75), unscored}, 75},
        {"a third line is not read", {mate(2), mate(2), cp(0)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExerciseSolution::margin(c.lines), c.margin) << c.what;
}
