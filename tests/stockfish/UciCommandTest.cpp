/*
 * Fixes the exact text a command sends to a UCI engine, the detection of line breaks inside it,
 * equality between commands, and the parsing of raw position strings. Most tests walk a table of
 * commands with expected results, so a new case is one more row. Text and equality are separate
 * notions here: two commands can write the same line and still compare unequal.
 */
#include "stockfish/EngineCommand.h"

#include <gtest/gtest.h>

namespace corvane::stockfish {
namespace {

using Cmd = EngineCommand;
using PS = EngineCommand::PositionString;

const std::string kFen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// Builds a Go inside a single expression so that it fits in a table row. The parameter is a plain
// function pointer, so only lambdas without captures can be passed.
Cmd::Go goWith(void (*fill)(Cmd::Go&)) {
    Cmd::Go g;
    fill(g);
    return g;
}

TEST(UciCommand, TextOfEveryCommand) {
    // Fields are set in a different order from the one expected in the text, where searchmoves
    // comes last. Zero and negative numbers, such as binc 0 and btime -5, are written as they
    // stand; only absent fields are left out.
    Cmd::Go full;
    full.searchmoves = Cmd::MoveList{"e2e4", "d2d4"};
    full.ponder = true;
    full.wtime = 300000;
    full.btime = -5;
    full.winc = 2000;
    full.binc = 0;
    full.movestogo = 40;
    full.depth = 20;
    full.nodes = 9223372036854775807LL;
    full.mate = 3;
    full.movetime = 1000;
    full.infinite = true;

    // A missing option value drops the word "value", while an empty one keeps it with its trailing
    // blank. Texts are passed through unchecked, as "not a fen" shows.
    const std::vector<std::pair<Cmd, std::string>> cases = {
        {Cmd::debug(true), "debug on"},
        {Cmd::debug(false), "debug off"},
        {Cmd::setoption("Hash", "128"), "setoption name Hash value 128"},
        {Cmd::setoption("Clear Hash"), "setoption name Clear Hash"},
        {Cmd::setoption("UCI_ShowWDL", ""), "setoption name UCI_ShowWDL value "},
        {Cmd::setoption("", ""), "setoption name  value "},
        {Cmd::position(PS::startpos()), "position startpos"},
        {Cmd::position(PS::startpos(), Cmd::MoveList{}), "position startpos"},
        {Cmd::position(PS::startpos(), Cmd::MoveList{"e2e4"}), "position startpos moves e2e4"},
        {Cmd::position(PS::fen(kFen), Cmd::MoveList{"e7e5", "g1f3"}),
         "position fen " + kFen + " moves e7e5 g1f3"},
        {Cmd::position(PS::fen("not a fen")), "position fen not a fen"},
        {Cmd::go({}), "go"},
        {Cmd::go(full), "go ponder wtime 300000 btime -5 winc 2000 binc 0 movestogo 40 depth 20 "
                        "nodes 9223372036854775807 mate 3 movetime 1000 infinite searchmoves e2e4 d2d4"},
        {Cmd::go(goWith([](Cmd::Go& g) {
             g.infinite = true;
             g.depth = 20;
         })),
         "go depth 20 infinite"},
        {Cmd::go(goWith([](Cmd::Go& g) {
             // An empty list drops the searchmoves keyword altogether, leaving just "go movetime
             // 50".
             g.searchmoves = Cmd::MoveList{};
             g.movetime = 50;
         })),
         "go movetime 50"},
        {Cmd::go(goWith([](Cmd::Go& g) {
             g.wtime = -1000;
             // The smallest 64-bit integer is spelled as a subtraction because 9223372036854775808
             // does not fit in a long long before the minus sign is applied.
             g.nodes = -9223372036854775807LL - 1;
         })),
         "go wtime -1000 nodes -9223372036854775808"},
        {Cmd::uci(), "uci"},
        {Cmd::isready(), "isready"},
        {Cmd::ucinewgame(), "ucinewgame"},
        {Cmd::stop(), "stop"},
        {Cmd::ponderhit(), "ponderhit"},
        {Cmd::quit(), "quit"},
    };
    for (const auto& [command, text] : cases) {
        EXPECT_EQ(command.uciText(), text);
        EXPECT_FALSE(command.containsLineBreak()) << text;
    }
}

TEST(UciCommand, LineBreakAnywhereIsCaught) {
    // UCI is read line by line, so a break inside a value would end the command early and turn the
    // rest, such as "quit", into a command of its own. Both \n and \r count, wherever they sit:
    // option name, value, FEN or move. Tab and vertical tab do not.
    const std::vector<std::pair<Cmd, bool>> cases = {
        {Cmd::setoption("Hash", "1\n"), true},
        {Cmd::setoption("Hash", "1\rquit"), true},
        {Cmd::setoption("Ha\nsh", std::nullopt), true},
        {Cmd::position(PS::fen("8/8/8/8/8/8/8/8 w - - 0 1\nquit")), true},
        {Cmd::position(PS::startpos(), Cmd::MoveList{"e2e4\r"}), true},
        {Cmd::go(goWith([](Cmd::Go& g) {
             g.searchmoves = Cmd::MoveList{"e2e4", "\nquit"};
         })),
         true},
        {Cmd::setoption("Hash", "1\t2"), false},
        {Cmd::setoption("Hash", "1 \v 2"), false},
        // An empty move list writes nothing, so its line break cannot reach the engine.
        {Cmd::position(PS::startpos(), Cmd::MoveList{}), false},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(command.containsLineBreak(), expected) << command.uciText();
}

// Equality looks at the stored fields and at whether each is present, not at the text they
// produce.
TEST(UciCommand, Equality) {
    EXPECT_EQ(Cmd::setoption("Hash", "1"), Cmd::setoption("Hash", "1"));
    EXPECT_NE(Cmd::setoption("Hash", ""), Cmd::setoption("Hash"));
    EXPECT_NE(Cmd::stop(), Cmd::quit());
    EXPECT_NE(Cmd::debug(true), Cmd::debug(false));

    Cmd::Go absent;
    Cmd::Go empty;
    empty.searchmoves = Cmd::MoveList{};
    // Both write plain "go", yet the next check keeps them apart: an absent list is not an empty
    // one.
    EXPECT_EQ(Cmd::go(absent).uciText(), Cmd::go(empty).uciText());
    EXPECT_NE(Cmd::go(absent), Cmd::go(empty));

    Cmd::Go zero;
    zero.depth = 0;
    EXPECT_NE(Cmd::go(absent), Cmd::go(zero));

    // The same distinction for positions: both sides write "position startpos".
    EXPECT_NE(Cmd::position(PS::startpos()), Cmd::position(PS::startpos(), Cmd::MoveList{}));
    // Parsing strips the leading "fen " and must give the same value as building from the bare
    // FEN.
    EXPECT_EQ(Cmd::position(PS::fen(kFen), Cmd::MoveList{"e7e5"}),
              Cmd::position(*PS::fromRawValue("fen " + kFen), Cmd::MoveList{"e7e5"}));
    EXPECT_NE(Cmd::position(PS::fen(kFen)), Cmd::position(PS::startpos()));
}

TEST(UciCommand, PositionStringFromRawValue) {
    struct Case {
        std::string raw;
        // Absent means that the raw text must be rejected.
        std::optional<std::string> expectedRaw;
    };
    // An accepted FEN has exactly six fields separated by single blanks. "w - - 0" leaves five in
    // all, "extra" makes seven, and a doubled blank is refused too. Case matters, so "FEN" and
    // "Startpos" fail. With "fenx" the whole first word is dropped, and the value reads back with
    // "fen".
    const std::vector<Case> cases = {
        {"startpos", "startpos"},
        {"startpos moves e2e4", std::nullopt},
        {"Startpos", std::nullopt},
        {"fen " + kFen, "fen " + kFen},
        {"fen 8/8/8/8/8/8/8/8 w - - 0", std::nullopt},
        {"fen 8/8/8/8/8/8/8/8 w -  - 0 1", std::nullopt},
        {"fen 8/8/8/8/8/8/8/8 w - - 0 1 extra", std::nullopt},
        {"FEN 8/8/8/8/8/8/8/8 w - - 0 1", std::nullopt},
        // The prefix test is on the three letters only.
        {"fenx 8/8/8/8/8/8/8/8 w - - 0 1", "fen 8/8/8/8/8/8/8/8 w - - 0 1"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = PS::fromRawValue(c.raw);
        // Fatal on a mismatch, so the dereference of expectedRaw below is reached only when both
        // sides hold a value.
        ASSERT_EQ(value.has_value(), c.expectedRaw.has_value()) << c.raw;
        if (value) {
            EXPECT_EQ(value->rawValue(), *c.expectedRaw) << c.raw;
        }
    }
    const auto fen = PS::fromRawValue("fen " + kFen);
    ASSERT_TRUE(fen);
    EXPECT_FALSE(fen->isStartpos());
    EXPECT_EQ(fen->fenText(), kFen);
    EXPECT_EQ(*fen, PS::fen(kFen));
    EXPECT_TRUE(PS::fromRawValue("startpos")->isStartpos());
}

} // namespace
} // namespace corvane::stockfish
