/*
 * Works out how long a move took by comparing the mover's clock after it with the same player's
 * previous clock, or with the starting time on the first move, and adding the increment. A second
 * function turns such a duration into short text.
 */
#include "core/model/MoveClock.h"

#include "core/model/GameDocument.h"
#include "core/util/TimeControlParser.h"

#include <algorithm>
#include <cmath>

namespace corvane::MoveClock {

namespace {

// Deep enough for any real game, short enough to stay cheap per row.
constexpr int maxAncestors = 201;

} // namespace

std::optional<double> moveThinkSeconds(const MoveNode& node, const GameDocument& document) {
    const std::optional<double> clock = node.clockSecondsRemaining();
    if (!node.move() || !clock)
        return std::nullopt;
    const auto tag = document.tags().other.find(QStringLiteral("TimeControl"));
    const std::optional<QString> timeControl =
        tag == document.tags().other.end() ? std::nullopt : std::optional<QString>(tag.value());
    const double increment = TimeControlParser::increment(timeControl);
    MoveNode::Ptr ancestor = node.parent();
    for (int examined = 0; ancestor && ancestor->parent() && examined < maxAncestors;
         ++examined, ancestor = ancestor->parent()) {
        // Skips the opponent's moves. With an increment of 2, a previous clock of 180 and 175 now,
        // the move took 2 + 180 - 175 = 7 seconds.
        if (ancestor->sideToMove() != node.sideToMove())
            continue;
        const std::optional<double> previous = ancestor->clockSecondsRemaining();
        // Looking further back would charge several moves to this one, so the search ends without
        // an answer.
        if (!previous)
            return std::nullopt;
        return std::max(0.0, increment + *previous - *clock);
    }
    const std::optional<double> base = TimeControlParser::baseSeconds(timeControl);
    if (!base)
        return std::nullopt;
    return std::max(0.0, increment + *base - *clock);
}

QString thinkTimeText(double seconds) {
    if (!std::isfinite(seconds))
        return QStringLiteral("0.0s");
    // The upper bound is 1000 hours and keeps the integer conversions below in range.
    const double x = std::clamp(seconds, 0.0, 3600000.0);
    if (x < 10)
        return QString::asprintf("%.1fs", x);
    if (x < 60)
        return QStringLiteral("%1s").arg(static_cast<long long>(std::round(x)));
    // Dropping the fraction keeps 3599.9 at "59m 59s"; 3905 gives 1 hour and 305 / 60 = 5 minutes,
    // "1h 05m".
    const auto n = static_cast<long long>(x);
    if (x < 3600)
        return QString::asprintf("%lldm %02llds", n / 60, n % 60);
    return QString::asprintf("%lldh %02lldm", n / 3600, (n % 3600) / 60);
}

} // namespace corvane::MoveClock
