/*
 * Collects the facts that decide what an empty list says, carries out the action its buttons
 * offer, and feeds the saved view bar. refreshCounts calls emptyStateInputs when there is nothing
 * to show and derives state, buttons and message from that one snapshot. A chosen action comes
 * back through runEmptyStateAction, which passes it to the view's ordinary methods, so a button
 * does the same as the matching control elsewhere.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/EmptyStateView.h"
#include "app/state/AppState.h"
#include "core/studies/TagsStore.h"

#include <QLineEdit>

namespace corvane {

EmptyStateInputs AllGamesBrowserView::emptyStateInputs() const {
    const AppServices& services = appState_.services();
    const std::optional<AllGamesBrowserViewModel::OnlineFailure>& failure = vm_.onlineFailure();
    StudyPositionIndex& studiesIndex = appState_.studiesStore().positionIndex();
    // Designated initializers must follow the declaration order of EmptyStateInputs. Absent
    // services get a default: no accounts store means no active account, while no network service
    // counts as online, so offline is reported only on evidence. The filters and the external
    // prefilter stay separate because different actions clear them.
    return {.place = place_.kind(),
            .hasActiveAccount =
                services.onlineAccounts && !services.onlineAccounts->activeAccounts().isEmpty(),
            .hasPositionTargets = positionResult_ && !positionResult_->targets.isEmpty(),
            .libraryIndexBuilding = appState_.gameLibrary().isBuildingIndex(),
            .studiesIndexReady = studiesIndex.isReady(),
            .studiesIndexBuilding = studiesIndex.isBuilding(),
            .hasActiveFilters = hasActiveFilters(),
            .hasExternalPrefilter = externalPrefilter_.has_value(),
            .isLoading = vm_.isLoading(),
            .isOnline = !services.network || services.network->isOnline(),
            .reachedEndOfOnlineHistory = vm_.reachedEndOfOnlineHistory(),
            .onlineLoadFailed = failure.has_value(),
            .onlineUnreachable = failure && failure->unreachable,
            .onlineErrorDetail = failure ? failure->detail : QString()};
}

void AllGamesBrowserView::runEmptyStateAction(EmptyStateAction::Kind kind, QWidget* anchor) {
    using A = EmptyStateAction::Kind;
    // There is no default case, which lets compiler switch warnings point out a newly added kind.
    switch (kind) {
    case A::connectAccount:
        openAccountsSettings();
        break;
    case A::consultPseudo:
        consultFromEmptyState(anchor);
        break;
    case A::importPGN:
        importPGNFile();
        break;
    case A::showAllGames:
        showAllGames();
        break;
    case A::editSavedView:
        // The place's id is a smart folder id only for this kind of place; elsewhere the action
        // does nothing.
        if (place_.kind() == BrowserPlace::Kind::smartFolder)
            editSavedView(place_.id());
        break;
    case A::resetFilters:
        resetFilters();
        break;
    case A::clearStatisticsFilter:
        clearExternalPrefilter();
        break;
    case A::refreshOnline:
        refreshOnlineGames();
        break;
    case A::loadMore:
        vm_.loadMoreOnlineGames();
        break;
    case A::editPosition:
        editPositionQuery();
        break;
    case A::leavePositionSearch:
        leavePositionSearch();
        break;
    }
}

// Undoes what hasActiveFilters tests. The place and the external prefilter stay, so hasAnyFilter
// may still be true afterwards.
void AllGamesBrowserView::resetFilters() {
    // Each setter is silent when nothing changes, so untouched filters refresh nothing.
    vm_.setSelectedMonth(std::nullopt);
    vm_.setIncludeTimeClasses(AllGamesBrowserViewModel::allTimeClasses());
    vm_.setShowOnlyResults(AllGamesBrowserViewModel::allResults());
    vm_.setShowOnlyNonImported(false);
    vm_.setShowOnlyInAnalysisQueue(false);
    vm_.setSearchText(QString());
    // setAnalysisFilterID recounts the list even for an unchanged value, hence the test here.
    if (analysisFilterID_ != u"all")
        setAnalysisFilterID(QStringLiteral("all"));
}

void AllGamesBrowserView::showAllGames() {
    setPlace(BrowserPlace::all());
}

void AllGamesBrowserView::consultFromEmptyState(QWidget* anchor) {
    // Raised before the popover shows and lowered when it is destroyed, so the flag covers the
    // popover's whole life.
    showConsultPseudoFromEmptyState_ = true;
    showAddAccountPopover(anchor);
    AddAccountPopover* popover = addAccountPopover_;
    popover->setPlatform(OnlinePlatform::lichess);
    popover->usernameField()->clear();
    // Added or dismissed, the popover is gone.
    connect(popover, &QObject::destroyed, this, [this] { showConsultPseudoFromEmptyState_ = false; });
}

void AllGamesBrowserView::importPGNFile() {
    const AppState::Panels& panels = appState_.panels();
    // A missing panel function and a panel that returns no path end the same way, with nothing
    // opened.
    if (const std::optional<QString> path = panels.openPGN ? panels.openPGN() : std::nullopt)
        appState_.openPGNFile(*path);
}

void AllGamesBrowserView::refreshSavedViewBar() {
    if (!savedViewBar_)
        return;
    // Stays empty outside smart folders, and also when the place's smart folder no longer exists;
    // the bar is told in both cases, so it doesn't keep an earlier view.
    std::optional<SmartFolder> view;
    if (place_.kind() == BrowserPlace::Kind::smartFolder)
        view = appState_.gameLibrary().smartFolderWithID(place_.id());
    TagsStore* tags = appState_.services().tags;
    savedViewBar_->setSavedView(view, tags ? tags->allTags() : QList<Tag>());
}

} // namespace corvane
