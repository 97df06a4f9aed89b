/*
 * Builds a row of controls over the exercises model and keeps it in step with that model. Input
 * goes one way: clicks and menu entries call the model directly, except the new-exercise button,
 * which only emits a signal for its owner to handle. State comes back through the model's change
 * signals, each wired to one of three refresh methods that read the current state again instead of
 * receiving it. Import and solve each have two widgets for one place in the row, a button and a
 * progress group, and the refresh shows one and hides the other. A palette change runs the general
 * refresh again, since icons and label colours are fixed when they are made.
 */
#include "app/exercises/ExercisesToolbar.h"

#include "app/browser/BrowserToolbarControls.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace corvane {

namespace {

QPushButton* makeButton(const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    // Tab reaches the button but a click does not focus it, so clicking leaves the keyboard focus
    // where it was, for example in the list.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Work under way in place of a button: a busy indicator and its progress in small type.
QWidget* progressGroup(const QString& objectName, QLabel*& label, QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(objectName);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new BusyIndicator(12, group), 0, Qt::AlignVCenter);
    // The label is the caller's pointer, passed by reference, so this assignment fills
    // importingLabel_ or solvingLabel_. The refresh methods use both without a null check, which
    // is why both groups must be built before the first refresh.
    label = new QLabel(group);
    // The name derives from the group's: "corvane.exercises.solving" gives
    // "corvane.exercises.solving.progress".
    label->setObjectName(objectName + QStringLiteral(".progress"));
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    row->addWidget(label, 0, Qt::AlignVCenter);
    return group;
}

} // namespace

// Widgets are added in their order on screen, then the signals are connected, and the three
// refreshes come last. Those refreshes touch nearly every member, so a new control has to be
// created above them.
ExercisesToolbar::ExercisesToolbar(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), browser_(browser), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.exercises.toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    import_ = new QToolButton(this);
    import_->setObjectName(QStringLiteral("corvane.exercises.import"));
    import_->setText(QStringLiteral("Importer un lot…"));
    import_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu at once. The button has no action of its own, so only the two menu
    // entries start an import.
    import_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(import_);
    menu->setObjectName(QStringLiteral("corvane.exercises.importMenu"));
    QAction* fromFile = menu->addAction(QStringLiteral("Depuis un fichier PGN…"));
    fromFile->setObjectName(QStringLiteral("corvane.exercises.importFile"));
    connect(fromFile, &QAction::triggered, this, [this] { browser_.importFromFile(); });
    QAction* fromFolder = menu->addAction(QStringLiteral("Depuis un dossier…"));
    fromFolder->setObjectName(QStringLiteral("corvane.exercises.importFolder"));
    connect(fromFolder, &QAction::triggered, this, [this] { browser_.importFromFolder(); });
    // setMenu does not take ownership of the menu. It is freed because import_ was given as its
    // parent.
    import_->setMenu(menu);
    giveTooltip(tooltips_, import_,
                QStringLiteral("Un fichier PGN à plusieurs parties (une partie = un exercice), ou un dossier "
                               "d'un PGN par exercice."));
    row->addWidget(import_);

    importing_ = progressGroup(QStringLiteral("corvane.exercises.importing"), importingLabel_, this);
    row->addWidget(importing_);

    new_ = makeButton(QStringLiteral("corvane.exercises.new"), this);
    new_->setText(QStringLiteral("Nouvel exercice…"));
    giveTooltip(tooltips_, new_,
                QStringLiteral("Composez la position dans l'éditeur — ou collez un FEN dedans. L'exercice "
                               "s'ouvre ensuite pour que vous y jouiez la solution."));
    // Signal to signal: the toolbar does nothing more with this click, so without a listener the
    // button has no effect.
    connect(new_, &QPushButton::clicked, this, &ExercisesToolbar::newExerciseRequested);
    row->addWidget(new_);

    solve_ = makeButton(QStringLiteral("corvane.exercises.solve"), this);
    connect(solve_, &QPushButton::clicked, this, [this] { browser_.solveShownFolder(); });
    row->addWidget(solve_);

    solving_ = progressGroup(QStringLiteral("corvane.exercises.solving"), solvingLabel_, this);
    // The stop button is a child of the progress group, so it appears and disappears with the
    // group and needs no visibility call of its own.
    stop_ = makeButton(QStringLiteral("corvane.exercises.solving.stop"), solving_);
    stop_->setText(QStringLiteral("Arrêter"));
    stop_->setFlat(true);
    connect(stop_, &QPushButton::clicked, this, [this] { browser_.stopSolving(); });
    // The cast holds because progressGroup gives its group a QHBoxLayout. It is needed because
    // QLayout's own addWidget takes neither a stretch nor an alignment.
    static_cast<QHBoxLayout*>(solving_->layout())->addWidget(stop_, 0, Qt::AlignVCenter);
    row->addWidget(solving_);

    review_ = makeButton(QStringLiteral("corvane.exercises.review"), this);
    connect(review_, &QPushButton::clicked, this, [this] { browser_.startDailyReview(); });
    row->addWidget(review_);

    train_ = makeButton(QStringLiteral("corvane.exercises.train"), this);
    // Enter triggers a default button only inside a dialog; elsewhere this affects just the way
    // the style draws it.
    train_->setDefault(true);
    connect(train_, &QPushButton::clicked, this, [this] { browser_.startExerciseSession(); });
    row->addWidget(train_);

    row->addWidget(toolbarDivider(this));

    preview_ = new QToolButton(this);
    preview_->setObjectName(QStringLiteral("corvane.exercises.preview"));
    preview_->setAutoRaise(true);
    preview_->setFocusPolicy(Qt::TabFocus);
    connect(preview_, &QToolButton::clicked, this, [this] { browser_.togglePreview(); });
    row->addWidget(preview_);

    connect(&browser_, &ExercisesBrowserModel::countsChanged, this, &ExercisesToolbar::refresh);
    connect(&browser_, &ExercisesBrowserModel::previewVisibleChanged, this, &ExercisesToolbar::refresh);
    connect(&browser_, &ExercisesBrowserModel::solvingChanged, this, &ExercisesToolbar::refreshSolving);
    connect(&browser_, &ExercisesBrowserModel::importingChanged, this, &ExercisesToolbar::refreshImporting);
    // The signals report changes only, so the state the model already has is read once here.
    // Without these calls the buttons would have no titles and both progress groups would show
    // beside their buttons.
    refresh();
    refreshSolving();
    refreshImporting();
}

// A hidden widget takes no room in the row, so swapping visibility puts the progress exactly where
// the button was. When there is no progress the label keeps its last text, which is hidden with
// its group.
void ExercisesToolbar::refreshImporting() {
    const auto& progress = browser_.importing();
    import_->setVisible(!progress);
    importing_->setVisible(progress.has_value());
    if (progress)
        importingLabel_->setText(ExercisesBrowserModel::importingText(*progress));
}

void ExercisesToolbar::refreshSolving() {
    const auto& progress = browser_.solving();
    solve_->setVisible(!progress);
    solving_->setVisible(progress.has_value());
    // A stop is shown as soon as it is taken, while the search under way ends.
    const bool stopping = progress && progress->stopping;
    // Once a stop is pending the button is disabled, so it cannot be asked for twice. With no run
    // at all, stopping is false and the button is enabled again for the next one. A run with 3 of
    // 12 done reads "Résolution 3/12".
    stop_->setEnabled(!stopping);
    if (progress)
        solvingLabel_->setText(
            stopping ? QStringLiteral("Arrêt de la résolution…")
                     : QStringLiteral("Résolution %1/%2").arg(progress->done).arg(progress->total));
}

// Sets every title, enabled state and tooltip from one ToolbarState, so they all describe the same
// moment. It also makes the icons again, which is why a palette change can simply call it.
void ExercisesToolbar::refresh() {
    const ExercisesBrowserModel::ToolbarState state = browser_.toolbar();
    import_->setIcon(tintedSymbol(QStringLiteral("square.and.arrow.down"), this));
    new_->setIcon(tintedSymbol(QStringLiteral("plus.square"), this));
    solve_->setIcon(tintedSymbol(QStringLiteral("wand.and.stars"), this));
    solve_->setText(state.solveTitle);
    solve_->setEnabled(state.solveEnabled);
    giveTooltip(tooltips_, solve_, state.solveTooltip);
    review_->setIcon(tintedSymbol(QStringLiteral("calendar.badge.clock"), this));
    review_->setText(state.reviewTitle);
    review_->setEnabled(state.reviewEnabled);
    giveTooltip(tooltips_, review_, state.reviewTooltip);
    train_->setIcon(tintedSymbol(QStringLiteral("play.fill"), this));
    train_->setText(state.trainTitle);
    train_->setEnabled(state.trainEnabled);
    giveTooltip(tooltips_, train_, state.trainTooltip);
    preview_->setIcon(tintedSymbol(state.previewSymbol, this));
    // An icon cannot tell which symbol it was made from, so the name is kept beside it as a
    // dynamic property. Update both together.
    preview_->setProperty("symbol", state.previewSymbol);
    giveTooltip(tooltips_, preview_, state.previewTooltip);
    // The colour is resolved for the current appearance and stored in each label's own palette, so
    // it must be set again when the appearance changes.
    for (QLabel* label : {solvingLabel_, importingLabel_}) {
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, Palette::textTertiary.resolve(this));
        label->setPalette(secondary);
    }
}

// refresh changes the palettes of the child labels, not of the toolbar itself, so it does not
// bring control back here in a loop.
void ExercisesToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbols are tinted for one appearance.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace corvane
