/*
 * Checks the small rules that decide what a board view shows: the remaining clock, who resigned,
 * the win percentage, which side is at the bottom and how comments are displayed. The board rules
 * are plain functions, tested by passing values or a short move tree. The comment mode is also
 * kept in QSettings, so its tests open a settings scope first, then store, migrate and read back.
 * Several rules have a fallback order, and the cases pin which source wins.
 */
#include "core/model/BoardCenterRules.h"
#include "core/model/BoardOrientationRule.h"
#include "core/model/CommentDisplayMode.h"

#include "chess/Position.h"
#include "core/model/MoveNode.h"
#include "support/TestSupport.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace corvane;
using chess::Color;

namespace {

// The optional is dereferenced unchecked, so the FEN text passed in must be valid.
chess::Position position(const char* fen) {
    return *chess::Position::fromFen(fen);
}

// root → 1. e4 (White's move) → 1... e5 (Black's move).
struct Line {
    // Members are initialised in the order they are declared, and each node needs the one above as
    // its parent, so root, whiteMove and blackMove must stay in this order.
    MoveNode::Ptr root = MoveNode::makeRoot(chess::Position::standard());
    MoveNode::Ptr whiteMove =
        MoveNode::makeChild({}, chess::Move(12, 28),
                            position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), root);
    MoveNode::Ptr blackMove = MoveNode::makeChild(
        {}, chess::Move(52, 36), position("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"),
        whiteMove);
    // Naming the parent in makeChild serves walks up the tree; appendChild then enters the node in
    // the parent's list for walks down.
    Line() {
        root->appendChild(whiteMove);
        whiteMove->appendChild(blackMove);
    }
};

// The rule takes a callable instead of a value; the lambda holds its own copy, so it stays usable
// after this function returns.
std::function<std::optional<double>()> clock(std::optional<double> seconds) {
    return [seconds] { return seconds; };
}

} // namespace

TEST(BoardCenterRules, ClockRemainingWalksUpToTheSidesLastClock) {
    Line line;
    line.whiteMove->setClockSecondsRemaining(295.5);
    line.blackMove->setClockSecondsRemaining(290);
    // The flag true asks for White. Black's move holds no White clock, so the search goes one node
    // up and finds 295.5.
    EXPECT_EQ(BoardCenterRules::clockRemaining(*line.blackMove, true, std::nullopt), 295.5);
    EXPECT_EQ(BoardCenterRules::clockRemaining(*line.blackMove, false, std::nullopt), 290);
    // Black has no clock above the first move: the base time, or nothing.
    EXPECT_EQ(BoardCenterRules::clockRemaining(*line.whiteMove, false, QStringLiteral("300+3")), 300);
    EXPECT_FALSE(BoardCenterRules::clockRemaining(*line.whiteMove, false, std::nullopt));
    // A dash is the PGN mark for a game without a time control, so the text is present but gives
    // no base time.
    EXPECT_FALSE(BoardCenterRules::clockRemaining(*line.root, true, QStringLiteral("-")));

    // A clock on the root carries no move and is never read.
    line.whiteMove->setClockSecondsRemaining(std::nullopt);
    line.root->setClockSecondsRemaining(10);
    // With White's clock cleared, the walk ends at the root and skips its 10 seconds, which leaves
    // the base time of 600.
    EXPECT_EQ(BoardCenterRules::clockRemaining(*line.blackMove, true, QStringLiteral("600")), 600);
}

TEST(BoardCenterRules, ResignedSide) {
    using BoardCenterRules::resignedSide;
    const auto resigned = QStringLiteral("Black resigned");
    // The winner fixes the answer: if White won, only Black can have resigned. The text and the
    // clock merely decide whether it was a resignation at all.
    EXPECT_EQ(resignedSide(GameResult::whiteWins, true, false, resigned, clock(std::nullopt)), Color::black);
    // Matching ignores case, and a resignation word settles the matter even with a clock at 0.
    EXPECT_EQ(resignedSide(GameResult::blackWins, true, false, QStringLiteral("White ABANDONED"), clock(0)),
              Color::white);
    EXPECT_EQ(resignedSide(GameResult::whiteWins, true, false, QStringLiteral("Normal"), clock(std::nullopt)),
              Color::black);
    EXPECT_EQ(resignedSide(GameResult::whiteWins, true, false, std::nullopt, clock(12.5)), Color::black);
    // Without a telling word the clock decides: zero or less means the game was lost on time,
    // while an unknown clock or 12.5 seconds left counts as resignation.
    EXPECT_FALSE(resignedSide(GameResult::whiteWins, true, false, QStringLiteral("Normal"), clock(0)));
    EXPECT_FALSE(resignedSide(GameResult::whiteWins, true, false, QStringLiteral("Normal"), clock(-1)));
    // Substring tests in order: resignation wins over the time words.
    EXPECT_EQ(
        resignedSide(GameResult::whiteWins, true, false, QStringLiteral("Black resigns on time"), clock(5)),
        Color::black);
    // Five seconds left would point to resignation, so these words must rule it out by themselves.
    for (const char* text : {"Time forfeit", "Black checkmated… checkmate", "won on time"})
        EXPECT_FALSE(resignedSide(GameResult::whiteWins, true, false, QString::fromUtf8(text), clock(5)))
            << text;
    EXPECT_FALSE(resignedSide(GameResult::draw, true, false, resigned, clock(5)));
    EXPECT_FALSE(resignedSide(GameResult::ongoing, true, false, resigned, clock(5)));
    // The first flag must be true and the second false, or even a clear resignation text gives no
    // side.
    EXPECT_FALSE(resignedSide(GameResult::whiteWins, false, false, resigned, clock(5)));
    EXPECT_FALSE(resignedSide(GameResult::whiteWins, true, true, resigned, clock(5)));
}

TEST(BoardCenterRules, WhiteWinPercent) {
    using BoardCenterRules::whiteWinPercent;
    // A given percentage belongs to the side the flag names, so 70 for Black is 100 - 70 = 30 for
    // White.
    EXPECT_EQ(whiteWinPercent(70, false, {}, 0), 30);
    EXPECT_EQ(whiteWinPercent(70, true, {10, 20}, 1), 70);
    EXPECT_EQ(whiteWinPercent(std::nullopt, true, {}, 3), 50);
    // An index past the end is held at the last entry, so 10 in a list of four gives 54.
    EXPECT_EQ(whiteWinPercent(std::nullopt, true, {51, 52, 53, 54}, 10), 54);
    EXPECT_EQ(whiteWinPercent(std::nullopt, false, {51, 52, 53, 54}, 4), 54);
    // List values are already White's, so the flag that turned 70 into 30 above leaves 52 as it
    // is.
    EXPECT_EQ(whiteWinPercent(std::nullopt, false, {51, 52, 53, 54}, 1), 52);
}

TEST(BoardOrientationRule, FlipsForTheViewingUserAsBlack) {
    using BoardOrientationRule::shouldFlip;
    EXPECT_TRUE(shouldFlip("Alice", " bob ", QStringLiteral("BOB"), {}));
    // A viewer who matches White settles it before the handles are looked at, although they
    // contain Black's name.
    EXPECT_FALSE(shouldFlip("Alice", "bob", QStringLiteral("\talice\n"), {"bob"}));
    EXPECT_TRUE(shouldFlip("Alice", " bob ", std::nullopt, {"bob"}));
    EXPECT_TRUE(shouldFlip("Alice", "Bob", QStringLiteral("  "), {"bob"})); // blank viewer: handles decide
    EXPECT_TRUE(
        shouldFlip("Alice", "Bob", QStringLiteral("carol"), {"bob"})); // unknown viewer: handles decide
    // When both players match a handle, or both have the same name as below, the board stays
    // unflipped.
    EXPECT_FALSE(shouldFlip("Alice", " bob ", std::nullopt, {"alice", "bob"}));
    EXPECT_FALSE(shouldFlip("Bob", "Bob", std::nullopt, {"bob"}));
    EXPECT_FALSE(shouldFlip("", "", std::nullopt, {""}));
    EXPECT_FALSE(shouldFlip("Alice", "Bob", std::nullopt, {"Bob"})); // handles compared as given
}

TEST(CommentDisplayMode, CasesAndCycle) {
    QStringList raws;
    for (const CommentDisplayMode mode : CommentDisplayMode::allCases()) {
        raws << mode.rawValue();
        EXPECT_EQ(CommentDisplayMode::fromRawValue(mode.rawValue()), mode);
        // Three modes form a ring, so three steps return to the start; a fourth mode would break
        // this check.
        EXPECT_EQ(mode.next().next().next(), mode);
    }
    EXPECT_EQ(raws, (QStringList{"hidden", "compact", "article"}));
    EXPECT_FALSE(CommentDisplayMode(CommentDisplayMode::hidden).showsComments());
    EXPECT_EQ(CommentDisplayMode(CommentDisplayMode::hidden).lineLimit(), 0);
    EXPECT_EQ(CommentDisplayMode(CommentDisplayMode::compact).lineLimit(), 2);
    // An empty limit means something other than 0, which is what the hidden mode returns.
    EXPECT_FALSE(CommentDisplayMode(CommentDisplayMode::article).lineLimit());
    EXPECT_TRUE(CommentDisplayMode(CommentDisplayMode::article).showsComments());
    EXPECT_EQ(CommentDisplayMode(CommentDisplayMode::article).next(), CommentDisplayMode::hidden);
    EXPECT_FALSE(CommentDisplayMode::fromRawValue("Compact"));
}

TEST(CommentDisplayMode, StoredSettingDefaultsToCompact) {
    // Declared before QSettings, so the scope is in place when the settings open and ends only
    // after they are destroyed.
    test::ScopedSettings scoped;
    QSettings settings;
    EXPECT_EQ(CommentDisplayMode::stored(), CommentDisplayMode::compact);
    settings.setValue("commentDisplayMode", "bogus");
    EXPECT_EQ(CommentDisplayMode::stored(), CommentDisplayMode::compact);
    CommentDisplayMode::store(CommentDisplayMode::article);
    EXPECT_EQ(settings.value("commentDisplayMode").toString(), "article");
    EXPECT_EQ(CommentDisplayMode::stored(), CommentDisplayMode::article);
}

TEST(CommentDisplayMode, LegacyShowCommentsMigratesOnce) {
    struct Case {
        const char* name;
        QVariant legacy;   // invalid = absent
        QVariant current;  // invalid = absent
        QVariant expected; // invalid = still absent
    };
    const Case cases[] = {
        {"true", true, {}, "compact"},
        {"false", false, {}, "hidden"},
        {"text form", "false", {}, "hidden"},
        {"absent", {}, {}, {}},
        {"not a boolean", "maybe", {}, {}},
        {"mode already set", false, "article", "article"},
        {"mode set to junk", true, "junk", "junk"},
    };
    for (const auto& c : cases) {
        test::ScopedSettings scoped;
        {
            QSettings settings;
            // Writing only valid values keeps an absent key truly absent, which is a different
            // case from a stored empty one.
            if (c.legacy.isValid())
                settings.setValue("showComments", c.legacy);
            if (c.current.isValid())
                settings.setValue("commentDisplayMode", c.current);
            settings.sync();
        }
        QSettings settings; // read back as the application would after a restart
        CommentDisplayMode::migrateLegacySetting();
        // A missing key reads as an invalid QVariant and so equals the empty expected value. A
        // mode already stored is kept, even junk.
        EXPECT_EQ(settings.value("commentDisplayMode"), c.expected) << c.name;
        if (c.legacy.isValid()) {
            EXPECT_TRUE(settings.contains("showComments")) << c.name;
        }
    }
}

TEST(CommentDisplayMode, MigrationRunsOnlyOnce) {
    test::ScopedSettings scoped;
    QSettings settings;
    settings.setValue("showComments", true);
    CommentDisplayMode::migrateLegacySetting();
    EXPECT_EQ(settings.value("commentDisplayMode").toString(), "compact");
    CommentDisplayMode::store(CommentDisplayMode::article);
    // The old key now says hidden, but the stored mode blocks a second migration, so the user's
    // later choice stands.
    settings.setValue("showComments", false);
    CommentDisplayMode::migrateLegacySetting();
    EXPECT_EQ(settings.value("commentDisplayMode").toString(), "article");
}
