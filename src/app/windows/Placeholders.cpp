/*
 * Builds the studies and exercises browsers of the main window and ties both to the action that
 * returns to the hub. The studies browser is assembled from outside, by adding a hub button to its
 * sidebar and attaching the pack export sheet. The exercises browser instead hands its base shell
 * a set of builder callbacks that call back into its own methods. Its content page offers buttons
 * that go straight to AppState for imports and to ExerciseSessions for training, so no result
 * comes back through the browser.
 */
#include "app/windows/Placeholders.h"

#include "app/hub/HubButton.h"
#include "app/packs/PackSheets.h"
#include "app/state/AppState.h"
#include "app/state/ExerciseSessions.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

BrowserShellView::ViewBuilder hubButtonBuilder(AppState& appState, std::function<void()> onReturnToHub) {
    // The builder holds appState by reference and its own copy of the callback, so it may run long
    // after this function returns, but not after appState is gone.
    return [&appState, onReturnToHub = std::move(onReturnToHub)] {
        return hubReturnButton(nullptr, appState, onReturnToHub);
    };
}

} // namespace

MyStudiesBrowserView* makeMyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                               QWidget* parent) {
    // The callback is copied here and moved on the next line; swapping the two would give the view
    // an empty function.
    auto* view = new MyStudiesBrowserView(appState, onReturnToHub, parent);
    view->addSidebarWidget(hubReturnButton(view, appState, std::move(onReturnToHub)));
    // A pack export asked from this screen shows its sheet over it.
    new PackExportSheetModifier(appState, view);
    return view;
}

ExercisesBrowserView::ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                           QWidget* parent)
    : BrowserShellView({.title = QStringLiteral("Exercices")}, hubButtonBuilder(appState, onReturnToHub),
                       appState.services().tooltips, parent),
      appState_(appState) {
    setObjectName(QStringLiteral("corvane.browser.exercises"));
    // The fields are set in the body because selection_ is not yet constructed while the base
    // constructor runs. The base received a copy of onReturnToHub, so moving it here is harmless.
    setFields({.title = QStringLiteral("Exercices"),
               .showBackButton = false,
               .onBack = std::move(onReturnToHub),
               .toolbarLeading = {},
               .toolbarTrailing = [this] { return browserToolbar(); },
               .sidebar = [this] { return browserSidebar(); },
               .content = [this] { return browserContent(); },
               .selectedCount = selection_.size(),
               .onClearSelection = [this] { setSelection({}); },
               .actions = [this] { return selectionActions(); },
               .showSidebar = true});
}

// Selection changes go through here so that the count shown by the shell stays equal to
// selection_. The size is read from the member, since ids has been moved from.
void ExercisesBrowserView::setSelection(QSet<QString> ids) {
    selection_ = std::move(ids);
    setSelectedCount(selection_.size());
}

QWidget* ExercisesBrowserView::browserToolbar() {
    return nullptr;
}

QWidget* ExercisesBrowserView::browserSidebar() {
    return nullptr;
}

QWidget* ExercisesBrowserView::browserContent() {
    auto* content = new PlaceholderView(QStringLiteral("Vos exercices"),
                                        QStringLiteral("Vos lots d'exercices et vos entraînements."));
    // Until the browser exists, its two imports are reachable from here.
    auto* imports = new QHBoxLayout();
    imports->addStretch();
    // The click handlers capture this pointer by value, so they depend on the AppState and not on
    // the browser's members.
    AppState* state = &appState_;
    auto* fromFile = new QPushButton(QStringLiteral("Importer un fichier PGN…"), content);
    fromFile->setObjectName(QStringLiteral("corvane.exercises.importFile"));
    connect(fromFile, &QPushButton::clicked, content, [state] { state->chooseExercisesFileToImport(); });
    imports->addWidget(fromFile);
    auto* fromFolder = new QPushButton(QStringLiteral("Importer un dossier…"), content);
    fromFolder->setObjectName(QStringLiteral("corvane.exercises.importFolder"));
    connect(fromFolder, &QPushButton::clicked, content, [state] { state->chooseExercisesFolderToImport(); });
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
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    // The row goes just before the column's last item: with 4 items it takes index 3 and the old
    // last one moves to 4. Inserting it also reparents its buttons to content, including those
    // created with the browser as parent. The cast above is unchecked and relies on
    // PlaceholderView using a QVBoxLayout.
    column->insertLayout(column->count() - 1, imports);
    return content;
}

QWidget* ExercisesBrowserView::selectionActions() {
    return nullptr;
}

} // namespace corvane
