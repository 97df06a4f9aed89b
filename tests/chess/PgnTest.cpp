#include "chess/PgnGame.h"
#include "chess/PgnReader.h"
#include "chess/Uci.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane::chess;

namespace {

const GameNode& child(const GameRecord& g, GameRecord::NodeId id, std::size_t i) {
    return g.node(g.children(id).at(i));
}

std::vector<std::string> mainLineSan(const GameRecord& g) {
    std::vector<std::string> sans;
    for (auto id : g.mainLine())
        sans.push_back(g.node(id).san);
    return sans;
}

// Records the reader's events as short texts.
struct EventLog final : PgnVisitor {
    std::vector<std::string> events;
    PgnBadMoveAction onBad = PgnBadMoveAction::fail;
    void tag(std::string_view n, std::string_view v) override {
        events.push_back("tag " + std::string(n) + "=" + std::string(v));
    }
    void start(const Position& p, bool setUp) override {
        events.push_back("start " + p.fen() + (setUp ? " setup" : ""));
    }
    void move(const PgnMoveEvent& e) override {
        events.push_back("move " + toUci(e.move) + "@" + std::to_string(e.variationDepth));
    }
    void comment(std::string_view t) override { events.push_back("comment " + std::string(t)); }
    void glyph(int n) override { events.push_back("glyph " + std::to_string(n)); }
    void variationStart() override { events.push_back("("); }
    void variationEnd() override { events.push_back(")"); }
    void result(std::string_view t) override { events.push_back("result " + std::string(t)); }
    PgnBadMoveAction badMove(const PgnBadMove& b) override {
        events.push_back("bad " + std::string(b.text));
        return onBad;
    }
};

} // namespace

TEST(PgnReader, ReportsEventsInTextOrder) {
    EventLog log;
    const std::string text = "[Event \"A \\\"quoted\\\" one\"]\r\n\r\n{Intro} 1. e4! $1 e5 (1... c5 $2 "
                             "{Sicilian}) 2. Nf3 ?! $6 $14 1-0 garbage";
    const PgnReadResult r = readPgnGame(text, log);
    ASSERT_TRUE(r) << r.error->message;
    const std::vector<std::string> expected = {
        "tag Event=A \"quoted\" one",
        "start rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "comment Intro",
        "move e2e4@0",
        "glyph 1",
        "move e7e5@0",
        "(",
        "move c7c5@1",
        "glyph 2",
        "comment Sicilian",
        ")",
        "move g1f3@0",
        "glyph 6",
        "glyph 14",
        "result 1-0",
    };
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(text.substr(r.consumed), " garbage"); // the next game would start here
}

TEST(PgnReader, SuffixesGiveTheirGlyphs) {
    const std::pair<const char*, int> cases[] = {{"!", 1},  {"?", 2},  {"!!", 3},
                                                 {"??", 4}, {"!?", 5}, {"?!", 6}};
    for (auto [suffix, nag] : cases) {
        const auto r = parsePgnGame(std::string("1. e4") + suffix + " *");
        ASSERT_TRUE(r) << suffix;
        EXPECT_EQ(child(*r.game, GameRecord::rootId, 0).glyph, nag) << suffix;
        EXPECT_EQ(child(*r.game, GameRecord::rootId, 0).nags, std::vector<int>{nag}) << suffix;
    }
}

TEST(PgnGame, BuildsTheTreeWithVariationsCommentsAndGlyphs) {
    const auto r = parsePgnGame(
        "[White \"Kasparov\"]\n[TimeControl \"40/7200\"]\n[WhiteElo \"2800\"]\n\n"
        "{A} {B} 1. e4 {first} e5 (1... c5 {open} 2. Nf3 (2. c3) d6) (1... e6 $5 +=) 2. Nf3 $7 Nc6 0-1");
    ASSERT_TRUE(r) << r.error;
    const GameRecord& g = *r.game;
    EXPECT_EQ(g.tags().white, "Kasparov");
    EXPECT_EQ(g.tags().timeControl, "40/7200");
    EXPECT_EQ(g.tags().other.at("WhiteElo"), "2800");
    EXPECT_EQ(g.rootComment, "A B");
    EXPECT_EQ(g.result, "0-1");
    EXPECT_FALSE(g.startsFromSetUp());
    EXPECT_EQ(mainLineSan(g), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));

    const GameRecord::NodeId e4 = g.mainLine()[0];
    EXPECT_EQ(g.node(e4).comment, "first");
    ASSERT_EQ(g.children(e4).size(), 3u); // e5 first, then the variations in text order
    EXPECT_EQ(child(g, e4, 1).san, "c5");
    EXPECT_EQ(child(g, e4, 1).comment, "open"); // said before the variation's first move
    EXPECT_EQ(child(g, e4, 2).san, "e6");
    EXPECT_EQ(child(g, e4, 2).glyph, 5);
    EXPECT_EQ(child(g, e4, 2).nags, (std::vector<int>{5, 14}));
    const GameRecord::NodeId c5 = g.children(e4)[1];
    ASSERT_EQ(g.children(c5).size(), 2u);
    EXPECT_EQ(child(g, c5, 0).san, "Nf3");
    EXPECT_EQ(child(g, c5, 1).san, "c3");
    EXPECT_EQ(g.node(g.mainLine()[2]).glyph, 7);

    // Indices: main line in variation 0, every branch its own number.
    EXPECT_EQ(g.node(e4).index, (MoveIndex{1, Color::white, 0}));
    EXPECT_EQ(g.node(g.mainLine()[3]).index, (MoveIndex{2, Color::black, 0}));
    EXPECT_EQ(child(g, e4, 1).index.number, 1);
    EXPECT_EQ(child(g, e4, 1).index.color, Color::black);
    EXPECT_NE(child(g, e4, 1).index.variation, 0);
    EXPECT_NE(child(g, e4, 1).index.variation, child(g, e4, 2).index.variation);
}

TEST(PgnGame, StartsFromTheFenTag) {
    const auto r = parsePgnGame("[FEN \"r2q1b1r/ppn2kpp/2p1b3/3nP3/2BPQ3/P1N5/1PP3PP/R1B1K2R w KQ - 1 14\"]\n"
                                "[SetUp \"1\"]\n\n14. O-O+ Ke8 *");
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.game->startsFromSetUp());
    EXPECT_EQ(r.game->startingPosition().fullmoveNumber(), 14);
    EXPECT_EQ(r.game->startIndex(), (MoveIndex{13, Color::black, 0}));
    EXPECT_EQ(mainLineSan(*r.game), (std::vector<std::string>{"O-O+", "Ke8"}));
    EXPECT_EQ(r.game->tags().setUp, "1");

    const auto bad = parsePgnGame("[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error.find("Position de départ illisible"), std::string::npos);
    EXPECT_FALSE(parsePgnGame("[Variant \"Crazyhouse\"]\n\n1. e4 *"));
    EXPECT_TRUE(parsePgnGame("[Variant \"Standard\"]\n\n1. e4 *"));
}

TEST(PgnGame, BadMoveFailsOrDropsItsLine) {
    const std::string text = "1. e4 e5 (1... c5 2. Nf3 Ke7 3. d4) (1... e6) 2. Nf3 Nc6 *";
    const auto strict = parsePgnGame(text);
    ASSERT_FALSE(strict);
    EXPECT_NE(strict.error.find("Ke7"), std::string::npos) << strict.error;

    const auto lenient = parsePgnGame(text, {.skipBadLines = true});
    ASSERT_TRUE(lenient) << lenient.error;
    EXPECT_EQ(lenient.skippedLines, 1);
    const GameRecord& g = *lenient.game;
    EXPECT_EQ(mainLineSan(g), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
    const auto e4 = g.mainLine()[0];
    ASSERT_EQ(g.children(e4).size(), 3u);
    const auto c5 = g.children(e4)[1];
    EXPECT_EQ(child(g, c5, 0).san, "Nf3"); // kept up to the bad move
    EXPECT_TRUE(g.children(g.children(c5)[0]).empty());
    EXPECT_EQ(child(g, e4, 2).san, "e6"); // the next variation is read

    // A bad main-line move drops the rest of the game but keeps what came before.
    const auto main = parsePgnGame("1. e4 e5 2. Ke3 Nc6 (2... d6) 3. Nf3 1-0", {.skipBadLines = true});
    ASSERT_TRUE(main);
    EXPECT_EQ(mainLineSan(*main.game), (std::vector<std::string>{"e4", "e5"}));
    EXPECT_EQ(main.game->result, "1-0");

    for (const char* nullMove : {"1. e4 -- 2. d4 *", "1. e4 Z0 *"}) {
        const auto r = parsePgnGame(nullMove);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error.find("Coup nul"), std::string::npos) << r.error;
    }
}

TEST(PgnGame, SyntaxErrorsFailWithAReason) {
    const char* cases[] = {
        "[Event \"x\"\n\n1. e4 *", // missing "]"
        "[Event x]\n\n1. e4 *",    // value not quoted
        "1. e4 {open comment",
        "1. e4 e5 (1... c5 *", // unclosed variation
        "1. e4 e5) 2. Nf3 *",  // stray ")"
        "( 1. e4 ) *",         // variation before any move
        "1. e4 <br> e5 *",
    };
    for (const char* text : cases) {
        const auto r = parsePgnGame(text);
        EXPECT_FALSE(r) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
}

// Neither deep nesting nor very long games touch the call stack.
TEST(PgnGame, DeepVariationsAndVeryLongGames) {
    std::string nested = "1. e4 ";
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        nested += "(1. d4 ";
    nested += std::string(depth, ')') + " *";
    const auto deep = parsePgnGame(nested);
    ASSERT_TRUE(deep) << deep.error;
    EXPECT_EQ(deep.game->nodeCount(), static_cast<std::size_t>(depth + 2));

    std::string longGame;
    for (int i = 1; i <= 12500; ++i)
        longGame += std::to_string(2 * i - 1) + ". Nf3 Nf6 " + std::to_string(2 * i) + ". Ng1 Ng8 ";
    longGame += "1/2-1/2";
    const auto r = parsePgnGame(longGame);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.game->mainLine().size(), 50000u);
}

TEST(PgnGame, LineEndingsOfAllKinds) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("[Event \"E\"]") + eol + "[Site \"S\"]" + eol + eol +
                                 "1. e4 ; a line comment" + eol + "% escaped line" + eol + "e5 1-0";
        const auto r = parsePgnGame(text);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.game->tags().site, "S");
        EXPECT_EQ(mainLineSan(*r.game), (std::vector<std::string>{"e4", "e5"}));
        EXPECT_EQ(r.game->node(r.game->mainLine()[0]).comment, " a line comment");
    }
}

// Every sample file, game by game: each game is read or refused with a
// description, and reading never crashes.
TEST(PgnGame, EverySampleFileParsesOrFailsWithAReason) {
    int files = 0, games = 0, read = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(corvane::test::testDataPath("pgn"))) {
        if (entry.path().extension() != ".pgn")
            continue;
        ++files;
        const std::string text = corvane::test::readFile(entry.path().string());
        std::string_view rest(text);
        while (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            EventLog log;
            const PgnReadResult r = readPgnGame(rest, log);
            ++games;
            std::size_t next = std::max<std::size_t>(r.consumed, 1);
            if (r) {
                ++read;
            } else {
                EXPECT_FALSE(r.error->message.empty()) << entry.path();
                // Resume at the next tag line, as a file reader would.
                const auto tag = rest.find("\n[", next);
                next = tag == std::string_view::npos ? rest.size() : tag + 1;
            }
            rest.remove_prefix(std::min(next, rest.size()));
        }
    }
    EXPECT_EQ(files, 32);
    EXPECT_GT(games, 100);
    EXPECT_GT(read, 60);

    const auto longest = parsePgnGame(
        corvane::test::readFile(corvane::test::testDataPath("pgn/pgn-read/FIDE_longest_possible_game.pgn")));
    ASSERT_TRUE(longest) << longest.error;
    EXPECT_EQ(longest.game->mainLine().size(), 11790u);
    const auto mate = parsePgnGame(
        corvane::test::readFile(corvane::test::testDataPath("pgn/python-chess/molinari-bordais-1979.pgn")));
    ASSERT_TRUE(mate) << mate.error;
    EXPECT_EQ(mate.game->node(mate.game->mainLine().back()).san, "Nd3#");
}

// Damaged text (bytes changed, cut or repeated) is read or refused, never a crash.
TEST(PgnGame, DamagedTextNeverCrashes) {
    const std::string base =
        corvane::test::readFile(corvane::test::testDataPath("pgn/kokopu/misc.pgn")) +
        corvane::test::readFile(corvane::test::testDataPath("pgn/pgn-read/calgames_09.pgn"));
    const char noise[] = "{}()[]\"$!?;%.-+#=\\\n\r 0123456789KQRBNOxabcdefgh";
    std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        for (int edit = 0; edit < 8; ++edit) {
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
            case 0:
                text[at] = noise[next() % (sizeof noise - 1)];
                break;
            case 1:
                text.erase(at, next() % 40);
                break;
            default:
                text.insert(at, text.substr(next() % text.size(), next() % 40));
                break;
            }
        }
        std::string_view rest(text);
        while (!rest.empty()) {
            EventLog log;
            log.onBad = round % 2 ? PgnBadMoveAction::skipLine : PgnBadMoveAction::fail;
            const PgnReadResult r = readPgnGame(rest, log);
            if (!r) {
                ++refused;
                EXPECT_FALSE(r.error->message.empty());
            }
            rest.remove_prefix(std::min(rest.size(), std::max<std::size_t>(r.consumed, 1)));
        }
        (void)parsePgnGame(text, {.skipBadLines = round % 2 == 1});
    }
    EXPECT_GT(refused, 0);
}
