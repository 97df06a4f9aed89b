#pragma once

#include "core/statistics/DashboardStats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The account menu shows under the user's own games with two names or more.
bool showsAccountMenu(const QString& scopeRaw, const QStringList& usernames);
// The stored filter as it is, else "Tous mes comptes".
QString accountMenuLabel(const QString& accountFilterRaw);

struct AccountMenuEntry {
    QString title;
    QString symbol;
    // What choosing it stores; none for the divider.
    std::optional<QString> value;
};
// "Tous mes comptes", a divider, then the names in plain string order.
QList<AccountMenuEntry> accountMenuEntries(const QStringList& usernames, const QString& accountFilterRaw);

// "12 parties · 40 au total".
QString gameCountsText(const DashboardStats::Report& report);

// The note over a report that counts every game for both sides. Its first
// sentence is only true without a pseudo; with one, it says what the scope does.
QString bothSidesNoteText(const DashboardStats::Report& report);
// The way to a pseudo, offered only while none is configured.
bool bothSidesNoteOffersAccounts(const DashboardStats::Report& report);

struct EmptyStateContent {
    QString symbol;
    QString title;
    QString message;
};
// For a report without analysed game.
EmptyStateContent emptyStateFor(const DashboardStats::Report& report);

} // namespace corvane
