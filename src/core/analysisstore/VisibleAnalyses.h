#pragma once

#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/online/OnlinePlatform.h"

#include <QList>
#include <QSet>
#include <QString>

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
qsizetype visibleCount(const QList<AnalyzedGameRow>& rows, const QSet<QString>& libraryCacheKeys,
                       const QList<Account>& accounts);

} // namespace corvane::VisibleAnalyses
