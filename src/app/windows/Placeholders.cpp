#include "app/windows/Placeholders.h"

#include "app/browser/BrowserSidebarView.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/LibrarySidebarFeed.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QPushButton* returnButton(QWidget* parent, std::function<void()> onReturnToHub) {
    auto* button = new QPushButton(QStringLiteral("Retour à l'accueil"), parent);
    button->setObjectName(QStringLiteral("corvane.returnToHub"));
    QObject::connect(button, &QPushButton::clicked, parent, [fn = std::move(onReturnToHub)] {
        if (fn)
            fn();
    });
    return button;
}

} // namespace

PlaceholderView::PlaceholderView(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("corvane.placeholder.title"));
    heading->setFont(Typography::bold18());
    heading->setAlignment(Qt::AlignCenter);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto* line = new QLabel(subtitle, this);
    line->setFont(Typography::regular13());
    line->setAlignment(Qt::AlignCenter);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(line);
    layout->addStretch();
}

WelcomeView::WelcomeView(QWidget* parent)
    : PlaceholderView(QStringLiteral("Bienvenue dans Corvane"),
                      QStringLiteral("Étudiez et analysez vos parties d'échecs."), parent) {
    setObjectName(QStringLiteral("corvane.hub"));
}

AllGamesBrowserView::AllGamesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                         QWidget* parent)
    : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("corvane.browser.allGames"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebar_ = new BrowserSidebarView(appState.services().tooltips, this);
    new LibrarySidebarFeed(appState, *sidebar_, sidebar_);
    layout->addWidget(sidebar_);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LibraryGamesTable(appState, content), 1);
    column->addWidget(returnButton(content, std::move(onReturnToHub)), 0, Qt::AlignLeft);
    layout->addWidget(content, 1);
    libraryGameCount_ = appState.gameLibrary().games().size();
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, [this] {
        const qsizetype count = appState_.gameLibrary().games().size();
        if (count == libraryGameCount_)
            return;
        libraryGameCount_ = count;
        refreshLibraryAnalysisStatus();
    });
}

void AllGamesBrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshLibraryAnalysisStatus();
}

void AllGamesBrowserView::refreshLibraryAnalysisStatus() {
    if (LibraryAnalysisStatus* status = appState_.services().libraryAnalysisStatus)
        status->refreshFromKnownKeys(appState_.gameLibrary().games());
}

void AllGamesBrowserView::setOnlineGames(QList<OnlineGame> games) {
    const bool countChanged = games.size() != onlineGames_.size();
    onlineGames_ = std::move(games);
    if (countChanged)
        startOnlineAnalysisSummaries();
}

void AllGamesBrowserView::startOnlineAnalysisSummaries() {
    if (OnlineAnalysisSummaries* summaries = appState_.services().onlineSummaries)
        summaries->start(onlineGames_);
}

MyStudiesBrowserView::MyStudiesBrowserView(AppState&, std::function<void()> onReturnToHub, QWidget* parent)
    : PlaceholderView(QStringLiteral("Études"), QStringLiteral("Vos études et répertoires d'ouvertures."),
                      parent) {
    setObjectName(QStringLiteral("corvane.browser.myStudies"));
    layout()->addWidget(returnButton(this, std::move(onReturnToHub)));
}

InsightsView::InsightsView(AppState&, std::function<void()> onReturnToHub, QWidget* parent)
    : PlaceholderView(QStringLiteral("Statistiques"),
                      QStringLiteral("Vos statistiques de jeu et les pièges."), parent) {
    setObjectName(QStringLiteral("corvane.browser.insights"));
    layout()->addWidget(returnButton(this, std::move(onReturnToHub)));
}

ExercisesBrowserView::ExercisesBrowserView(AppState&, std::function<void()> onReturnToHub, QWidget* parent)
    : PlaceholderView(QStringLiteral("Exercices"), QStringLiteral("Vos exercices et entraînements."),
                      parent) {
    setObjectName(QStringLiteral("corvane.browser.exercises"));
    layout()->addWidget(returnButton(this, std::move(onReturnToHub)));
}

} // namespace corvane
