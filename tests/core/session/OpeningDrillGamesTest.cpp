/*
 * Checks how a set of games becomes one opening tree. The games are handed over at construction,
 * read slice by slice until atEnd, and then merged by build into a scratch document; parsed and
 * given tell readable games from supplied ones. From 50 parsed games on, a first move met in a
 * single game is dropped.
 */
#include "core/session/OpeningDrillGames.h"

#include "core/model/GameDocument.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

OpeningDrillGames::Game game(const QString& moves, const QString& result = QStringLiteral("1-0")) {
    // The result fills both the tag and the end of the move text, as %1 appears twice; %2 takes
    // the moves.
    return {QStringLiteral("[Event \"x\"]\n[Result \"%1\"]\n\n%2 %1\n").arg(result, moves), result};
}

// Every game reads fully, a slice of 25 at a time.
OpeningDrillGames readAll(std::vector<OpeningDrillGames::Game> games) {
    OpeningDrillGames drill(std::move(games));
    int slices = 0;
    while (!drill.atEnd()) {
        drill.readSlice();
        ++slices;
    }
    // Division rounded up, so a last incomplete slice counts: with 25 per slice, 51 games need (51
    // + 24) / 25 = 3 reads.
    EXPECT_EQ(slices,
              (drill.given() + OpeningDrillGames::gamesPerSlice - 1) / OpeningDrillGames::gamesPerSlice);
    return drill;
}

QStringList firstMoves(const GameDocument& document) {
    QStringList sans;
    for (const MoveNode::Ptr& child : document.root()->children())
        sans << child->san().value_or(QString());
    return sans;
}

TEST(OpeningDrillGames, ALoneGameKeepsItsBranchesBelowFiftyParsedGamesOnly) {
    // n common games, then one game alone opening with 1.c4.
    for (const int common : {48, 49}) {
        std::vector<OpeningDrillGames::Game> games(common, game(QStringLiteral("1. e4 e5 2. Nf3 Nc6")));
        games.push_back(game(QStringLiteral("1. c4 e5")));
        OpeningDrillGames drill = readAll(std::move(games));
        EXPECT_EQ(drill.parsed(), common + 1);
        const auto document = drill.build(QStringLiteral("Mes parties"));
        ASSERT_TRUE(document);
        EXPECT_EQ(firstMoves(*document), common + 1 < 50 ? QStringList({"e4", "c4"}) : QStringList({"e4"}))
            << common + 1 << " parsed games";
    }
}

TEST(OpeningDrillGames, UnparsableGamesCountAsGivenButNotForTheThreshold) {
    std::vector<OpeningDrillGames::Game> games(49, game(QStringLiteral("1. d4 d5")));
    games.push_back(game(QStringLiteral("1. b3 e5")));
    // No tags and no readable first move: nothing of it can be kept.
    games.push_back({QStringLiteral("1. Zz9 e5 1-0"), QStringLiteral("1-0")});
    OpeningDrillGames drill = readAll(std::move(games));
    EXPECT_EQ(drill.given(), 51);
    // The unreadable game is left out here; the 49 games with 1.d4 and the one with 1.b3 just
    // reach the threshold.
    EXPECT_EQ(drill.parsed(), 50);
    // 50 parsed games: the lone 1.b3 goes.
    const auto document = drill.build(QStringLiteral("x"));
    ASSERT_TRUE(document);
    EXPECT_EQ(firstMoves(*document), QStringList({"d4"}));
}

TEST(OpeningDrillGames, TheTreeIsATitledScratchStudyOrNothing) {
    OpeningDrillGames two =
        readAll({game(QStringLiteral("1. e4 c5")), game(QStringLiteral("1. d4 Nf6"), "0-1")});
    const auto document = two.build(QStringLiteral("Tournoi d'hiver"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->tags().event, QStringLiteral("Ouverture · Tournoi d'hiver"));
    EXPECT_TRUE(document->isScratch());
    EXPECT_FALSE(document->fileURL());
    EXPECT_EQ(firstMoves(*document), QStringList({"d4", "e4"})) << "one game each: ordered by SAN";

    OpeningDrillGames unreadable =
        readAll({{QStringLiteral("1. Zz9 *"), QString()}, {QStringLiteral("1. Qz0 *"), QString()}});
    // With no game parsed there is nothing to merge, and build returns no document rather than an
    // empty tree.
    EXPECT_EQ(unreadable.parsed(), 0);
    EXPECT_FALSE(unreadable.build(QStringLiteral("x")));
}

TEST(OpeningDrillGames, RowsGiveTheirPGNTextsInOrder) {
    LibraryGame local(QUuid::createUuid(), QUuid(), {}, "A", "B", "1-0", std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1. e4 *"), QDateTime());
    OnlineGame online;
    online.id = QStringLiteral("abc");
    online.pgn = QStringLiteral("1. d4 *");
    online.result = QStringLiteral("0-1");
    const auto pairs = OpeningDrillGames::from(std::vector<UnifiedGameItem>{
        UnifiedGameItem::online(online, QStringLiteral("moi")), UnifiedGameItem::local(local)});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].pgn, "1. d4 *");
    // The result comes from the row's own field, not from the PGN text, which ends in "*".
    EXPECT_EQ(pairs[0].result, "0-1");
    EXPECT_EQ(pairs[1].pgn, "1. e4 *");
    EXPECT_EQ(pairs[1].result, "1-0");
}

} // namespace
} // namespace corvane
