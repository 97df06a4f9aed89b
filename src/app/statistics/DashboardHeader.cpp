#include "app/statistics/DashboardHeader.h"

#include "core/statistics/StatsFormat.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane {

namespace {

QString localized(const char* key) {
    return QCoreApplication::translate("Dashboard", key);
}

} // namespace

bool showsAccountMenu(const QString& scopeRaw, const QStringList& usernames) {
    return scopeRaw != QLatin1String("all") && usernames.size() >= 2;
}

QString accountMenuLabel(const QString& accountFilterRaw) {
    return accountFilterRaw.isEmpty() ? localized("Tous mes comptes") : accountFilterRaw;
}

QList<AccountMenuEntry> accountMenuEntries(const QStringList& usernames, const QString& accountFilterRaw) {
    QList<AccountMenuEntry> entries;
    entries.append({localized("Tous mes comptes"),
                    accountFilterRaw.isEmpty() ? QStringLiteral("checkmark") : QStringLiteral("person.2"),
                    QString()});
    entries.append({QString(), QString(), std::nullopt});
    QStringList sorted = usernames;
    // By code points, case first: "Abc" before "abc".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    for (const QString& name : sorted)
        entries.append(
            {name, name == accountFilterRaw ? QStringLiteral("checkmark") : QStringLiteral("person"), name});
    return entries;
}

QString gameCountsText(const DashboardStats::Report& report) {
    return StatsFormat::format(localized("%lld parties · %lld au total"),
                               {qint64(report.analyzedGames), qint64(report.totalGames)});
}

EmptyStateContent emptyStateFor(const DashboardStats::Report& report) {
    if (report.detectedUsernames.isEmpty())
        return {QStringLiteral("person.crop.circle.badge.exclamationmark"),
                localized("Configurez votre pseudo"),
                localized("Allez dans Réglages → Comptes en ligne pour ajouter votre pseudo Chess.com et/ou "
                          "Lichess.")};
    if (report.totalGames != 0)
        return {
            QStringLiteral("magnifyingglass.circle"), localized("Aucune partie analysée"),
            StatsFormat::format(localized("Sur %lld parties scannées, aucune n'a encore d'analyse. Lancez "
                                          "l'analyse globale pour démarrer."),
                                {qint64(report.totalGames)})};
    return {QStringLiteral("tray"), localized("Bibliothèque vide"),
            localized("Importez quelques parties depuis ") + QStringLiteral("chess.com") +
                localized(" / Lichess pour démarrer.")};
}

} // namespace corvane
