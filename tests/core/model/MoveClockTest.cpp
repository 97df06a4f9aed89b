/*
 * Checks how the time spent on a move is worked out from PGN clock comments and how it is written
 * for display. Games are parsed from PGN text, and the time for a move is the mover's previous
 * clock plus the increment, minus the clock after the move. The base time stands in for the
 * previous clock on a side's first move. A missing value gives no result rather than a guess.
 */
#include "core/model/MoveClock.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

// The format is chosen before rounding: 9.96 is under ten seconds, so it keeps a decimal and reads
// "10.0s", and 59.6 reads "60s" rather than "1m 00s". From one minute up the remainder is cut, not
// rounded: 75.9 gives "1m 15s" and 3725 gives "1h 02m". Negative and non-finite input falls back
// to "0.0s".
TEST(MoveClock, ThinkTimeText) {
    const std::pair<double, const char*> cases[] = {
        {4.2, "4.2s"},          {0, "0.0s"},
        {0.5, "0.5s"},          {9.96, "10.0s"},
        {42.4, "42s"},          {42.5, "43s"},
        {59.6, "60s"},          {60, "1m 00s"},
        {75.9, "1m 15s"},       {185, "3m 05s"},
        {3599.9, "59m 59s"},    {3600, "1h 00m"},
        {3900, "1h 05m"},       {3725, "1h 02m"},
        {-5, "0.0s"},           {1e7, "1000h 00m"},
        {std::nan(""), "0.0s"}, {std::numeric_limits<double>::infinity(), "0.0s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(MoveClock::thinkTimeText(seconds), QString::fromUtf8(text)) << seconds;
}

// Returns one entry per main-line move, empty where the time is unknown. A failed parse returns an
// empty list, which makes the caller's comparison fail. The root has no move, so it must have no
// time either.
std::vector<std::optional<double>> spentOnMainLine(const QString& pgn) {
    const auto document = PGNDocumentImporter::parse(pgn);
    std::vector<std::optional<double>> spent;
    if (!document)
        return spent;
    EXPECT_FALSE(MoveClock::moveThinkSeconds(*document->root(), *document));
    for (const MoveNode::Ptr& node : document->mainLine())
        spent.push_back(MoveClock::moveThinkSeconds(*node, *document));
    return spent;
}

TEST(MoveClock, SpentFromTheMoversPreviousClockOrTheBase) {
    // e4 and e5 start from the base; Nc6's clock rose past the increment (0,
    // never negative); Bb5 has no clock, so Ba4 cannot be told.
    const QString pgn = QStringLiteral(
        "[Event \"?\"]\n[TimeControl \"600+5\"]\n\n"
        "1. e4 {[%clk 0:10:00]} e5 {[%clk 0:09:58]} 2. Nf3 {[%clk 0:09:50]} Nc6 {[%clk 0:10:05]} "
        "3. Bb5 a6 {[%clk 0:09:00]} 4. Ba4 {[%clk 0:09:30]} *\n");
    // With 600+5: e4 is 600+5-600 = 5, e5 is 605-598 = 7, Nf3 is 600+5-590 = 15. Nc6 would be
    // 598+5-605 = -2 and is held at 0. For a6, 605+5-540 = 70.
    const std::vector<std::optional<double>> expected = {5, 7, 15, 0, std::nullopt, 70, std::nullopt};
    EXPECT_EQ(spentOnMainLine(pgn), expected);
}

TEST(MoveClock, WithoutTimeControlFirstMovesAreUnknown) {
    const QString pgn =
        QStringLiteral("[Event \"?\"]\n\n"
                       "1. e4 {[%clk 0:03:00]} e5 {[%clk 0:02:59]} 2. Nf3 {[%clk 0:02:51]} *\n");
    // The third move has White's earlier clock to compare with, and no increment is added: 180-171
    // = 9.
    const std::vector<std::optional<double>> expected = {std::nullopt, std::nullopt, 9};
    EXPECT_EQ(spentOnMainLine(pgn), expected);
}

// Nf3 and d4 are siblings after e5, so both are measured from White's clock at e4: 301+3-297 = 7
// and 301+3-280 = 24. Measuring d4 against the main line's last White clock would give a wrong
// figure.
TEST(MoveClock, VariationMeasuredAgainstItsOwnLine) {
    const auto document = PGNDocumentImporter::parse(
        QStringLiteral("[Event \"?\"]\n[TimeControl \"300+3\"]\n\n"
                       "1. e4 {[%clk 0:05:01]} e5 {[%clk 0:04:58]} 2. Nf3 {[%clk 0:04:57]} "
                       "(2. d4 {[%clk 0:04:40]}) *\n"));
    ASSERT_TRUE(document);
    const MoveNode::Ptr e5 = document->mainLine().at(1);
    ASSERT_EQ(e5->children().size(), 2u);
    EXPECT_EQ(MoveClock::moveThinkSeconds(*e5->children()[0], *document), 7.0);
    EXPECT_EQ(MoveClock::moveThinkSeconds(*e5->children()[1], *document), 24.0);
    EXPECT_EQ(MoveClock::moveThinkSeconds(*document->mainLine().at(0), *document), 2.0);
    EXPECT_EQ(MoveClock::moveThinkSeconds(*e5, *document), 5.0);
}

} // namespace
} // namespace corvane
