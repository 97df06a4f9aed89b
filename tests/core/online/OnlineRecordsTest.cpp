/*
 * Tests the plain value types behind online games: the service a link belongs to, a calendar
 * month, and a game record. They are compared, ordered, hashed and shown as text, so the checks
 * look at exact strings, at equality and hashes together, and at what happens on year boundaries
 * and absent values.
 */
#include "core/online/OnlineGame.h"
#include "core/online/OnlinePlatform.h"
#include "core/online/YearMonth.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(OnlinePlatform, FromURLStringDoesNoFoldingAndPrefersLichess) {
    struct Case {
        const char* text;
        std::optional<OnlinePlatform> expected;
    };
    // Upper case is not folded here and a bare "lichess" is not enough: the text has to contain
    // the address as written. If both services are present, Lichess wins.
    const Case cases[] = {
        {"https://lichess.org/abc", OnlinePlatform::lichess},
        {"https://www.chess.com/game/live/1", OnlinePlatform::chesscom},
        {"https://lichess.org/abc from chess.com", OnlinePlatform::lichess},
        {"https://LICHESS.ORG/abc", std::nullopt},
        {"lichess", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlinePlatformFromURLString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(OnlinePlatform, CasesNamesAndSymbolsInPickerOrder) {
    ASSERT_EQ(allOnlinePlatforms.size(), 2u);
    EXPECT_EQ(allOnlinePlatforms[0], OnlinePlatform::chesscom);
    EXPECT_EQ(allOnlinePlatforms[1], OnlinePlatform::lichess);
    EXPECT_EQ(displayName(OnlinePlatform::lichess), QString("Lichess"));
    EXPECT_EQ(displayName(OnlinePlatform::chesscom), QString("Chess.com"));
    EXPECT_EQ(symbolName(OnlinePlatform::chesscom), QString("globe.americas.fill"));
    EXPECT_EQ(symbolName(OnlinePlatform::lichess), QString("globe.europe.africa.fill"));
}

TEST(YearMonth, PreviousIdAndOrder) {
    // January steps back to December of the year before, while March just drops to February.
    EXPECT_EQ((YearMonth{2025, 1}.previous()), (YearMonth{2024, 12}));
    EXPECT_EQ((YearMonth{2025, 3}.previous()), (YearMonth{2025, 2}));
    EXPECT_EQ((YearMonth{2025, 3}.id()), QString("2025-03"));
    // The year is padded to four digits and the month to two, so ids of four-digit years sort as
    // text in date order.
    EXPECT_EQ((YearMonth{12, 3}.id()), QString("0012-03"));
    // Year is compared before month, or December 2024 would come after January 2025.
    EXPECT_LT((YearMonth{2024, 12}), (YearMonth{2025, 1}));
    EXPECT_LT((YearMonth{2025, 1}), (YearMonth{2025, 2}));
    EXPECT_GE((YearMonth{2025, 2}), (YearMonth{2025, 2}));
    EXPECT_NE(qHash(YearMonth{2025, 2}), qHash(YearMonth{2025, 3}));
    const YearMonth now = YearMonth::current();
    EXPECT_EQ(now.year, QDate::currentDate().year());
    EXPECT_EQ(now.month, QDate::currentDate().month());
}

TEST(YearMonth, DisplayNameCapitalisesEachWordInTheLocale) {
    // The locale is passed in, so the result does not depend on the machine. French writes its
    // months in lower case, hence the capital that has to be added.
    EXPECT_EQ((YearMonth{2025, 3}.displayName(QLocale(QLocale::French, QLocale::France))),
              QString("Mars 2025"));
    EXPECT_EQ((YearMonth{2024, 8}.displayName(QLocale(QLocale::French, QLocale::France))),
              QString("Août 2024"));
    EXPECT_EQ((YearMonth{2025, 12}.displayName(QLocale(QLocale::English, QLocale::UnitedStates))),
              QString("December 2025"));
}

OnlineGame sampleGame() {
    return OnlineGame{.id = "abc",
                      .platform = OnlinePlatform::lichess,
                      .white = "Alix",
                      .black = "Bruno",
                      .whiteElo = 1850,
                      .blackElo = std::nullopt,
                      .result = "1-0",
                      .timeControl = "3+2",
                      .timeClass = "blitz",
                      .ecoCode = "C20",
                      .ecoName = "King's Pawn Game",
                      .endDate = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC),
                      .url = QUrl("https://lichess.org/abc"),
                      .pgn = "1. e4 e5 1-0"};
}

TEST(OnlineGame, EveryFieldCountsAndAnAbsentValueDiffersFromAPresentOne) {
    const OnlineGame game = sampleGame();
    EXPECT_EQ(game, sampleGame());
    EXPECT_EQ(qHash(game), qHash(sampleGame()));

    // Dropping one optional field has to show in both equality and hash.
    OnlineGame noEnd = game;
    noEnd.endDate.reset();
    EXPECT_NE(game, noEnd);
    EXPECT_NE(qHash(game), qHash(noEnd));

    OnlineGame otherPgn = game;
    otherPgn.pgn += " ";
    EXPECT_NE(game, otherPgn) << "same id, another field";

    OnlineGame zeroElo = game;
    // Zero is a value, not a missing rating: 0 and nullopt must neither compare equal nor hash
    // alike.
    zeroElo.blackElo = 0;
    EXPECT_NE(game, zeroElo);
    EXPECT_NE(qHash(game), qHash(zeroElo));
}

} // namespace
