/*
 * Checks the PGN reader through the events it sends to a visitor. readPgnGame reads one game from
 * the front of a text, calls the visitor for tags, start, moves, comments, glyphs, variations and
 * result, and returns how much it consumed or an error. EventLog turns each call into a short
 * string, so a test can compare a whole game with a list in order, and read() pairs that log with
 * the result. Later tests run over the sample files and over randomly damaged text, moving forward
 * by the consumed length to reach the next game.
 */
#include "chess/PgnReader.h"
#include "chess/San.h"
#include "chess/Uci.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane::chess;

namespace {

// Records the reader's events as short texts.
struct EventLog final : PgnVisitor {
    std::vector<std::string> events;
    std::vector<std::string> mainLine; // SAN of the main line's moves
    int moves = 0;
    // What badMove answers: fail ends the read with an error, skipLine drops the rest of the
    // current line and goes on.
    PgnBadMoveAction onBad = PgnBadMoveAction::fail;
    void tag(std::string_view n, std::string_view v) override {
        events.push_back("tag " + std::string(n) + "=" + std::string(v));
    }
    void start(const Position& p, bool setUp) override {
        events.push_back("start " + p.fen() + (setUp ? " setup" : ""));
    }
    void move(const PgnMoveEvent& e) override {
        // The number after @ is the variation depth, 0 for the main line.
        events.push_back("move " + toUci(e.move) + "@" + std::to_string(e.variationDepth));
        // SAN needs the position before the move, because both disambiguation and the check mark
        // are worked out from it.
        if (e.variationDepth == 0)
            mainLine.push_back(toSan(e.before, e.move));
        ++moves;
    }
    // The text is logged untrimmed, so a comment written "; first" shows up with two spaces after
    // the word comment.
    void comment(std::string_view t) override { events.push_back("comment " + std::string(t)); }
    void glyph(int n) override { events.push_back("glyph " + std::to_string(n)); }
    void variationStart() override { events.push_back("("); }
    void variationEnd() override { events.push_back(")"); }
    void result(std::string_view t) override { events.push_back("result " + std::string(t)); }
    void badTag(std::string_view lineText, int line) override {
        events.push_back("bad tag " + std::string(lineText) + "@" + std::to_string(line));
    }
    PgnBadMoveAction badMove(const PgnBadMove& b) override {
        events.push_back("bad " + std::string(b.text));
        return onBad;
    }
};

// Reads the text and gives the log, with the error message when the read failed.
struct Read {
    EventLog log;
    PgnReadResult result;
    // Empty after a successful read, so it can be streamed into any assertion message.
    std::string error() const { return result.error ? result.error->message : std::string(); }
};

// The log is filled while readPgnGame runs, so onBad has to be set before the call.
Read read(std::string_view text, PgnBadMoveAction onBad = PgnBadMoveAction::fail) {
    Read r;
    r.log.onBad = onBad;
    r.result = readPgnGame(text, r.log);
    return r;
}

bool has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

TEST(PgnReader, ReportsEventsInTextOrder) {
    EventLog log;
    // The text mixes escaped quotes, CRLF, a variation and both kinds of marks. The detached "?!"
    // and the "$6" after it mean the same glyph and are expected once, while "$14" stays a
    // separate event.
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
    // Reading stops right after the result token, and the space that follows is not consumed.
    EXPECT_EQ(text.substr(r.consumed), " garbage"); // the next game would start here
}

TEST(PgnReader, AVariationOpenAtTheEndOfTheGameIsAnError) {
    // The variation may be cut off by the end of the text or by the tag section of another game.
    // The second text shows that the reader must not run on into "1. d4 *" in search of the
    // closing parenthesis.
    for (const char* text :
         {"1. e4 e5 (1... c5 2. Nf3", "1. e4 e5 (1... c5 2. Nf3\n\n[Event \"Next\"]\n\n1. d4 *"}) {
        EventLog log;
        const PgnReadResult r = readPgnGame(text, log);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error->kind, PgnErrorKind::syntax);
        EXPECT_NE(r.error->message.find("Variation non fermée"), std::string::npos) << r.error->message;
    }
}

TEST(PgnReader, SuffixesGiveTheirGlyphs) {
    const std::pair<const char*, int> cases[] = {{"!", 1},  {"?", 2},  {"!!", 3},
                                                 {"??", 4}, {"!?", 5}, {"?!", 6}};
    for (auto [suffix, nag] : cases) {
        // The writer puts both forms after a move: reported once.
        const Read r = read(std::string("1. e4") + suffix + " $" + std::to_string(nag) + " *");
        ASSERT_TRUE(r.result) << suffix;
        // Event 0 is the start and event 1 the move, so the glyph is event 2. With the result
        // directly behind it at 3, the "$" form cannot have been reported a second time.
        EXPECT_EQ(r.log.events[2], "glyph " + std::to_string(nag)) << suffix;
        EXPECT_EQ(r.log.events[3], "result *") << suffix;
    }
}

TEST(PgnReader, VariationsCommentsAndSymbolGlyphs) {
    // Covers two comments before the first move, a variation inside a variation, two variations on
    // the same move and the symbol "+=", which arrives as glyph 14. A variation replaces the move
    // before it, so "2. c3" at depth 2 is an alternative to 2. Nf3, and d6 then continues at depth
    // 1.
    const Read r = read("[White \"Kasparov\"]\n\n{A} {B} 1. e4 {first} e5 (1... c5 {open} 2. Nf3 (2. c3) d6) "
                        "(1... e6 $5 +=) 2. Nf3 $7 Nc6 0-1");
    ASSERT_TRUE(r.result) << r.error();
    const std::vector<std::string> expected = {
        "tag White=Kasparov",
        "start rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "comment A",
        "comment B",
        "move e2e4@0",
        "comment first",
        "move e7e5@0",
        "(",
        "move c7c5@1",
        "comment open",
        "move g1f3@1",
        "(",
        "move c2c3@2",
        ")",
        "move d7d6@1",
        ")",
        "(",
        "move e7e6@1",
        "glyph 5",
        "glyph 14",
        ")",
        "move g1f3@0",
        "glyph 7",
        "move b8c6@0",
        "result 0-1",
    };
    EXPECT_EQ(r.log.events, expected);
}

TEST(PgnReader, StartsFromTheFenTag) {
    // Castling puts the rook on f1, and the f-file is open up to the king on f7, so the check mark
    // in "O-O+" is part of the correct SAN.
    const Read r = read("[FEN \"r2q1b1r/ppn2kpp/2p1b3/3nP3/2BPQ3/P1N5/1PP3PP/R1B1K2R w KQ - 1 14\"]\n"
                        "[SetUp \"1\"]\n\n14. O-O+ Ke8 *");
    ASSERT_TRUE(r.result) << r.error();
    EXPECT_TRUE(
        has(r.log.events, "start r2q1b1r/ppn2kpp/2p1b3/3nP3/2BPQ3/P1N5/1PP3PP/R1B1K2R w KQ - 1 14 setup"));
    EXPECT_EQ(r.log.mainLine, (std::vector<std::string>{"O-O+", "Ke8"}));

    // A board without kings is refused by the FEN reader, and the game then fails as badStart
    // instead of falling back to the usual starting position.
    const Read bad = read("[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *");
    ASSERT_FALSE(bad.result);
    EXPECT_EQ(bad.result.error->kind, PgnErrorKind::badStart);
    EXPECT_NE(bad.error().find("Position de départ illisible"), std::string::npos);
    const Read crazyhouse = read("[Variant \"Crazyhouse\"]\n\n1. e4 *");
    ASSERT_FALSE(crazyhouse.result);
    EXPECT_EQ(crazyhouse.result.error->kind, PgnErrorKind::variant);
    EXPECT_TRUE(read("[Variant \"Standard\"]\n\n1. e4 *").result);
    // A game set up from a position is still standard chess.
    const Read fromPosition =
        read("[Variant \"From Position\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 30\"]\n\n30. e4 Kd7 *");
    ASSERT_TRUE(fromPosition.result) << fromPosition.error();
    EXPECT_EQ(fromPosition.log.mainLine, (std::vector<std::string>{"e4", "Kd7"}));
}

TEST(PgnReader, BadMoveFailsOrDropsItsLine) {
    // Ke7 is illegal because in this variation Black's pawn still stands on e7. Only that
    // variation is damaged; the one after it and the main line are sound.
    const std::string text = "1. e4 e5 (1... c5 2. Nf3 Ke7 3. d4) (1... e6) 2. Nf3 Nc6 *";
    const Read strict = read(text);
    ASSERT_FALSE(strict.result);
    EXPECT_EQ(strict.result.error->kind, PgnErrorKind::badMove);
    EXPECT_NE(strict.error().find("Ke7"), std::string::npos) << strict.error();

    const Read lenient = read(text, PgnBadMoveAction::skipLine);
    ASSERT_TRUE(lenient.result) << lenient.error();
    // One line is dropped although two moves are lost, Ke7 and the 3. d4 behind it.
    EXPECT_EQ(lenient.result.skippedLines, 1);
    EXPECT_EQ(lenient.log.mainLine, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
    // Kept up to the bad move; the next variation is read.
    const std::vector<std::string> expected = {
        "move e2e4@0", "move e7e5@0", "(", "move c7c5@1", "move g1f3@1", "bad Ke7",  ")",
        "(",           "move e7e6@1", ")", "move g1f3@0", "move b8c6@0", "result *",
    };
    // The first event is the start position, which is left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(lenient.log.events.begin() + 1, lenient.log.events.end()), expected);

    // A bad main-line move drops the rest of the game but keeps what came before.
    const Read main = read("1. e4 e5 2. Ke3 Nc6 (2... d6) 3. Nf3 1-0", PgnBadMoveAction::skipLine);
    ASSERT_TRUE(main.result);
    EXPECT_EQ(main.log.mainLine, (std::vector<std::string>{"e4", "e5"}));
    EXPECT_EQ(main.log.events.back(), "result 1-0");

    // Both spellings of a null move are refused with a message of their own, not as an ordinary
    // illegal move.
    for (const char* nullMove : {"1. e4 -- 2. d4 *", "1. e4 Z0 *"}) {
        const Read r = read(nullMove);
        ASSERT_FALSE(r.result);
        EXPECT_NE(r.error().find("Coup nul"), std::string::npos) << r.error();
    }
}

TEST(PgnReader, SyntaxErrorsFailWithAReason) {
    // An HTML paragraph tag is a syntax error here, unlike the line break tags accepted further
    // down.
    const char* cases[] = {
        "1. e4 {open comment",
        "1. e4 e5 (1... c5 *", // unclosed variation
        "1. e4 e5) 2. Nf3 *",  // stray ")"
        "( 1. e4 ) *",         // variation before any move
        "1. e4 <p> e5 *",
    };
    for (const char* text : cases) {
        const Read r = read(text);
        EXPECT_FALSE(r.result) << text;
        EXPECT_FALSE(r.error().empty()) << text;
    }
}

// What the common readers let pass is read with the rest of the game kept.
TEST(PgnReader, ToleratesWhatCommonReadersAccept) {
    struct Case {
        const char* text;
        std::vector<std::string> events; // after the start
    };
    // An "ep" or "e.p." standing alone and a closing brace without an opening one give no event.
    // The result "1/2" is reported in its full form "1/2-1/2", and castling may be written with
    // zeros.
    const Case cases[] = {
        {"1. e4 d5 2. e5 f5 3. exf6 ep {x} *",
         {"move e2e4@0", "move d7d5@0", "move e4e5@0", "move f7f5@0", "move e5f6@0", "comment x",
          "result *"}},
        {"1. e4 d5 2. e5 f5 3. exf6 e.p. Nxf6 *",
         {"move e2e4@0", "move d7d5@0", "move e4e5@0", "move f7f5@0", "move e5f6@0", "move g8f6@0",
          "result *"}},
        {"1. e4 {a} } e5 (1... c5) 1/2",
         {"move e2e4@0", "comment a", "move e7e5@0", "(", "move c7c5@1", ")", "result 1/2-1/2"}},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. 0-0 *",
         {"move e2e4@0", "move e7e5@0", "move g1f3@0", "move b8c6@0", "move f1c4@0", "move g8f6@0",
          "move e1g1@0", "result *"}},
    };
    for (const Case& c : cases) {
        const Read r = read(c.text);
        ASSERT_TRUE(r.result) << c.text << ": " << r.error();
        EXPECT_EQ(std::vector<std::string>(r.log.events.begin() + 1, r.log.events.end()), c.events) << c.text;
    }
}

// A mark glued to its move is read as the move and its glyph; the game goes on.
TEST(PgnReader, AMarkGluedToAMoveIsReadWithIt) {
    struct Case {
        const char* text;
        std::vector<std::string> events; // after the start
    };
    // The marks must be split off before the move is looked up. The single-character forms,
    // written here as byte escapes, give the same glyphs 3, 5 and 6 as their ASCII spellings, and
    // a following "$3" is not reported twice. "Qh5+=" has two readings, a check followed by "=" or
    // the symbol "+="; the expected glyph 14 settles it as the symbol.
    const Case cases[] = {
        {"1. e4 d5 2. e5 f5 3. exf6ep Nxf6 *",
         {"move e2e4@0", "move d7d5@0", "move e4e5@0", "move f7f5@0", "move e5f6@0", "move g8f6@0",
          "result *"}},
        {"1. g4 a6 2. g5 f5 3. gxf6e.p. Nxf6 *",
         {"move g2g4@0", "move a7a6@0", "move g4g5@0", "move f7f5@0", "move g5f6@0", "move g8f6@0",
          "result *"}},
        {"1. Nf3!! d5 *", {"move g1f3@0", "glyph 3", "move d7d5@0", "result *"}},
        {"1. Nf3\xE2\x80\xBC $3 d5 *", {"move g1f3@0", "glyph 3", "move d7d5@0", "result *"}},
        {"1. e4 e5 2. Bc4\xE2\x81\x89 Nc6 *",
         {"move e2e4@0", "move e7e5@0", "move f1c4@0", "glyph 5", "move b8c6@0", "result *"}},
        {"1. e4 e5 2. Bc4!? Nc6 *",
         {"move e2e4@0", "move e7e5@0", "move f1c4@0", "glyph 5", "move b8c6@0", "result *"}},
        {"1. e4 e5 2. Bc4\xE2\x81\x88 (2. Nf3\xE2\x80\xBC) Nc6 *",
         {"move e2e4@0", "move e7e5@0", "move f1c4@0", "glyph 6", "(", "move g1f3@1", "glyph 3", ")",
          "move b8c6@0", "result *"}},
        {"1. g3-+ e5 *", {"move g2g3@0", "glyph 19", "move e7e5@0", "result *"}},
        {"1. e4 e5 2. Qh5+= Nc6 *",
         {"move e2e4@0", "move e7e5@0", "move d1h5@0", "glyph 14", "move b8c6@0", "result *"}},
        {"1. e4 e5 2. Nf3 \xE2\x80\xBC Nc6 *",
         {"move e2e4@0", "move e7e5@0", "move g1f3@0", "glyph 3", "move b8c6@0", "result *"}},
    };
    for (const Case& c : cases) {
        const Read r = read(c.text);
        ASSERT_TRUE(r.result) << c.text << ": " << r.error();
        EXPECT_EQ(std::vector<std::string>(r.log.events.begin() + 1, r.log.events.end()), c.events) << c.text;
    }
    // A mark glued to a move that cannot be played there leaves that move's problem.
    const Read illegal = read("1. e4 e5 2. Ke3\xE2\x80\xBC *");
    ASSERT_FALSE(illegal.result);
    EXPECT_TRUE(has(illegal.log.events, "bad Ke3"));
    // The visitor gets the bare move "Ke3", but the message quotes the token with its mark, so the
    // user can find it in the text.
    EXPECT_EQ(illegal.error(), "Coup illégal « Ke3\xE2\x80\xBC » à la ligne 1."); // as written
}

// A game pasted from a web page breaks its lines with HTML.
TEST(PgnReader, HtmlLineBreaksAreLineBreaks) {
    const Read r =
        read("[Event \"Web\"]<br />[White \"A\"]<BR>[Round]<br/><br />1. e4 ; first<br>e5 2. Ke3 *");
    ASSERT_FALSE(r.result);
    const std::vector<std::string> expected = {
        "tag Event=Web",     "tag White=A",
        "bad tag [Round]@3", "start rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "move e2e4@0",       "comment  first",
        "move e7e5@0",       "bad Ke3",
    };
    EXPECT_EQ(r.log.events, expected);
    EXPECT_EQ(r.error(), "Coup illégal « Ke3 » à la ligne 6.");
}

// Diagnostics give the line a reader sees: a CRLF is one line break, in the
// move text as in comments, and a lone CR is one too.
TEST(PgnReader, LineNumbersCountACrlfOnce) {
    const Read r = read("[Event \"E\"]\r\n[Site x]\r\n\r\n1. e4 {a\r\nb} e5 ; c\r\n\r2. Ke3 *");
    ASSERT_FALSE(r.result);
    EXPECT_TRUE(has(r.log.events, "bad tag [Site x]@2")) << r.log.events[1];
    EXPECT_EQ(r.error(), "Coup illégal « Ke3 » à la ligne 7.");
}

// An escaped backslash ends where the string ends; an escaped quote does not end it.
TEST(PgnReader, EscapesInTagStrings) {
    // With the C++ escapes removed, the first value is a followed by two backslashes, read as one
    // backslash with the next quote closing the string. The second is b, two backslashes, a
    // backslash and quote, then c, which reads as b\"c.
    const Read r = read("[Event \"a\\\\\"]\n[White \"b\\\\\\\"c\"]\n[Black \"d\"]\n\n1. e4 *");
    ASSERT_TRUE(r.result) << r.error();
    EXPECT_EQ(std::vector<std::string>(r.log.events.begin(), r.log.events.begin() + 3),
              (std::vector<std::string>{"tag Event=a\\", "tag White=b\\\"c", "tag Black=d"}));
}

// A tag line that is not one tag is passed over alone; the other tags stay.
TEST(PgnReader, AMalformedTagLineIsSkippedAlone) {
    const Read r =
        read("[Event \"X \\\"]\n[White \"A\"]\n[Site x]\n[Round \"1\"\n[Result \"1/2\"]\n\n1. e4 1/2-1/2");
    ASSERT_TRUE(r.result) << r.error();
    const std::vector<std::string> expected = {
        "bad tag [Event \"X \\\"]@1",
        "tag White=A",
        "bad tag [Site x]@3",
        "bad tag [Round \"1\"@4",
        "tag Result=1/2-1/2",
        "start rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "move e2e4@0",
        "result 1/2-1/2",
    };
    EXPECT_EQ(r.log.events, expected);
}

// Neither deep nesting nor very long games touch the call stack.
TEST(PgnReader, DeepVariationsAndVeryLongGames) {
    // Each "(1. d4 " opens a variation on the move just read, so every level replaces White's
    // first move and stays legal at any depth.
    std::string nested = "1. e4 ";
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        nested += "(1. d4 ";
    nested += std::string(depth, ')') + " *";
    const Read deep = read(nested);
    ASSERT_TRUE(deep.result) << deep.error();
    // One d4 per level plus the e4 at the top.
    EXPECT_EQ(deep.log.moves, depth + 1);

    std::string longGame;
    // Each pass moves the knights out and back again, which is 4 half-moves and restores the
    // placement: 12500 * 4 = 50000. The repeated positions do not end the game for the reader.
    for (int i = 1; i <= 12500; ++i)
        longGame += std::to_string(2 * i - 1) + ". Nf3 Nf6 " + std::to_string(2 * i) + ". Ng1 Ng8 ";
    longGame += "1/2-1/2";
    const Read r = read(longGame);
    ASSERT_TRUE(r.result) << r.error();
    EXPECT_EQ(r.log.mainLine.size(), 50000u);
}

TEST(PgnReader, LineEndingsOfAllKinds) {
    // The same game is read with each line ending. The ending has to close the semicolon comment
    // and also the line starting with "%", which is skipped whole; otherwise e5 would vanish from
    // the main line.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("[Event \"E\"]") + eol + "[Site \"S\"]" + eol + eol +
                                 "1. e4 ; a line comment" + eol + "% escaped line" + eol + "e5 1-0";
        const Read r = read(text);
        ASSERT_TRUE(r.result) << r.error();
        EXPECT_TRUE(has(r.log.events, "tag Site=S"));
        EXPECT_EQ(r.log.mainLine, (std::vector<std::string>{"e4", "e5"}));
        EXPECT_TRUE(has(r.log.events, "comment  a line comment"));
    }
}

// Every sample file, game by game: each game is read or refused with a
// description, and reading never crashes.
TEST(PgnReader, EverySampleFileParsesOrFailsWithAReason) {
    int files = 0, games = 0, readGames = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(corvane::test::testDataPath("pgn"))) {
        if (entry.path().extension() != ".pgn")
            continue;
        ++files;
        const std::string text = corvane::test::readFile(entry.path().string());
        // A view into text, which therefore has to stay alive and unchanged while the games of
        // this file are read.
        std::string_view rest(text);
        // White space left after the last game is not another game.
        while (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            EventLog log;
            const PgnReadResult r = readPgnGame(rest, log);
            ++games;
            // At least one character is taken even if nothing was consumed, since otherwise this
            // loop would never end.
            std::size_t next = std::max<std::size_t>(r.consumed, 1);
            if (r) {
                ++readGames;
            } else {
                EXPECT_FALSE(r.error->message.empty()) << entry.path();
                // Resume at the next tag line, as a file reader would.
                const auto tag = rest.find("\n[", next);
                next = tag == std::string_view::npos ? rest.size() : tag + 1;
            }
            rest.remove_prefix(std::min(next, rest.size()));
        }
    }
    // The exact number shows that the whole sample folder was found; the two limits below keep the
    // test from passing when most games are refused.
    EXPECT_EQ(files, 32);
    EXPECT_GT(games, 100);
    EXPECT_GT(readGames, 60);

    const Read longest = read(
        corvane::test::readFile(corvane::test::testDataPath("pgn/pgn-read/FIDE_longest_possible_game.pgn")));
    ASSERT_TRUE(longest.result) << longest.error();
    // The length is in half-moves, as mainLine gets one entry for each move of either side.
    EXPECT_EQ(longest.log.mainLine.size(), 11790u);
    const Read mate = read(
        corvane::test::readFile(corvane::test::testDataPath("pgn/python-chess/molinari-bordais-1979.pgn")));
    ASSERT_TRUE(mate.result) << mate.error();
    EXPECT_EQ(mate.log.mainLine.back(), "Nd3#");
}
// Damaged text (bytes changed, cut or repeated) is read or refused, never a crash.
TEST(PgnGame, DamagedTextNeverCrashes) {
    const std::string base =
        corvane::test::readFile(corvane::test::testDataPath("pgn/kokopu/misc.pgn")) +
        corvane::test::readFile(corvane::test::testDataPath("pgn/pgn-read/calgames_09.pgn"));
    // Mostly characters with a meaning in PGN, so that an edit is likely to hit the syntax and not
    // just spoil a word.
    const char noise[] = "{}()[]\"$!?;%.-+#=\\\n\r 0123456789KQRBNOxabcdefgh";
    // The fixed seed makes a failing round repeatable. The shifts and xors below need a state
    // other than zero, as zero would only yield zero again.
    std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the undamaged text, so damage does not pile up beyond eight
        // edits.
        std::string text = base;
        for (int edit = 0; edit < 8; ++edit) {
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
            case 0:
                // The subtracted 1 leaves out the terminating null of the literal.
                text[at] = noise[next() % (sizeof noise - 1)];
                break;
            case 1:
                // erase cuts the count at the end of the text, so a position near the end is fine.
                text.erase(at, next() % 40);
                break;
            default:
                // substr makes its own copy first, so a piece of the text can be inserted into
                // that same text.
                text.insert(at, text.substr(next() % text.size(), next() % 40));
                break;
            }
        }
        std::string_view rest(text);
        while (!rest.empty()) {
            EventLog log;
            // Odd rounds drop bad lines and even rounds stop at them, so both ways of recovering
            // meet damaged input.
            log.onBad = round % 2 ? PgnBadMoveAction::skipLine : PgnBadMoveAction::fail;
            const PgnReadResult r = readPgnGame(rest, log);
            if (!r) {
                ++refused;
                EXPECT_FALSE(r.error->message.empty());
            }
            // There is no jump to the next tag line here: reading resumes wherever the last call
            // stopped, even in the middle of a token. Taking at least one character guarantees
            // that the loop ends.
            rest.remove_prefix(std::min(rest.size(), std::max<std::size_t>(r.consumed, 1)));
        }
    }
    // Without any refusal the edits would not have produced the broken input this test is about.
    EXPECT_GT(refused, 0);
}
