/*
 * Checks how a PGN file with several games is cut into segments, how one game is found again, and
 * how it is replaced in place. Splitting loses no character, so joining the segments gives the
 * file back. A game is remembered by its rank among the segments and a fingerprint of its text;
 * locating it uses both, and replacing it refuses when the fingerprint matches nothing.
 */
#include "core/pgn/PGNContainer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace corvane {
namespace {

const QString game1 = "[Event \"A\"]\n[White \"x\"]\n\n1. e4 e5 *\n";
const QString game2 = "[Event \"B\"]\n\n1. d4 d5 *\n";

TEST(PGNContainerSplit, SegmentsFollowTheGames) {
    // Empty text has no segment, while text made of blanks is one segment, since its characters
    // must survive a join.
    EXPECT_TRUE(PGNContainer::split("").isEmpty());
    EXPECT_EQ(PGNContainer::split("  \n\n "), QStringList{"  \n\n "});
    EXPECT_EQ(PGNContainer::split("1. e4 e5 *\n"), QStringList{"1. e4 e5 *\n"});

    // One blank line between games stays with the first one.
    EXPECT_EQ(PGNContainer::split(game1 + "\n" + game2), (QStringList{game1 + "\n", game2}));

    // Prose before the first game is a segment of its own.
    EXPECT_EQ(PGNContainer::split("Some prose\n" + game1), (QStringList{"Some prose\n", game1}));
}

// Two blank lines ahead of the first game form a segment of their own and shift the game to rank
// 1, whereas a single one stays attached to it. Three lone carriage returns also stay with the
// game.
TEST(PGNContainerSplit, LeadingBlankLines) {
    EXPECT_EQ(PGNContainer::split("\n\n" + game1), (QStringList{"\n\n", game1}));
    EXPECT_EQ(PGNContainer::split("\r\n \r\n" + game1), (QStringList{"\r\n \r\n", game1}));
    EXPECT_EQ(PGNContainer::split("\n" + game1), QStringList{"\n" + game1});
    EXPECT_EQ(PGNContainer::split("\r\r\r" + game1), QStringList{"\r\r\r" + game1});
}

// A new tag line starts a new game only once moves were seen. Tags followed by nothing but a
// comment or an escape line are still one header, so the next tags join the same segment.
TEST(PGNContainerSplit, CommentsAreNotMovetext) {
    const QString next = "[Event \"N\"]\n1. c4 *\n";
    for (const QString& body :
         {QString("; only a comment\n"), QString("% escape line\n"), QString("{ a brace comment }\n")}) {
        const QString first = "[Event \"F\"]\n" + body;
        EXPECT_EQ(PGNContainer::split(first + next).size(), 1) << body.toStdString();
    }
    // A tag-like line inside a comment spanning lines starts nothing.
    const QString text = "[Event \"F\"]\n1. e4 {see\n[Event \"fake\"]\n} e5\n" + next;
    EXPECT_EQ(PGNContainer::split(text),
              (QStringList{"[Event \"F\"]\n1. e4 {see\n[Event \"fake\"]\n} e5\n", next}));
    // Lone carriage returns break lines too.
    EXPECT_EQ(PGNContainer::split("[A \"1\"]\r1. e4 *\r\r[B \"2\"]\r1. d4 *").size(), 2);
}

// Random texts of tags, movetext, comments and mixed line breaks come back
// byte for byte from their segments.
TEST(PGNContainerSplit, SegmentsJoinBackExactly) {
    // Unclosed braces, a tag without a value and non-ASCII letters are included, since the join
    // must hold for malformed text too.
    const QStringList pieces = {
        "[Event \"x\"]", "[Site \"y z\"]", "1. e4 e5",   "{comment", "}",
        "{ one }",       "; rest",         "% escape",   "  ",       "",
        "2. Nf3 Nc6 *",  "[NotA tag]",     "[T\t\"v\"]", "é ü",
    };
    const QStringList breaks = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    // The fixed seed repeats the same 500 texts at each run, so a failure can be reproduced.
    QRandomGenerator rng(42);
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int lines = rng.bounded(30);
        for (int i = 0; i < lines; ++i) {
            text += pieces[rng.bounded(pieces.size())];
            // About one piece in ten gets no line break and runs into the next, which puts tags
            // and moves on one line.
            if (rng.bounded(10) != 0)
                text += breaks[rng.bounded(breaks.size())];
        }
        EXPECT_EQ(PGNContainer::split(text).join(QString()), text) << text.toStdString();
    }
}

TEST(PGNContainer, FingerprintIgnoresLineEndingsAndSurroundingBlanks) {
    const QString fp = PGNContainer::fingerprint(game1);
    EXPECT_EQ(fp.size(), 64);
    // The same game with other line endings and blank lines around it must still be recognised,
    // for instance after an editor has saved the file.
    EXPECT_EQ(PGNContainer::fingerprint("\r\n" + QString(game1).replace("\n", "\r\n") + "\r\n\r\n"), fp);
    EXPECT_NE(PGNContainer::fingerprint(game2), fp);
}

// The remembered rank is tried first: segments 0 and 2 hold the same game, and rank 2 wins while
// its fingerprint fits. Rank 1 holds another game, so the search goes to the first match, 0. A
// rank past the end falls back in the same way.
TEST(PGNContainer, LocateFallsBackToFirstMatchingFingerprint) {
    const QStringList segments = {game1 + "\n", game2 + "\n", game1};
    const QString fp1 = PGNContainer::fingerprint(game1);
    EXPECT_EQ(PGNContainer::locate(segments, 2, fp1), 2);
    EXPECT_EQ(PGNContainer::locate(segments, 1, fp1), 0);
    EXPECT_EQ(PGNContainer::locate(segments, 99, PGNContainer::fingerprint(game2)), 1);
    EXPECT_EQ(PGNContainer::locate(segments, 0, PGNContainer::fingerprint("other")), std::nullopt);
}

// The more frequent ending wins and a tie goes to the line feed: two against one gives the Windows
// ending, one against one does not. Lone carriage returns are not chosen, though applyLineEnding
// converts them.
TEST(PGNContainer, LineEnding) {
    EXPECT_EQ(PGNContainer::lineEnding(""), "\n");
    EXPECT_EQ(PGNContainer::lineEnding("a\r\nb\r\nc\n"), "\r\n");
    EXPECT_EQ(PGNContainer::lineEnding("a\r\nb\n"), "\n");
    EXPECT_EQ(PGNContainer::lineEnding("a\rb\rc"), "\n");
    EXPECT_EQ(PGNContainer::applyLineEnding("a\nb\r\nc\rd", "\r\n"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(PGNContainer::applyLineEnding("a\r\nb\rc", "\n"), "a\nb\nc");
}

TEST(PGNContainer, ReplaceGameKeepsSurroundingsAndLineEnding) {
    const QString g1 = "[Event \"A\"]\r\n\r\n1. e4 *\r\n\r\n";
    const QString g2 = "[Event \"B\"]\r\n\r\n1. d4 *\r\n\r\n";
    const QString g3 = "[Event \"C\"]\r\n\r\n1. c4 *\r\n";
    const QString file = "\r\n\r\n" + g1 + g2 + g3;
    // The two leading blank lines are segment 0, so the second game has rank 2. The new text's
    // outer line feeds are dropped, its inner ones take the file's ending, and the blank line that
    // followed the old game is kept.
    const auto result = PGNContainer::replaceGame(file, 2, PGNContainer::fingerprint(g2),
                                                  "\n[Event \"B2\"]\n\n1. d4 d5 *\n\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->index, 2);
    EXPECT_EQ(result->text, "\r\n\r\n" + g1 + "[Event \"B2\"]\r\n\r\n1. d4 d5 *\r\n\r\n" + g3);
    const QStringList after = PGNContainer::split(result->text);
    EXPECT_EQ(PGNContainer::fingerprint(after[2]), PGNContainer::fingerprint("[Event \"B2\"]\n\n1. d4 d5 *"));

    // The rank is valid, but no segment has this fingerprint, so nothing is replaced instead of
    // overwriting the wrong game.
    EXPECT_FALSE(PGNContainer::replaceGame(file, 2, PGNContainer::fingerprint("nope"), "x"));
}

// Dots in the path are resolved before comparing, but letter case counts, so "A.pgn" is another
// file even where the disk would treat the names alike.
TEST(PGNContainerOrigin, SameFileResolvesDotsAndComparesExactly) {
    PGNContainerOrigin origin(QUrl::fromLocalFile("/tmp/games/a.pgn"), 1, "f");
    EXPECT_TRUE(origin.sameFile(QUrl::fromLocalFile("/tmp/games/./a.pgn")));
    EXPECT_TRUE(origin.sameFile(QUrl::fromLocalFile("/tmp/other/../games/a.pgn")));
    EXPECT_FALSE(origin.sameFile(QUrl::fromLocalFile("/tmp/games/A.pgn")));
    EXPECT_FALSE(origin.sameFile(QUrl::fromLocalFile("/tmp/games/b.pgn")));

    // An update changes rank and fingerprint of the copy, and equality takes them into account, so
    // the moved origin no longer equals the one it came from.
    PGNContainerOrigin moved = origin;
    moved.update(3, "g");
    EXPECT_EQ(moved.rank(), 3);
    EXPECT_EQ(moved.fingerprint(), "g");
    EXPECT_NE(moved, origin);
    EXPECT_EQ(PGNContainerOrigin(QUrl::fromLocalFile("/tmp/games/a.pgn"), 1, "f"), origin);
}

} // namespace
} // namespace corvane
