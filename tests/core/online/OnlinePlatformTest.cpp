/*
 * Holds two lookups to different standards: finding a service named somewhere in free text, and
 * reading back a raw value that has to match to the letter.
 */
#include "core/online/OnlinePlatform.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(OnlinePlatform, DetectsTheServiceFromFreeText) {
    struct Case {
        const char* text;
        std::optional<OnlinePlatform> expected;
    };
    // Letter case is ignored and "chesscom" needs no dot, but a space in its place finds nothing.
    // With both services named, Chess.com wins even when lichess.org comes first.
    const Case cases[] = {
        {"Chess.com", OnlinePlatform::chesscom},
        {"CHESSCOM", OnlinePlatform::chesscom},
        {"https://www.chess.com/game/live/123", OnlinePlatform::chesscom},
        {"https://lichess.org/AbCdEf12", OnlinePlatform::lichess},
        {"lichess.org and chess.com", OnlinePlatform::chesscom},
        {"chess", std::nullopt},
        {"", std::nullopt},
        {"chess com", std::nullopt},
        {"?", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectOnlinePlatform(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(OnlinePlatform, RawValuesAreExact) {
    EXPECT_EQ(onlinePlatformFromRawValue(QStringLiteral("lichess")), OnlinePlatform::lichess);
    EXPECT_EQ(onlinePlatformFromRawValue(QStringLiteral("chesscom")), OnlinePlatform::chesscom);
    EXPECT_EQ(onlinePlatformFromRawValue(QStringLiteral("Lichess")), std::nullopt);
    EXPECT_EQ(rawValue(OnlinePlatform::chesscom), QStringLiteral("chesscom"));
}

} // namespace
