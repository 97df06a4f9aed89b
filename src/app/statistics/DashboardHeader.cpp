/*
 * Decides what the dashboard's header and its empty state say, as plain values without widgets.
 * The scope, the stored account filter and the usernames drive the account menu, while the
 * report's counts and detected names drive the notes. An empty filter string stands for all
 * accounts throughout.
 */
#include "app/statistics/DashboardHeader.h"

#include "app/statistics/DashboardFigures.h"
#include "core/statistics/StatsFormat.h"

#include <algorithm>

namespace corvane {

bool showsAccountMenu(const QString& scopeRaw, const QStringList& usernames) {
    // Any scope other than "all" counts as the user's own games; with a single name there would be
    // nothing to choose.
    return scopeRaw != QLatin1String("all") && usernames.size() >= 2;
}

QString accountMenuLabel(const QString& accountFilterRaw) {
    return accountFilterRaw.isEmpty() ? dashboardText("Tous mes comptes") : accountFilterRaw;
}

QList<AccountMenuEntry> accountMenuEntries(const QStringList& usernames, const QString& accountFilterRaw) {
    QList<AccountMenuEntry> entries;
    // The value here is an empty string, not an absent one: choosing the entry stores it and so
    // clears the filter. The divider below has no value at all.
    entries.append({dashboardText("Tous mes comptes"),
                    accountFilterRaw.isEmpty() ? QStringLiteral("checkmark") : QStringLiteral("person.2"),
                    QString()});
    entries.append({QString(), QString(), std::nullopt});
    // QString's own comparison goes by UTF-16 units and would put a character beyond U+FFFF before
    // one such as U+FF21; comparing code points keeps it after.
    QStringList sorted = usernames;
    // By code points, case first: "Abc" before "abc".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // The match is exact, case included. A stored filter that equals no name leaves the menu
    // without a checkmark.
    for (const QString& name : sorted)
        entries.append(
            {name, name == accountFilterRaw ? QStringLiteral("checkmark") : QStringLiteral("person"), name});
    return entries;
}

QString gameCountsText(const DashboardStats::Report& report) {
    // The analysed count alone picks the form, and French uses the singular for 0 as well as 1: "1
    // partie · 40 au total".
    return StatsFormat::format(dashboardText(report.analyzedGames < 2 ? "%'lld partie · %'lld au total"
                                                                      : "%'lld parties · %'lld au total"),
                               {qint64(report.analyzedGames), qint64(report.totalGames)});
}

QString bothSidesNoteText(const DashboardStats::Report& report) {
    if (report.detectedUsernames.isEmpty())
        return dashboardText("Sans pseudo configuré, chaque partie compte pour les deux camps.");
    return dashboardText("Toute la bibliothèque : chaque partie compte pour les deux camps, pas seulement "
                         "pour le vôtre.");
}

bool bothSidesNoteOffersAccounts(const DashboardStats::Report& report) {
    // The same test as in bothSidesNoteText, so the way to the settings appears with the sentence
    // about the missing pseudo; change both together.
    return report.detectedUsernames.isEmpty();
}

EmptyStateContent emptyStateFor(const DashboardStats::Report& report) {
    // The order decides: a missing pseudo comes first, even over an empty library. After that, a
    // total other than 0 means games were scanned but none analysed, and 0 means there are none to
    // scan.
    if (report.detectedUsernames.isEmpty())
        return {
            QStringLiteral("person.crop.circle.badge.exclamationmark"),
            dashboardText("Configurez votre pseudo"),
            dashboardText("Allez dans Réglages → Comptes en ligne pour ajouter votre pseudo Chess.com et/ou "
                          "Lichess.")};
    if (report.totalGames != 0)
        return {QStringLiteral("magnifyingglass.circle"), dashboardText("Aucune partie analysée"),
                StatsFormat::format(
                    dashboardText("Sur %'lld parties scannées, aucune n'a encore d'analyse. Lancez "
                                  "l'analyse globale pour démarrer."),
                    {qint64(report.totalGames)})};
    return {QStringLiteral("tray"), dashboardText("Bibliothèque vide"),
            dashboardText("Importez quelques parties depuis ") + QStringLiteral("chess.com") +
                dashboardText(" / Lichess pour démarrer.")};
}

} // namespace corvane
