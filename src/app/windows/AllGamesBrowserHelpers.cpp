/*
 * Holds the browser view's small helpers for captions, accounts, reloading and filter state; the
 * two filter tests nest, the wider one adding externalPrefilter_ to what the narrower one finds.
 */
#include "app/state/AppState.h"
#include "app/windows/Placeholders.h"

#include <QLocale>

namespace corvane {

QString AllGamesBrowserView::monthTitle(qint64 year, qint64 month) {
    return YearMonth{year, month}.displayName(QLocale());
}

void AllGamesBrowserView::addOrConsultAccount(OnlinePlatform platform, const QString& username,
                                              bool consult) {
    OnlineAccountsStore* accounts = appState_.services().onlineAccounts;
    if (!accounts)
        return;
    if (consult)
        accounts->addEphemeralAccount(platform, username);
    else
        accounts->addAccount(platform, username);
}

void AllGamesBrowserView::refreshOnlineGames() {
    // Emptied before the reload, so that the reload starts with no cached month left over.
    vm_.monthCache().clear();
    vm_.reloadOnlineGames();
}

bool AllGamesBrowserView::hasActiveFilters() const {
    // The two sets count as filters only when smaller than their full set: with everything ticked
    // the sizes are equal and nothing is narrowed. The analysis filter is neutral at "all".
    return vm_.selectedMonth() ||
           vm_.includeTimeClasses().size() < AllGamesBrowserViewModel::allTimeClasses().size() ||
           vm_.showOnlyResults().size() < AllGamesBrowserViewModel::allResults().size() ||
           vm_.showOnlyNonImported() || vm_.showOnlyInAnalysisQueue() || analysisFilterID_ != u"all" ||
           !vm_.searchText().isEmpty();
}

bool AllGamesBrowserView::hasAnyFilter() const {
    return hasActiveFilters() || externalPrefilter_.has_value();
}

void AllGamesBrowserView::editSavedView(const QUuid& id) {
    editingSmartFolderID_ = SmartFolderEditingID{.kind = SmartFolderEditingID::Kind::existing, .id = id};
}

} // namespace corvane
