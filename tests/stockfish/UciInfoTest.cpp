/*
 * Checks how an engine's "info" line becomes a structure of optional fields, and how that
 * structure is written back as text. Parsing goes by keywords: each one opens a field, unknown
 * words are passed over, and a malformed value leaves its field absent while the line is kept. A
 * well-formed but impossible value is treated differently, since it discards the whole line and
 * logs the reason. The smaller conversion functions are also called directly, to test values that
 * a full line could not deliver.
 */
#include "stockfish/EngineResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::stockfish {
namespace {

using Info = EngineResponse::Info;
using Moves = std::vector<std::string>;

// A line that does not parse as Info records a failure and yields an empty Info, so the calling
// test carries on without dereferencing nothing. The result is a copy and does not depend on the
// local response.
Info parse(const std::string& line) {
    const auto response = EngineResponse::fromRawValue(line);
    EXPECT_TRUE(response && response->is<Info>()) << line;
    return response && response->is<Info>() ? *response->get<Info>() : Info{};
}

TEST(UciInfo, EmptyInfoHasEveryFieldAbsent) {
    EXPECT_EQ(parse("info"), Info{});
    EXPECT_EQ(parse("info nonsense 12 more"), Info{});
}

TEST(UciInfo, EveryFieldReadsBack) {
    // The string field has to come last in this line because it takes everything after it. Its
    // "depth 99" is plain text and does not replace the 24 read earlier.
    const Info info = parse(
        "info depth 24 seldepth 33 time 1234 nodes 5678901 multipv 2 score cp -17 lowerbound currmove g1f3 "
        "currmovenumber 4 hashfull 512 nps 4000000 tbhits 7 sbhits 8 cpuload 950 "
        "refutation d1h5 g6h5 currline 1 e2e4 e7e5 pv e2e4 e7e5 g1f3 string hello depth 99  world");
    EXPECT_EQ(info.depth, 24);
    EXPECT_EQ(info.seldepth, 33);
    EXPECT_EQ(info.time, 1234);
    EXPECT_EQ(info.nodes, 5678901);
    EXPECT_EQ(info.multipv, 2);
    ASSERT_TRUE(info.score);
    // Centipawns are held as a real number, so -17 reads back as -17.0 and is printed that way,
    // while mate stays an integer.
    EXPECT_EQ(info.score->cp, -17.0);
    EXPECT_FALSE(info.score->mate);
    EXPECT_EQ(info.score->lowerbound, true);
    EXPECT_FALSE(info.score->upperbound);
    EXPECT_EQ(info.currmove, "g1f3");
    EXPECT_EQ(info.currmovenumber, 4);
    EXPECT_EQ(info.hashfull, 512.0);
    EXPECT_EQ(info.nps, 4000000);
    EXPECT_EQ(info.tbhits, 7);
    EXPECT_EQ(info.sbhits, 8);
    EXPECT_EQ(info.cpuload, 950);
    EXPECT_EQ(info.refutation, (Moves{"d1h5", "g6h5"}));
    ASSERT_TRUE(info.currline);
    EXPECT_EQ(info.currline->cpunr, 1);
    EXPECT_EQ(info.currline->moves, (Moves{"e2e4", "e7e5"}));
    EXPECT_EQ(info.pv, (Moves{"e2e4", "e7e5", "g1f3"}));
    // The string runs to the end of the line, keywords included, blanks collapsed.
    EXPECT_EQ(info.string, "hello depth 99 world");

    // The raw value is the "<info>" tag followed by the description, which already begins with a
    // blank.
    EXPECT_EQ(EngineResponse::fromRawValue("info depth 24 seldepth 33 time 1234 nodes 5678901 multipv 2 "
                                           "score cp -17 lowerbound currmove g1f3")
                  ->rawValue(),
              "<info> <depth> 24 <seldepth> 33 <time> 1234 <nodes> 5678901 <multipv> 2 <score> <cp> -17.0 "
              "<lowerbound> <currmove> g1f3");
    // The description has its own fixed order, not that of the line: pv moves up to follow nodes,
    // while refutation and currline go after string.
    EXPECT_EQ(info.description(),
              " <depth> 24 <seldepth> 33 <time> 1234 <nodes> 5678901 <pv> e2e4 e7e5 g1f3 <multipv> 2"
              " <score> <cp> -17.0 <lowerbound> <currmove> g1f3 <currmovenumber> 4 <hashfull> 512.0"
              " <nps> 4000000 <tbhits> 7 <sbhits> 8 <cpuload> 950 <string> hello depth 99 world"
              " <refutation> d1h5 g6h5 <currline> 1 e2e4 e7e5");
}

TEST(UciInfo, TypicalStockfishLine) {
    const Info info = parse("info depth 20 seldepth 28 multipv 1 score cp 35 wdl 512 400 88 nodes 123456 "
                            "nps 987654 hashfull 12 tbhits 0 time 125 pv e2e4 e7e5 g1f3 b8c6");
    // Comparing whole structures also catches a field that was filled by mistake, which checks on
    // single fields would miss.
    Info expected;
    expected.depth = 20;
    expected.seldepth = 28;
    expected.multipv = 1;
    // The members are cp, mate, lowerbound and upperbound, in that order.
    expected.score = Info::Score{35.0, std::nullopt, std::nullopt, std::nullopt};
    expected.nodes = 123456;
    expected.nps = 987654;
    expected.hashfull = 12.0;
    expected.tbhits = 0;
    expected.time = 125;
    expected.pv = Moves{"e2e4", "e7e5", "g1f3", "b8c6"};
    // "wdl" and its three numbers are not keywords: skipped inside the score.
    EXPECT_EQ(info, expected);
}

TEST(UciInfo, RepeatedKeysKeepTheLastValue) {
    // Repeats act at two levels. A second "score" starts a fresh group, so cp 10 is gone once mate
    // 3 arrives. A second currline likewise replaces both the number and the moves of the first.
    const Info info = parse("info depth 10 pv a2a3 depth 12 score cp 10 score mate 3 pv b2b3 c2c3 "
                            "currline 1 e2e4 currline 2 d2d4 hashfull 5 hashfull 7.5");
    EXPECT_EQ(info.depth, 12);
    ASSERT_TRUE(info.score);
    EXPECT_FALSE(info.score->cp); // a new score group replaces the whole score
    EXPECT_EQ(info.score->mate, 3);
    EXPECT_EQ(info.pv, (Moves{"b2b3", "c2c3"}));
    EXPECT_EQ(info.currline, (Info::CurrLine{2, {"d2d4"}}));
    EXPECT_EQ(info.hashfull, 7.5);

    // Within one score group, a repeated cp overwrites the earlier value.
    EXPECT_EQ(parse("info score cp 10 cp 20").score->cp, 20.0);
    // A later malformed value clears the earlier one.
    EXPECT_FALSE(parse("info depth 10 depth x").depth);
    EXPECT_FALSE(parse("info hashfull 10 hashfull 1,5").hashfull);
}

TEST(UciInfo, UnknownTokensAreSkipped) {
    // Before the first keyword, and after a single-value keyword has its value.
    const Info info = parse("info junk 5 depth 10 11 wdl 1 2 3 nodes 77 garbage");
    EXPECT_EQ(info.depth, 10);
    EXPECT_EQ(info.nodes, 77);
    Info expected;
    expected.depth = 10;
    expected.nodes = 77;
    EXPECT_EQ(info, expected);
    // Keywords are case-sensitive.
    EXPECT_EQ(parse("info Depth 10"), Info{});
}

TEST(UciInfo, IntegerValues) {
    // A single sign and leading zeros are accepted, and the whole 64-bit range is usable. One step
    // past either end gives absent, not the nearest limit, and the entire text has to be an
    // integer, so "7.0" and "1e3" fail.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"7.0", std::nullopt},
        {"1e3", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"٣", std::nullopt}, // a non-ASCII digit
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseInfoInteger(text), expected) << text;
        if (!text.empty()) {
            // The reader alone: a whole line with an impossible depth is dropped later.
            const std::vector<std::string> tokens = EngineResponse::tokenize("depth " + text);
            std::span<const std::string> rest(tokens);
            EXPECT_EQ(Info::parse(rest).depth, expected) << text;
        }
    }
    // Through the conversion directly, an empty text gives absent too.
    EXPECT_TRUE(Info::typedValue(InfoValue(std::string()), "depth").isAbsent());
}

// The whole text must form the number: blanks on either side or trailing letters make it absent.
TEST(UciInfo, RealValues) {
    EXPECT_EQ(parseInfoReal("12"), 12.0);
    EXPECT_EQ(parseInfoReal("12.5"), 12.5);
    EXPECT_EQ(parseInfoReal("-1e2"), -100.0);
    EXPECT_EQ(parseInfoReal("+3"), 3.0);
    EXPECT_FALSE(parseInfoReal(""));
    EXPECT_FALSE(parseInfoReal(" 12"));
    EXPECT_FALSE(parseInfoReal("12 "));
    EXPECT_FALSE(parseInfoReal("12x"));
    EXPECT_FALSE(parseInfoReal("1,5")); // never the decimal comma, whatever the locale
    // The explicit length of 3 keeps the embedded zero byte and the 2 after it. The literal is
    // split because "\02" would be read as one octal escape.
    EXPECT_FALSE(parseInfoReal(std::string_view("1\0"
                                                "2",
                                                3)));
}

TEST(UciInfo, ListsEndAtTheNextKeyword) {
    EXPECT_FALSE(parse("info pv depth 3").pv); // absent, not empty
    // The trailing refutation has no moves after it, so it stays absent just like the pv above.
    const Info info = parse("info pv e2e4 e7e5 depth 3 refutation");
    EXPECT_EQ(info.pv, (Moves{"e2e4", "e7e5"}));
    EXPECT_EQ(info.depth, 3);
    EXPECT_FALSE(info.refutation);
    // Only the first word after "string" can hand over to a keyword. Once ordinary text has begun,
    // as in "string hello depth 99", the rest of the line belongs to it.
    EXPECT_FALSE(parse("info string depth 5").string); // the keyword takes over
    EXPECT_EQ(parse("info string depth 5").depth, 5);
}

TEST(UciInfo, ScoreGroups) {
    struct Case {
        std::string line;
        std::optional<Info::Score> expected;
    };
    using S = Info::Score;
    // An empty Score differs from no score. Once cp or mate has been seen, the group exists even
    // if its value is unusable, so "score cp x" gives an empty Score. "score depth 4" contains no
    // score key and gives none at all. A mate of 2.5 is refused because that field takes integers.
    const std::vector<Case> cases = {
        {"info score mate -3", S{std::nullopt, -3, std::nullopt, std::nullopt}},
        {"info score cp 35 upperbound", S{35.0, std::nullopt, std::nullopt, true}},
        {"info score cp 12.5", S{12.5, std::nullopt, std::nullopt, std::nullopt}},
        {"info score cp x", S{}},
        {"info score cp depth 4", S{}},
        {"info score depth 4", std::nullopt},
        {"info score cp 10 cp 20", S{20.0, std::nullopt, std::nullopt, std::nullopt}},
        {"info score lowerbound upperbound", S{std::nullopt, std::nullopt, true, true}},
        {"info score mate 2.5", S{}},
        {"info score cp 1 depth 3 score mate 4", S{std::nullopt, 4, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.line).score, c.expected) << c.line;
}

TEST(UciInfo, CurrentLines) {
    using C = Info::CurrLine;
    // Words before the first integer are skipped, so "x 2 e2e4" gives number 2 with one move. With
    // no integer at all, the moves are skipped as well, leaving a present but empty entry. If a
    // keyword follows at once, the field is absent.
    EXPECT_EQ(parse("info currline 1 e2e4 e7e5").currline, (C{1, {"e2e4", "e7e5"}}));
    EXPECT_EQ(parse("info currline e2e4 e7e5").currline, (C{std::nullopt, {}}));
    EXPECT_EQ(parse("info currline x 2 e2e4").currline, (C{2, {"e2e4"}}));
    EXPECT_FALSE(parse("info currline depth 2").currline);
}

TEST(UciInfo, SetFieldAndConversion) {
    Info info;
    // setField does no conversion: the value must already have the type of the field, and a
    // mismatch clears it. An unknown key changes nothing.
    info.setField(std::int64_t{5}, "depth");
    EXPECT_EQ(info.depth, 5);
    info.setField(std::string("6"), "depth"); // the wrong kind clears
    EXPECT_FALSE(info.depth);
    info.setField(std::int64_t{5}, "Depth"); // no such key: unchanged
    EXPECT_EQ(info, Info{});

    // typedValue turns text into the type that the key calls for. It converts from text only, so
    // an integer given for hashfull is absent, and so is text given for pv, which holds a list.
    EXPECT_EQ(std::get<double>(Info::typedValue(std::string("12"), "hashfull")), 12.0);
    EXPECT_TRUE(Info::typedValue(std::int64_t{12}, "hashfull").isAbsent());
    EXPECT_TRUE(Info::typedValue(std::string("x"), "nokey").isAbsent());
    EXPECT_EQ(std::get<std::string>(Info::typedValue(std::string("e2e4"), "currmove")), "e2e4");
    EXPECT_TRUE(Info::typedValue(std::string("e2e4"), "pv").isAbsent());

    Info::Score score;
    score.setField(std::int64_t{3}, "cp"); // cp takes a real only
    EXPECT_FALSE(score.cp);
    score.setField(InfoFlag{}, "upperbound");
    EXPECT_EQ(score.upperbound, true);
    // Not a score key, so the earlier upperbound has to survive unchanged.
    score.setField(std::int64_t{3}, "depth");
    EXPECT_EQ(score, (Info::Score{std::nullopt, std::nullopt, std::nullopt, true}));
}

TEST(UciInfo, Descriptions) {
    Info info;
    info.depth = 20;
    // A flag that is present but false prints nothing, just like an absent one.
    info.score = Info::Score{35.0, std::nullopt, false, std::nullopt};
    EXPECT_EQ(info.description(), " <depth> 20 <score> <cp> 35.0");

    Info lists;
    // Empty lists are printed differently: an empty pv is left out, while an empty refutation
    // still writes its key and a blank.
    lists.pv = Moves{};
    lists.refutation = Moves{};
    EXPECT_EQ(lists.description(), " <refutation> ");
    EXPECT_EQ(Info{}.description(), "");

    EXPECT_EQ(formatInfoReal(0.1), "0.1");
    // The sign of negative zero is kept in the text.
    EXPECT_EQ(formatInfoReal(-0.0), "-0.0");
    EXPECT_EQ(formatInfoReal(12.5), "12.5");
    // Checked by reading the text back, so the spelling of a very large number is left open but
    // its value must survive exactly.
    EXPECT_EQ(std::stod(formatInfoReal(1e300)), 1e300);
}

} // namespace
} // namespace corvane::stockfish

namespace corvane::stockfish {
namespace {

// An impossible value costs the whole line, not just its field, because the other fields of such a
// line are not kept either.
TEST(UciInfo, ALineWithAnImpossibleValueIsDroppedWithALogLine) {
    struct Case {
        const char* line;
        const char* reason; // none: kept
    };
    // Each limit is probed from one or both sides: multipv 500 passes and 501 fails, cpuload 1000
    // passes and 1001 fails. Reals appear in the reason with a decimal part, so hashfull 5000 is
    // reported as 5000.0. "nan" does read as a real number and is rejected only at this stage.
    const Case cases[] = {
        {"info depth 20 multipv 0 score cp 10 pv e2e4", "multipv 0"},
        {"info depth 20 multipv 501 pv e2e4", "multipv 501"},
        {"info depth -1 pv e2e4", "depth -1"},
        {"info depth 20 seldepth 5000", "seldepth 5000"},
        {"info nodes -5 nps 100", "nodes -5"},
        {"info time -1", "time -1"},
        {"info nps -3", "nps -3"},
        {"info hashfull 5000", "hashfull 5000.0"},
        {"info hashfull -1", "hashfull -1.0"},
        {"info cpuload 1001", "cpuload 1001"},
        {"info tbhits -2", "tbhits -2"},
        {"info currmove e2e4 currmovenumber 0", "currmovenumber 0"},
        {"info score cp nan", "score cp nan"},
        // Bounds themselves are possible.
        {"info depth 0 score mate 0", nullptr},
        {"info depth 245 seldepth 245 multipv 500 hashfull 1000 cpuload 1000 nodes 0 time 0 nps 0", nullptr},
        {"info multipv 1 hashfull 0 currmovenumber 1 score cp -32000", nullptr},
    };
    for (const Case& c : cases) {
        // Captured separately for each case, so the text compared below comes from this line
        // alone. Each capture has to be ended before the next one begins.
        testing::internal::CaptureStderr();
        const auto response = EngineResponse::fromRawValue(c.line);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.reason) {
            EXPECT_FALSE(response.has_value()) << c.line;
            // The log is compared in full, so exactly one message is allowed, naming the offending
            // field and repeating the line. A kept line must log nothing.
            EXPECT_EQ(log, std::string("[SF ERROR] ligne info ignorée, valeur impossible (") + c.reason +
                               ") : " + c.line + "\n");
        } else {
            EXPECT_TRUE(response && response->is<Info>()) << c.line;
            EXPECT_EQ(log, "") << c.line;
        }
    }
}

} // namespace
} // namespace corvane::stockfish
