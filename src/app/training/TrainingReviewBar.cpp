/*
 * Builds the bar for reviewing a line and links it to the controller in both directions. refresh()
 * reads the review step, the moves and the engine's lines, and lets reviewBarFor() decide what is
 * enabled or shown. Buttons, move chips and keys go the other way, as calls on the controller; the
 * handlers do not refresh the bar themselves, so refresh() has to run once the controller's state
 * has changed. Keys arrive through an event filter on the whole application, in place only while
 * the bar is shown, and end up as clicks on the same buttons.
 */
#include "app/training/TrainingReviewBar.h"

#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/training/TrainingPanelsModel.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/session/TrainingController.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

QPushButton* smallButton(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Typography::sized(11, QFont::Normal));
    return button;
}

} // namespace

TrainingReviewBar::TrainingReviewBar(TrainingController& controller, ShortcutsStore* shortcuts,
                                     AppTooltips* tooltips, QWidget* parent)
    : TrainingCard(parent), controller_(controller), shortcuts_(shortcuts), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.training.reviewBar"));
    setTint(Palette::accent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(5);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(6);
    back_ = smallButton({}, this, "corvane.training.review.back");
    forward_ = smallButton({}, this, "corvane.training.review.forward");
    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("corvane.training.review.step"));
    step_->setTextFormat(Qt::PlainText);
    step_->setFont(Typography::sized(11, QFont::DemiBold, true));
    step_->setAlignment(Qt::AlignCenter);
    // The fixed width keeps the buttons on both sides from shifting when the text grows, as from
    // "Coup 9 / 12" to "Coup 10 / 12".
    step_->setFixedWidth(90);
    colors_.add(step_, Palette::textTertiary);
    nextLine_ = smallButton(QStringLiteral("Ligne suivante"), this, "corvane.training.review.nextLine");
    end_ = smallButton(QStringLiteral("Terminer la revue"), this, "corvane.training.review.end");
    auto* rule = new PaletteFill(Palette::border, this);
    rule->setFixedSize(1, 16);
    controls->addStretch();
    controls->addWidget(back_);
    controls->addWidget(step_);
    controls->addWidget(forward_);
    controls->addWidget(nextLine_);
    controls->addWidget(rule);
    controls->addWidget(end_);
    controls->addStretch();
    column->addLayout(controls);
    connect(back_, &QPushButton::clicked, this, [this] { controller_.stepReview(-1); });
    connect(forward_, &QPushButton::clicked, this, &TrainingReviewBar::stepForward);
    connect(nextLine_, &QPushButton::clicked, this, [this] { controller_.cycleEngineLine(1); });
    connect(end_, &QPushButton::clicked, this, [this] { controller_.endLineReview(); });

    movesScroll_ = new QScrollArea(this);
    movesScroll_->setFrameShape(QFrame::NoFrame);
    movesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    movesScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    movesScroll_->setWidgetResizable(true);
    movesScroll_->setMaximumWidth(460);
    movesScroll_->viewport()->setAutoFillBackground(false);
    moves_ = new QWidget(movesScroll_);
    moves_->setObjectName(QStringLiteral("corvane.training.review.moves"));
    auto* movesRow = new QHBoxLayout(moves_);
    movesRow->setContentsMargins(2, 0, 2, 0);
    movesRow->setSpacing(4);
    // This stretch stays the last item of the row; rebuildChips() inserts the chips in front of it
    // by index.
    movesRow->addStretch();
    movesScroll_->setWidget(moves_);
    column->addWidget(movesScroll_, 0, Qt::AlignHCenter);

    trialRow_ = new QWidget(this);
    trialRow_->setObjectName(QStringLiteral("corvane.training.review.trial"));
    trialRow_->setMaximumWidth(460);
    auto* trial = new QHBoxLayout(trialRow_);
    trial->setContentsMargins(0, 0, 0, 0);
    trial->setSpacing(6);
    flask_ = new QLabel(trialRow_);
    flask_->setFixedSize(9, 9);
    trial_ = new QLabel(trialRow_);
    trial_->setObjectName(QStringLiteral("corvane.training.review.trialText"));
    trial_->setTextFormat(Qt::PlainText);
    trial_->setFont(Typography::sized(11, QFont::Normal, true));
    colors_.add(trial_, Palette::accent);
    takeBack_ = smallButton(QStringLiteral("Reprendre"), trialRow_, "corvane.training.review.takeBack");
    clear_ = smallButton(QStringLiteral("Effacer"), trialRow_, "corvane.training.review.clear");
    colors_.add(takeBack_, Palette::accent);
    colors_.add(clear_, Palette::accent);
    giveTooltip(tooltips_, takeBack_, QStringLiteral("Reprendre le dernier coup d'essai"));
    giveTooltip(tooltips_, clear_, QStringLiteral("Revenir à la position de la revue"));
    trial->addWidget(flask_);
    trial->addWidget(trial_, 1);
    trial->addWidget(takeBack_);
    trial->addWidget(clear_);
    column->addWidget(trialRow_, 0, Qt::AlignHCenter);
    connect(takeBack_, &QPushButton::clicked, this, [this] { controller_.takeBackTrialMove(); });
    connect(clear_, &QPushButton::clicked, this, [this] { controller_.clearTrialMoves(); });

    // The store may be null. The bar then has no changes to listen for, and binding() passes the
    // null on to effectiveBinding().
    if (shortcuts_)
        connect(shortcuts_, &ShortcutsStore::bindingsChanged, this, &TrainingReviewBar::refreshTooltips);
    // Both calls use the buttons and the flask label, so they come after all of these have been
    // created.
    applyColors();
    refreshTooltips();
}

// Once this destructor has finished, the base class no longer reaches the hideEvent() override, so
// a bar destroyed while shown has to take its filter off the application here.
TrainingReviewBar::~TrainingReviewBar() {
    if (filtering_)
        qApp->removeEventFilter(this);
}

// Looked up afresh on every call and not stored, so a changed shortcut applies from the next key
// press. The tooltips are fixed texts and need refreshTooltips() for that.
ShortcutBinding TrainingReviewBar::binding(Key key) const {
    switch (key) {
    case Key::back:
        return ShortcutsStore::effectiveBinding(shortcuts_, ShortcutAction::ghostStepBack);
    case Key::forward:
        return ShortcutsStore::effectiveBinding(shortcuts_, ShortcutAction::ghostStepForward);
    case Key::nextLine:
        return ShortcutsStore::effectiveBinding(shortcuts_, ShortcutAction::cycleSiblingsNext);
    case Key::end:
        break;
    }
    return ShortcutsStore::effectiveBinding(shortcuts_, ShortcutAction::exitMode);
}

void TrainingReviewBar::refreshTooltips() {
    using TrainingPanelsModel::keyTooltip;
    giveTooltip(tooltips_, back_, keyTooltip(QStringLiteral("Reculer d'un coup"), binding(Key::back)));
    giveTooltip(tooltips_, forward_, keyTooltip(QStringLiteral("Avancer d'un coup"), binding(Key::forward)));
    giveTooltip(tooltips_, nextLine_,
                keyTooltip(QStringLiteral("Ligne du moteur suivante"), binding(Key::nextLine)));
    giveTooltip(tooltips_, end_, keyTooltip(QStringLiteral("Revenir à la position"), binding(Key::end)));
}

void TrainingReviewBar::refresh() {
    // Without a step no review is running, and the bar is left as it was.
    const std::optional<int> step = controller_.lineReviewStep();
    if (!step)
        return;
    const QStringList sans = controller_.reviewSANs();
    const auto& analysis = controller_.endOfLineAnalysis();
    // The analysis may be absent; it then counts as zero lines, which hides the next-line button.
    const TrainingPanelsModel::ReviewBar bar = TrainingPanelsModel::reviewBarFor(
        *step, int(sans.size()), analysis ? int(analysis->lines.size()) : 0);
    step_->setText(bar.stepText);
    back_->setEnabled(bar.canStepBack);
    forward_->setEnabled(bar.canStepForward);
    nextLine_->setVisible(bar.showsNextLine);
    rebuildChips(sans);
    // Chip i stands for the position after move i + 1, so at step 3 the chip at index 2 is
    // current, and at step 0 none is. This runs on every refresh because rebuildChips() keeps the
    // old chips when the moves are the same.
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setCurrentStep(*step == int(i) + 1);
    const QStringList& trials = controller_.reviewProbeSANs();
    trialRow_->setVisible(!trials.isEmpty());
    const QString text = QStringLiteral("Essai : ") + controller_.trialMovesText();
    // The latest trial moves stay in sight.
    trial_->setText(trial_->fontMetrics().elidedText(text, Qt::ElideLeft, 300));
}

// The comparison is made on the texts as displayed, not on the raw SANs, so a change of notation
// rebuilds the chips even when the moves are the same. With equal texts the widgets stay, and only
// their highlight changes in refresh().
void TrainingReviewBar::rebuildChips(const QStringList& sans) {
    const NotationStyle::Style style = notationStyle(this);
    QStringList shown;
    for (const QString& san : sans)
        shown << (style == NotationStyle::Style::english ? san : localizedSAN(san));
    if (shown == chipSANs_)
        return;
    chipSANs_ = shown;
    // Deleting a chip also removes it from the row's layout, which leaves only the stretch. The
    // list is cleared straight after, so that no pointer to a deleted chip remains.
    for (PVMoveChip* chip : chips_)
        delete chip;
    chips_.clear();
    auto* row = static_cast<QHBoxLayout*>(moves_->layout());
    for (int i = 0; i < shown.size(); ++i) {
        auto* chip = new PVMoveChip(shown[i], false, false, moves_);
        chip->setCursor(Qt::PointingHandCursor);
        // The chips report their clicks through eventFilter(), which finds the step from the
        // chip's place in the list.
        chip->installEventFilter(this);
        row->insertWidget(i, chip);
        chips_.push_back(chip);
    }
    // A little slack: a chip paints a hair wider than it asks.
    int width = 12 + 4 * std::max(0, int(chips_.size()) - 1);
    int height = 0;
    for (PVMoveChip* chip : chips_) {
        width += chip->sizeHint().width();
        height = std::max(height, chip->sizeHint().height());
    }
    // The 12 covers the row's side margins of 2 + 2 and leaves 8 to spare; the gaps add 4 each.
    // Three chips of 40 give 12 + 8 + 120 = 140, while twelve give 12 + 44 + 480 = 536 and are
    // held to 460.
    movesScroll_->setFixedSize(std::min(460, width), height);
}

void TrainingReviewBar::stepForward() {
    const std::optional<int> step = controller_.lineReviewStep();
    if (!step)
        return;
    // The trial moves are dropped before the step changes, so going forward continues the reviewed
    // line and not the trial.
    controller_.clearTrialMoves();
    const int count = int(controller_.reviewSANs().size());
    // The clamp holds the end of the line: with 5 moves, step 5 asks for 6 and stays at 5.
    controller_.setLineReviewStep(std::clamp(*step + 1, 0, count));
}

std::optional<TrainingReviewBar::Key> TrainingReviewBar::keyFor(int key,
                                                                Qt::KeyboardModifiers modifiers) const {
    // The order decides when two actions share a key: the first match wins, so back comes before
    // forward. An action with an empty key is passed over.
    for (Key candidate : {Key::back, Key::forward, Key::nextLine, Key::end}) {
        const ShortcutBinding b = binding(candidate);
        if (!b.key.isEmpty() && ShortcutBinding::matchesEvent(key, modifiers, b.key, b.modifierMask))
            return candidate;
    }
    return std::nullopt;
}

QPushButton* TrainingReviewBar::buttonFor(Key key) const {
    return key == Key::back       ? back_
           : key == Key::forward  ? forward_
           : key == Key::nextLine ? nextLine_
                                  : end_;
}

// Going through click() gives the key the same effect as the mouse. A button that is hidden or
// disabled does nothing.
void TrainingReviewBar::press(Key key) {
    QPushButton* button = buttonFor(key);
    if (button->isVisible() && button->isEnabled())
        button->click();
}

// As a filter on the application this sees the events of all its objects, so the tests narrow them
// down first: a key event, sent to a widget, in the bar's own window, while the bar is visible.
// The widget test must come before the cast, because windows and other objects that are not
// widgets pass through here too. Keys typed in another window, such as a separate dialog, are left
// alone.
bool TrainingReviewBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window() && isVisible()) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const std::optional<Key> key = keyFor(keyEvent->key(), keyEvent->modifiers());
        // A hidden button's key (Tab without a second engine line) is left to focus and shortcuts.
        if (key && buttonFor(*key)->isVisibleTo(this)) {
            // Taken before focus moves on Tab and before any other shortcut.
            event->accept();
            // Qt sends ShortcutOverride first and, once it is accepted, the KeyPress. Acting on
            // both would move two steps for one key.
            if (type == QEvent::KeyPress)
                press(*key);
            // The key is consumed even if the button is disabled: at step 0 the back key does
            // nothing here and does not reach other shortcuts either.
            return true;
        }
    }
    if (type == QEvent::MouseButtonPress) {
        for (std::size_t i = 0; i < chips_.size(); ++i) {
            if (chips_[i] != watched)
                continue;
            const int step = int(i) + 1;
            // Pressing the chip of the current step makes no call to the controller, but the press
            // is still consumed.
            if (controller_.lineReviewStep() != step)
                controller_.setLineReviewStep(step);
            return true;
        }
    }
    return TrainingCard::eventFilter(watched, event);
}

void TrainingReviewBar::showEvent(QShowEvent* event) {
    TrainingCard::showEvent(event);
    // The flag pairs one installation with one removal, and tells the destructor whether the
    // filter is still in place.
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void TrainingReviewBar::hideEvent(QHideEvent* event) {
    TrainingCard::hideEvent(event);
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

// The icons are pixmaps with the accent colour and the pixel ratio already drawn in, so they do
// not follow a change of either until this runs again.
void TrainingReviewBar::applyColors() {
    const QColor accent = Palette::accent.resolve(this);
    const qreal ratio = devicePixelRatioF();
    back_->setIcon(SymbolIcons::pixmap(QStringLiteral("chevron.left"), 12, accent, ratio));
    forward_->setIcon(SymbolIcons::pixmap(QStringLiteral("chevron.right"), 12, accent, ratio));
    flask_->setPixmap(SymbolIcons::pixmap(QStringLiteral("flask"), 9, accent, ratio));
}

} // namespace corvane
