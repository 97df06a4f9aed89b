/*
 * Checks which analysed games are shown to the user. A row is visible when its cache key is in the
 * library or when one of its players is a given account on the row's own platform. The tests pass
 * small lists of rows through the filter and compare the keys left, in their original order.
 */
#include "core/analysisstore/VisibleAnalyses.h"

#include <gtest/gtest.h>

using namespace corvane;
using VisibleAnalyses::Account;

namespace {

// The platform may be absent, a short name or a game's address; the tests need all three.
AnalyzedGameRow row(const char* key, const char* white, const char* black, std::optional<QString> platform) {
    AnalyzedGameRow r;
    r.cacheKey = QString::fromUtf8(key);
    r.white = QString::fromUtf8(white);
    r.black = QString::fromUtf8(black);
    r.platform = std::move(platform);
    return r;
}

QStringList keysOf(const QList<AnalyzedGameRow>& rows) {
    QStringList keys;
    for (const auto& r : rows)
        keys << r.cacheKey;
    return keys;
}

TEST(VisibleAnalyses, NothingToMatchShowsNothing) {
    const QList<AnalyzedGameRow> rows{row("a", "Ann", "Bob", QStringLiteral("lichess")),
                                      row("b", "Ann", "Bob", std::nullopt)};
    // With no library keys and no accounts nothing is visible, even for a row with a known
    // platform.
    EXPECT_TRUE(VisibleAnalyses::filter(rows, {}, {}).isEmpty());
    EXPECT_EQ(VisibleAnalyses::visibleCount(rows, {}, {}), 0);
    // A name of spaces only gives no account key.
    EXPECT_TRUE(
        VisibleAnalyses::filter(rows, {}, {{OnlinePlatform::lichess, QStringLiteral("   ")}}).isEmpty());
}

TEST(VisibleAnalyses, LibraryKeysAndAccountsOnTheirOwnPlatform) {
    // Each row is named after the rule it tests. Player names match whatever their case or
    // surrounding white space, on either side of the board. A right name is not enough: with the
    // platform "?" or an empty one the row stays hidden.
    const QList<AnalyzedGameRow> rows{
        row("inLibrary", "X", "Y", std::nullopt),
        row("lichessBlack", "Someone", "  MagnusFan \n", QStringLiteral("lichess")),
        row("unknownPlatform", "magnusfan", "Y", QStringLiteral("?")),
        row("emptyPlatform", "magnusfan", "Y", QString()),
        row("chesscomAddress", "MAGNUSFAN", "Z", QStringLiteral("https://www.chess.com/game/live/1")),
        row("lichessWhite", "magnusfan", "Z", QStringLiteral("https://lichess.org/abcd")),
        row("stranger", "A", "B", QStringLiteral("lichess")),
    };
    const QSet<QString> library{QStringLiteral("inLibrary")};

    const QList<Account> lichess{{OnlinePlatform::lichess, QStringLiteral("magnusfan")}};
    // "chesscomAddress" has the same player but belongs to the other platform, so it is left out
    // here and shown for the account below.
    EXPECT_EQ(keysOf(VisibleAnalyses::filter(rows, library, lichess)),
              (QStringList{"inLibrary", "lichessBlack", "lichessWhite"}));

    // The account's own name is trimmed and compared without case as well.
    const QList<Account> chesscom{{OnlinePlatform::chesscom, QStringLiteral(" MagnusFan ")}};
    EXPECT_EQ(keysOf(VisibleAnalyses::filter(rows, library, chesscom)),
              (QStringList{"inLibrary", "chesscomAddress"}));
    // The count has to agree with the length of the filtered list.
    EXPECT_EQ(VisibleAnalyses::visibleCount(rows, library, chesscom), 2);

    // Without the library key, the keyless row falls to the account rules.
    EXPECT_EQ(keysOf(VisibleAnalyses::filter(rows, {}, chesscom)), (QStringList{"chesscomAddress"}));
}

} // namespace
