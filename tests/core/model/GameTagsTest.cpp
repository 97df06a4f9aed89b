/*
 * Checks how GameTags reads outside data and derives values from it. Rules tags are read
 * leniently, with placeholders for what is missing or unreadable, whereas JSON is refused as a
 * whole if a part is wrong. Dates and platform are worked out on request from the stored texts and
 * give no value when those texts don't suffice.
 */
#include "core/model/GameTags.h"

#include "chess/TagRecord.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(GameResult, ReadsOnlyTheFourExactTexts) {
    EXPECT_EQ(GameResultInfo::fromRawValue("1-0"), GameResult::whiteWins);
    EXPECT_EQ(GameResultInfo::fromRawValue("0-1"), GameResult::blackWins);
    EXPECT_EQ(GameResultInfo::fromRawValue("1/2-1/2"), GameResult::draw);
    EXPECT_EQ(GameResultInfo::fromRawValue("*"), GameResult::ongoing);
    // Near misses are refused, not trimmed or normalised.
    for (const QString& bad : {QString(" 1-0"), QString::fromUtf8("½-½"), QString("1/2"), QString("")})
        EXPECT_FALSE(GameResultInfo::fromRawValue(bad)) << bad.toStdString();
}

TEST(GameTags, BlankDefaults) {
    const GameTags& tags = GameTags::blank();
    EXPECT_EQ(tags.event, "?");
    EXPECT_EQ(tags.date, "????.??.??");
    EXPECT_EQ(tags.result, GameResult::ongoing);
    EXPECT_TRUE(tags.other.isEmpty());
    EXPECT_EQ(tags, GameTags());
}

// Fields left unset in the record become the usual placeholders. FEN and SetUp have no field of
// their own in GameTags and go into other, but an unset one such as PlyCount adds no empty entry.
TEST(GameTags, FromRulesTags) {
    chess::TagRecord record;
    record.event = "Open";
    record.result = "1-0";
    record.fen = "8/8/8/8/8/8/8/K1k5 w - - 0 1";
    record.setUp = "1";
    record.other["WhiteElo"] = "2100";
    GameTags tags = GameTags::fromRulesTags(record);
    EXPECT_EQ(tags.event, "Open");
    EXPECT_EQ(tags.site, "?");
    EXPECT_EQ(tags.date, "????.??.??");
    EXPECT_EQ(tags.result, GameResult::whiteWins);
    EXPECT_EQ(tags.other.value("FEN"), "8/8/8/8/8/8/8/K1k5 w - - 0 1");
    EXPECT_EQ(tags.other.value("SetUp"), "1");
    EXPECT_EQ(tags.other.value("WhiteElo"), "2100");
    EXPECT_FALSE(tags.other.contains("PlyCount"));

    // The last character is the letter O, not a zero. Unreadable and empty results both fall back
    // to ongoing.
    record.result = "1-O";
    EXPECT_EQ(GameTags::fromRulesTags(record).result, GameResult::ongoing);
    record.result = "";
    EXPECT_EQ(GameTags::fromRulesTags(record).result, GameResult::ongoing);
}

TEST(GameTags, UtcDateFallsBackToDate) {
    GameTags tags;
    tags.other["UTCDate"] = "2023.05.06";
    tags.other["UTCTime"] = "14:03:09";
    EXPECT_EQ(tags.utcDate(), QDateTime(QDate(2023, 5, 6), QTime(14, 3, 9), Qt::UTC));

    tags.date = "2020.01.02";
    // Without a readable UTCTime the UTCDate is not used at all: the answer is the Date tag,
    // 2020.01.02, at local midnight, not 2023.05.06.
    tags.other["UTCTime"] = "?";
    EXPECT_EQ(tags.utcDate(), QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
    tags.other.remove("UTCTime");
    EXPECT_EQ(tags.utcDate(), QDateTime(QDate(2020, 1, 2), QTime(0, 0)));

    tags.date = "????.??.??";
    // UTCDate is still set here, yet alone it gives no result.
    EXPECT_FALSE(tags.utcDate());
}

// A host passed in is recognised by itself; with an empty one the site tag is searched, ignoring
// case.
TEST(GameTags, Platform) {
    GameTags tags;
    EXPECT_FALSE(tags.platform(""));
    EXPECT_EQ(tags.platform("lichess.org"), "lichess");
    EXPECT_EQ(tags.platform("www.chess.com"), "chesscom");
    tags.site = "https://LICHESS.ORG/abc";
    EXPECT_EQ(tags.platform(""), "lichess");
    tags.site = "Chess.com";
    EXPECT_EQ(tags.platform(""), "chesscom");
    tags.site = "Berlin";
    EXPECT_FALSE(tags.platform(""));
}

TEST(GameTags, JsonIsStrict) {
    GameTags tags;
    tags.white = "Ana";
    tags.result = GameResult::draw;
    tags.other["ECO"] = "B01";
    const QJsonObject json = tags.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(json.keys(),
              (QStringList{"black", "date", "event", "other", "result", "round", "site", "white"}));
    EXPECT_EQ(json["result"].toString(), "1/2-1/2");
    EXPECT_EQ(GameTags::fromJson(json), tags);

    QJsonObject noOther = json;
    noOther.remove("other");
    // A missing key makes the whole read fail, and so does an unknown result, which is not turned
    // into ongoing as in fromRulesTags.
    EXPECT_FALSE(GameTags::fromJson(noOther));
    QJsonObject badResult = json;
    badResult["result"] = "2-0";
    EXPECT_FALSE(GameTags::fromJson(badResult));
}

} // namespace
} // namespace corvane
