/*
 * Lays out a game's board column beside its inspector in a splitter, and swaps the board for a
 * recap when a whole-game analysis ends. The constructor builds the widgets, hands them callbacks
 * into the app state and connects the session's models; later work starts from those signals. A
 * change of current node refreshes the live analysis and the ghost zone and may play a sound.
 * Analysis signals feed followAnalysisRun, which compares the new state with the last one seen,
 * and updateCentre makes the centre match. Deletion and comment requests live in the game's view
 * model: the alert and popover here follow them and write the outcome back.
 */
#include "app/gamewindow/GameDetailView.h"
#include "core/util/CountText.h"

#include "app/board/ReduceMotion.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameKeyboard.h"
#include "app/gamewindow/RecapView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/look/Alert.h"
#include "app/look/Appearance.h"
#include "app/look/FocusMarks.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/movelist/CommentEditorPopover.h"
#include "app/movelist/NotesPanelView.h"
#include "app/sound/SoundService.h"
#include "app/state/AppState.h"
#include "app/state/OnlineExplorerTasks.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/BatchAnalysisFollower.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/session/GhostWiring.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The board column: the game area's colour under the board panel.
class BoardArea : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::background.resolve(this));
    }
};

// "Retour à l'échiquier": a chevron and the text on the bar colour, outlined.
class RecapReturnButton : public QAbstractButton {
  public:
    explicit RecapReturnButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Retour à l'échiquier"));
        setFont(Typography::regular13());
        // No layout places this button, so it takes its own size below. Without a focus policy, a
        // click leaves the keyboard focus where it was.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        resize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetrics m = fontMetrics();
        // Left margin 14, chevron 12, gap 6, text, right margin 14: a text 120 wide gives 166. The
        // height is 8 above and below the taller of chevron and text, so a 16-high font gives 32.
        // paintEvent uses the same offsets, and the two must change together.
        return {14 + 12 + 6 + m.horizontalAdvance(text()) + 14, 8 + std::max(12, m.height()) + 8};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the one-pixel outline is centred inside the widget and not
        // cut at its edges.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Palette::backgroundAlt.resolve(this);
        fill.setAlphaF(0.9);
        painter.setPen(QPen(Palette::border.resolve(this), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, 6, 6);
        const QColor ink = Palette::textPrimary.resolve(this);
        const QPixmap chevron =
            SymbolIcons::pixmap(QStringLiteral("chevron.backward"), 12, ink, devicePixelRatioF());
        painter.drawPixmap(QPointF(14, (height() - 12) / 2.0), chevron);
        painter.setPen(ink);
        painter.drawText(QRectF(14 + 12 + 6, 0, width() - 14 - 12 - 6, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The recap with the way back to the board over its top-leading corner.
class RecapHost : public QWidget {
  public:
    // Both widgets become children of this host, so deleting the host deletes them too. The button
    // is raised because it overlaps the recap's area.
    RecapHost(RecapView* recap, QAbstractButton* back, QWidget* parent)
        : QWidget(parent), recap_(recap), back_(back) {
        setObjectName(QStringLiteral("corvane.recapHost"));
        recap->setParent(this);
        back->setParent(this);
        back->move(16, 16);
        back->raise();
    }

  protected:
    // With the button at y 16 and 32 high, its bottom() is 47, so content may begin at 47 + 1 + 8
    // = 56. The recap's own margin is taken off that, and a margin above 56 leaves the recap at
    // the top.
    void resizeEvent(QResizeEvent*) override {
        // The recap starts under the button, which would otherwise cover its first card's
        // middle ("vs") in a narrow window; its own top margin stays the gap.
        const int top = std::max(0, back_->geometry().bottom() + 1 + 8 - RecapView::contentMargin);
        recap_->setGeometry(rect().adjusted(0, top, 0, 0));
        back_->raise();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::background.resolve(this));
    }

  private:
    RecapView* recap_;
    QAbstractButton* back_;
};

} // namespace

// The order of construction matters. The batch follower comes before this view's own connections
// to the queue, since Qt calls slots in the order they were connected. The ghost wiring exists
// before the keyboard and the inspector, whose callbacks copy its pointer. Deferred callbacks test
// liveSession_ before using the session_ reference.
GameDetailView::GameDetailView(GameSession& session, AppState& appState, std::function<void()> onReturnToHub,
                               QWidget* parent)
    : QWidget(parent), session_(session), liveSession_(&session), appState_(appState),
      onReturnToHub_(std::move(onReturnToHub)) {
    setObjectName(QStringLiteral("corvane.gameDetail"));
    // The window shows its game's batch analysis as it advances.
    if (BatchAnalysisQueue* queue = appState.services().batchQueue)
        new BatchAnalysisFollower(session, *queue, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("corvane.gameDetail.split"));
    // Dragging the handle stops at each pane's minimum width instead of folding the pane away.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    layout->addWidget(split_);

    centre_ = new QStackedWidget(split_);
    centre_->setObjectName(QStringLiteral("corvane.gameDetail.centre"));
    centre_->setMinimumWidth(boardAreaMinimumWidth);
    // One animation serves every fade of the centre; fadeIn connects its value to the opacity of
    // the widget being shown.
    centreFade_ = new QVariantAnimation(this);
    centreFade_->setStartValue(0.0);
    centreFade_->setEndValue(1.0);
    centreFade_->setDuration(300);
    centreFade_->setEasingCurve(QEasingCurve::InOutQuad);
    boardArea_ = new BoardArea(centre_);
    // The first widget added to a stack becomes its current one, so the view opens on the board.
    centre_->addWidget(boardArea_);
    boardArea_->setObjectName(QStringLiteral("corvane.boardArea"));
    boardArea_->setMinimumWidth(boardAreaMinimumWidth);
    boardArea_->setFocusPolicy(Qt::StrongFocus);
    // The board keeps the game's keys and shows no ring.
    FocusMarks::exclude(boardArea_);
    auto* areaLayout = new QHBoxLayout(boardArea_);
    areaLayout->setContentsMargins(16, 16, 16, 16);
    boardPanel_ = new BoardCenterPanel(session, boardArea_, onReturnToHub_);
    boardPanel_->followSettings(appState.settings());
    boardPanel_->setTooltips(appState.services().tooltips);
    boardPanel_->setAppState(appState);
    // Focus stays on boardArea_, the widget the keyboard handler is given and the one
    // keyboardFocused tests; the panel inside it must not take it.
    boardPanel_->setFocusPolicy(Qt::NoFocus);
    areaLayout->addWidget(boardPanel_);
    // Only built here; start() waits for the first showEvent.
    ghostWiring_ = new GhostWiring(session,
                                   {.studies = &appState.studiesStore(),
                                    .library = &appState.gameLibrary(),
                                    .book = appState.services().openingBook},
                                   this);
    keyboard_ = new GameKeyboard(boardArea_, session,
                                 [wiring = ghostWiring_] { return wiring->ghostLineProvider(); });
    split_->addWidget(centre_);

    hoveredLineIndex_ = new HoveredLineIndex(this);
    // The callbacks below hold a plain pointer to the app state, which must therefore outlive the
    // inspector.
    inspector_ = new AnalysisInspectorView(
        session, appState.settings(),
        {.batchQueue = appState.services().batchQueue,
         .panels = {.tooltips = appState.services().tooltips,
                    .openings = appState.services().openings,
                    .studyAnalysis = appState.services().studyAnalysis},
         .hoveredLineIndex = hoveredLineIndex_,
         .ghostIndices = [wiring = ghostWiring_] { return wiring->ghostIndices(); },
         .ghostTreeIndices = [wiring = ghostWiring_] { return wiring->ghostTreeIndices(); },
         .ghostInfoProvider = [wiring = ghostWiring_] { return wiring->ghostInfoProvider(); },
         .ghostLines = {.tooltips = appState.services().tooltips,
                        .scorer = appState.services().ghostScorer,
                        .studies = &appState.studiesStore(),
                        .addLineToRepertoire =
                            [state = &appState](const QStringList& moves, int lastIndex,
                                                const chess::Position& start, const StudyEntry& study) {
                                state->addLineToRepertoire(moves, lastIndex, start, study);
                            }},
         .actions = studySavePorts(appState.studiesStore(), appState.exercisesStore()),
         .onNotesEndEditing = [this] { focusBoardKeyboard(0, 0, 0); },
         .onOpenLibraryGame =
             [state = &appState](const LibraryGame& game, int ply,
                                 const std::optional<QString>& variationPath) {
                 state->openLibraryGame(game, ply, variationPath);
             },
         .openStudy =
             [state = &appState](const StudyEntry& entry, std::optional<qint64> ply,
                                 const std::optional<QString>& variationPath) {
                 state->openStudy(entry, ply, variationPath);
             },
         .explorer = {.library = &appState.gameLibrary(),
                      .studies = &appState.studiesStore(),
                      .lichessExplorer = appState.services().lichessExplorer,
                      .openPositionSearch = appState.services().openPositionSearch,
                      .openGamePage =
                          [state = &appState](const QString& url) {
                              OnlineExplorerTasks::openOnlineGamePage(*state, url);
                          },
                      .openMastersGame =
                          [state = &appState](const OnlineGameHit& hit, const OnlineGamePGNSource& source) {
                              OnlineExplorerTasks::openOnlineMastersGame(
                                  *state, state->services().lichessGames, hit, source);
                          },
                      .addGameToLibrary =
                          [state = &appState](const OnlineGamePGNSource& source) {
                              OnlineExplorerTasks::addOnlineGameToLibrary(
                                  *state, state->services().lichessGames, source);
                          },
                      .lichessSiteRoot = appState.services().lichessGames.siteRoot}},
        split_);
    // The board reads the same ghost lines, fork choice and hovered line.
    boardPanel_->setGhostWiring(ghostWiring_);
    boardPanel_->setKeyCommands(&keyboard_->commands());
    boardPanel_->setHoveredLineIndex(hoveredLineIndex_);
    split_->addWidget(inspector_);
    // Extra window width goes to the board column, while the inspector keeps the width it was
    // given.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    inspector_->setVisible(session.showInspector());
    holdMinimumWidths();
    connect(&session, &GameSession::showInspectorChanged, this, [this] {
        inspector_->setVisible(session_.showInspector());
        holdMinimumWidths();
    });
    connect(&session, &GameSession::analysisColumnVisibleChanged, this, &GameDetailView::holdMinimumWidths);
    // The width is recorded when the handle moves and not on resize, so shrinking the window does
    // not overwrite the user's preferred width.
    connect(split_, &QSplitter::splitterMoved, this, [this] { trackInspectorWidth(inspector_->width()); });

    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();
    AnalysisViewModel& analysis = session.analysisVM();
    // Both start from the node already shown, so the first real move is compared with it and a
    // signal repeating the same node is ignored. The stale search check below also needs this id.
    currentNodeID_ = doc.currentNode()->id();
    lastSoundNode_ = doc.currentNode();
    connect(&doc, &GameDocument::currentNodeChanged, this, [this] {
        const QUuid id = session_.document().currentNode()->id();
        if (id == currentNodeID_)
            return;
        currentNodeID_ = id;
        handleCurrentNodeChange();
    });
    // The game may have moved on under another view (a training): the search
    // of the position left behind stops standing for the one shown.
    if (const auto& enriched = analysis.enrichedNodeID(); enriched && *enriched != currentNodeID_)
        analysis.refreshLiveAnalysis(doc.currentNode());
    connect(&doc, &GameDocument::structureVersionChanged, this, [this] { refreshGhostZone(); });
    // The model may go before the view: what reads it checks it is still there.
    auto hasLiveLines = [model = QPointer<AnalysisViewModel>(&analysis)] {
        return model && model->enrichmentLines() && !model->enrichmentLines()->empty();
    };
    // Only the step from no lines to some refreshes the ghost zone. Later updates of a search that
    // already has lines pass without a refresh, until the lines have been empty again.
    hadLiveLines_ = hasLiveLines();
    connect(&analysis, &AnalysisViewModel::enrichmentLinesChanged, this, [this, hasLiveLines] {
        const bool has = hasLiveLines();
        if (has && !hadLiveLines_)
            refreshGhostZone();
        hadLiveLines_ = has;
    });
    // The recap comes after a whole-game run, not when a stored analysis loads.
    followAnalysisRun();
    connect(&analysis, &AnalysisViewModel::phaseChanged, this, &GameDetailView::followAnalysisRun);
    if (BatchAnalysisQueue* queue = appState.services().batchQueue)
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentVMChanged,
                            &BatchAnalysisQueue::currentProgressChanged})
            connect(queue, signal, this, &GameDetailView::followAnalysisRun);
    for (auto signal :
         {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::resultSourceVersionChanged})
        connect(&analysis, signal, this, [this] {
            // Runs before recap_ is tested, because it may create the recap or take it away. A
            // recap that was already showing gets the new result from the call after it.
            updateCentre();
            if (recap_)
                recap_->setResult(session_.analysisVM().result());
        });
    connect(&vm, &GameViewModel::pendingDeletionChanged, this, &GameDetailView::presentDeletionAlert);
    connect(&vm, &GameViewModel::commentPopoverNodeChanged, this, &GameDetailView::presentCommentPopover);

    // Tries at once, then after 50, 250, 450, 650 and 850 ms, stopping as soon as the board has
    // the focus or a text editor does.
    focusBoardKeyboard(50, 5, 200);
}

GameDetailView::~GameDetailView() {
    // Set before the delete so that eventFilter ignores a Hide sent as the popover goes, and
    // schedules no close on a view being destroyed.
    dismissingPopover_ = true;
    delete popover_;
}

// The returned port keeps the stores' addresses, so both stores must outlive it. It answers with
// nothing on success and with the error's text when the save throws, so no standard exception
// reaches the caller.
MoveListActionPorts GameDetailView::studySavePorts(StudiesStore& studies, StudiesStore& exercises) {
    MoveListActionPorts ports;
    ports.saveStudy = [studies = &studies,
                       exercises = &exercises](GameDocument& document) -> std::optional<QString> {
        try {
            AppState::storeForDocument(document, *studies, *exercises).save(document, true);
        } catch (const std::exception& error) {
            return AppState::errorText(error);
        }
        return std::nullopt;
    };
    return ports;
}

// The stored width counts only above the floor. A stored 500 gives 820 with the analysis column
// and 500 without it; a stored 200 gives 340 without it.
int GameDetailView::idealInspectorWidth(double stored, bool analysisColumnVisible) {
    const double floor = analysisColumnVisible ? 820 : 340;
    return int(std::lround(std::max(stored, floor)));
}

// Snaps to a multiple of 4 and reports nothing for a change under 4, so a drag does not write the
// settings at every pixel. With 612 stored, 613 snaps to 612 and is dropped, while 615 snaps to
// 616 and is returned.
std::optional<int> GameDetailView::widthToStore(double width, double stored) {
    const int w = int(std::round(width / 4)) * 4;
    if (std::abs(w - stored) < 4)
        return std::nullopt;
    return w;
}

void GameDetailView::trackInspectorWidth(double width) {
    const double stored = appState_.settings().number(inspectorWidthKey, defaultInspectorWidth);
    if (const auto w = widthToStore(width, stored))
        appState_.settings().setValue(inspectorWidthKey, double(*w));
}

// The inspector never narrower than its columns' least, and the window never
// narrower than that beside the board area's least.
void GameDetailView::holdMinimumWidths() {
    // Set first, because the window's minimum below is computed from it.
    inspector_->setMinimumWidth(inspector_->leastWidth());
    QWidget* top = window();
    // Without a parent the view is its own window, and there is nothing around it to hold.
    // showEvent calls again once it has been placed in one.
    if (top == this)
        return;
    // Read once, before this view first raises it; a negative value means not read yet. Reading it
    // again would return the raised minimum, and the window could not become narrower after the
    // inspector is hidden.
    if (windowFloor_ < 0)
        windowFloor_ = top->minimumWidth();
    int least = boardAreaMinimumWidth;
    // A hidden inspector asks for neither its width nor the handle's.
    if (session_.showInspector())
        least += split_->handleWidth() + inspector_->minimumWidth();
    // What the window puts beside this view, once laid out: a view just made
    // in a shown window has no width of its own yet.
    const int chrome =
        top->isVisible() && testAttribute(Qt::WA_Resized) ? std::max(0, top->width() - width()) : 0;
    // In a shown window 1400 wide with this view at 1150, the 250 beside it is added to the least
    // width. The window's own original minimum still wins when it is larger.
    top->setMinimumWidth(std::max(windowFloor_, least + chrome));
}

void GameDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    holdMinimumWidths();
    // The studies the ghost sources need load once the window first shows.
    if (!ghostWiringStarted_) {
        // A widget is shown again after each hide, so the flag keeps the start to a single time.
        ghostWiringStarted_ = true;
        ghostWiring_->start();
    }
}

void GameDetailView::refreshGhostZone() {
    ghostWiring_->refreshGhostZone();
}

// The split is placed at the first resize that gives a real width. Later resizes leave it to the
// stretch factors, which keeps a handle position the user has chosen.
void GameDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!splitPlaced_ && width() > 0)
        placeSplit();
}

// The inspector gets its ideal width unless that would cut into the board's minimum. With 1200 to
// share, an ideal of 820 and a board minimum of 500, it gets 700 and the board 500. Its own
// minimum comes before the ideal, even when the two minimums exceed the total.
void GameDetailView::placeSplit() {
    splitPlaced_ = true;
    const double stored = appState_.settings().number(inspectorWidthKey, defaultInspectorWidth);
    const int ideal = idealInspectorWidth(stored, session_.analysisColumnVisible());
    const int total = split_->width() - split_->handleWidth();
    const int inspector =
        std::max(inspector_->minimumWidth(), std::min(ideal, total - boardAreaMinimumWidth));
    split_->setSizes({std::max(boardAreaMinimumWidth, total - inspector), inspector});
}

// Stepping back one move sounds the move just taken back, since the node left is then a child of
// the current one. Other changes sound the node arrived at.
void GameDetailView::handleCurrentNodeChange() {
    const MoveNode::Ptr current = session_.document().currentNode();
    session_.analysisVM().refreshLiveAnalysis(current);
    refreshGhostZone();
    if (session_.gameVM().mode() == GameMode::analysis) {
        if (lastSoundNode_ && lastSoundNode_->parent() == current)
            playMoveSound(*lastSoundNode_);
        else
            playMoveSound(*current);
    }
    // Updated outside analysis mode too, so the next comparison is with the node really left last.
    lastSoundNode_ = current;
}

void GameDetailView::playMoveSound(const MoveNode& node) {
    const auto effect = SoundService::effectFor(node);
    SoundService* sounds = appState_.services().sounds;
    if (effect && sounds && sounds->isEnabled())
        sounds->play(*effect);
}

// Detects the end of a run by comparing this call with the previous one. An own run going from
// Batch to Complete or Partial opens the recap, provided there are annotations; a queued run needs
// Complete. The constructor calls it once to record the starting state, so a run already under way
// is followed to its end.
void GameDetailView::followAnalysisRun() {
    const AnalysisViewModel& analysis = session_.analysisVM();
    const AnalysisPhase& phase = analysis.phase();
    const bool own = phase.as<AnalysisPhase::Batch>() != nullptr;
    // The queue's follower, made first, has reloaded the stored result by the
    // time the queue's end reaches here.
    BatchAnalysisQueue* queue = appState_.services().batchQueue;
    const bool queued = queue && queue->progressIfAnalyzing(session_.document()).has_value();
    const bool going = own || queued;
    // A queued run that ends short was cancelled or failed: no recap for it.
    const bool ended =
        phase.as<AnalysisPhase::Complete>() || (ownRunWasGoing_ && phase.as<AnalysisPhase::Partial>());
    // A stored analysis can reach Complete with no run before it; runWasGoing_ is false then and
    // the board stays.
    if (runWasGoing_ && !going && ended && !analysis.annotations().isEmpty())
        setShowRecap(true);
    // Written last, because the tests above need the values from the previous call.
    runWasGoing_ = going;
    ownRunWasGoing_ = own;
}

// Records the wish only; updateCentre also requires annotations. If these vanish the board returns
// while the wish stands, and the recap comes back with new annotations.
void GameDetailView::setShowRecap(bool show) {
    if (show == showRecap_)
        return;
    showRecap_ = show;
    updateCentre();
    emit showRecapChanged();
}

// recapHost_ being set is the record of what is shown. When it already agrees with the wish
// nothing happens, so repeated annotation signals do not rebuild the recap.
void GameDetailView::updateCentre() {
    AnalysisViewModel& analysis = session_.analysisVM();
    const bool wanted = showRecap_ && !analysis.annotations().isEmpty();
    if (wanted == (recapHost_ != nullptr))
        return;
    if (wanted) {
        // A new view on every showing, so its entrance plays again.
        recap_ = new RecapView(analysis.result(), session_.document());
        auto* back = new RecapReturnButton(nullptr);
        back->setObjectName(QStringLiteral("corvane.recap.back"));
        recapReturn_ = back;
        connect(back, &QAbstractButton::clicked, this, [this] { setShowRecap(false); });
        recapHost_ = new RecapHost(recap_, back, centre_);
        centre_->addWidget(recapHost_);
        // The recap's sections fade in by themselves: a fade of the whole
        // would nest effects, which widgets do not draw.
        centreFade_->stop();
        // Stopping the animation early does not emit finished, so the effect of an interrupted
        // fade has to be removed here.
        boardArea_->setGraphicsEffect(nullptr);
        centre_->setCurrentWidget(recapHost_);
        return;
    }
    // The recap and its button are children of the host and die with it, so all three members are
    // cleared first. fadeIn then skips the departing host, and the next updateCentre sees the
    // board as shown.
    QWidget* host = recapHost_;
    recapHost_ = nullptr;
    recap_ = nullptr;
    recapReturn_ = nullptr;
    centreFade_->stop();
    centre_->setCurrentWidget(boardArea_);
    centre_->removeWidget(host);
    host->hide();
    // Deferred because this can run inside the click of the return button, a child of the host:
    // deleting at once would destroy the button while it is still emitting.
    host->deleteLater();
    fadeIn(boardArea_);
    focusBoardKeyboard(0, 0, 0);
}

void GameDetailView::fadeIn(QWidget* widget) {
    centreFade_->stop();
    // Drops the connections of the previous fade; otherwise each call would add another pair,
    // still aimed at the earlier target.
    centreFade_->disconnect(this);
    for (QWidget* w : {static_cast<QWidget*>(boardArea_), recapHost_})
        if (w)
            w->setGraphicsEffect(nullptr);
    // The effects are already cleared, so the widget simply appears at full opacity.
    if (reduceMotion())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Transparent before the animation starts, so that no full frame flashes first.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> target(widget);
    // The effect is looked up at each step and not kept, because the widget owns it and deletes it
    // when another effect, or none, is set.
    connect(centreFade_, &QVariantAnimation::valueChanged, this, [target](const QVariant& v) {
        if (target)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(target->graphicsEffect()))
                e->setOpacity(v.toDouble());
    });
    // A fully shown alternative draws without the effect's off-screen pass.
    connect(centreFade_, &QVariantAnimation::finished, this, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    centreFade_->start();
}

bool GameDetailView::keyboardFocused() const {
    return boardArea_->hasFocus();
}

// Repeats the request because focus may not hold while a window is still being shown or a popup is
// closing. With 0, 0, 0 the request is made once, as the attempt that follows has no retries left.
// A text editor that has the focus keeps it.
void GameDetailView::focusBoardKeyboard(int firstWaitMs, int retries, int retryWaitMs) {
    if (GameKeyboard::textEditorHasFocus())
        return;
    boardArea_->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(firstWaitMs, this,
                       [this, retries, retryWaitMs] { focusAttempt(retries, retryWaitMs); });
}

// The conditions are checked anew each time, so typing begun between two attempts ends the series.
void GameDetailView::focusAttempt(int remaining, int retryWaitMs) {
    if (keyboardFocused() || remaining <= 0 || GameKeyboard::textEditorHasFocus())
        return;
    boardArea_->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(retryWaitMs, this,
                       [this, remaining, retryWaitMs] { focusAttempt(remaining - 1, retryWaitMs); });
}

QString GameDetailView::deletionTitle(const std::optional<GameViewModel::PendingDeletion>& deletion) {
    if (!deletion)
        return {};
    return QStringLiteral("Supprimer ") + countText(deletion->count, u"coup", u"coups") +
           QStringLiteral(" ?");
}

// Every kind other than variation is worded as a subtree.
QString GameDetailView::deletionMessage(GameViewModel::PendingDeletion::Kind kind, std::int64_t count) {
    const QString moves = countText(count, u"coup", u"coups");
    if (kind == GameViewModel::PendingDeletion::Kind::variation)
        return QStringLiteral("La variante sélectionnée contient %1 et sera supprimée. Vous pouvez annuler "
                              "cette action.")
            .arg(moves);
    return QStringLiteral("Le sous-arbre sélectionné contient %1 et sera supprimé. Vous pouvez annuler "
                          "cette action.")
        .arg(moves);
}

// Called both when a request appears and when it is cleared; a request cleared elsewhere closes
// the alert still open for it. A new request replaces the earlier alert, so its title and count
// match what would be deleted.
void GameDetailView::presentDeletionAlert() {
    GameViewModel& vm = session_.gameVM();
    const auto& pending = vm.pendingDeletion();
    if (!pending) {
        if (deletionAlert_)
            deletionAlert_->close();
        return;
    }
    if (deletionAlert_)
        deletionAlert_->deleteLater();
    auto* alert = makeAlert(this, QStringLiteral("corvane.deletionAlert"), deletionTitle(pending),
                            deletionMessage(pending->kind, pending->count));
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton* remove = alert->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    // Return and Escape both land on cancel, so deleting takes a deliberate choice.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        if (!liveSession_)
            return;
        // Confirming has to come before the cancel below, which drops the request.
        if (alert->clickedButton() == remove)
            session_.gameVM().confirmPendingDeletion();
        // Any other way out leaves the request dropped.
        session_.gameVM().cancelPendingDeletion();
    });
    deletionAlert_ = alert;
    // Returns at once, without a nested event loop; the answer arrives through the finished
    // handler above.
    alert->open();
}

void GameDetailView::focusNotes() {
    // The inspector is shown first because a hidden editor cannot take the focus.
    session_.setShowInspector(true);
    inspector_->notesPanel().focusEditor();
}

// Follows the model's node in both directions: the old popover goes first, then a null node leaves
// none and another node gets a new one.
void GameDetailView::presentCommentPopover() {
    dismissCommentPopover();
    const MoveNode::Ptr node = session_.gameVM().commentPopoverNode();
    if (!node)
        return;
    // The save callback holds the node the popover was opened for, so the text goes there even if
    // the current node changes meanwhile.
    auto* popover = new CommentEditorPopover(
        node->comment().value_or(QString()),
        [this, node](const std::optional<QString>& text) { saveComment(text, node); },
        [this] { closeCommentPopover(); }, this);
    popover->setWindowFlags(Qt::Popup);
    WindowAppearance::attach(popover, &appState_.settings());
    popover->installEventFilter(this);
    // Sized before it is placed, since centring needs the final size. Around a centre at 800, 500,
    // a popover of 300 by 200 gets its corner at 650, 400.
    popover->adjustSize();
    const QPoint centre = split_->mapToGlobal(split_->rect().center());
    popover->move(centre - QPoint(popover->width() / 2, popover->height() / 2));
    popover_ = popover;
    popover->show();
    popover->editor().setFocus(Qt::PopupFocusReason);
}

void GameDetailView::dismissCommentPopover() {
    if (!popover_)
        return;
    CommentEditorPopover* popover = popover_;
    // Cleared before hiding so that a nested call finds nothing to dismiss. The flag keeps this
    // Hide from being taken for a click outside.
    popover_ = nullptr;
    dismissingPopover_ = true;
    popover->hide();
    dismissingPopover_ = false;
    // Deferred because the popover's own save or close callback may be what led here.
    popover->deleteLater();
}

// Tells a popover closed by the user from one hidden by dismissCommentPopover. The close waits for
// the next turn of the event loop, so the popover is not torn down inside its own Hide event, and
// the session is tested again by then.
bool GameDetailView::eventFilter(QObject* watched, QEvent* event) {
    // A click outside closes the popup: the edit ends without saving.
    if (event->type() == QEvent::Hide && watched == popover_ && !dismissingPopover_)
        QTimer::singleShot(0, this, [this] {
            if (liveSession_)
                closeCommentPopover();
        });
    return QWidget::eventFilter(watched, event);
}

void GameDetailView::saveComment(const std::optional<QString>& text, const MoveNode::Ptr& node) {
    session_.document().setComment(text, node);
    closeCommentPopover();
}

void GameDetailView::closeCommentPopover() {
    // When this changes the node, the model's signal leads through presentCommentPopover, which
    // dismisses the popover. The direct call covers the case where no signal comes.
    session_.gameVM().setCommentPopoverNode(nullptr);
    // Already gone when the model held no node.
    dismissCommentPopover();
}

} // namespace corvane
