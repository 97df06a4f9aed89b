#pragma once

#include "core/online/OnlineAccount.h"

#include <QString>
#include <QUuid>

namespace corvane::test {

// A linked account as the accounts store would hold it.
inline OnlineAccount onlineAccount(OnlinePlatform platform, const QString& username, bool active = true) {
    OnlineAccount account;
    account.id = QUuid::createUuid();
    account.platform = platform;
    account.username = username;
    account.isActive = active;
    return account;
}

} // namespace corvane::test
