#pragma once

#include "core/online/OnlinePlatform.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace corvane {

// A Lichess or Chess.com user name linked to the application.
struct OnlineAccount {
    QUuid id;
    OnlinePlatform platform = OnlinePlatform::lichess;
    // As typed, after trimming.
    QString username;
    // Takes part in online game loading, the welcome footer and the ratings recap.
    bool isActive = true;
    QDateTime addedAt;
    // Held for the current launch only, never written.
    bool isEphemeral = false;
    // The principal account of its platform.
    bool isPrimary = false;
    // False for a followed account: its games load but are not the user's.
    bool isMine = true;

    bool operator==(const OnlineAccount&) const = default;
};

} // namespace corvane
