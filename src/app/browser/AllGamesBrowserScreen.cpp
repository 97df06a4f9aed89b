/*
 * Ties the games browser view to its reactions. The port class answers their reads from the view,
 * its view model, the navigator and the app services, and carries out their actions there. Signals
 * from those sources all end in reactToChange(), while show and hide events become appear and
 * disappear. The two task ID methods turn the current state into strings whose change restarts a
 * search. The rest opens the position builder and keeps the online panel's size and expansion in
 * the settings.
 */
#include "app/board/PositionBuilderSheet.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/packs/PackSheets.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"

#include <QShowEvent>

namespace corvane {

// The games browser as its reactions see it.
class AllGamesBrowserScreenPort : public AllGamesBrowserPort {
  public:
    explicit AllGamesBrowserScreenPort(AllGamesBrowserView& view) : view_(view) {}

    // Builds a new snapshot by value on each call. Without an accounts store or a navigator the
    // fields keep their defaults, so they never look changed. Games enter as counts, not as lists.
    AllGamesBrowserWatched watched() const override {
        const AppServices& services = view_.appState_.services();
        AllGamesBrowserWatched now;
        if (services.onlineAccounts)
            now.accounts = services.onlineAccounts->accounts();
        now.onlineGameCount = view_.vm_.onlineGames().size();
        now.libraryGameCount = view_.appState_.gameLibrary().games().size();
        now.selectedMonth = view_.vm_.selectedMonth();
        if (Navigator* navigator = view_.navigator_)
            now.pendingPositionSearch = navigator->pendingPositionSearch();
        now.place = view_.place_;
        now.analysisFilterID = view_.analysisFilterID_;
        now.searchText = view_.vm_.searchText();
        // Both keys are computed from the navigator's active query, so a query just set through
        // this port already shows in the next snapshot.
        now.positionSearchTaskID = view_.positionSearchTaskID();
        now.onlinePositionTaskID = view_.onlinePositionTaskID();
        return now;
    }

    std::optional<SmartFolderCriteria> pendingAllGamesFilter() const override {
        // The navigator may be absent: reads then give nothing and writes are dropped, here and in
        // the methods below.
        return view_.navigator_ ? view_.navigator_->pendingAllGamesFilter() : std::nullopt;
    }
    void clearPendingAllGamesFilter() override {
        if (view_.navigator_)
            view_.navigator_->setPendingAllGamesFilter(std::nullopt);
    }
    void clearPendingPositionSearch() override {
        if (view_.navigator_)
            view_.navigator_->setPendingPositionSearch(std::nullopt);
    }
    std::optional<PositionQuery> activePositionSearch() const override {
        return view_.navigator_ ? view_.navigator_->activePositionSearch() : std::nullopt;
    }
    void setActivePositionSearch(const PositionQuery& query) override {
        if (view_.navigator_)
            view_.navigator_->setActivePositionSearch(query);
    }
    bool positionPlaceIsCurrent() const override {
        // False without a navigator, so no position place is restored in that case.
        return view_.navigator_ && view_.navigator_->positionPlaceIsCurrent();
    }
    void setPositionPlaceIsCurrent(bool current) override {
        if (view_.navigator_)
            view_.navigator_->setPositionPlaceIsCurrent(current);
    }

    void setExternalPrefilter(const SmartFolderCriteria& criteria) override {
        view_.setExternalPrefilter(criteria);
    }
    void clearSelection() override { view_.clearSelection(); }
    void setPlace(const BrowserPlace& place) override { view_.setPlace(place); }
    bool positionSearchRestored() const override { return view_.positionSearchRestored_; }
    // The port can only raise this flag, never lower it, so hiding and showing the view again does
    // not bring back the position place a second time.
    void setPositionSearchRestored() override { view_.positionSearchRestored_ = true; }
    void setPositionResult(std::optional<PositionSearchResult> result) override {
        // Stored before the refresh, so that the counts are worked out with the new result.
        view_.positionResult_ = std::move(result);
        view_.refreshCounts();
    }
    void setPositionOnline(const PositionOnlineState& state) override { view_.setPositionOnline(state); }

    void refreshLibraryAnalysisStatus() override { view_.refreshLibraryAnalysisStatus(); }
    void reloadOnlineGames() override { view_.vm_.reloadOnlineGames(); }
    void loadMonth(const YearMonth& month) override { view_.vm_.loadMonth(month); }
    void startOnlineAnalysisSummaries() override { view_.startOnlineAnalysisSummaries(); }

    // The library's index answers at once; the studies' matches come with their own search.
    void searchPosition(const PositionQuery& query, std::stop_token,
                        std::function<void(PositionSearchResult)> done) override {
        // Calls back before returning, so the stop token has nothing to interrupt and is left
        // unnamed. The run was already made current by then, which lets its result through.
        done(computePositionSearch(query, view_.appState_.gameLibrary(), view_.appState_.studiesStore()));
    }
    bool isOnline() const override {
        const NetworkMonitor* network = view_.appState_.services().network;
        // Without a monitor the app counts as online, so the lookup is tried rather than refused.
        return !network || network->isOnline();
    }
    void fetchOnlinePositionGames(const PositionQuery& query, std::stop_token stop,
                                  std::function<void(OnlinePositionGames)> done) override {
        const auto& fetch = view_.appState_.services().onlinePositionGames;
        if (!fetch) {
            // With no lookup service the answer is a failure given at once; the caller has already
            // shown loading, which this replaces.
            done({OnlinePositionGames::Kind::failed, {}});
            return;
        }
        fetch(query.fen, std::move(stop), std::move(done));
    }

  private:
    AllGamesBrowserView& view_;
};

// The children go after this body: a signal they send on the way finds no reactions.
AllGamesBrowserView::~AllGamesBrowserView() {
    // The reactions hold a reference to the port, so they go first. Their end also expires the
    // callbacks of searches still running.
    reactions_.reset();
    screenPort_.reset();
}

void AllGamesBrowserView::wireReactions() {
    // The port must exist before the reactions that refer to it, and both before the connections,
    // whose signals lead to them.
    screenPort_ = std::make_unique<AllGamesBrowserScreenPort>(*this);
    reactions_ = std::make_unique<AllGamesBrowserReactions>(*screenPort_);
    // One handler serves all signals: changed() finds out by comparison what differs, so a signal
    // that leaves the watched values alone costs only a snapshot.
    const auto changed = [this] { reactToChange(); };
    if (OnlineAccountsStore* accounts = appState_.services().onlineAccounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, changed);
    for (auto signal :
         {&AllGamesBrowserViewModel::onlineGamesChanged, &AllGamesBrowserViewModel::selectedMonthChanged,
          &AllGamesBrowserViewModel::searchTextChanged})
        connect(&vm_, signal, this, changed);
    // The library's revision and index state, like the studies' entries and index below, are parts
    // of the position search key. Without these signals a search would not be run again when its
    // sources change.
    GameLibrary& library = appState_.gameLibrary();
    for (auto signal :
         {&GameLibrary::gamesChanged, &GameLibrary::revisionChanged, &GameLibrary::isBuildingIndexChanged})
        connect(&library, signal, this, changed);
    connect(&appState_.studiesStore(), &StudiesStore::entriesChanged, this, changed);
    StudyPositionIndex& studiesIndex = appState_.studiesStore().positionIndex();
    connect(&studiesIndex, &StudyPositionIndex::isReadyChanged, this, changed);
    connect(&studiesIndex, &StudyPositionIndex::isBuildingChanged, this, changed);
    connect(this, &AllGamesBrowserView::placeChanged, this, changed);
    connect(this, &AllGamesBrowserView::analysisFilterIDChanged, this, changed);
    new PackExportSheetModifier(appState_, this);
}

// None once the view is going: its children's last signals find nothing to wake.
void AllGamesBrowserView::reactToChange() {
    if (reactions_)
        reactions_->changed();
}

void AllGamesBrowserView::watchNavigator() {
    // Call this after wireReactions(), since the reactions are used unchecked at the end.
    if (!navigator_)
        return;
    const auto changed = [this] { reactToChange(); };
    connect(navigator_, &Navigator::pendingPositionSearchChanged, this, changed);
    connect(navigator_, &Navigator::activePositionSearchChanged, this, changed);
    // Picks up a request the navigator already held before the connections were made. If the view
    // is not shown yet, this only records it, and appear() takes it later.
    reactions_->changed();
}

// Each appearance, not a window coming back from the task bar.
void AllGamesBrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reactions_->appear();
}

void AllGamesBrowserView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window sends a spontaneous hide, so the searches go on meanwhile.
    if (!event->spontaneous())
        reactions_->disappear();
}

QString AllGamesBrowserView::positionSearchTaskID() const {
    // An empty key stands for no search; starting the task without an active query just clears the
    // result.
    if (!navigator_ || !navigator_->activePositionSearch())
        return {};
    const GameLibrary& library = appState_.gameLibrary();
    const StudyPositionIndex& studies = appState_.studiesStore().positionIndex();
    const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // For example, query key K, revision 12, 3 study entries, a finished studies index and an idle
    // library index give "K|12|3|true|false". Revision 13 makes a different string, and so a new
    // search. A studies index that is ready but rebuilding counts as false, so the key changes
    // again once it is done.
    return QStringList{navigator_->activePositionSearch()->key, QString::number(library.contentRevision()),
                       QString::number(appState_.studiesStore().entries().size()),
                       text(studies.isReady() && !studies.isBuilding()), text(library.isBuildingIndex())}
        .join(u'|');
}

QString AllGamesBrowserView::onlinePositionTaskID() const {
    // Away from the position place the key is empty, which turns the online panel idle.
    if (!navigator_ || !navigator_->activePositionSearch() || place_.kind() != BrowserPlace::Kind::position)
        return {};
    // Only the query counts here: a library change repeats the local search but not the online
    // lookup.
    return navigator_->activePositionSearch()->key;
}

void AllGamesBrowserView::editPositionQuery() {
    const auto present = PositionBuilderSheet::presenter().get();
    if (!present)
        return;
    editingPositionQuery_ = true;
    PositionBuilderRequest request;
    request.start = chess::Position::standard();
    // The board opens on the searched position; if there is none, or its FEN does not parse, the
    // standard start stays.
    if (navigator_ && navigator_->activePositionSearch())
        if (auto start = chess::Position::fromFen(navigator_->activePositionSearch()->fen.toStdString()))
            request.start = *start;
    request.parent = window();
    // The sheet can outlive the view, so each callback checks this guarded pointer, which turns
    // null when the view is destroyed.
    QPointer<AllGamesBrowserView> self(this);
    request.onApply = [self](const chess::Position& position) {
        if (!self)
            return;
        self->editingPositionQuery_ = false;
        self->appState_.openCustomPosition(position);
    };
    request.onSearch = [self](const chess::Position& position) {
        if (!self)
            return;
        self->editingPositionQuery_ = false;
        // Goes straight to the reactions, not through the navigator's pending search, so there is
        // no request to clear afterwards.
        self->reactions_->runPositionSearch(PositionQuery(QString::fromStdString(position.fen())));
    };
    request.searchButtonTitle = QStringLiteral("Rechercher cette position");
    // "Annuler" calls neither action.
    request.onClose = [self] {
        if (self)
            self->editingPositionQuery_ = false;
    };
    present(request);
}

bool AllGamesBrowserView::positionOnlineExpanded() const {
    const Settings* settings = appState_.services().settings;
    // Expanded is the answer both without settings and, as the default passed along, when nothing
    // was saved.
    return settings ? settings->boolean(QLatin1String(positionOnlineExpandedKey), true) : true;
}

void AllGamesBrowserView::setPositionOnlineExpanded(bool expanded) {
    // Without settings the choice is not kept, and the getter goes on returning its default.
    if (Settings* settings = appState_.services().settings)
        settings->setValue(QLatin1String(positionOnlineExpandedKey), expanded);
}

double AllGamesBrowserView::positionOnlineHeight() const {
    const Settings* settings = appState_.services().settings;
    // 148 serves in both cases, no settings and no saved height; the two must stay equal.
    return settings ? settings->number(QLatin1String(positionOnlineHeightKey), 148) : 148;
}

void AllGamesBrowserView::setPositionOnlineHeight(double height) {
    if (Settings* settings = appState_.services().settings)
        settings->setValue(QLatin1String(positionOnlineHeightKey), height);
}

} // namespace corvane
