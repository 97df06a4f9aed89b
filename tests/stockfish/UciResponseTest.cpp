/*
 * Checks how raw UCI output lines become EngineResponse values, and how those values print, split
 * into tokens and compare. Lines enter through fromRawValue, which yields nothing for a line it
 * refuses; accepted ones are checked through rawValue, where protocol keywords stand in angle
 * brackets, or through the typed fields behind get. The factory functions build the same values
 * without parsing, so the equality cases can set both routes side by side. The tests share no
 * state and need no running engine.
 */
#include "stockfish/EngineResponse.h"

#include <gtest/gtest.h>

namespace corvane::stockfish {
namespace {

using R = EngineResponse;

// Goes from line to value and back to text, so one table can hold both outcomes: nullopt for a
// refused line, the printed form for an accepted one.
std::optional<std::string> parsed(std::string_view line) {
    const auto response = R::fromRawValue(line);
    return response ? std::optional(response->rawValue()) : std::nullopt;
}

TEST(UciResponse, ReadsEachKindOfLine) {
    // The expected text pins more than acceptance: runs of blanks inside a name shrink to one
    // space, an id name with nothing after it keeps a trailing blank, and ponderx does not pass
    // for ponder.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"uciok", "<uciok>"},
        {"uciok and more words", "<uciok>"},
        {"readyok", "<readyok>"},
        {"  readyok\r", "<readyok>"},
        {"\treadyok\r\n", "<readyok>"},
        {"\xC2\xA0readyok\xE2\x80\xA8", "<readyok>"}, // no-break space, line separator
        {"Readyok", std::nullopt},
        {"READYOK", std::nullopt},
        {"id name Stockfish 16 by the SF team", "<id> <name> Stockfish 16 by the SF team"},
        {"id name  Stockfish\t\t16   x", "<id> <name> Stockfish 16 x"},
        {"id name", "<id> <name> "},
        {"id author the Stockfish developers", "<id> <author> the Stockfish developers"},
        {"id version 16", std::nullopt},
        {"id", std::nullopt},
        {"bestmove e2e4 ponder e7e5", "<bestmove> e2e4 <ponder> e7e5"},
        {"bestmove e2e4 ponder", "<bestmove> e2e4"},
        {"bestmove e2e4 ponderx e7e5", "<bestmove> e2e4"},
        {"bestmove e2e4 ponder e7e5 extra", "<bestmove> e2e4 <ponder> e7e5"},
        {"bestmove (none)", "<bestmove> (none)"},
        {"bestmove", std::nullopt},
        {"info", "<info>"},
        {"info depth 20 score cp 35", "<info> <depth> 20 <score> <cp> 35.0"},
        {"Stockfish 16 by the Stockfish developers (see AUTHORS file)", std::nullopt},
        {"option name Hash type spin default 16 min 1 max 33554432", std::nullopt},
        {"", std::nullopt},
        {" \t\r\n", std::nullopt},
        {"registration checking", std::nullopt},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed line tells
    // which row failed.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(parsed(line), expected) << line;
}

TEST(UciResponse, BestMoveFields) {
    const auto withPonder = R::fromRawValue("bestmove e2e4 ponder e7e5");
    // ASSERT leaves the test on failure, so the dereferences below are not reached with an empty
    // response or another kind.
    ASSERT_TRUE(withPonder && withPonder->is<R::BestMove>());
    EXPECT_EQ(withPonder->get<R::BestMove>()->move, "e2e4");
    EXPECT_EQ(withPonder->get<R::BestMove>()->ponder, std::optional<std::string>("e7e5"));

    const auto noPonder = R::fromRawValue("bestmove e2e4 ponder");
    ASSERT_TRUE(noPonder && noPonder->is<R::BestMove>());
    EXPECT_EQ(noPonder->get<R::BestMove>()->move, "e2e4");
    EXPECT_FALSE(noPonder->get<R::BestMove>()->ponder.has_value());
    EXPECT_EQ(noPonder->rawValue(), "<bestmove> e2e4"); // no trailing blank
}

TEST(UciResponse, IdFields) {
    const auto name = R::fromRawValue("id name Stockfish 16");
    ASSERT_TRUE(name && name->is<R::ID>());
    EXPECT_EQ(name->get<R::ID>()->kind, R::ID::Kind::name);
    EXPECT_EQ(name->get<R::ID>()->text, "Stockfish 16");
    const auto author = R::fromRawValue("id author A B");
    ASSERT_TRUE(author && author->is<R::ID>());
    EXPECT_EQ(author->get<R::ID>()->kind, R::ID::Kind::author);
}

TEST(UciResponse, TokenizerSeparators) {
    using V = std::vector<std::string>;
    EXPECT_EQ(R::tokenize(""), V{});
    EXPECT_EQ(R::tokenize("  a  b\tc\r"), (V{"a", "b", "c"}));
    // Unicode spaces (em space, ideographic space, next line) separate too.
    EXPECT_EQ(R::tokenize("a\xE2\x80\x83"
                          "b\xE3\x80\x80"
                          "c\xC2\x85"
                          "d"),
              (V{"a", "b", "c", "d"}));
    // A space carrying a combining mark is one separator character.
    EXPECT_EQ(R::tokenize("a \xCC\x81"
                          "b"),
              (V{"a", "b"}));
    // A combining mark on a letter stays in its token; other text passes as is.
    EXPECT_EQ(R::tokenize("e\xCC\x81 \xC3\xA9t\xC3\xA9"), (V{"e\xCC\x81", "\xC3\xA9t\xC3\xA9"}));
    // A malformed byte is an ordinary token character.
    EXPECT_EQ(R::tokenize("a\xFF"
                          "b c"),
              (V{"a\xFF"
                 "b",
                 "c"}));
}

TEST(UciResponse, EqualityFollowsTheTextForm) {
    EXPECT_EQ(*R::fromRawValue("bestmove e2e4"), R::bestmove("e2e4"));
    EXPECT_NE(R::bestmove("e2e4"), R::bestmove("e2e4", "e7e5"));
    // Differing ponder moves print differently, so the values differ; the extra word in the next
    // line leaves no trace in the text, so those two are equal.
    EXPECT_NE(R::bestmove("e2e4", "e7e5"), R::bestmove("e2e4", "d7d5"));
    EXPECT_EQ(R::uciok(), *R::fromRawValue("uciok extra"));
    EXPECT_NE(R::uciok(), R::readyok());

    // An empty pv shows nothing, so it equals an absent one.
    R::Info emptyPv;
    emptyPv.pv = std::vector<std::string>{};
    EXPECT_EQ(R::info(emptyPv), R::info(R::Info{}));
}

TEST(UciResponse, TextFormDoesNotParseBack) {
    const std::vector<R> responses = {
        R::uciok(),
        R::readyok(),
        R::bestmove("e2e4", "e7e5"),
        R::bestmove("e2e4"),
        R::id(R::ID::Kind::name, "Stockfish"),
        R::id(R::ID::Kind::author, "X"),
        *R::fromRawValue("info depth 3 pv e2e4"),
    };
    // Printed keywords carry angle brackets, so the parser no longer takes them as keywords: text
    // from rawValue can't be fed back in as engine output.
    for (const auto& r : responses)
        EXPECT_FALSE(R::fromRawValue(r.rawValue()).has_value()) << r.rawValue();
}

} // namespace
} // namespace corvane::stockfish
