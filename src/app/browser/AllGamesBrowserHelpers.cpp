/*
 * Keeps the table, footer, banners, sidebar and online panel in step with the current place and
 * filters. A filter change goes through showNewList, which marks the list as new and calls
 * refreshCounts unless refreshes are being held. refreshCounts computes the displayed items once,
 * from the snapshot placeFilter builds, and hands the same result to the footer, the position
 * header, the table and the empty state. It ends in showOnlineState, which needs to know which
 * empty state was chosen. The online position panel has its own refresh, driven by settings, place
 * changes and new results.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/EmptyStateView.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/LibrarySidebarFeed.h"
#include "app/hub/SettingsTabs.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"
#include "app/state/OnlineExplorerTasks.h"
#include "core/gamelibrary/LibraryGameDragPayload.h"
#include "core/settings/Settings.h"

#include <QLocale>

#include <utility>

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
    // Emptied before the reload, so that months fetched earlier can't answer it.
    vm_.monthCache().clear();
    vm_.reloadOnlineGames();
}

// The two sets are compared by size alone, which relies on them holding nothing outside the full
// sets. With three possible results, for example, two chosen count as a filter and all three
// don't.
bool AllGamesBrowserView::hasActiveFilters() const {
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
    setEditingSmartFolderID(SmartFolderEditingID{.kind = SmartFolderEditingID::Kind::existing, .id = id});
}

void AllGamesBrowserView::setAnalysisFilterID(const QString& id) {
    const bool changed = analysisFilterID_ != id;
    analysisFilterID_ = id;
    // An unchanged id still recounts, but the table keeps its position and no signal goes out. On
    // a change the signal comes last, after the list has been refreshed or marked as new.
    if (changed)
        showNewList();
    else
        refreshCounts();
    if (changed)
        emit analysisFilterIDChanged();
}

// Doesn't compare with the old criteria: setting equal ones again also starts a new list.
void AllGamesBrowserView::setExternalPrefilter(std::optional<SmartFolderCriteria> criteria) {
    externalPrefilter_ = std::move(criteria);
    if (statisticsBanner_)
        statisticsBanner_->setPrefilter(externalPrefilter_);
    showNewList();
}

void AllGamesBrowserView::clearExternalPrefilter() {
    setExternalPrefilter(std::nullopt);
}

void AllGamesBrowserView::setNavigator(Navigator* navigator) {
    navigator_ = navigator;
    watchNavigator();
}

void AllGamesBrowserView::leavePositionSearch() {
    if (navigator_)
        navigator_->setActivePositionSearch(std::nullopt);
    // The result is dropped before the place changes, so nothing refreshed by setPlace can read
    // the old targets. Outside the position place the search is cleared and the user stays where
    // they are.
    positionResult_.reset();
    positionSearchRestored_ = true;
    if (place_.kind() == BrowserPlace::Kind::position)
        setPlace(BrowserPlace::all());
}

void AllGamesBrowserView::openAccountsSettings() {
    // The qualifier is needed: the member of the same name hides the free function. Without a
    // navigator an empty function is passed for opening the window.
    corvane::openAccountsSettings(appState_.services().settings,
                                  navigator_ ? navigator_->openSettingsWindow : std::function<void()>());
}

PlaceFilter AllGamesBrowserView::placeFilter() const {
    const GameLibrary& library = appState_.gameLibrary();
    const AppServices& services = appState_.services();
    // positionResult points into this view's member and isn't a copy, so the filter must be used
    // before positionResult_ is next changed or reset. displayedItems does so at once.
    PlaceFilter filter{.place = place_,
                       .analysisFilterID = analysisFilterID_,
                       .externalPrefilter = externalPrefilter_,
                       .positionResult = positionResult_ ? &*positionResult_ : nullptr,
                       .smartFolder = std::nullopt,
                       .myNames = library.myNames(),
                       .analyzedLibraryIDs = {},
                       .analyzedSourceIDs = {}};
    // Looked up on every call, so edited criteria count from the next refresh; a deleted smart
    // folder leaves the field empty.
    if (place_.kind() == BrowserPlace::Kind::smartFolder)
        filter.smartFolder = library.smartFolderWithID(place_.id());
    if (services.libraryAnalysisStatus)
        filter.analyzedLibraryIDs = services.libraryAnalysisStatus->analyzedGameIDs();
    if (services.batchQueue)
        filter.analyzedSourceIDs = services.batchQueue->analyzedSourceIDs();
    return filter;
}

DisplayedItems AllGamesBrowserView::displayedItems() {
    const GameLibrary& library = appState_.gameLibrary();
    return corvane::displayedItems(vm_, library.games(), library.gamesVersion(), placeFilter());
}

void AllGamesBrowserView::showNewList() {
    // The mark outlives a hold. Two filter changes made while holdingNewList_ is set cost no
    // refresh, and the next refreshCounts treats the list as new once.
    newList_ = true;
    if (!holdingNewList_)
        refreshCounts();
}

void AllGamesBrowserView::refreshCounts() {
    // Reads and clears the mark in one step, so a single refresh starts from the top; later ones,
    // such as after a game is tagged, pass false to the table.
    const bool fromTop = std::exchange(newList_, false);
    // Added, moved, tagged or deleted games change what the selection offers.
    if (!selectedIDs_.isEmpty())
        refreshSelectionBar();
    // Without a footer the refresh ends here, before the items are computed.
    if (!tableFooter_)
        return;
    const DisplayedItems shown = displayedItems();
    tableFooter_->setLibraryLoading(appState_.gameLibrary().isLoading());
    tableFooter_->setCounts(shown.items.size(), shown.total);
    // Called for its effect of updating the banner and sidebar; the returned widget isn't needed
    // here.
    positionSearchHeader(shown.items.size(), shown.total);
    if (tableSection_)
        tableSection_->setItems(shown.items, fromTop);
    // Rows, or a load that may bring some (online pages, the library's own
    // files after a launch), keep the table.
    const bool empty = shown.items.isEmpty() && !vm_.isLoading() && !appState_.gameLibrary().isLoading();
    // Stays unset when the list has rows or is still loading. Zero rows during an online load, for
    // example, keep the table and choose no state.
    std::optional<BrowserEmptyState> shownState;
    if (empty && emptyStateView_) {
        // One snapshot feeds the state, its actions and its message, so the three can't disagree.
        const EmptyStateInputs inputs = emptyStateInputs();
        const BrowserEmptyState state = corvane::emptyState(inputs);
        emptyStateView_->setState(state, emptyStateActions(state, inputs), emptyStateMessage(state, inputs));
        shownState = state;
    }
    if (gamesTable_)
        gamesTable_->showEmptyState(empty);
    // Also runs when there are rows, which clears the state remembered from an earlier empty list.
    showOnlineState(shownState);
}

void AllGamesBrowserView::showOnlineState(std::optional<BrowserEmptyState> emptyState) {
    shownEmptyState_ = emptyState;
    const bool lists = listsOnlineGames(place_.kind());
    if (tableFooter_)
        tableFooter_->setListsOnlineGames(lists);
    // An empty place that tells the failure itself needs no banner to repeat it.
    const bool toldByEmptyState = emptyState && (*emptyState == BrowserEmptyState::offline ||
                                                 *emptyState == BrowserEmptyState::onlineLoadFailed);
    // After a failed load, an online place with rows gets the message in the banner, while an
    // empty one in the onlineLoadFailed state passes none. Places that don't list online games
    // never pass one.
    if (onlineErrorBanner_)
        onlineErrorBanner_->setMessage(lists && !toldByEmptyState ? vm_.errorMessage() : std::nullopt);
}

// Both builds and updates the banner. The first call creates it without a parent and returns it
// for the caller to place; later calls reuse the same widget, so the signals are connected once.
QWidget* AllGamesBrowserView::positionSearchHeader(qsizetype shown, qsizetype total) {
    if (!positionBanner_) {
        positionBanner_ = new PositionSearchBanner(appState_.services().tooltips);
        connect(positionBanner_, &PositionSearchBanner::editRequested, this,
                &AllGamesBrowserView::editPositionQuery);
        connect(positionBanner_, &PositionSearchBanner::clearRequested, this,
                &AllGamesBrowserView::leavePositionSearch);
        connect(positionBanner_, &PositionSearchBanner::studyChosen, this,
                &AllGamesBrowserView::openStudyMatch);
    }
    const std::optional<PositionQuery> active =
        navigator_ ? navigator_->activePositionSearch() : std::optional<PositionQuery>();
    const qsizetype found = positionResult_ ? positionResult_->targets.size() : 0;
    // What the sidebar depends on here: the searched position and its number of targets. Going
    // from 12 to 13 targets refreshes it, while a filter that only changes how many of the 12 are
    // shown doesn't.
    const std::pair<std::optional<QString>, qsizetype> sidebarPosition{
        active ? std::optional<QString>(active->fen) : std::nullopt, found};
    if (sidebarFeed_ && sidebarPosition != sidebarPosition_) {
        // Stored before the refresh, so a call that comes back here during it finds the pair equal
        // and stops.
        sidebarPosition_ = sidebarPosition;
        sidebarFeed_->refresh();
    }
    const bool showing = active && place_.kind() == BrowserPlace::Kind::position;
    positionBanner_->setVisible(showing);
    // Hidden, the banner needs no content, and `active` may be empty, so this return also guards
    // the reads of active->fen below.
    if (!showing)
        return positionBanner_;
    const Settings* settings = appState_.services().settings;
    const QList<StudyMatch> studies = positionResult_ ? positionResult_->studies : QList<StudyMatch>();
    // `found` counts the search's targets before other filters, unlike `shown`. Without settings
    // there is no theme and the piece style falls back to a fixed one; with settings but no stored
    // theme, "brown" applies.
    positionBanner_->setContent(
        {.position = chess::Position::fromFen(active->fen.toStdString()),
         .title = positionSearchTitle(found, studies.size()),
         .hint = positionSearchHintLine(shown, total, found),
         .studies = studies,
         .theme = settings ? BoardThemeInfo::fromRawValue(settings->string(
                                 QLatin1String(BoardThemeInfo::settingsKey), QStringLiteral("brown")))
                           : std::nullopt,
         .pieceStyle = settings ? PieceStyleInfo::stored(*settings) : PieceStyle::miravel});
    return positionBanner_;
}

void AllGamesBrowserView::openStudyMatch(const StudyMatch& match) {
    // Opened first, at the matching move, because the next call reveals whichever session has the
    // focus.
    appState_.openStudy(match.entry, match.ply, match.path, true);
    appState_.revealFocusedSession();
}

// Each call makes a new section and points positionOnlineSection_ at it, so later refreshes reach
// the latest one.
QWidget* AllGamesBrowserView::positionOnlinePanel() {
    auto* section = new PositionOnlineSection(appState_.services().tooltips);
    positionOnlineSection_ = section;
    connect(section, &PositionOnlineSection::expandToggled, this,
            [this] { setPositionOnlineExpanded(!positionOnlineExpanded()); });
    connect(section, &PositionOnlineSection::heightDragged, this,
            &AllGamesBrowserView::setPositionOnlineHeight);
    connect(section, &PositionOnlineSection::openRequested, this, &AllGamesBrowserView::openOnlineHit);
    connect(section, &PositionOnlineSection::addRequested, this, &AllGamesBrowserView::addOnlineHitToLibrary);
    connect(section, &PositionOnlineSection::connectRequested, this,
            &AllGamesBrowserView::openAccountsSettings);
    // Every browser window shares the two choices.
    if (Settings* settings = appState_.services().settings)
        connect(settings, &Settings::changed, section, [this](const QString& key) {
            if (key == QLatin1String(positionOnlineExpandedKey) ||
                key == QLatin1String(positionOnlineHeightKey))
                refreshPositionOnlineSection();
        });
    connect(this, &AllGamesBrowserView::placeChanged, section, [this] { refreshPositionOnlineSection(); });
    // Fills the section at once, since changes made before it existed sent it nothing.
    refreshPositionOnlineSection();
    return section;
}

void AllGamesBrowserView::setPositionOnline(const PositionOnlineState& state) {
    // Kept even without a section, so a panel created later starts from the latest state.
    positionOnline_ = state;
    refreshPositionOnlineSection();
}

void AllGamesBrowserView::refreshPositionOnlineSection() {
    if (!positionOnlineSection_)
        return;
    // Hidden outside the position place but still given its inputs, so it is up to date when it
    // reappears.
    positionOnlineSection_->setVisible(place_.kind() == BrowserPlace::Kind::position);
    positionOnlineSection_->setInputs(positionOnline_, positionOnlineExpanded(), positionOnlineHeight());
}

void AllGamesBrowserView::openOnlineHit(const OnlineGameHit& hit) {
    const std::optional<OnlineGamePGNSource> source = hit.pgnSource();
    if (!source)
        return;
    const OnlineExplorerTasks::Services& lichess = appState_.services().lichessGames;
    // A source with a web address opens as a page; one without is opened as a masters game through
    // the lichess services. A hit without a source was already dropped above.
    if (const std::optional<QString> page = source->webURL(lichess.siteRoot))
        OnlineExplorerTasks::openOnlineGamePage(appState_, *page);
    else
        OnlineExplorerTasks::openOnlineMastersGame(appState_, lichess, hit, *source);
}

void AllGamesBrowserView::addOnlineHitToLibrary(const OnlineGameHit& hit) {
    if (const std::optional<OnlineGamePGNSource> source = hit.pgnSource())
        OnlineExplorerTasks::addOnlineGameToLibrary(appState_, appState_.services().lichessGames, *source);
}

} // namespace corvane

namespace corvane {

// Splits the rows into library ids and online ids. Order is kept within each list but not between
// them: library A, online B, library C give [A, C] and [B]. A row that is neither adds nothing.
std::unique_ptr<QMimeData> AllGamesBrowserView::pasteboardItem(const QList<const UnifiedGameItem*>& items) {
    QList<QUuid> gameIDs;
    QStringList onlineIDs;
    for (const UnifiedGameItem* item : items) {
        if (const LibraryGame* game = item->libraryGame())
            gameIDs << game->id();
        else if (const OnlineGame* game = item->onlineGame())
            onlineIDs << game->id;
    }
    return LibraryGameDragPayload::pasteboardItem(gameIDs, onlineIDs);
}

void AllGamesBrowserView::setRowMenuProvider(std::function<QMenu*(const UnifiedGameItem&)> provider) {
    rowMenuProvider_ = std::move(provider);
    // The table gets the member, not the parameter, which has just been moved from. Without a
    // table the provider is simply kept.
    if (tableSection_)
        tableSection_->setMenuProvider(rowMenuProvider_);
}

} // namespace corvane
