/*
 * Follows a per-service record of rate limits on a fake clock, so that the passing of time is
 * exact. Each mark turns a number of seconds into an end time; the tests watch which marks move
 * that end, which changes are signalled, and when an entry stops being active.
 */
#include "core/online/OnlineRateLimitStatus.h"
#include "support/FakeClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

TEST(OnlineRateLimitStatus, ALongerLimitStandsAndALaterOneMovesTheEnd) {
    test::FakeClock clock;
    OnlineRateLimitStatus status(clock);
    QSignalSpy changes(&status, &OnlineRateLimitStatus::limitedUntilChanged);
    const QDateTime start = clock.wallNow();

    status.markLimited(OnlinePlatform::lichess, 60);
    // This would end at 10 s, before the 60 s already set, so it changes nothing and sends no
    // signal.
    status.markLimited(OnlinePlatform::lichess, 10);
    EXPECT_EQ(status.limitedUntil().value(OnlinePlatform::lichess), start.addSecs(60));
    EXPECT_EQ(changes.count(), 1);

    status.markLimited(OnlinePlatform::chesscom, 10);
    clock.advance(1s);
    // One second in, 60 more seconds end at 61 s, past the 10 s set before, so the end moves and a
    // third signal is sent.
    status.markLimited(OnlinePlatform::chesscom, 60);
    EXPECT_EQ(status.limitedUntil().value(OnlinePlatform::chesscom), start.addSecs(61));
    EXPECT_EQ(changes.count(), 3);

    const auto limits = status.activeLimits(clock.wallNow());
    ASSERT_EQ(limits.size(), 2u);
    for (const auto& [platform, seconds] : limits)
        EXPECT_DOUBLE_EQ(seconds, platform == OnlinePlatform::lichess ? 59.0 : 60.0);
}

TEST(OnlineRateLimitStatus, ClearingAnAbsentEntryAnnouncesNothing) {
    test::FakeClock clock;
    OnlineRateLimitStatus status(clock);
    QSignalSpy changes(&status, &OnlineRateLimitStatus::limitedUntilChanged);
    status.clear(OnlinePlatform::chesscom);
    EXPECT_EQ(changes.count(), 0);
    status.markLimited(OnlinePlatform::chesscom, 5);
    status.clear(OnlinePlatform::chesscom);
    // One signal for the mark and one for clearing it; the first clear() had nothing to remove.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(status.limitedUntil().isEmpty());
}

TEST(OnlineRateLimitStatus, AnExpiredEntryIsNotActiveButStays) {
    test::FakeClock clock;
    OnlineRateLimitStatus status(clock);
    status.markLimited(OnlinePlatform::lichess, 2);
    EXPECT_TRUE(status.isAnyLimited());
    // Nothing removes the entry when its time is up, so readers of limitedUntil() must compare the
    // end with the clock.
    clock.advance(2s);
    EXPECT_FALSE(status.isAnyLimited()) << "an end equal to now has passed";
    EXPECT_TRUE(status.activeLimits(clock.wallNow()).empty());
    EXPECT_TRUE(status.limitedUntil().contains(OnlinePlatform::lichess));
}

} // namespace
