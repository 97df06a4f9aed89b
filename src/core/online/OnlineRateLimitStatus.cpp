/*
 * Keeps, for each service, the moment its request limit ends, and tells views when that table
 * changes. Changes build a new table and pass through setLimitedUntil, which drops those that
 * alter nothing. No timer runs: whether a limit still holds is worked out when asked, so its
 * expiry emits no signal.
 */
#include "core/online/OnlineRateLimitStatus.h"

#include "concurrency/Hook.h"
#include "core/util/Clock.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// A local static is built on the first call, so the slot is ready whatever the order of static
// initialisation.
SharedInstance<OnlineRateLimitStatus>& sharedSlot() {
    static SharedInstance<OnlineRateLimitStatus> slot;
    return slot;
}

} // namespace

OnlineRateLimitStatus::OnlineRateLimitStatus(QObject* parent)
    : OnlineRateLimitStatus(Clock::system(), parent) {}

OnlineRateLimitStatus::OnlineRateLimitStatus(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

OnlineRateLimitStatus& OnlineRateLimitStatus::shared() {
    // The fallback instance has the application object as its parent and is deleted with it, so
    // the application should exist before the first call.
    return sharedSlot().getOr([] { return new OnlineRateLimitStatus(QCoreApplication::instance()); });
}

void OnlineRateLimitStatus::installShared(OnlineRateLimitStatus* instance) {
    sharedSlot().install(instance);
}

void OnlineRateLimitStatus::markLimited(OnlinePlatform platform, double seconds) {
    // Fractions of a second survive to the millisecond: 1.5 becomes 1500.
    const QDateTime end = clock_.wallNow().addMSecs(qint64(seconds * 1000.0));
    const auto found = limitedUntil_.constFind(platform);
    // With a limit ending at 12:01:00, a 30-second one marked at 12:00:10 would end at 12:00:40
    // and is ignored.
    if (found != limitedUntil_.constEnd() && *found > end)
        return;
    auto next = limitedUntil_;
    next.insert(platform, end);
    setLimitedUntil(std::move(next));
}

void OnlineRateLimitStatus::clear(OnlinePlatform platform) {
    if (!limitedUntil_.contains(platform))
        return;
    auto next = limitedUntil_;
    next.remove(platform);
    setLimitedUntil(std::move(next));
}

bool OnlineRateLimitStatus::isAnyLimited() const {
    const QDateTime now = clock_.wallNow();
    // A limit ending exactly now no longer counts.
    for (const QDateTime& until : limitedUntil_)
        if (until > now)
            return true;
    return false;
}

std::vector<std::pair<OnlinePlatform, double>>
OnlineRateLimitStatus::activeLimits(const QDateTime& moment) const {
    std::vector<std::pair<OnlinePlatform, double>> limits;
    for (auto it = limitedUntil_.constBegin(); it != limitedUntil_.constEnd(); ++it)
        if (it.value() > moment)
            limits.emplace_back(it.key(), double(moment.msecsTo(it.value())) / 1000.0);
    return limits;
}

void OnlineRateLimitStatus::setLimitedUntil(QHash<OnlinePlatform, QDateTime> value) {
    if (value == limitedUntil_)
        return;
    limitedUntil_ = std::move(value);
    emit limitedUntilChanged();
}

} // namespace corvane
