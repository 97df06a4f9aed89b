/*
 * Lays out the statistics page: a header with the return button, title and subtitle, a thin
 * divider, and the dashboard in the remaining space. The view creates the DashboardModel and hands
 * it by reference to the DashboardView, so the model has to come first. The player's names come
 * from the online accounts store, and a change of accounts passes the new list to both the
 * subtitle and the model.
 */
#include "app/statistics/InsightsView.h"

#include "app/hub/HubButton.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Without an accounts store the list is empty, and the page is still built.
QStringList ownNames(const AppState& appState) {
    const OnlineAccountsStore* store = appState.services().onlineAccounts;
    return store ? configuredUsernames(store->accounts()) : QStringList{};
}

} // namespace

InsightsView::InsightsView(AppState& appState, std::function<void()> onReturnToHub, DashboardActions actions,
                           QWidget* parent)
    : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("corvane.browser.insights"));
    const AppServices& services = appState.services();
    model_ = new DashboardModel({.settings = appState.settings(),
                                 .library = appState.gameLibrary(),
                                 .analysisStatus = services.libraryAnalysisStatus,
                                 .accounts = services.onlineAccounts,
                                 .analyses = services.analysisDB},
                                ownNames(appState), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(12);
    header->addWidget(hubReturnButton(this, appState, std::move(onReturnToHub)), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The title's "white" would vanish on the light ground: the title colour reads in both.
    auto* title =
        new ToneLabel(QStringLiteral("Statistiques"), dashboardFont(18, QFont::DemiBold), Palette::textTitle);
    title->setObjectName(QStringLiteral("corvane.statistics.title"));
    titles->addWidget(title);
    subtitle_ = new ToneLabel(QString(), dashboardFont(11), Palette::textTertiary);
    subtitle_->setObjectName(QStringLiteral("corvane.statistics.subtitle"));
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    column->addLayout(header);
    auto* divider = new PaletteFill(Palette::borderStrong, this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    dashboard_ = new DashboardView(*model_, appState.settings(), services.tooltips, std::move(actions));
    column->addWidget(dashboard_, 1);

    // The label was created empty; its first text comes from the names the model holds, so the two
    // agree from the start.
    subtitle_->setText(insightsSubtitle(model_->usernames()));
    // With no store there is nothing to listen to, and the names stay as they were at
    // construction.
    if (OnlineAccountsStore* store = services.onlineAccounts)
        connect(store, &OnlineAccountsStore::accountsChanged, this, &InsightsView::accountsChanged);
}

// The names are read once and used twice, so the subtitle and the model cannot end up with
// different lists.
void InsightsView::accountsChanged() {
    const QStringList names = ownNames(appState_);
    subtitle_->setText(insightsSubtitle(names));
    model_->setUsernames(names);
}

// Fills the whole view before the children are drawn, resolving the colour at each paint instead
// of storing it.
void InsightsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
