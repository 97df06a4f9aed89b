/*
 * Builds the central column of a game window around the board and keeps its widgets in step with
 * the session. Changes to annotations, selection, modes, tags and settings are merged into one
 * queued refresh, while a navigation refreshes at once because it drives the slide. The tree bars
 * and the fork card follow node and tree changes directly. Settings, ghost wiring, hovered line,
 * key commands and services arrive through setters after construction, so the code that reads them
 * copes with their absence. The handlers that may run late test alive_ before they touch session_.
 */
#include "app/gamewindow/BoardCenterPanel.h"

#include "app/board/BoardOverlayAssembly.h"
#include "app/board/BoardTheme.h"
#include "app/board/BoardView.h"
#include "app/board/PieceStyle.h"
#include "app/gamewindow/PreviewStripView.h"
#include "app/inspector/VerticalEvalBarView.h"
#include "app/look/Appearance.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToastCenter.h"
#include "app/movelist/BranchChoicesBarView.h"
#include "app/movelist/ForkChoicePickerView.h"
#include "app/movelist/SiblingsBarView.h"
#include "app/movelist/VariationBreadcrumbView.h"
#include "app/state/AppState.h"
#include "core/library/TerminationLabel.h"
#include "core/model/BoardCenterRules.h"
#include "core/positions/PositionalSignals.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineProvider.h"
#include "core/session/GhostWiring.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

// The widgets are children of the panel, which deletes them with itself. The fork card is the one
// widget left out of the layouts: it floats over the board and is placed by hand.
BoardCenterPanel::BoardCenterPanel(GameSession& session, QWidget* parent, std::function<void()> onReturnToHub)
    : QWidget(parent), session_(session), alive_(&session),
      toolbar_(new GameDetailToolbar(session, std::move(onReturnToHub), this)),
      topBar_(new PlayerInfoBar(this)), bottomBar_(new PlayerInfoBar(this)), board_(new BoardView(this)),
      evalBar_(new VerticalEvalBarView(this)),
      breadcrumb_(new VariationBreadcrumbView(session.gameVM(), this)),
      siblingsBar_(new SiblingsBarView(session.gameVM(), this)),
      branchBar_(new BranchChoicesBarView(session.gameVM(), this)), previewStrip_(new PreviewStripView(this)),
      forkCard_(new ForkChoicePickerView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 4, 12, 0);
    top->addWidget(topBar_);
    layout->addLayout(top);
    layout->addWidget(breadcrumb_);
    auto* boardRow = new QHBoxLayout;
    boardRow->setContentsMargins(6, 0, 6, 0);
    boardRow->setSpacing(8);
    // The bar stands beside the squares, not the whole board area around them.
    auto* evalColumn = new QWidget(this);
    evalColumnLayout_ = new QVBoxLayout(evalColumn);
    evalColumnLayout_->setContentsMargins(0, 0, 0, 0);
    evalColumnLayout_->addWidget(evalBar_);
    // The stretch takes the space under the bar, whose top margin and height are set in
    // eventFilter.
    evalColumnLayout_->addStretch();
    boardRow->addWidget(evalColumn);
    boardRow->addWidget(board_, 1);
    // The board's moves and resizes drive the evaluation bar's size and the fork card's place.
    board_->installEventFilter(this);
    layout->addLayout(boardRow, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 4);
    bottom->addWidget(bottomBar_);
    layout->addLayout(bottom);
    layout->addWidget(siblingsBar_);
    layout->addWidget(branchBar_);
    layout->addWidget(previewStrip_);
    connect(forkCard_, &ForkChoicePickerView::hovered, this, &BoardCenterPanel::hoverForkChoice);
    connect(forkCard_, &ForkChoicePickerView::selected, this, &BoardCenterPanel::selectForkChoice);
    connect(forkCard_, &ForkChoicePickerView::dismissed, this, &BoardCenterPanel::dismissForkChoice);
    for (PlayerInfoBar* bar : {topBar_, bottomBar_}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        // exec runs its own event loop, so the menu can live on the stack. The session may go
        // while it is open, which is why the actions' handlers test alive_ again.
        connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) {
            QMenu menu(this);
            fillPlayerBarMenu(menu);
            menu.exec(bar->mapToGlobal(at));
        });
    }
    siblingsBar_->setShowsTabHint(true);
    // Wide enough for a label such as "+2.5" in its monospaced digits.
    evalBar_->setBarWidth(36);
    // The guard is captured by value, so a click that comes after the session has gone does
    // nothing.
    const auto goTo = [alive = alive_](const MoveNode::Ptr& node) {
        if (alive)
            alive->gameVM().goToNode(node);
    };
    siblingsBar_->setOnSelect(goTo);
    branchBar_->setOnSelect(goTo);
    refreshTreeBars();
    // These connections skip the timer: the right bar and the card change with the node itself.
    // The same two signals also queue a full refresh further down.
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged}) {
        connect(&session.document(), signal, this, &BoardCenterPanel::refreshTreeBars);
        connect(&session.document(), signal, this, &BoardCenterPanel::refreshForkCard);
    }
    AnalysisViewModel& analysis = session.analysisVM();
    for (auto signal :
         {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::enrichmentLinesChanged,
          &AnalysisViewModel::enrichedNodeIDChanged, &AnalysisViewModel::enrichmentSuggestionsChanged})
        connect(&analysis, signal, this, &BoardCenterPanel::scheduleRefresh);

    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged})
        connect(&doc, signal, this, &BoardCenterPanel::scheduleRefresh);
    for (auto signal : {&GameViewModel::selectionChanged, &GameViewModel::boardFlippedChanged,
                        &GameViewModel::preMoveChanged, &GameViewModel::pendingPromotionChanged,
                        &GameViewModel::showClassificationBadgesChanged, &GameViewModel::modeChanged,
                        &GameViewModel::ghostStateChanged, &GameViewModel::arrowModeChanged,
                        &GameViewModel::variationNodesChanged})
        connect(&vm, signal, this, &BoardCenterPanel::scheduleRefresh);
    // A navigation drives the slide: the board must see it at once, not merged
    // with a later one.
    connect(&vm, &GameViewModel::navigationSequenceChanged, this, &BoardCenterPanel::refresh);
    connect(&doc, &GameDocument::tagsChanged, this, &BoardCenterPanel::scheduleRefresh);
    // Fills the widgets before any signal arrives. Settings, wiring and hovered line are still
    // unset, so this pass runs without them, and their setters queue another.
    refresh();
}

// Applies the stored look at once, then sorts each changed key: an overlay key queues a refresh,
// while theme and piece style go straight to the widgets that draw them. Call it once for a panel,
// as each call adds a connection.
void BoardCenterPanel::followSettings(Settings& settings) {
    const auto applyPieces = [this](PieceStyle style) {
        board_->setPieceStyle(style);
        topBar_->setPieceStyle(style);
        bottomBar_->setPieceStyle(style);
    };
    settings_ = &settings;
    board_->setTheme(BoardThemeInfo::stored(settings));
    applyPieces(PieceStyleInfo::stored(settings));
    scheduleRefresh();
    connect(&settings, &Settings::changed, this, [this, &settings, applyPieces](const QString& key) {
        if (BoardOverlayInputs::isSettingKey(key))
            scheduleRefresh();
        else if (key == QLatin1String(BoardThemeInfo::settingsKey))
            board_->setTheme(BoardThemeInfo::stored(settings));
        else if (key == QLatin1String(PieceStyleInfo::settingsKey))
            applyPieces(PieceStyleInfo::stored(settings));
    });
}

// Null is accepted: ghost lines then come from the session alone and the strip gets no study
// entries. The studies store is optional even when there is a wiring.
void BoardCenterPanel::setGhostWiring(GhostWiring* wiring) {
    ghostWiring_ = wiring;
    if (wiring)
        connect(wiring, &GhostWiring::ghostRepertoireDocsChanged, this, &BoardCenterPanel::scheduleRefresh);
    // The strip titles study lines from the store.
    if (StudiesStore* studies = wiring ? wiring->services().studies.data() : nullptr)
        connect(studies, &StudiesStore::entriesChanged, this, &BoardCenterPanel::scheduleRefresh);
    scheduleRefresh();
}

void BoardCenterPanel::setHoveredLineIndex(HoveredLineIndex* hovered) {
    hovered_ = hovered;
    if (hovered)
        connect(hovered, &HoveredLineIndex::changed, this, &BoardCenterPanel::scheduleRefresh);
    scheduleRefresh();
}

// The open choice is held by the commands object and the card only mirrors it. The immediate
// refresh shows a choice that was already open when the commands were attached.
void BoardCenterPanel::setKeyCommands(GameKeyCommands* commands) {
    commands_ = commands;
    if (commands)
        connect(commands, &GameKeyCommands::forkChoiceChanged, this, &BoardCenterPanel::refreshForkCard);
    refreshForkCard();
}

// Decides afresh whether the card is shown. It needs an open choice, anchored at the current node,
// with at least two continuations; stepping to another node therefore hides the card without
// clearing the choice.
void BoardCenterPanel::refreshForkCard() {
    if (!alive_)
        return;
    const MoveNode::Ptr current = session_.document().currentNode();
    // The conditional yields a temporary whose life the reference extends, so the state stays
    // valid to the end of the function.
    const auto& state = commands_ ? commands_->forkChoice() : std::optional<ForkChoiceState>();
    std::vector<MoveNode::Ptr> choices = BranchChoicesBarView::continuations(*current);
    // A deleted continuation may leave one: the card goes, the state stays.
    if (!state || state->anchor != current || choices.size() < 2) {
        forkCard_->hide();
        return;
    }
    forkCard_->setChoices(std::move(choices), state->selectedIndex);
    // The order matters: the choices determine the size hint, and the placement reads the
    // resulting size.
    forkCard_->resize(forkCard_->sizeHint());
    placeForkCard();
    forkCard_->show();
    forkCard_->raise();
}

void BoardCenterPanel::placeForkCard() {
    const QRect area = board_->geometry();
    // Centres the card across the board, ten pixels above its lower edge. QRect::bottom() is top +
    // height - 1, hence the + 1: a board at y 100 and 600 high has bottom 699, so a card 80 high
    // goes to 700 - 10 - 80 = 610.
    forkCard_->move(area.center().x() - forkCard_->width() / 2, area.bottom() + 1 - 10 - forkCard_->height());
}

void BoardCenterPanel::hoverForkChoice(int index) {
    if (!alive_)
        return;
    // The continuations are read again because the tree may have changed since the card was
    // filled; an index outside the new list is ignored.
    const auto choices = BranchChoicesBarView::continuations(*session_.document().currentNode());
    if (index < 0 || index >= int(choices.size()))
        return;
    // Keeps the anchor and changes only the index, so the pointer and the keyboard share one
    // selection. Hovering does not open a choice that is closed, but the variation is designated
    // either way.
    if (commands_ && commands_->forkChoice())
        commands_->setForkChoice(ForkChoiceState{commands_->forkChoice()->anchor, index});
    session_.gameVM().setDesignatedVariation(choices[std::size_t(index)]);
}

void BoardCenterPanel::selectForkChoice(const MoveNode::Ptr& node) {
    if (!alive_)
        return;
    // Cleared before the navigation, so the card refresh that follows the node change finds no
    // open choice and keeps the card hidden.
    if (commands_)
        commands_->setForkChoice(std::nullopt);
    session_.gameVM().goToNode(node);
}

// Closes the choice without leaving the current node, and withdraws the designated variation so
// that a hovered one does not stay marked.
void BoardCenterPanel::dismissForkChoice() {
    if (!alive_)
        return;
    if (commands_)
        commands_->setForkChoice(std::nullopt);
    GameViewModel& vm = session_.gameVM();
    if (vm.designatedVariationNode())
        vm.setDesignatedVariation(nullptr);
}

// The toolbar takes the whole set; the panel keeps just the position search for the player bars'
// menu and the toasts for the copied URL.
void BoardCenterPanel::setServices(const GameDetailToolbar::Services& services, ToastCenter* toasts) {
    toolbar_->setServices(services);
    openPositionSearch_ = services.openPositionSearch;
    toasts_ = toasts;
}

void BoardCenterPanel::setAppState(AppState& state) {
    const AppServices& s = state.services();
    setServices({.appState = &state,
                 .tooltips = s.tooltips,
                 .shortcuts = s.shortcuts,
                 .openPositionSearch = s.openPositionSearch,
                 .makeHubButton = s.makeHubButton,
                 .batchQueue = s.batchQueue,
                 .studyAnalysis = s.studyAnalysis,
                 .evaluationCache = s.evaluationCache},
                s.toasts);
}

PlayerInfoBar::Inputs BoardCenterPanel::playerBarInputs(GameSession& session, bool white) {
    const GameDocument& doc = session.document();
    const GameViewModel& vm = session.gameVM();
    const GameTags& tags = doc.tags();
    // Looks among the tags that have no field of their own. A missing tag gives nothing, whereas
    // one present with an empty value gives an empty string.
    const auto tag = [&tags](const char* name) -> std::optional<QString> {
        const auto it = tags.other.constFind(QLatin1String(name));
        if (it == tags.other.cend())
            return std::nullopt;
        return *it;
    };
    const chess::Color own = white ? chess::Color::white : chess::Color::black;
    const chess::Color other = white ? chess::Color::black : chess::Color::white;
    PlayerInfoBar::Inputs in;
    in.name = white ? tags.white : tags.black;
    in.isWhite = white;
    // What this side took, less what it lost of the same kinds.
    in.capturedPieces = GameViewModel::missingPieces(vm.capturedPieces(other), vm.capturedPieces(own));
    // Both bars receive the same balance; isWhite tells the bar which side it stands for.
    in.materialScore = vm.materialBalance();
    in.elo = tag(white ? "WhiteElo" : "BlackElo");
    // The time is the one that belongs to the current node, not a running clock, so it has to be
    // computed again after each navigation and the clock is marked inactive.
    in.clockSource = PlayerClockSource::fixed(
        BoardCenterRules::clockRemaining(*doc.currentNode(), white, tag("TimeControl")));
    in.clockIsActive = false;
    switch (tags.result) {
    case GameResult::whiteWins:
        in.outcome = white ? PlayerOutcome::win : PlayerOutcome::loss;
        break;
    case GameResult::blackWins:
        in.outcome = white ? PlayerOutcome::loss : PlayerOutcome::win;
        break;
    case GameResult::draw:
        in.outcome = PlayerOutcome::draw;
        break;
    // With any other result, the outcome keeps the value that Inputs starts with.
    default:
        break;
    }
    in.outcomeDetail = terminationLabel(tag("Termination"));
    return in;
}

void BoardCenterPanel::refreshPlayerBars() {
    // White sits at the top of a flipped board.
    const bool whiteOnTop = session_.gameVM().isBoardFlipped();
    topBar_->setInputs(playerBarInputs(session_, whiteOnTop));
    bottomBar_->setInputs(playerBarInputs(session_, !whiteOnTop));
}

// The search entry is always added; the URL entry needs a live session whose document has a game
// URL. The handlers check their conditions again, since things may change between opening the menu
// and choosing from it.
void BoardCenterPanel::fillPlayerBarMenu(QMenu& menu) {
    QAction* search = menu.addAction(SymbolIcons::icon(QStringLiteral("magnifyingglass")),
                                     QStringLiteral("Rechercher cette position"));
    search->setObjectName(QStringLiteral("corvane.playerBar.searchPosition"));
    connect(search, &QAction::triggered, this, &BoardCenterPanel::searchCurrentPosition);
    if (!alive_ || !session_.document().gameURL())
        return;
    menu.addSeparator();
    QAction* copy = menu.addAction(SymbolIcons::icon(QStringLiteral("link")), QStringLiteral("Copier l'URL"));
    copy->setObjectName(QStringLiteral("corvane.playerBar.copyURL"));
    connect(copy, &QAction::triggered, this, &BoardCenterPanel::copyGameURL);
}

void BoardCenterPanel::searchCurrentPosition() {
    if (alive_ && openPositionSearch_)
        openPositionSearch_(QString::fromStdString(session_.document().currentPosition().fen()));
}

void BoardCenterPanel::copyGameURL() {
    if (!alive_)
        return;
    const std::optional<QUrl> url = session_.document().gameURL();
    if (!url)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The fully encoded form keeps spaces and non-ASCII characters percent-encoded, so the address
    // survives pasting as plain text.
    clipboard->setText(url->toString(QUrl::FullyEncoded));
    if (toasts_)
        toasts_->show(QStringLiteral("URL copiée"), Toast::Level::success,
                      QStringLiteral("checkmark.circle.fill"), 3);
}

AnnotationColor BoardCenterPanel::annotationColor(Qt::KeyboardModifiers modifiers) {
    return BoardOverlayAssembly::annotationColor(modifiers);
}

// Runs one refresh when control returns to the event loop. If a change raises five signals, the
// first sets the flag and starts the timer, and the other four return here.
void BoardCenterPanel::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refresh may have run since the timer started. It lowers the flag, and this
        // queued one then has nothing left to do.
        if (refreshQueued_)
            refresh();
    });
}

void BoardCenterPanel::refresh() {
    // Lowered before the work starts, so a change signalled during the refresh queues another one
    // instead of being lost.
    refreshQueued_ = false;
    if (!alive_)
        return;
    refreshOverlays();
    refreshEvalBar();
    refreshPlayerBars();
}

// The toolbar is not in this list because its tooltips come with its services.
void BoardCenterPanel::setTooltips(AppTooltips* tooltips) {
    topBar_->setTooltips(tooltips);
    bottomBar_->setTooltips(tooltips);
    evalBar_->setTooltips(tooltips);
    forkCard_->setTooltips(tooltips);
    breadcrumb_->setTooltips(tooltips);
    siblingsBar_->setTooltips(tooltips);
    branchBar_->setTooltips(tooltips);
}

// Exactly one of the two bars is enabled for display: the branch bar when the current node has two
// or more continuations, the siblings bar otherwise.
void BoardCenterPanel::refreshTreeBars() {
    const auto current = session_.document().currentNode();
    const bool fork = BranchChoicesBarView::continuations(*current).size() >= 2;
    branchBar_->setVisible(fork);
    siblingsBar_->setVisible(!fork);
}

// Only observes: the base class's result is returned, so the board still receives its events.
bool BoardCenterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == board_ && event->type() == QEvent::Resize) {
        const QRect squares = board_->boardRect().toAlignedRect();
        // The column and the board start at the same height in their row, so an offset inside the
        // board serves as the column's margin. Squares that start 20 pixels down and are 560 high
        // give a margin of 20 and a bar of 560. The two max calls keep the values valid when the
        // board has almost no room.
        evalColumnLayout_->setContentsMargins(0, std::max(squares.top(), 0), 0, 0);
        evalBar_->setFixedHeight(std::max(squares.height(), 1));
    }
    // A move counts as well as a resize: the card is placed in the panel's coordinates, so it must
    // follow when a bar above the board appears or goes.
    if (watched == board_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        forkCard_->isVisible())
        placeForkCard();
    return QWidget::eventFilter(watched, event);
}

void BoardCenterPanel::refreshEvalBar() {
    const MoveNode::Ptr current = session_.document().currentNode();
    // Text, percentage and finished state come from one reading, so the bar cannot mix two states
    // of the analysis.
    const AnalysisViewModel::BarReading reading = session_.analysisVM().barReading(*current);
    evalBar_->setFlipped(session_.gameVM().isBoardFlipped());
    evalBar_->setEvalText(reading.text);
    // A stalemate reads "Pat" rather than the drawn material's mark.
    evalBar_->setDeadPosition(reading.finished ? std::nullopt
                                               : PositionalSignals::deadPosition(current->position()));
    evalBar_->setWinPercent(reading.whiteWinPercent);
}

// Gathers the state that the overlay assembly needs. Unset sources leave their fields at the
// defaults, and preview lines are filled in ghost mode only. The result points to the session, so
// it must not outlive it.
BoardOverlayInputs BoardCenterPanel::overlayInputs(const GhostLineProvider& provider) const {
    const GameViewModel& vm = session_.gameVM();
    BoardOverlayInputs in;
    in.session = &session_;
    if (settings_)
        in.readSettings(*settings_);
    if (hovered_)
        in.hoveredLineIndex = hovered_->value();
    if (vm.ghostMode())
        in.previewLines = provider.combinedLines(vm.ghostSource(), vm.ghostExtraSources());
    in.scheme = colorSchemeOf(this);
    return in;
}

GhostLineProvider BoardCenterPanel::ghostLineProvider() const {
    return ghostWiring_ ? ghostWiring_->ghostLineProvider() : GhostLineProvider::forSession(session_);
}

// Gives the board's inputs for the present state without applying them. refreshOverlays goes
// through the same steps itself because the strip needs the intermediate preview lines.
BoardInputs BoardCenterPanel::buildInputs() {
    return BoardOverlayAssembly::assemble(overlayInputs(ghostLineProvider()));
}

void BoardCenterPanel::refreshOverlays() {
    const GameViewModel& vm = session_.gameVM();
    // One provider and one set of inputs serve both the board and the strip, so the line and step
    // indexes passed below refer to the same list in both.
    const GhostLineProvider provider = ghostLineProvider();
    const BoardOverlayInputs in = overlayInputs(provider);
    board_->setInputs(BoardOverlayAssembly::assemble(in));
    // The strip reads the same lines the board was given.
    previewStrip_->setVisible(vm.mode() == GameMode::analysis);
    // Stays empty when there is no wiring or no studies store.
    QList<StudyEntry> studies;
    if (ghostWiring_ && ghostWiring_->services().studies)
        studies = ghostWiring_->services().studies->entries();
    previewStrip_->setContent(PreviewStripView::content(vm.ghostMode(), in.previewLines, vm.ghostLineIndex(),
                                                        vm.ghostStepIndex(), provider, studies));
}

} // namespace corvane
