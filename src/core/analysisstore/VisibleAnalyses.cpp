/*
 * Decides which analysed games are shown, by one shared test on each row. Accounts are first
 * turned into a set of normalised keys, so that a row needs set lookups instead of a pass over the
 * accounts. filter() and visibleCount() use the same test and therefore agree, and readVisible()
 * gathers its inputs from the database, library and accounts before calling filter().
 */
#include "core/analysisstore/VisibleAnalyses.h"

#include "core/analysisstore/AnalysisDB.h"

namespace corvane::VisibleAnalyses {

namespace {

// Both sides of the comparison must go through here: " Anna " and "anna" then give the same key,
// while the platform part keeps equal names on two services apart.
QString accountKey(OnlinePlatform platform, const QString& name) {
    return rawValue(platform) + QLatin1Char('|') + name.trimmed().toLower();
}

QSet<QString> accountKeys(const QList<Account>& accounts) {
    QSet<QString> keys;
    for (const Account& account : accounts) {
        // A blank name would otherwise match rows whose player name is blank.
        if (!account.username.trimmed().isEmpty())
            keys.insert(accountKey(account.platform, account.username));
    }
    return keys;
}

bool isVisible(const AnalyzedGameRow& row, const QSet<QString>& libraryCacheKeys, const QSet<QString>& keys) {
    // Checked first because a library game needs neither a platform nor an account.
    if (libraryCacheKeys.contains(row.cacheKey))
        return true;
    if (keys.isEmpty() || !row.platform)
        return false;
    const auto platform = detectOnlinePlatform(*row.platform);
    if (!platform)
        return false;
    // The account may have played either colour.
    return keys.contains(accountKey(*platform, row.white)) || keys.contains(accountKey(*platform, row.black));
}

} // namespace

QList<AnalyzedGameRow> filter(const QList<AnalyzedGameRow>& rows, const QSet<QString>& libraryCacheKeys,
                              const QList<Account>& accounts) {
    const QSet<QString> keys = accountKeys(accounts);
    QList<AnalyzedGameRow> kept;
    for (const AnalyzedGameRow& row : rows) {
        if (isVisible(row, libraryCacheKeys, keys))
            kept.append(row);
    }
    return kept;
}

qsizetype visibleCount(const QList<AnalyzedGameRow>& rows, const QSet<QString>& libraryCacheKeys,
                       const QList<Account>& accounts) {
    const QSet<QString> keys = accountKeys(accounts);
    return std::count_if(rows.cbegin(), rows.cend(),
                         [&](const AnalyzedGameRow& row) { return isVisible(row, libraryCacheKeys, keys); });
}

QList<AnalyzedGameRow> readVisible(AnalysisDB* analyses, const QList<LibraryGame>& games,
                                   const QList<OnlineAccount>& accounts) {
    if (!analyses)
        return {};
    const QList<AnalyzedGameRow> rows = analyses->fetchAll();
    QSet<QString> keys;
    for (const LibraryGame& game : games)
        if (game.analysisCacheKey)
            keys.insert(*game.analysisCacheKey);
    QList<Account> players;
    for (const OnlineAccount& account : accounts)
        players.append({account.platform, account.username});
    return filter(rows, keys, players);
}

} // namespace corvane::VisibleAnalyses
