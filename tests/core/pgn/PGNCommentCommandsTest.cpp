/*
 * Checks how PGN comments are read: clock texts become seconds or nothing, and bracketed commands
 * become arrows, circles, a clock and a branch name, with the rest kept as plain text.
 */
#include "core/pgn/PGNDocumentImporter.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace importer = PGNDocumentImporter;

TEST(PGNClock, ReadsOneToThreeFieldsUpToOneHundredHours) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Fields count from the right as seconds, minutes and hours: 1:02:03.5 is 3600 + 120 + 3.5.
    // Empty fields drop out, so "1::30" reads as 1:30, or 90 seconds. One hundred hours is still
    // accepted; one second more is not.
    const Case cases[] = {
        {"1:02:03.5", 3723.5},
        {"0:05", 5},
        {"0:03:00", 180},
        {"100:00:00", 360000},
        {"1::30", 90},
        {"42", 42},
        {"100:00:01", std::nullopt},
        {"-0:05", std::nullopt},
        {"0:-5", std::nullopt},
        {" 0:05", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
        {"1:xx", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importer::parseClock(c.text), c.seconds) << c.text;
}

TEST(PGNCommentCommands, ReadsArrowsSquaresClockAndBranchName) {
    // Entries are trimmed and judged one by one: "rc3" fails on its lower-case colour and "Rz9" on
    // its square, while their neighbours survive. Arrows add up over several commands. The spaces
    // between removed commands remain, which explains the five after "Plan".
    const auto read = importer::parseCommentCommands("Plan [%cal Ge2e4,Rd7d5] [%csl Ye4, Bd5 ,rc3,Rz9] [%cal "
                                                     "gA1A2,YA1H8] [%clk 0:03:00] [%bname  Main idea ]");
    ASSERT_EQ(read.arrows.size(), 3u);
    EXPECT_EQ(read.arrows[0].pgnToken(), "Ge2e4");
    EXPECT_EQ(read.arrows[1].pgnToken(), "Rd7d5");
    EXPECT_EQ(read.arrows[2].pgnToken(), "Ya1h8"); // squares ignore case, colours do not
    ASSERT_EQ(read.circles.size(), 2u);
    EXPECT_EQ(read.circles[0].pgnToken(), "Ye4");
    EXPECT_EQ(read.circles[1].pgnToken(), "Bd5");
    EXPECT_EQ(read.clockSeconds, 180);
    EXPECT_EQ(read.branchName, "Main idea");
    EXPECT_EQ(read.text, "Plan     ");
}

TEST(PGNCommentCommands, LaterCommandsReplaceEarlierOnes) {
    struct Case {
        const char* comment;
        std::optional<double> clock;
        std::optional<QString> name;
        QString text;
    };
    // The last command wins even when it is unusable: a bad clock or a blank name erases the
    // earlier value. Unused commands such as eval vanish from the text, but a bracket without a
    // proper name and value stays as written.
    const Case cases[] = {
        {"a[%clk 1]b", 1, std::nullopt, "ab"},
        {"[%clk 0:10] [%clk bad]", std::nullopt, std::nullopt, " "},
        {"[%bname One][%bname Two]", std::nullopt, "Two", ""},
        {"[%bname One][%bname   ]", std::nullopt, std::nullopt, ""},
        {"word [%eval +0.35] [%emt 0:00:05]", std::nullopt, std::nullopt, "word  "},
        {"no commands [% x] [%clk]", std::nullopt, std::nullopt, "no commands [% x] [%clk]"},
    };
    for (const Case& c : cases) {
        const auto read = importer::parseCommentCommands(c.comment);
        EXPECT_EQ(read.clockSeconds, c.clock) << c.comment;
        EXPECT_EQ(read.branchName, c.name) << c.comment;
        EXPECT_EQ(read.text, c.text) << c.comment;
        EXPECT_TRUE(read.arrows.empty() && read.circles.empty());
    }
}

} // namespace
} // namespace corvane
