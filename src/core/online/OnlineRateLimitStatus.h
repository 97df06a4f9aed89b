#pragma once

#include "core/online/OnlinePlatform.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <utility>
#include <vector>

namespace corvane {

class Clock;

// Per service, until when it has asked us to stop sending requests. Lives on
// the UI thread; the importer posts its changes to it. Nothing is saved.
class OnlineRateLimitStatus : public QObject {
    Q_OBJECT
  public:
    explicit OnlineRateLimitStatus(QObject* parent = nullptr);
    explicit OnlineRateLimitStatus(Clock& clock, QObject* parent = nullptr);

    // The application object installs its own; nullptr goes back to the one made on first use.
    static OnlineRateLimitStatus& shared();
    static void installShared(OnlineRateLimitStatus* instance);

    // A passed date stays until cleared or replaced; it no longer counts as limited.
    const QHash<OnlinePlatform, QDateTime>& limitedUntil() const { return limitedUntil_; }

    // A limit ending `seconds` from now; a longer one already set stands.
    void markLimited(OnlinePlatform platform, double seconds);
    void clear(OnlinePlatform platform);

    bool isAnyLimited() const;
    // For each limit still running at `moment`, the seconds left; in no particular order.
    std::vector<std::pair<OnlinePlatform, double>> activeLimits(const QDateTime& moment) const;

  signals:
    void limitedUntilChanged();

  private:
    void setLimitedUntil(QHash<OnlinePlatform, QDateTime> value);

    Clock& clock_;
    QHash<OnlinePlatform, QDateTime> limitedUntil_;
};

} // namespace corvane
