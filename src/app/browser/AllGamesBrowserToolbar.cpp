/*
 * Builds the widgets of the browser's toolbar, in a leading and a trailing group, along with the
 * menu buttons, the save-view popover and the small actions behind them. A control whose look
 * varies has a lambda that works out its text, icon, enabled state or tooltip from the current
 * state; the lambda is connected to the signals that can change the answer, then called once for
 * the first draw. The state itself stays in the view, its view model, the settings and the
 * services, so a click changes that state and the look follows. Several services are optional
 * pointers, and a missing one gives a default look rather than an error.
 */
#include "app/browser/AllGamesBrowserView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"
#include "app/tables/GameTableView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace corvane {

namespace {

// Passing `items` to the constructor installs the layout on it, so `items` must not have a layout
// yet. The layout then belongs to `items`, and widgets added to the row become its children.
QHBoxLayout* toolbarRow(QWidget* items) {
    auto* row = new QHBoxLayout(items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    return row;
}

// A borderless button showing one symbol, re-drawn as `look` says.
QToolButton* symbolButton(const QString& objectName) {
    // Created without a parent: the caller must add it to a row, which gives it one.
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

// The sidebar toggle, then the button that analyses the selection. The group is returned without a
// parent, so whoever places it takes ownership.
QWidget* AllGamesBrowserView::toolbarLeadingItems() {
    auto* items = new QWidget;
    QHBoxLayout* row = toolbarRow(items);
    AppTooltips* tooltips = appState_.services().tooltips;

    QToolButton* sidebarToggle = symbolButton(QStringLiteral("corvane.browser.sidebarToggle"));
    // Captures `this` rather than the flag's value, so each run reads the visibility of that
    // moment.
    const auto lookOfSidebar = [this, sidebarToggle, tooltips] {
        sidebarToggle->setIcon(tintedSymbol(sidebarVisible_ ? QStringLiteral("sidebar.left")
                                                            : QStringLiteral("sidebar.squares.left"),
                                            sidebarToggle));
        giveTooltip(tooltips, sidebarToggle,
                    sidebarVisible_ ? QStringLiteral("Replier la sidebar")
                                    : QStringLiteral("Déplier la sidebar"));
    };
    // The button is the connection's context: when the toolbar goes, the connection goes with it,
    // even if the view lives on, and the lambda cannot run on a deleted button.
    connect(this, &AllGamesBrowserView::sidebarVisibleChanged, sidebarToggle, lookOfSidebar);
    // The click does not redraw anything itself. `setSidebarVisible` emits `sidebarVisibleChanged`
    // on a real change, and that signal brings the new icon and tooltip, whoever asked for the
    // change.
    connect(sidebarToggle, &QToolButton::clicked, this, [this] { setSidebarVisible(!sidebarVisible_); });
    lookOfSidebar();
    row->addWidget(sidebarToggle);

    auto* analyze = new QPushButton(tintedSymbol(QStringLiteral("cpu"), items), QStringLiteral("Analyser"));
    analyze->setObjectName(QStringLiteral("corvane.browser.analyzeSelection"));
    analyze->setDefault(true);
    // Counts the games the selection resolves to, not the raw ids. With three ids of which one
    // game is gone, the text is "Analyser (2)"; one game gives a plain "Analyser", still enabled;
    // none disables the button.
    const auto lookOfAnalyze = [this, analyze, tooltips] {
        const qsizetype n = selectedItems().size();
        analyze->setText(n < 2 ? QStringLiteral("Analyser") : QStringLiteral("Analyser (%1)").arg(n));
        analyze->setEnabled(n > 0);
        giveTooltip(tooltips, analyze,
                    n > 0 ? QStringLiteral("Lancer l'analyse complète de la sélection")
                          : QStringLiteral("Sélectionnez une ou plusieurs parties pour les analyser"));
    };
    // The three signals have the same signature, so their member pointers fit one braced list. The
    // place and the analysis filter matter because `selectedItems` resolves the ids through
    // `placeFilter`, so the count can move while the ids stay the same.
    for (auto changed : {&AllGamesBrowserView::selectedIDsChanged, &AllGamesBrowserView::placeChanged,
                         &AllGamesBrowserView::analysisFilterIDChanged})
        connect(this, changed, analyze, lookOfAnalyze);
    // Games can arrive or leave, online or in the library, without a change of the selected ids.
    // These two connections keep the count right in that case.
    connect(&vm_, &AllGamesBrowserViewModel::onlineGamesChanged, analyze, lookOfAnalyze);
    connect(&appState_.gameLibrary(), &GameLibrary::gamesChanged, analyze, lookOfAnalyze);
    // The selection is resolved again at the click, not taken from the last redraw. The `false` is
    // the `force` argument.
    connect(analyze, &QPushButton::clicked, this, [this] { enqueueAnalysis(selectedItems(), false); });
    lookOfAnalyze();
    row->addWidget(analyze);
    return items;
}

// The rest of the toolbar, added strictly from left to right: the order of the `addWidget` calls
// is the order on screen. Buttons with a fixed label get their text here, while the month, filters
// and accounts buttons write their own, since it follows the state.
QWidget* AllGamesBrowserView::toolbarTrailingItems() {
    auto* items = new QWidget;
    QHBoxLayout* row = toolbarRow(items);
    AppTooltips* tooltips = appState_.services().tooltips;
    NetworkMonitor* network = appState_.services().network;

    // Offline, the capsule and its divider lead the group.
    auto* offline = new OfflineIndicator(items);
    giveTooltip(tooltips, offline, offlineNotice());
    QWidget* offlineDivider = toolbarDivider(items);
    row->addWidget(offline);
    row->addWidget(offlineDivider);

    QToolButton* import = makeImportMenuButton();
    import->setText(QStringLiteral("Importer"));
    giveTooltip(tooltips, import, QStringLiteral("Importer une partie depuis un fichier PGN ou une URL"));
    row->addWidget(import);
    QToolButton* month = makeMonthMenuButton();
    giveTooltip(tooltips, month, QStringLiteral("Charger et afficher les parties d'un mois précis"));
    row->addWidget(month);
    QToolButton* filters = makeFiltersMenuButton();
    giveTooltip(tooltips, filters, QStringLiteral("Filtres : cadence, résultat, analyse, import, file"));
    row->addWidget(filters);
    // No tooltip is given here because this button's own look lambda sets it, with a text that
    // depends on the place and the filters.
    row->addWidget(makeSaveViewButton());
    QToolButton* viewMenu = makeViewMenuButton();
    viewMenu->setText(QStringLiteral("Vue"));
    giveTooltip(tooltips, viewMenu, QStringLiteral("Tri, colonnes affichées et densité de ligne"));
    row->addWidget(viewMenu);
    row->addWidget(toolbarDivider(items));
    QToolButton* accounts = makeAccountsMenuButton();
    giveTooltip(tooltips, accounts,
                QStringLiteral("Comptes en ligne — cocher pour filtrer les parties par compte"));
    row->addWidget(accounts);
    row->addWidget(toolbarDivider(items));

    auto* refresh = new RefreshButton(items);
    refresh->setObjectName(QStringLiteral("corvane.browser.refreshOnline"));
    // No menu holds Ctrl+R: the button's own is the only one.
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QToolButton::clicked, this, [this] { refreshOnlineGames(); });
    row->addWidget(refresh);
    // This also runs on the view model's loading signal, which may come after the monitor has been
    // destroyed. The `QPointer` then reads as null instead of dangling.
    const auto lookOfNetwork = [this, network = QPointer(network), offline, offlineDivider, refresh,
                                tooltips] {
        // Without a monitor the app counts as online, so a refresh remains possible.
        const bool online = !network || network->isOnline();
        offline->setVisible(!online);
        offlineDivider->setVisible(!online);
        // Enabled only when online and idle. If the network drops during a load, the button is
        // disabled but keeps spinning until the load ends.
        refresh->setEnabled(online && !vm_.isLoading());
        refresh->setSpinning(vm_.isLoading());
        giveTooltip(tooltips, refresh,
                    online ? QStringLiteral("Rafraîchir les parties en ligne")
                           : QStringLiteral("Hors-ligne — rafraîchissement indisponible"));
    };
    if (network)
        connect(network, &NetworkMonitor::isOnlineChanged, items, lookOfNetwork);
    // The context is `items`, not a single button, because the lambda touches several of its
    // children; they all live as long as it does.
    connect(&vm_, &AllGamesBrowserViewModel::isLoadingChanged, items, lookOfNetwork);
    lookOfNetwork();

    QToolButton* queue = makeAnalysisQueueButton();
    giveTooltip(tooltips, queue, QStringLiteral("Ouvrir la file d'analyse (Ctrl+Maj+Q)"));
    row->addWidget(queue);
    row->addWidget(toolbarDivider(items));

    QToolButton* previewToggle = symbolButton(QStringLiteral("corvane.browser.previewToggle"));
    Settings& settings = appState_.settings();
    const QString previewKey = QStringLiteral("parties.apercuVisible");
    // `settings` is a reference to the object `AppState` hands out, so capturing it by reference
    // refers to that object and stays valid after this function returns. A key never written reads
    // as true: the preview counts as shown.
    const auto lookOfPreview = [&settings, previewKey, previewToggle, tooltips] {
        const bool shown = settings.boolean(previewKey, true);
        previewToggle->setIcon(
            tintedSymbol(shown ? QStringLiteral("rectangle.righthalf.inset.filled")
                               : QStringLiteral("rectangle.righthalf.inset.filled.arrow.right"),
                         previewToggle));
        giveTooltip(tooltips, previewToggle,
                    shown ? QStringLiteral("Masquer l'aperçu") : QStringLiteral("Afficher l'aperçu"));
    };
    // No signal is followed for this setting, so the click redraws the button itself. The write
    // comes first because the redraw reads the stored value: with nothing stored, the first click
    // writes false and the tooltip becomes "Afficher l'aperçu".
    connect(previewToggle, &QToolButton::clicked, this, [&settings, previewKey, lookOfPreview] {
        settings.setValue(previewKey, !settings.boolean(previewKey, true));
        lookOfPreview();
    });
    lookOfPreview();
    row->addWidget(previewToggle);
    return items;
}

// The actions are children of the menu and go with it. The file entry starts the import directly,
// while the URL entry only raises a flag in the UI state.
QToolButton* AllGamesBrowserView::makeImportMenuButton() {
    return makeMenuButton(
        QStringLiteral("corvane.browser.importMenu"), QStringLiteral("square.and.arrow.down"),
        [this](QMenu* menu) {
            QAction* file = menu->addAction(QStringLiteral("Fichier PGN…"));
            connect(file, &QAction::triggered, this, &AllGamesBrowserView::importPGNFile);
            QAction* url = menu->addAction(QStringLiteral("URL (Lichess, Chess.com, lien .pgn)…"));
            connect(url, &QAction::triggered, this, [this] { appState_.ui().setShowOpenGameURL(true); });
        });
}

QToolButton* AllGamesBrowserView::makeViewMenuButton() {
    return makeMenuButton(QStringLiteral("corvane.browser.viewMenu"), QStringLiteral("slider.horizontal.3"),
                          [this](QMenu* menu) {
                              fillViewMenu(
                                  menu, vm_, appState_.settings(),
                                  [this](const QString& id) { selectSidebarSort(id); },
                                  // No table on screen (the empty state): nothing given way to say.
                                  [this](GameTableColumns::Column column) {
                                      // `gamesTable_` is null until the table section is built and
                                      // again once it is destroyed, hence the test before its view
                                      // is used. A hidden table answers true for every column.
                                      return !gamesTable_ || !gamesTable_->view()->isVisible() ||
                                             gamesTable_->view()->showsColumn(column);
                                  });
                          });
}

// Turns the selected ids into games. An empty selection returns before the corpus is asked for,
// which keeps the frequent calls from the toolbar cheap.
QList<UnifiedGameItem> AllGamesBrowserView::selectedItems() {
    if (selectedIDs_.isEmpty())
        return {};
    // Resolved against the corpus, not the rows shown: a game moved out of the
    // place stays selected; ids of games gone are left out.
    const GameLibrary& library = appState_.gameLibrary();
    return placeCorpus(vm_, library.games(), library.gamesVersion(), placeFilter())
        .itemsWithIDs(selectedIDs_);
}

// Setting the order and dropping the column sort each signal a change that reaches `showNewList`.
// While `holdingNewList_` is set, the refresh waits and only `newList_` records that one is due.
void AllGamesBrowserView::selectSidebarSort(const QString& id) {
    {
        // The two changes make one new list, sorted once.
        const QScopedValueRollback holding(holdingNewList_, true);
        vm_.setSidebarSortID(id);
        vm_.setSort(std::nullopt);
    }
    // Must come after the inner block: the rollback has by then restored the flag, so this call is
    // no longer held. If neither setter signalled a change, `newList_` is still false and the list
    // is left alone.
    if (newList_)
        showNewList();
}

// The button's text carries the number of narrowed filters, so it has to follow each filter
// offered in its menu.
QToolButton* AllGamesBrowserView::makeFiltersMenuButton() {
    QToolButton* button =
        makeMenuButton(QStringLiteral("corvane.browser.filtersMenu"),
                       QStringLiteral("line.3.horizontal.decrease.circle"), [this](QMenu* menu) {
                           // The current analysis filter is read when the menu is filled, since
                           // the lambda holds `this` and not a copy of the id. A choice goes back
                           // through the setter, whose signal retitles the button.
                           fillFiltersMenu(menu, vm_, analysisFilterID_,
                                           [this](const QString& id) { setAnalysisFilterID(id); });
                       });
    const auto retitle = [this, button] {
        button->setText(filtersMenuTitle(narrowedFilterCount(vm_, viewFilters())));
    };
    for (auto changed : {&AllGamesBrowserViewModel::includeTimeClassesChanged,
                         &AllGamesBrowserViewModel::showOnlyResultsChanged,
                         &AllGamesBrowserViewModel::showOnlyNonImportedChanged,
                         &AllGamesBrowserViewModel::showOnlyInAnalysisQueueChanged})
        connect(&vm_, changed, button, retitle);
    // The analysis filter is kept by this view, not by the view model, so it needs a connection of
    // its own.
    connect(this, &AllGamesBrowserView::analysisFilterIDChanged, button, retitle);
    retitle();
    return button;
}

QToolButton* AllGamesBrowserView::makeMonthMenuButton() {
    // `YearMonth::current()` is evaluated inside the fill function, not when the toolbar is built,
    // so a toolbar kept past the end of a month does not hold on to the old one.
    QToolButton* button =
        makeMenuButton(QStringLiteral("corvane.browser.monthMenu"), QStringLiteral("calendar"),
                       [this](QMenu* menu) { fillMonthMenu(menu, vm_, YearMonth::current()); });
    const auto retitle = [this, button] { button->setText(monthMenuLabel(vm_.selectedMonth())); };
    connect(&vm_, &AllGamesBrowserViewModel::selectedMonthChanged, button, retitle);
    retitle();
    return button;
}

// Without an accounts store the button is still made, labelled as for an empty list of accounts,
// and no signal is connected.
QToolButton* AllGamesBrowserView::makeAccountsMenuButton() {
    OnlineAccountsStore* accounts = appState_.services().onlineAccounts;
    QToolButton* button = makeMenuButton(QStringLiteral("corvane.browser.accountsMenu"),
                                         QStringLiteral("person.crop.circle"), [this, accounts](QMenu* menu) {
                                             fillAccountsMenu(
                                                 menu, accounts,
                                                 [this] {
                                                     // The button is looked up by its object name because
                                                     // it does not exist yet when this lambda is written:
                                                     // `makeMenuButton` is still to return it. If it is
                                                     // not found, the popover gets a null anchor and is
                                                     // placed near the top of the view. The name must
                                                     // match the one given above.
                                                     showAddAccountPopover(findChild<QToolButton*>(
                                                         QStringLiteral("corvane.browser.accountsMenu")));
                                                 },
                                                 [this] { openAccountsSettings(); });
                                         });
    // Held weakly, unlike the raw pointer above: if the store is gone, the label falls back to the
    // empty list.
    const auto retitle = [accounts = QPointer(accounts), button] {
        button->setText(accountsMenuLabel(accounts ? accounts->accounts() : QList<OnlineAccount>()));
    };
    if (accounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, button, retitle);
    retitle();
    return button;
}

QToolButton* AllGamesBrowserView::makeSaveViewButton() {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("corvane.browser.saveView"));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(tintedSymbol(QStringLiteral("square.and.arrow.down.on.square"), button));
    button->setIconSize(QSize(16, 16));
    button->setText(QStringLiteral("Sauvegarder cette vue"));
    connect(button, &QToolButton::clicked, this, [this, button] { showSaveViewPopover(button); });
    // The place enters twice: through `viewFilters`, which decides whether there is anything to
    // save, and on its own, since the place may forbid saving. The enabled state and the tooltip
    // use the same two values, so the tooltip can explain a disabled button.
    const auto look = [this, button] {
        const bool savable = hasSavableFilters(vm_, viewFilters());
        button->setEnabled(saveViewAllowed(place_, savable));
        giveTooltip(appState_.services().tooltips, button, saveViewTooltip(place_, savable));
    };
    for (auto changed :
         {&AllGamesBrowserViewModel::selectedMonthChanged,
          &AllGamesBrowserViewModel::includeTimeClassesChanged,
          &AllGamesBrowserViewModel::showOnlyResultsChanged, &AllGamesBrowserViewModel::searchTextChanged})
        connect(&vm_, changed, button, look);
    connect(this, &AllGamesBrowserView::placeChanged, button, look);
    connect(this, &AllGamesBrowserView::analysisFilterIDChanged, button, look);
    look();
    return button;
}

// The button receives the batch queue itself and so can follow it without a look lambda here; this
// view only handles the click.
QToolButton* AllGamesBrowserView::makeAnalysisQueueButton() {
    auto* button = new AnalysisQueueButton(appState_.services().batchQueue);
    connect(button, &QToolButton::clicked, this, &AllGamesBrowserView::openBatchQueue);
    return button;
}

// One popover at a time: an open one is closed before the next is made. `saveViewPopover_` is a
// `QPointer`, so it clears itself when the closed popover is deleted.
void AllGamesBrowserView::showSaveViewPopover(QWidget* anchor) {
    if (saveViewPopover_)
        saveViewPopover_->close();
    // Each opening proposes a fresh name.
    auto* popover = new SaveViewPopover(
        defaultSaveViewName(vm_, viewFilters(),
                            appState_.services().tags ? appState_.services().tags->allTags() : QList<Tag>()),
        [this](const QString& name) { saveCurrentView(name); }, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    placePopupUnder(popover, anchor ? anchor : this);
    popover->show();
    // Focus with the whole name selected lets the user type over the proposal or accept it as it
    // stands.
    popover->nameField()->setFocus();
    popover->nameField()->selectAll();
    saveViewPopover_ = popover;
}

// Saves the current filters under a name and goes to the new view. The name is trimmed first, so "
// Blitz \n" is saved as "Blitz".
void AllGamesBrowserView::saveCurrentView(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The criteria must be taken before `setPlace`: `viewFilters` includes the current place,
    // which that call replaces.
    const SmartFolder saved =
        appState_.gameLibrary().createSmartFolder(trimmed, currentViewCriteria(vm_, viewFilters()));
    // The saved view has to exist in the library by now, because `setPlace` looks its name up
    // there for the header.
    setPlace(BrowserPlace::smartFolder(saved.id));
    if (saveViewPopover_)
        saveViewPopover_->close();
}

// Only raises the flag in the UI state; the queue is not opened from here.
void AllGamesBrowserView::openBatchQueue() {
    appState_.ui().setShowBatchQueue(true);
}

} // namespace corvane
