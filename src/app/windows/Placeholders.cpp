#include "app/windows/Placeholders.h"

#include "app/browser/BrowserSidebarView.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/LibrarySidebarFeed.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/state/ExerciseSessions.h"
#include "app/windows/HubButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

HubButton* returnButton(QWidget* parent, AppState& appState, std::function<void()> onReturnToHub) {
    return new HubButton(std::move(onReturnToHub), QStringLiteral("Retour à l'accueil"),
                         appState.services().tooltips, parent);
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
    column->addWidget(returnButton(content, appState, std::move(onReturnToHub)), 0, Qt::AlignLeft);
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

MyStudiesBrowserView::MyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                           QWidget* parent)
    : PlaceholderView(QStringLiteral("Études"), QStringLiteral("Vos études et répertoires d'ouvertures."),
                      parent) {
    setObjectName(QStringLiteral("corvane.browser.myStudies"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(
        0, returnButton(this, appState, std::move(onReturnToHub)), 0, Qt::AlignLeft);
}

InsightsView::InsightsView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent)
    : PlaceholderView(QStringLiteral("Statistiques"),
                      QStringLiteral("Vos statistiques de jeu et les pièges."), parent) {
    setObjectName(QStringLiteral("corvane.browser.insights"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(
        0, returnButton(this, appState, std::move(onReturnToHub)), 0, Qt::AlignLeft);
}

ExercisesBrowserView::ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                           QWidget* parent)
    : PlaceholderView(QStringLiteral("Exercices"), QStringLiteral("Vos exercices et entraînements."),
                      parent) {
    setObjectName(QStringLiteral("corvane.browser.exercises"));
    // In the header row, where the library screens keep it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(
        0, returnButton(this, appState, std::move(onReturnToHub)), 0, Qt::AlignLeft);
    // Until the browser exists, its two imports are reachable from here.
    auto* imports = new QHBoxLayout();
    imports->addStretch();
    AppState* state = &appState;
    auto* fromFile = new QPushButton(QStringLiteral("Importer un fichier PGN…"), this);
    fromFile->setObjectName(QStringLiteral("corvane.exercises.importFile"));
    connect(fromFile, &QPushButton::clicked, this, [state] { state->chooseExercisesFileToImport(); });
    imports->addWidget(fromFile);
    auto* fromFolder = new QPushButton(QStringLiteral("Importer un dossier…"), this);
    fromFolder->setObjectName(QStringLiteral("corvane.exercises.importFolder"));
    connect(fromFolder, &QPushButton::clicked, this, [state] { state->chooseExercisesFolderToImport(); });
    imports->addWidget(fromFolder);
    // And the two sessions its toolbar will start.
    auto* review = new QPushButton(QStringLiteral("Réviser"), this);
    review->setObjectName(QStringLiteral("corvane.exercises.review"));
    review->setToolTip(
        QStringLiteral("Les exercices échus aujourd'hui, tous lots confondus — les plus fragiles d'abord."));
    connect(review, &QPushButton::clicked, this, [state] { ExerciseSessions::startDailyReview(*state); });
    imports->addWidget(review);
    auto* train = new QPushButton(QStringLiteral("S'entraîner"), this);
    train->setObjectName(QStringLiteral("corvane.exercises.train"));
    train->setToolTip(
        QStringLiteral("Une séance sert d'abord ce qui est à revoir, puis ce qui n'a jamais été tenté."));
    connect(train, &QPushButton::clicked, this,
            [state] { ExerciseSessions::startExerciseSession(*state, std::nullopt); });
    imports->addWidget(train);
    imports->addStretch();
    static_cast<QVBoxLayout*>(layout())->insertLayout(layout()->count() - 1, imports);
}

} // namespace corvane
