/*
 * Builds the browser's toolbar buttons and saves the current view as a smart folder. The menu
 * buttons hand makeMenuButton() a callback that fills their menu, and a retitle lambda recomputes
 * their caption on each connected change signal. Saving goes from the button to a popover, then to
 * saveCurrentView(), which creates the folder and moves the browser to it.
 */
#include "app/look/AppTooltip.h"
#include "app/state/AppState.h"
#include "app/windows/Placeholders.h"

#include <QLineEdit>

namespace corvane {

QToolButton* AllGamesBrowserView::makeFiltersMenuButton() {
    QToolButton* button =
        makeMenuButton(QStringLiteral("corvane.browser.filtersMenu"),
                       QStringLiteral("line.3.horizontal.decrease.circle"), [this](QMenu* menu) {
                           fillFiltersMenu(menu, vm_, analysisFilterID_,
                                           [this](const QString& id) { setAnalysisFilterID(id); });
                       });
    const auto retitle = [this, button] {
        button->setText(filtersMenuTitle(narrowedFilterCount(vm_, viewFilters())));
    };
    // Each signal that can change the count must be connected, or the caption goes stale. The
    // button is the connection's context, so the lambda is dropped with it.
    for (auto changed : {&AllGamesBrowserViewModel::includeTimeClassesChanged,
                         &AllGamesBrowserViewModel::showOnlyResultsChanged,
                         &AllGamesBrowserViewModel::showOnlyNonImportedChanged,
                         &AllGamesBrowserViewModel::showOnlyInAnalysisQueueChanged})
        connect(&vm_, changed, button, retitle);
    connect(this, &AllGamesBrowserView::analysisFilterIDChanged, button, retitle);
    // The signals only tell of later changes; this call gives the button its first caption.
    retitle();
    return button;
}

QToolButton* AllGamesBrowserView::makeMonthMenuButton() {
    // The current month is read each time the callback runs, not once when the button is made, so
    // a view left open past the end of a month follows.
    QToolButton* button =
        makeMenuButton(QStringLiteral("corvane.browser.monthMenu"), QStringLiteral("calendar"),
                       [this](QMenu* menu) { fillMonthMenu(menu, vm_, YearMonth::current()); });
    const auto retitle = [this, button] { button->setText(monthMenuLabel(vm_.selectedMonth())); };
    connect(&vm_, &AllGamesBrowserViewModel::selectedMonthChanged, button, retitle);
    retitle();
    return button;
}

QToolButton* AllGamesBrowserView::makeAccountsMenuButton() {
    OnlineAccountsStore* accounts = appState_.services().onlineAccounts;
    QToolButton* button = makeMenuButton(QStringLiteral("corvane.browser.accountsMenu"),
                                         QStringLiteral("person.crop.circle"), [this, accounts](QMenu* menu) {
                                             // The button is looked up by object name on demand:
                                             // its variable is still being initialised while this
                                             // lambda is built, so it cannot be captured by value.
                                             // It must by then be a descendant of the view.
                                             fillAccountsMenu(
                                                 menu, accounts,
                                                 [this] {
                                                     showAddAccountPopover(findChild<QToolButton*>(
                                                         QStringLiteral("corvane.browser.accountsMenu")));
                                                 },
                                                 [this] { openAccountsSettings(); });
                                         });
    // Held weakly, as the caption may be recomputed after the store is gone; without a store the
    // label is made from an empty list.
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
    return button;
}

QToolButton* AllGamesBrowserView::makeAnalysisQueueButton() {
    auto* button = new AnalysisQueueButton(appState_.services().batchQueue);
    connect(button, &QToolButton::clicked, this, &AllGamesBrowserView::openBatchQueue);
    return button;
}

void AllGamesBrowserView::showSaveViewPopover(QWidget* anchor) {
    // At most one popover stays up: the previous one is closed before its successor is built.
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
    popover->nameField()->setFocus();
    // With the whole proposed name selected, the first key typed replaces it.
    popover->nameField()->selectAll();
    saveViewPopover_ = popover;
}

void AllGamesBrowserView::saveCurrentView(const QString& name) {
    // A name made only of spaces trims to nothing: no folder is created and the popover is not
    // closed here.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The criteria are taken before setPlace() moves the browser, so they describe the view the
    // user was looking at.
    const SmartFolder saved =
        appState_.gameLibrary().createSmartFolder(trimmed, currentViewCriteria(vm_, viewFilters()));
    setPlace(BrowserPlace::smartFolder(saved.id));
    if (saveViewPopover_)
        saveViewPopover_->close();
}

void AllGamesBrowserView::openBatchQueue() {
    // Only raises the flag; AppNavigator::presentBatchQueue() listens to its change and opens the
    // sheet.
    appState_.ui().setShowBatchQueue(true);
}

} // namespace corvane
