/*
 * Holds the browser's state and spreads each change of it to the sidebar, the table, the header
 * and the selection bar. The constructor gives the shell builder functions for its areas and
 * connects the view model, the library and the optional services to the refresh methods. Changes
 * of filter, order or place go to `showNewList`, while changes of content or of loading state go
 * to `refreshCounts`. Setters store the new value first, update the widgets next and emit their
 * signal last, and only on a real change, which stops the echoes between this view and its
 * children. Widgets made by the builders are held in `QPointer`s and may be absent.
 */
#include "app/browser/AllGamesBrowserView.h"

#include "app/browser/EmptyStateView.h"
#include "app/browser/GameRowMenu.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/LibrarySidebarFeed.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/hub/HubButton.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/state/DroppedFiles.h"
#include "core/studies/TagsStore.h"
#include "core/util/ToastSink.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A free function because its result is passed to the base class constructor, when this view's
// members do not exist yet. The closure owns the callback but only refers to `appState`, which
// must outlive it.
BrowserShellView::ViewBuilder hubButtonBuilder(AppState& appState, std::function<void()> onReturnToHub) {
    return [&appState, onReturnToHub = std::move(onReturnToHub)] {
        return hubReturnButton(nullptr, appState, onReturnToHub);
    };
}

} // namespace

// The base class is built before the members, so its arguments use the `appState` parameter and
// not `appState_`. The row menu lambda may capture `this` at that point because it is only stored,
// and reads the members when it is called.
AllGamesBrowserView::AllGamesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                         QWidget* parent)
    : BrowserShellView({.title = QStringLiteral("Toutes les parties")},
                       hubButtonBuilder(appState, std::move(onReturnToHub)), appState.services().tooltips,
                       parent),
      appState_(appState), vm_(appState.services().background),
      rowMenuProvider_([this](const UnifiedGameItem& item) { return gameRowMenu(*this, appState_, item); }) {
    setObjectName(QStringLiteral("corvane.browser.allGames"));
    // Files from a file manager; the sidebar's rows take dragged games before it.
    setAcceptDrops(true);
    // Before the first build of the rows, which these serve: without the
    // library's own keys it would work out every game's on the UI thread.
    vm_.setBatchQueue(appState.services().batchQueue);
    // Captures the library itself by reference, not this view; the library must live as long as
    // the view model can call it.
    vm_.setSourceKeysOf([&library = appState.gameLibrary()](const QList<LibraryGame>& games) {
        return library.sourceKeysOf(games);
    });
    // The builders reach this object's members, so they are set once it is whole.
    setFields({.title = QStringLiteral("Toutes les parties"),
               .showBackButton = false,
               .onBack = [] {},
               .toolbarLeading = [this] { return toolbarLeadingItems(); },
               .toolbarTrailing = [this] { return toolbarTrailingItems(); },
               .sidebar = [this] { return sidebarColumn(); },
               .content = [this] { return gamesTableSection(); },
               .selectedCount = selectedIDs_.size(),
               .onClearSelection = [this] { clearSelection(); },
               .actions = [this] { return batchActions(); },
               .showSidebar = sidebarVisible_});
    const AppServices& services = appState.services();
    // Without an importer the fetch function is left empty, and the other sources are passed on as
    // they are, null included.
    vm_.setOnlineSources({.fetch = services.onlineImporter
                                       ? OnlineSources::fetchFrom(*services.onlineImporter)
                                       : OnlineSources::Fetch(),
                          .accounts = services.onlineAccounts,
                          .rateLimits = services.onlineRateLimits,
                          .journal = services.journal,
                          .currentMonth = {}});
    // These change which rows are listed or their order, so the list starts again from its first
    // row. The signals below refresh the counts instead, which leaves the reader's place in the
    // list alone.
    for (auto changed :
         {&AllGamesBrowserViewModel::searchTextChanged, &AllGamesBrowserViewModel::sortChanged,
          &AllGamesBrowserViewModel::sidebarSortIDChanged, &AllGamesBrowserViewModel::selectedMonthChanged,
          &AllGamesBrowserViewModel::includeTimeClassesChanged,
          &AllGamesBrowserViewModel::showOnlyResultsChanged,
          &AllGamesBrowserViewModel::showOnlyNonImportedChanged,
          &AllGamesBrowserViewModel::showOnlyInAnalysisQueueChanged})
        connect(&vm_, changed, this, &AllGamesBrowserView::showNewList);
    connect(&vm_, &AllGamesBrowserViewModel::onlineGamesChanged, this, &AllGamesBrowserView::refreshCounts);
    // The empty state reads these too.
    for (auto changed : {&AllGamesBrowserViewModel::isLoadingChanged,
                         &AllGamesBrowserViewModel::reachedEndOfOnlineHistoryChanged})
        connect(&vm_, changed, this, &AllGamesBrowserView::refreshCounts);
    // Told as soon as an account fails, while the others still load.
    connect(&vm_, &AllGamesBrowserViewModel::errorMessageChanged, this,
            [this] { showOnlineState(shownEmptyState_); });
    // This service and the ones tested below may be missing; the browser then works without their
    // updates.
    if (OnlineAccountsStore* accounts = services.onlineAccounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &AllGamesBrowserView::refreshCounts);
    if (NetworkMonitor* network = services.network)
        connect(network, &NetworkMonitor::isOnlineChanged, this, &AllGamesBrowserView::refreshCounts);
    // The rows are cached per content revision, which has already moved when
    // the games' change is told: a save needs no refresh.
    connect(&appState.gameLibrary(), &GameLibrary::isBuildingIndexChanged, this,
            &AllGamesBrowserView::refreshCounts);
    // The position search depends on the state of the studies as well as on the library, so both
    // the start and the end of the index's building must reach the counts.
    StudyPositionIndex& studiesIndex = appState.studiesStore().positionIndex();
    connect(&studiesIndex, &StudyPositionIndex::isBuildingChanged, this, &AllGamesBrowserView::refreshCounts);
    connect(&studiesIndex, &StudyPositionIndex::isReadyChanged, this, &AllGamesBrowserView::refreshCounts);
    // A renamed tag renames it in the saved view's summary.
    if (TagsStore* tags = services.tags)
        connect(tags, &TagsStore::tagsChanged, this, &AllGamesBrowserView::refreshSavedViewBar);
    // An edited saved view can change its name, its summary and the games it matches, hence the
    // three refreshes.
    connect(&appState.gameLibrary(), &GameLibrary::smartFoldersChanged, this, [this] {
        refreshTitle();
        refreshSavedViewBar();
        refreshCounts();
    });
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, &AllGamesBrowserView::refreshCounts);
    // An empty library's files bring no change of the games, only their end.
    connect(&appState.gameLibrary(), &GameLibrary::loaded, this, &AllGamesBrowserView::refreshCounts);
    // Comes last, once the view model has its sources and the shell its builders.
    wireReactions();
}

// The table reports its own selection through this method too, and is given the ids back. The
// comparison has to be made before the move, and it ends that round trip: equal ids refresh no bar
// and emit nothing. The signal comes last so that listeners, such as the analyse button, read the
// new selection.
void AllGamesBrowserView::setSelectedIDs(QSet<QString> ids) {
    const bool changed = selectedIDs_ != ids;
    selectedIDs_ = std::move(ids);
    if (gamesTable_)
        gamesTable_->setSelectedIDs(selectedIDs_);
    if (changed)
        refreshSelectionBar();
    if (changed)
        emit selectedIDsChanged();
}

void AllGamesBrowserView::refreshTitle() {
    // A saved view is named in the header, as the sidebar names it.
    std::optional<SmartFolder> view;
    // The lookup yields nothing for a saved view that no longer exists, and the title then falls
    // back to the general one.
    if (place_.kind() == BrowserPlace::Kind::smartFolder)
        view = appState_.gameLibrary().smartFolderWithID(place_.id());
    const QString title = view ? view->name : QStringLiteral("Toutes les parties");
    // Nothing is set while the header has no label, or when the text is already right.
    if (titleLabel() && titleLabel()->text() != title)
        setTitle(title);
}

// Reduces the selection to a count and two flags and touches the shell only when one of them
// differs from what is shown. Going from two library games to one library and one online game
// keeps the count at 2 but sets `hasOnline`, so only the actions are replaced; going from three
// games to two passes a new count.
void AllGamesBrowserView::refreshSelectionBar() {
    const QList<UnifiedGameItem> items = selectedItems();
    SelectionShape shape{.count = items.size(), .hasOnline = false, .hasLibrary = false};
    // The conditional picks which flag to set, so a mixed selection ends with both true.
    for (const UnifiedGameItem& item : items)
        (item.isLocal() ? shape.hasLibrary : shape.hasOnline) = true;
    // A rebuild would take an open menu's button away under it.
    if (shape == shownSelection_)
        return;
    // Must be read before `shownSelection_` is overwritten on the next line.
    const bool countChanged = shape.count != shownSelection_.count;
    shownSelection_ = shape;
    if (countChanged)
        setSelectedCount(shape.count);
    else
        setActions([this] { return batchActions(); });
}

void AllGamesBrowserView::clearSelection() {
    setSelectedIDs({});
}

// The shell is told each time, but the signal is sent only when the value differs, so the toggle
// button is not redrawn for nothing.
void AllGamesBrowserView::setSidebarVisible(bool visible) {
    const bool changed = sidebarVisible_ != visible;
    sidebarVisible_ = visible;
    setShowSidebar(visible);
    if (changed)
        emit sidebarVisibleChanged();
}

// The one way to change place, used by the sidebar, by a newly saved view and by other callers. A
// new place restarts the list from the top; the same place given again only refreshes the counts.
void AllGamesBrowserView::setPlace(const BrowserPlace& place) {
    const bool changed = !(place_ == place);
    // Stored before the sidebar is told. If the sidebar answers with `placeChanged`, this method
    // runs again, finds both places equal and goes no further than a refresh, instead of looping.
    place_ = place;
    if (BrowserSidebarView* shown = sidebar(); shown && !(shown->place() == place))
        shown->setPlace(place);
    refreshTitle();
    refreshSavedViewBar();
    if (changed)
        showNewList();
    else
        refreshCounts();
    if (changed)
        emit placeChanged();
}

// Builds the sidebar with its feed, which is a child of the sidebar and is destroyed with it;
// `sidebarFeed_` then becomes null by itself.
QWidget* AllGamesBrowserView::sidebarColumn() {
    auto* sidebar = new BrowserSidebarView(appState_.services().tooltips);
    sidebar->setFixedWidth(BrowserSidebarView::sidebarWidth);
    sidebarFeed_ = new LibrarySidebarFeed(
        appState_, vm_, *sidebar, [this](BrowserSidebarInputs& in) { setSidebarActions(in); }, sidebar);
    // Set before the connection below, so that restoring the place is not taken for a choice made
    // in the sidebar.
    sidebar->setPlace(place_);
    connect(sidebar, &BrowserSidebarView::placeChanged, this, &AllGamesBrowserView::setPlace);
    return sidebar;
}

// Builds the table with the bars above it, its footer, its empty state and the panel below. The
// member pointers are filled along the way, because the refresh methods reach these widgets
// through them. The top bars are added in a fixed order: rate limit, online error, saved view,
// statistics filter, position search.
QWidget* AllGamesBrowserView::gamesTableSection() {
    auto* section = new GamesTableSection(appState_, vm_);
    tableSection_ = section;
    rateLimitBanner_ = new RateLimitBanner(appState_.services().onlineRateLimits, {});
    section->addTopBar(rateLimitBanner_);
    onlineErrorBanner_ = new OnlineErrorBanner;
    section->addTopBar(onlineErrorBanner_);
    savedViewBar_ = new SavedViewBar;
    connect(savedViewBar_, &SavedViewBar::editRequested, this, &AllGamesBrowserView::editSavedView);
    section->addTopBar(savedViewBar_);
    // The place may have been set before this bar existed, so the bar is brought up to date here
    // and does not wait for the next change.
    refreshSavedViewBar();
    statisticsBanner_ = new StatisticsFilterBanner;
    statisticsBanner_->setPrefilter(externalPrefilter_);
    connect(statisticsBanner_, &StatisticsFilterBanner::clearRequested, this,
            &AllGamesBrowserView::clearExternalPrefilter);
    section->addTopBar(statisticsBanner_);
    // The zeros are placeholders; the header is refreshed with the counts.
    section->addTopBar(positionSearchHeader(0, 0));
    tableFooter_ =
        new GamesTableFooter(vm_, appState_.services().onlineAccounts, appState_.services().tooltips);
    section->table().setFooter(tableFooter_);
    // The section owns the table; this only points into it and becomes null when the table is
    // destroyed.
    gamesTable_ = &section->table();
    emptyStateView_ = new EmptyStateView;
    connect(emptyStateView_, &EmptyStateView::actionTriggered, this,
            [this](EmptyStateAction::Kind kind, QPushButton* button) { runEmptyStateAction(kind, button); });
    gamesTable_->setEmptyStateView(emptyStateView_);
    section->addBottomPanel(positionOnlinePanel());
    connect(section, &GamesTableSection::itemActivated, this, &AllGamesBrowserView::openItem);
    connect(section, &GamesTableSection::selectedIDsChanged, this,
            [this](const QSet<QString>& ids) { setSelectedIDs(ids); });
    section->setPasteboardItem(&AllGamesBrowserView::pasteboardItem);
    section->setMenuProvider(rowMenuProvider_);
    // Left until the footer, banners and empty state are in place, since it is what first fills
    // them.
    refreshCounts();
    return section;
}

// Opens under `anchor`, or near the top of the view when there is none. A popover already open is
// closed first, so there is never a second one in use.
void AllGamesBrowserView::showAddAccountPopover(QWidget* anchor) {
    if (addAccountPopover_)
        addAccountPopover_->close();
    // The closure closes the popover that holds it, known once it is made.
    auto self = std::make_shared<QPointer<AddAccountPopover>>();
    auto* popover = new AddAccountPopover(
        [this, self](OnlinePlatform platform, const QString& name, bool sessionOnly) {
            // The account is handled before the popover closes. The weak pointer is tested because
            // the popover may already have been destroyed by then.
            addOrConsultAccount(platform, name, sessionOnly);
            if (*self)
                (*self)->close();
        },
        this);
    *self = popover;
    popover->setAttribute(Qt::WA_DeleteOnClose);
    takeColorScheme(popover, colorSchemeOf(this));
    if (anchor) {
        placePopupUnder(popover, anchor);
    } else {
        // The width is only right after the size is adjusted, and the centring needs it: in a view
        // 1200 wide, a popover 300 wide starts at x = 450, 48 pixels from the top.
        popover->adjustSize();
        popover->move(mapToGlobal(QPoint((width() - popover->width()) / 2, 48)));
    }
    popover->show();
    popover->usernameField()->setFocus();
    addAccountPopover_ = popover;
}

void AllGamesBrowserView::dragEnterEvent(QDragEnterEvent* event) {
    DroppedFiles::enter(event);
}

void AllGamesBrowserView::dropEvent(QDropEvent* event) {
    DroppedFiles::drop(event, this, [this](const QList<QUrl>& files) { openDroppedFiles(files); });
}

// Treats each dropped file on its own, so one refused file does not stop the others. Dropping
// a.pgn, b.txt and c.png opens the first and shows a single message for the other two.
void AllGamesBrowserView::openDroppedFiles(const QList<QUrl>& urls) {
    bool refused = false;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // Tested before the file type, as a folder may itself have a name ending in .pgn. Each
        // folder gets its own error.
        if (QFileInfo(path).isDir())
            appState_.ui().presentError(DroppedFiles::folderRefusal(path), window());
        else if (DroppedFiles::isPGN(path))
            appState_.openPGNFile(path, window());
        else
            refused = true;
    }
    if (refused)
        toastError(QString::fromUtf8(DroppedFiles::notPGNMessage));
}

void AllGamesBrowserView::refreshLibraryAnalysisStatus() {
    if (LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus)
        status->refreshFromKnownKeys(appState_.gameLibrary().games());
}

// Collects the bare games from the view model's entries and starts a pass over them. Without the
// summaries service nothing happens; with no online games the pass is still started, with an empty
// list.
void AllGamesBrowserView::startOnlineAnalysisSummaries() {
    OnlineAnalysisSummaries* summaries = appState_.services().onlineSummaries;
    if (!summaries)
        return;
    QList<OnlineGame> games;
    games.reserve(vm_.onlineGames().size());
    for (const OnlineGameEntry& entry : vm_.onlineGames())
        games.push_back(entry.game);
    summaries->start(games);
}

} // namespace corvane
