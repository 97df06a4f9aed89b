/*
 * Lays out the training screen and keeps it in step with the training controller. On the left are
 * the header, the board and a bottom bar showing at most one of three panels; on the right a stack
 * switches between setup, drill and summary above the quit button. build() makes the widgets once,
 * and refresh() then rereads the whole state through TrainingScreenModel, whichever signal called
 * it. Signals of the controller are connected for good, those of its current session are moved
 * over by watchSession(). Showing and hiding the view resumes the controller or cancels its
 * pending work.
 */
#include "app/training/TrainingBoardView.h"

#include "app/board/BoardTheme.h"
#include "app/board/BoardView.h"
#include "app/board/PieceStyle.h"
#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/training/TrainingDrillPanel.h"
#include "app/training/TrainingReviewBar.h"
#include "app/training/TrainingScreenModel.h"
#include "app/training/TrainingSetupPanel.h"
#include "app/training/TrainingSummaryPanel.h"
#include "core/session/GameSession.h"
#include "core/session/TrainingController.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Model = TrainingScreenModel::BottomPanel;

// The plain format matters for texts that come from data: QLabel would otherwise guess, and could
// render a title containing tags as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Only the thickness is fixed, at one pixel; the surrounding layout stretches the line along its
// other direction.
QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new PaletteFill(Palette::border, parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// The drill side panel and the summary sit in a scrolling column.
QScrollArea* scrollingSlot(const QString& name, QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which suits a column whose horizontal bar is
    // switched off; only its height can call for scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content, so callers may create it without a parent.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Covers both the main Return key and the keypad's Enter. The shortcut starts disabled and
// refresh() switches it on with its panel: two enabled shortcuts on the same key would be
// ambiguous, and neither would emit activated().
QShortcut* returnKey(QWidget* parent, const QString& name) {
    auto* shortcut = new QShortcut(parent);
    shortcut->setObjectName(name);
    shortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    shortcut->setEnabled(false);
    return shortcut;
}

} // namespace

// Without a training controller the view stays an empty filled widget: nothing is built, and the
// other methods check for that before touching a child. With one, build() has to come before
// refresh(), which writes into the widgets.
TrainingBoardView::TrainingBoardView(GameSession& session, AppState& appState, QWidget* parent)
    : QWidget(parent), controller_(session.training()) {
    setObjectName(QStringLiteral("corvane.trainingBoard"));
    setAutoFillBackground(true);
    if (!controller_)
        return;
    build(appState);
    refresh();
}

TrainingBoardView::~TrainingBoardView() = default;

// Called once, from the constructor, and only with a controller, since the panels made here take a
// reference to it. Settings may be null; the board then keeps its own default look and nothing
// follows later changes.
void TrainingBoardView::build(AppState& appState) {
    const AppServices& services = appState.services();
    Settings* settings = services.settings;
    AppTooltips* tooltips = services.tooltips;
    if (settings)
        followStoredNotationStyle(this, *settings);

    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(Qt::Horizontal, main));

    board_ = new BoardView(main);
    board_->setObjectName(QStringLiteral("corvane.training.board"));
    // The effect is installed once and owned by the board; refresh() only switches it on and off
    // to dim the board.
    board_->setGraphicsEffect(new QGraphicsOpacityEffect(board_));
    if (settings) {
        board_->setTheme(BoardThemeInfo::stored(*settings));
        board_->setPieceStyle(PieceStyleInfo::stored(*settings));
        // Theme and piece style concern the board alone and go straight to it. The notation style
        // changes texts in the panels, so it takes a full refresh.
        connect(settings, &Settings::changed, this, [this, settings](const QString& key) {
            if (key == QLatin1String(BoardThemeInfo::settingsKey))
                board_->setTheme(BoardThemeInfo::stored(*settings));
            else if (key == QLatin1String(PieceStyleInfo::settingsKey))
                board_->setPieceStyle(PieceStyleInfo::stored(*settings));
            else if (key == QLatin1String(NotationStyle::settingsKey))
                refresh();
        });
    }
    // The board has the only stretch factor in this column, so it takes all the height that the
    // header and the bar leave.
    column->addWidget(board_, 1);

    auto* bar = new QWidget(main);
    bar->setObjectName(QStringLiteral("corvane.training.bottomBar"));
    // The height is fixed and the bar itself stays shown, so the board doesn't change size when a
    // panel appears or goes.
    bar->setFixedHeight(96);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(0);
    banner_ = new FeedbackBanner(bar);
    banner_->onClicked = [this] {
        if (controller_)
            controller_->dismissFeedback();
    };
    lineEnd_ = new LineEndCard(tooltips, bar);
    connect(lineEnd_->reviewButton(), &QPushButton::clicked, this,
            [this] { controller_->selectReviewTrack(TrainingController::ReviewTrack::drilled()); });
    connect(lineEnd_->mainButton(), &QPushButton::clicked, this,
            [this] { controller_->continueAfterLineEnd(); });
    reviewBar_ = new TrainingReviewBar(*controller_, services.shortcuts, tooltips, bar);
    // Equal stretches on both sides keep whichever panel is shown in the centre. All three start
    // hidden until the first refresh() picks one.
    barRow->addStretch();
    for (QWidget* panel : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(lineEnd_),
                           static_cast<QWidget*>(reviewBar_)}) {
        barRow->addWidget(panel, 0, Qt::AlignVCenter);
        panel->hide();
    }
    barRow->addStretch();
    column->addWidget(bar);
    frame->addWidget(main, 1);
    frame->addWidget(divider(Qt::Vertical, this));

    auto* side = new PaletteFill(Palette::backgroundAlt, this);
    side->setObjectName(QStringLiteral("corvane.training.rightPanel"));
    side->setFixedWidth(340);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    right_ = new QStackedWidget(side);
    setup_ = new TrainingSetupPanel(*controller_, &appState.studiesStore(), tooltips, right_);
    // Created without a parent, as is the summary below: scrollingSlot() hands them to their
    // scroll area. The setup panel goes into the stack directly.
    drill_ = new TrainingDrillPanel(*controller_, {settings, tooltips, services.openings});
    drillSlot_ = scrollingSlot(QStringLiteral("corvane.training.drillPanel"), drill_, right_);
    summary_ = new TrainingSummaryPanel(*controller_, tooltips);
    summarySlot_ = scrollingSlot(QStringLiteral("corvane.training.summaryPanel"), summary_, right_);
    right_->addWidget(setup_);
    right_->addWidget(drillSlot_);
    right_->addWidget(summarySlot_);
    sideColumn->addWidget(right_, 1);
    sideColumn->addWidget(divider(Qt::Horizontal, side));
    auto* quitBar = new PaletteFill(Palette::backgroundDeep, side);
    auto* quitRow = new QHBoxLayout(quitBar);
    quitRow->setContentsMargins(16, 8, 16, 8);
    quit_ = new QPushButton(QStringLiteral("Quitter l'entraînement"), quitBar);
    quit_->setObjectName(QStringLiteral("corvane.trainingBoard.quit"));
    giveTooltip(tooltips, quit_, QStringLiteral("Quitter (Échap)"));
    // The controller may go with this view: it is held only while it quits.
    const auto quitTraining = [weak = std::weak_ptr<TrainingController>(controller_)] {
        // The locked pointer keeps the controller alive until quit() returns, even if this view
        // and its own reference go away meanwhile.
        if (const std::shared_ptr<TrainingController> controller = weak.lock())
            controller->quit();
    };
    connect(quit_, &QPushButton::clicked, this, quitTraining);
    quitRow->addStretch();
    quitRow->addWidget(quit_);
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    quitKey->setObjectName(QStringLiteral("corvane.training.quitKey"));
    connect(quitKey, &QShortcut::activated, this, quitTraining);
    sideColumn->addWidget(quitBar);
    frame->addWidget(side);

    startKey_ = returnKey(this, QStringLiteral("corvane.training.startKey"));
    // Clicking the button, rather than calling the controller, gives the key the same effect as
    // the mouse, and a disabled button ignores both.
    connect(startKey_, &QShortcut::activated, this, [this] { setup_->startButton()->click(); });
    continueKey_ = returnKey(this, QStringLiteral("corvane.training.continueKey"));
    connect(continueKey_, &QShortcut::activated, this, [this] { lineEnd_->mainButton()->click(); });

    TrainingController* c = controller_.get();
    // Each of these signals leads to the same full refresh, so a change needs no handling of its
    // own. The list compiles only while all of them have the same signature; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&TrainingController::sessionChanged, &TrainingController::chosenColorChanged,
                        &TrainingController::feedbackChanged, &TrainingController::lineTransitionChanged,
                        &TrainingController::reviewTrackChanged, &TrainingController::lineReviewStepChanged,
                        &TrainingController::trialMovesChanged, &TrainingController::trialSelectionChanged,
                        &TrainingController::selectionChanged, &TrainingController::pendingPromotionChanged,
                        &TrainingController::hintLevelChanged, &TrainingController::endOfLineAnalysisChanged,
                        &TrainingController::optionsChanged})
        connect(c, signal, this, &TrainingBoardView::refresh);
    // A session change has two effects: refresh(), connected first, shows the new state, then
    // watchSession() moves the connections to the new session.
    connect(c, &TrainingController::sessionChanged, this, &TrainingBoardView::watchSession);
    // The controller may already have a session when the view is made, and no signal would
    // announce it.
    watchSession();
}

// Builds the header with empty texts and no icon; refresh() fills them in. It is called from
// build(), and the labels it stores must exist before the first refresh().
QWidget* TrainingBoardView::buildHeader() {
    auto* header = new PaletteFill(Palette::backgroundDeep, this);
    header->setObjectName(QStringLiteral("corvane.training.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    symbol_ = new QLabel(header);
    // The same 18 pixels at which refresh() draws the icon, so the titles don't move when it is
    // set.
    symbol_->setFixedSize(18, 18);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    auto* title = plainLabel(QStringLiteral("Entraînement"), Typography::sized(16, QFont::DemiBold), header);
    subtitle_ = plainLabel({}, Typography::sized(11, QFont::Normal), header);
    subtitle_->setObjectName(QStringLiteral("corvane.trainingBoard.title"));
    titles->addWidget(title);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch();
    // Progress, dot and score share one widget so that refresh() can hide them together, without
    // leaving a lone dot.
    counters_ = new QWidget(header);
    auto* counterRow = new QHBoxLayout(counters_);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(4);
    progress_ = plainLabel({}, Typography::sized(11, QFont::Medium), counters_);
    progress_->setObjectName(QStringLiteral("corvane.training.progress"));
    auto* dot = plainLabel(QStringLiteral("·"), Typography::sized(11, QFont::Normal), counters_);
    score_ = plainLabel({}, Typography::sized(11, QFont::Normal, true), counters_);
    score_->setObjectName(QStringLiteral("corvane.training.score"));
    counterRow->addWidget(progress_);
    counterRow->addWidget(dot);
    counterRow->addWidget(score_);
    row->addWidget(counters_, 0, Qt::AlignVCenter);
    // Each label is registered with its palette colour rather than given a fixed one, so
    // changeEvent() can reapply them all.
    colors_.add(title, Palette::textTitle);
    colors_.add(subtitle_, Palette::textTertiary);
    colors_.add(progress_, Palette::textPrimary);
    colors_.add(dot, Palette::textDisabled);
    colors_.add(score_, Palette::success);
    return header;
}

// Drops the connections to the former session before making new ones. Without that, an earlier
// session that is still alive would go on refreshing the view, and calling this twice for one
// session would double each refresh. With no session it just leaves the list empty.
void TrainingBoardView::watchSession() {
    for (const QMetaObject::Connection& connection : sessionConnections_)
        disconnect(connection);
    sessionConnections_.clear();
    TrainingSession* session = controller_->session();
    watchedSession_ = session;
    if (!session)
        return;
    // The handles are kept so that a later call can cut exactly these connections and leave the
    // controller's own ones to refresh() alone.
    for (auto signal : {&TrainingSession::stateChanged, &TrainingSession::cursorChanged,
                        &TrainingSession::currentLineChanged, &TrainingSession::cardsSeenChanged,
                        &TrainingSession::cardsCorrectChanged, &TrainingSession::linesCompletedChanged,
                        &TrainingSession::queueChanged})
        sessionConnections_ << connect(session, signal, this, &TrainingBoardView::refresh);
}

// The panel now shown in the bottom bar, or null when there is none or nothing was built.
// isHidden() reads the panel's own flag, so the answer also holds while the view itself is not on
// screen, where isVisible() would be false for all.
QWidget* TrainingBoardView::bottomPanel() const {
    for (QWidget* panel : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(lineEnd_),
                           static_cast<QWidget*>(reviewBar_)}) {
        if (panel && !panel->isHidden())
            return panel;
    }
    return nullptr;
}

// For the drill and the summary this is the scroll area around the panel, not the panel itself;
// null when nothing was built.
QWidget* TrainingBoardView::rightPanel() const {
    return right_ ? right_->currentWidget() : nullptr;
}

// Rebuilds what is shown from the controller's present state and keeps nothing from the previous
// call, so it may run at any time and any number of times. The check on the board covers calls
// that arrive before build(), such as from a change event.
void TrainingBoardView::refresh() {
    if (!controller_ || !board_)
        return;
    TrainingController& c = *controller_;
    subtitle_->setText(c.title());
    symbol_->setPixmap(SymbolIcons::pixmap(QStringLiteral("graduationcap.fill"), 18,
                                           Palette::accent.resolve(this), devicePixelRatioF()));

    // No value means there is nothing to count: the whole group is hidden and its old texts are
    // left alone.
    const std::optional<TrainingScreenModel::Counters> counters = TrainingScreenModel::countersFor(c);
    counters_->setVisible(counters.has_value());
    if (counters) {
        progress_->setText(counters->progress);
        score_->setText(counters->score);
        // Laid out now: the header is drawn with these widths before any posted relayout.
        counters_->updateGeometry();
        counters_->parentWidget()->layout()->activate();
    }

    const bool live = TrainingScreenModel::boardIsLive(c);
    board_->setInputs(TrainingScreenModel::boardInputsFor(c));
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(board_->graphicsEffect())) {
        // The opacity counts only while the effect is enabled. A live board has it disabled and is
        // painted directly at full strength; otherwise it shows dimmed.
        effect->setOpacity(TrainingScreenModel::dimmedBoardOpacity);
        effect->setEnabled(!live);
    }

    const Model shown = TrainingScreenModel::bottomPanelFor(c);
    // The feedback here and the line transition below are dereferenced without a test:
    // bottomPanelFor() must answer feedback or lineEnd only while the controller holds the
    // matching value.
    if (shown == Model::feedback)
        banner_->display(TrainingScreenModel::bannerFor(*c.feedback(), notationStyle(this)));
    if (shown == Model::lineEnd)
        lineEnd_->display(TrainingScreenModel::lineEndFor(*c.lineTransition()),
                          TrainingScreenModel::canReviewLine(c));
    // Panels are filled before they are shown, so old content doesn't appear first. For lineEnd,
    // the banner and the review bar are hidden and the card is shown; a value matching none of the
    // three leaves the bar empty.
    banner_->setVisible(shown == Model::feedback);
    lineEnd_->setVisible(shown == Model::lineEnd);
    // Refreshed even while hidden, so it is up to date when its turn comes.
    reviewBar_->refresh();
    reviewBar_->setVisible(shown == Model::reviewBar);

    const TrainingScreenModel::Panel panel = TrainingScreenModel::panelFor(c);
    // The drill and summary panels are refreshed before their page is brought to the front. The
    // summary case also refreshes the drill panel behind it, so that it doesn't keep the state of
    // the last move.
    switch (panel) {
    case TrainingScreenModel::Panel::setup:
        right_->setCurrentWidget(setup_);
        break;
    case TrainingScreenModel::Panel::drill:
        drill_->refresh();
        right_->setCurrentWidget(drillSlot_);
        break;
    case TrainingScreenModel::Panel::summary:
        drill_->refresh();
        summary_->refresh();
        right_->setCurrentWidget(summarySlot_);
        break;
    }
    // Each key works only while its button's panel is the one on show.
    startKey_->setEnabled(panel == TrainingScreenModel::Panel::setup);
    continueKey_->setEnabled(shown == Model::lineEnd);
}

// Resumes only when the program shows the view, for example on returning to its page. A
// spontaneous event comes from the window system, as when a minimised window is restored, and
// hideEvent() cancelled nothing in that case.
void TrainingBoardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && controller_)
        controller_->resume();
}

void TrainingBoardView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its drill going.
    if (!event->spontaneous() && controller_)
        controller_->cancelPendingWork();
}

// The follower decides which events matter. The label colours are reapplied first, then refresh()
// runs, because the header icon is a pixmap drawn in the resolved accent colour and would
// otherwise keep the old one.
void TrainingBoardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] {
        colors_.apply(this);
        refresh();
    });
}

} // namespace corvane
