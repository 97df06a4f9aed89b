#pragma once

#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/library/LibraryGame.h"
#include "core/online/OnlineAccount.h"
#include "core/online/OnlinePlatform.h"

#include <QList>
#include <QSet>
#include <QString>

namespace corvane {
class AnalysisDB;
}

namespace corvane::VisibleAnalyses {

struct Account {
    OnlinePlatform platform = OnlinePlatform::lichess;
    QString username;

    bool operator==(const Account&) const = default;
};

// The analysed games the statistics show: those in the library (by cache key)
// and those played by one of the given accounts on the same service, names
// compared without case or surrounding spaces. Keeps the rows' order.
QList<AnalyzedGameRow> filter(const QList<AnalyzedGameRow>& rows, const QSet<QString>& libraryCacheKeys,
                              const QList<Account>& accounts);
// Every row of the database, kept as above for the library's games and the
// accounts; none without a database. Reads on the caller's thread.
QList<AnalyzedGameRow> readVisible(AnalysisDB* analyses, const QList<LibraryGame>& games,
                                   const QList<OnlineAccount>& accounts);
qsizetype visibleCount(const QList<AnalyzedGameRow>& rows, const QSet<QString>& libraryCacheKeys,
                       const QList<Account>& accounts);

} // namespace corvane::VisibleAnalyses
