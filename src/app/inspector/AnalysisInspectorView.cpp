/*
 * Lays out the two columns beside a game's board and keeps them in step with the session and the
 * settings. Signals from the document, the view models and the batch queue restart a zero-length
 * timer, and the build it triggers reads the session into input structs for the analysis panels.
 * The moves column refreshes straight from its own signals, without that timer. Clicks go the
 * other way: callbacks act on the session, whose signals then bring the change back. The view may
 * outlive the session, so callbacks that reach into it test a weak pointer first.
 */
#include "app/inspector/AnalysisInspectorView.h"

#include "app/inspector/AnalysisSplitView.h"
#include "app/inspector/NotationToolbar.h"
#include "app/inspector/ReviewStripView.h"
#include "app/look/AppTooltip.h"
#include "app/look/MovesTextScale.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/movelist/BranchNameDialog.h"
#include "app/movelist/BranchesPanelView.h"
#include "app/movelist/MoveListScrollView.h"
#include "app/movelist/NavigationBar.h"
#include "app/movelist/NotesPanelView.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/session/HoveredLineIndex.h"
#include "core/session/MovesColumn.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyAnalysisStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// The least height a pane's layout accepts at that width.
double minimumHeightAt(QWidget& pane, double width) {
    // A measuring copy is never shown, so its style and fonts must be applied here before its size
    // means anything.
    pane.ensurePolished();
    QLayout* layout = pane.layout();
    if (!layout)
        return pane.minimumSizeHint().height();
    // Brings the layout's cached sizes up to date; a pane filled a moment ago would otherwise be
    // measured with old ones.
    layout->activate();
    const int w = int(std::lround(width));
    // Wrapped text grows taller as the pane narrows, so the width counts only when the layout has
    // such an item; otherwise the plain minimum height holds at every width.
    return layout->hasHeightForWidth() ? layout->minimumHeightForWidth(w) : layout->minimumSize().height();
}

} // namespace

// InspectorResizeHandle

InspectorResizeHandle::InspectorResizeHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.inspector.resizeHandle"));
    // Inside this class the name is the constant 10, which hides QWidget::width().
    setFixedWidth(width);
    setCursor(Qt::SizeHorCursor);
}

void InspectorResizeHandle::paintEvent(QPaintEvent*) {
    // With a width of 10 the line is one point wide at x = 5; the rest of the grip stays
    // unpainted, so the inspector's background shows through.
    QPainter(this).fillRect(QRect(width / 2, 0, 1, height()), Palette::border.resolve(this));
}

void InspectorResizeHandle::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave press_ empty, so moving with them held reports no drag.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    press_ = event->position();
    dragging_ = false;
}

void InspectorResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    // Set by a left press and cleared by a release, so moves outside a press are ignored.
    if (!press_)
        return;
    // A drag starts once the pointer has moved a point.
    if (!dragging_ && std::abs(event->position().x() - press_->x()) < 1 &&
        std::abs(event->position().y() - press_->y()) < 1)
        return;
    // Once set, the distance test no longer applies, so a pointer brought back to where it was
    // pressed still reports its position.
    dragging_ = true;
    // The handle itself moves as the column widens, so its own coordinates would shift under the
    // pointer. The parent's coordinates stay fixed during the drag.
    emit dragged(mapToParent(event->position()).x());
}

void InspectorResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    press_.reset();
    dragging_ = false;
}

// Qt sends this event in place of the second press, so press_ stays empty and moving before the
// release does not start a drag after the reset.
void InspectorResizeHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit resetRequested();
}

// AnalysisInspectorView

AnalysisInspectorView::AnalysisInspectorView(GameSession& session, Settings& settings,
                                             AnalysisInspectorInputs inputs, QWidget* parent)
    : QWidget(parent), session_(session), settings_(settings), inputs_(std::move(inputs)), alive_(&session) {
    setObjectName(QStringLiteral("corvane.analysisInspector"));
    // A single shot at interval zero fires once the event loop has handled what is pending. A move
    // that changes the node, the tree and the annotations together therefore costs one build.
    buildTimer_.setSingleShot(true);
    buildTimer_.setInterval(0);
    connect(&buildTimer_, &QTimer::timeout, this, &AnalysisInspectorView::build);

    // Both columns and the handle must exist before the connections below, since the slots use
    // their pointers without a null test. The handle is created between them because its signals
    // need nothing from the analysis column until a drag arrives.
    buildMovesColumn();
    handle_ = new InspectorResizeHandle(this);
    connect(handle_, &InspectorResizeHandle::dragged, this, &AnalysisInspectorView::dragHandle);
    connect(handle_, &InspectorResizeHandle::resetRequested, this,
            &AnalysisInspectorView::resetMovesColumnWidth);
    buildAnalysisColumn();
    // The starting state is applied without animation; later changes go through
    // toggleAnalysisColumn.
    const bool shown = session.analysisColumnVisible();
    handle_->setVisible(shown);
    analysisColumn_->setVisible(shown);

    GameDocument& doc = session.document();
    // The signals in each of these lists share one pointer type, which is what lets a plain loop
    // connect them. One with other parameters needs its own connect call.
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged,
                        &GameDocument::structureVersionChanged})
        connect(&doc, signal, this, &AnalysisInspectorView::scheduleBuild);
    AnalysisViewModel& analysis = session.analysisVM();
    for (auto signal :
         {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::phaseChanged,
          &AnalysisViewModel::resultSourceVersionChanged, &AnalysisViewModel::resultCompletionChanged,
          &AnalysisViewModel::enrichmentDepthChanged, &AnalysisViewModel::enrichmentLinesChanged,
          &AnalysisViewModel::liveAnalysisEnabledChanged, &AnalysisViewModel::isDeepeningMoveChanged,
          &AnalysisViewModel::tablebaseResultsChanged, &AnalysisViewModel::openingStatsChanged})
        connect(&analysis, signal, this, &AnalysisInspectorView::scheduleBuild);
    GameViewModel& vm = session.gameVM();
    for (auto signal : {&GameViewModel::ghostStateChanged, &GameViewModel::boardFlippedChanged,
                        &GameViewModel::modeChanged})
        connect(&vm, signal, this, &AnalysisInspectorView::scheduleBuild);
    // The queue is optional; headerInputs makes the same test before it reads the queue.
    if (inputs_.batchQueue)
        connect(inputs_.batchQueue, &BatchAnalysisQueue::currentVMChanged, this,
                &AnalysisInspectorView::scheduleBuild);
    connect(&session, &GameSession::analysisColumnVisibleChanged, this,
            &AnalysisInspectorView::toggleAnalysisColumn);
    connect(&session, &GameSession::explorerCollapsedChanged, this, &AnalysisInspectorView::scheduleBuild);
    // Each key triggers just the work it needs: a width moves the columns, a text scale repaints,
    // and a notation change refills the panels. Views that share this Settings object follow one
    // another's drags this way.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(movesColumnWidthKey))
            layoutColumns();
        else if (key == QLatin1String(movesTextScaleKey))
            publishTextScale();
        else if (key == QLatin1String(NotationStyle::settingsKey))
            scheduleBuild();
    });
    if (ShortcutsStore* shortcuts = session.services().shortcuts)
        connect(shortcuts, &ShortcutsStore::bindingsChanged, this, &AnalysisInspectorView::scheduleBuild);
    // The first build runs at once rather than through the timer, so a visible analysis column is
    // filled when the constructor returns.
    publishTextScale();
    build();
}

// The stored width is a wish, cut down to what fits. With 400 stored and 260 for the analysis
// column, a total of 1000 gives 400. A total of 600 leaves 590 beside the handle, so the moves
// column gets 590 - 260 = 330.
double AnalysisInspectorView::movesColumnWidth(double total, double stored, int analysisLeast) {
    constexpr double least = movesColumnMinimumWidth;
    const double both = least + analysisLeast;
    // Written as a negation so that a NaN total also ends up at 0, along with totals narrower than
    // the handle.
    const double avail = total - InspectorResizeHandle::width;
    if (!(avail >= 0))
        return 0;
    // Too narrow for both minimums, so the columns share the room in proportion to them. A total
    // of 410 leaves 400, and 400 * 240 / 500 gives the moves column 192.
    if (avail < both)
        return avail * least / both;
    return std::min(std::max(avail - analysisLeast, least), std::max(stored, least));
}

// The column's own hint covers the banner and the header, which sit outside the split, so the
// content panel has to be asked separately.
int AnalysisInspectorView::analysisColumnLeastWidth() const {
    // The split under the header passes on none of its panes' least widths.
    return std::max({analysisColumnMinimumWidth, analysisColumn_->minimumSizeHint().width(),
                     content_->minimumSizeHint().width()});
}

// With the analysis column at its floor of 260 this is 240 + 10 + 260 = 510; longer texts raise
// it.
int AnalysisInspectorView::leastWidth() const {
    if (!session_.analysisColumnVisible())
        return movesColumnMinimumWidth;
    return movesColumnMinimumWidth + InspectorResizeHandle::width + analysisColumnLeastWidth();
}

// Half the handle is taken off because the pointer is treated as holding its middle: x = 405 means
// a column of 400. The upper limit is applied before the lower one, so in a window too narrow for
// both the moves column's 240 wins. A total of 400 gives a limit of 130 and still stores 240.
std::optional<int> AnalysisInspectorView::dragWidthToStore(double x, double total, double stored) {
    const double most = total - InspectorResizeHandle::width - analysisColumnMinimumWidth;
    const double candidate =
        std::max(double(movesColumnMinimumWidth), std::min(x - InspectorResizeHandle::width / 2.0, most));
    const int rounded = int(std::lround(candidate));
    // Small pointer moves that round to the stored width write nothing, which spares the settings
    // and a new layout.
    if (std::abs(rounded - stored) < 1)
        return std::nullopt;
    return rounded;
}

double AnalysisInspectorView::storedWidth() const {
    return settings_.number(QLatin1String(movesColumnWidthKey), defaultMovesColumnWidth);
}

// Nothing is laid out here. The columns move when Settings::changed reports the key, the same path
// a change from elsewhere takes.
void AnalysisInspectorView::dragHandle(double x) {
    if (const auto width = dragWidthToStore(x, this->width(), storedWidth()))
        settings_.setValue(QLatin1String(movesColumnWidthKey), double(*width));
}

void AnalysisInspectorView::resetMovesColumnWidth() {
    settings_.setValue(QLatin1String(movesColumnWidthKey), defaultMovesColumnWidth);
}

// Stacks the column from top to bottom in the order the widgets are added: title and toolbar, move
// list, navigation, branches, notes. It ends with a refresh, so every child that
// refreshMovesColumn touches must be created before that call.
void AnalysisInspectorView::buildMovesColumn() {
    movesColumn_ = new QWidget(this);
    movesColumn_->setObjectName(QStringLiteral("corvane.inspector.moves"));
    auto* column = new QVBoxLayout(movesColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Makes a new line at each call, since one widget cannot sit at two places in the layout.
    const auto divider = [this] {
        auto* line = new PaletteFill(Palette::border, movesColumn_);
        line->setFixedHeight(1);
        return line;
    };

    auto* header = new PaletteFill(Palette::backgroundDeep, movesColumn_);
    header->setObjectName(QStringLiteral("corvane.inspector.movesHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(6);
    movesTitle_ = new QLabel(QStringLiteral("COUPS"), header);
    movesTitle_->setFont(Typography::panelTitle());
    headerRow->addWidget(movesTitle_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    toolbar_ = new NotationToolbar(session_, settings_, inputs_.panels.tooltips, header);
    headerRow->addWidget(toolbar_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    moveList_ = new MoveListScrollView(settings_, movesColumn_);
    moveList_->setTooltips(inputs_.panels.tooltips);
    moveList_->setAnalysisViewModel(&session_.analysisVM());
    moveList_->setStudyAnalysisStore(inputs_.panels.studyAnalysis);
    moveList_->setDocument(&session_.document());
    // The tap only asks the game view model to go to the node; the panels follow through the
    // signals connected in the constructor.
    connect(moveList_, &MoveListScrollView::moveTapped, this, [this](const MoveNode::Ptr& node) {
        if (alive_)
            session_.gameVM().goToNode(node);
    });
    connect(moveList_, &MoveListScrollView::contextActionRequested, this,
            &AnalysisInspectorView::performContextAction);
    // The sole stretch in this column: spare height goes to the move list while the other rows
    // keep to their own size.
    column->addWidget(moveList_, 1);
    column->addWidget(divider());
    navigation_ = new NavigationBar(session_, inputs_.panels.tooltips, movesColumn_);
    column->addWidget(navigation_);
    column->addWidget(divider());

    branches_ = new BranchesPanelView(session_.gameVM(), settings_, movesColumn_);
    branches_->setTooltips(inputs_.panels.tooltips);
    branches_->setOnBranchTapped([this](const MoveNode::Ptr& node) {
        if (alive_)
            session_.gameVM().goToNode(node);
    });
    branches_->setOnRenameRequested([this](const MoveNode::Ptr& node) { beginBranchRename(node); });
    column->addWidget(branches_);

    notes_ = new NotesPanelView(session_.document(), settings_, inputs_.panels.tooltips, movesColumn_);
    // Captures the document weakly instead of the view, so a late commit needs none of the view's
    // members and does nothing once the document is gone.
    notes_->setOnCommit([document = QPointer<GameDocument>(&session_.document())](
                            const MoveNode::Ptr& node, const std::optional<QString>& text) {
        if (document)
            document->setComment(text, node);
    });
    notes_->setOnEndEditing([this] {
        if (inputs_.onNotesEndEditing)
            inputs_.onNotesEndEditing();
    });
    column->addWidget(notes_);

    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    // These signals refresh the moves column directly, so it stays current while the analysis
    // column is hidden and build() returns early.
    connect(&doc, &GameDocument::tagsChanged, this, &AnalysisInspectorView::refreshMovesColumn);
    for (auto signal : {&GameViewModel::modeChanged, &GameViewModel::showClassificationBadgesChanged})
        connect(&vm, signal, this, &AnalysisInspectorView::refreshMovesColumn);
    // Pointing at a branch row changes only the highlight: the rows stay.
    connect(&vm, &GameViewModel::variationNodesChanged, this, [this] {
        if (alive_)
            moveList_->setHighlightedNode(MovesColumn::highlightedVariationNode(session_));
    });
    connect(&session_.analysisVM(), &AnalysisViewModel::annotationsChanged, this,
            &AnalysisInspectorView::refreshMovesColumn);
    refreshMovesColumn();
}

// Pushes values derived from the session into widgets that already exist; the move list and the
// branches panel are not recreated.
void AnalysisInspectorView::refreshMovesColumn() {
    if (!alive_)
        return;
    // The colour is resolved again at each refresh, against this widget's current look.
    setTextColor(movesTitle_, Palette::textTertiary.resolve(this));
    moveList_->setOpeningName(MovesColumn::openingName(session_.document().tags()));
    moveList_->setHideClassificationBadges(MovesColumn::hideClassificationBadges(session_));
    moveList_->setHighlightedNode(MovesColumn::highlightedVariationNode(session_));
    branches_->setAnnotations(MovesColumn::branchAnnotations(session_));
}

// The pointer is weak and the dialog deletes itself on closing, so this turns null without being
// reset by hand.
BranchNameDialog* AnalysisInspectorView::branchNameDialog() const {
    return branchDialog_;
}

// Starts a rename that ends in the dialog's finished signal. The node waits in renamingBranch_ in
// the meantime, and a null node leaves any open dialog as it is.
void AnalysisInspectorView::beginBranchRename(const MoveNode::Ptr& node) {
    if (!node)
        return;
    // An earlier dialog goes before the new node is stored, so nothing its handler does can clear
    // the node of this rename.
    delete branchDialog_;
    renamingBranch_ = node;
    branchDialog_ = new BranchNameDialog(node->name().value_or(QString()), branches_);
    branchDialog_->setAttribute(Qt::WA_DeleteOnClose);
    // Accepting commits the text, and rejecting just drops the node. The handler runs while the
    // dialog is still emitting, so its draft can be read there.
    connect(branchDialog_, &QDialog::finished, this, [this, dialog = branchDialog_.data()](int result) {
        if (result == QDialog::Accepted)
            commitBranchRename(dialog->draft());
        renamingBranch_.reset();
    });
    // open() returns at once instead of waiting for an answer, which is why the result is handled
    // in the signal above.
    branchDialog_->open();
}

// Clearing the node at the end makes a second call do nothing until beginBranchRename stores
// another.
void AnalysisInspectorView::commitBranchRename(const QString& draft) {
    if (renamingBranch_ && alive_)
        session_.document().setBranchName(draft.trimmed(), renamingBranch_);
    renamingBranch_.reset();
}

// The banner and the header are placed above the split, so moving its dividers leaves them alone.
// The three panes are created first because the split takes them in its constructor.
void AnalysisInspectorView::buildAnalysisColumn() {
    analysisColumn_ = new QWidget(this);
    analysisColumn_->setObjectName(QStringLiteral("corvane.inspector.analysis"));
    auto* column = new QVBoxLayout(analysisColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    partialRow_ = new QWidget(analysisColumn_);
    partialRow_->setObjectName(QStringLiteral("corvane.inspector.partialBanner"));
    auto* partial = new QHBoxLayout(partialRow_);
    partial->setContentsMargins(8, 8, 8, 8);
    partial->setSpacing(4);
    partialIcon_ = new QLabel(partialRow_);
    partialText_ = new QLabel(partialRow_);
    partialText_->setFont(Typography::regular11());
    partial->addWidget(partialIcon_);
    partial->addWidget(partialText_, 1);
    column->addWidget(partialRow_);
    header_ = new AnalysisPanelView(AnalysisPanelPart::header, settings_, inputs_.panels, analysisColumn_);
    column->addWidget(header_);

    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("corvane.inspector.analysisTop"));
    auto* topStack = new QVBoxLayout(top);
    topStack->setContentsMargins(0, 0, 0, 0);
    topStack->setSpacing(0);
    // The order and stretch of this stack are repeated in measureTopMinimum. A row added here must
    // be added there too, or the split works with a height that is too small.
    content_ = new AnalysisPanelView(AnalysisPanelPart::content, settings_, inputs_.panels, top);
    topStack->addWidget(content_, 1);
    reviewDivider_ = new PaletteFill(Palette::border, top);
    reviewDivider_->setFixedHeight(1);
    topStack->addWidget(reviewDivider_);
    reviewStrip_ = new ReviewStripView(inputs_.panels.tooltips, top);
    connect(reviewStrip_, &ReviewStripView::stepChosen, this, [this](int step) {
        if (alive_)
            ReviewLine::enter(session_.gameVM(), step);
    });
    topStack->addWidget(reviewStrip_);
    // Both stay hidden until a build finds a recommendation for the current move.
    reviewDivider_->hide();
    reviewStrip_->hide();

    auto* ghost = new PaletteFill(Palette::background, nullptr);
    ghost->setObjectName(QStringLiteral("corvane.inspector.ghostPane"));
    auto* ghostStack = new QVBoxLayout(ghost);
    ghostStack->setContentsMargins(0, 0, 0, 0);
    ghostStack->setSpacing(0);
    ghostLines_ = new GhostLinesPanel(session_, settings_, inputs_.ghostLines, ghost);
    ghostStack->addWidget(ghostLines_);

    explorer_ = new PositionExplorerView(settings_, inputs_.panels.tooltips, inputs_.explorer);
    // The choice is kept in the session, whose signal schedules a build. That build hands the new
    // state to the explorer and to the split.
    explorer_->setOnCollapsedChange([this](bool collapsed) {
        if (alive_)
            session_.setExplorerCollapsed(collapsed);
    });
    explorer_->setOnOpenLibraryGame(
        [this](const LibraryGame& game, int ply, const std::optional<QString>& variationPath) {
            if (inputs_.onOpenLibraryGame)
                inputs_.onOpenLibraryGame(game, ply, variationPath);
        });
    explorer_->setOnOpenStudy([this](const StudyEntry& entry, std::optional<qint64> ply,
                                     const std::optional<QString>& variationPath) {
        openStudyFromExplorer(entry, ply, variationPath);
    });

    // A null settings pointer is passed when the dividers are not to be kept.
    split_ = new AnalysisSplitView(top, ghost, explorer_, inputs_.splitAutosave ? &settings_ : nullptr,
                                   analysisColumn_);
    column->addWidget(split_, 1);
}

// Any stored notation other than "english", an unset one included, selects the French style.
std::optional<ReviewInfo> AnalysisInspectorView::reviewInfo() const {
    const MoveNode::Ptr& node = session_.document().currentNode();
    if (!node)
        return std::nullopt;
    const auto style = settings_.string(QLatin1String(NotationStyle::settingsKey)) == QLatin1String("english")
                           ? NotationStyle::Style::english
                           : NotationStyle::Style::french;
    return ReviewLine::info(session_.analysisVM(), session_.gameVM(), *node, style);
}

// Needs a current node, which it reads without a test. Callers pass an info obtained from
// reviewInfo(), and that is empty when there is no node.
ReviewStripInputs AnalysisInspectorView::reviewStripInputs(const ReviewInfo& info) const {
    const MoveNode::Ptr& node = session_.document().currentNode();
    ReviewStripInputs in;
    in.info = info;
    // The strip starts from the position before the current move. The root has no parent, so its
    // own position stands in.
    in.basePosition = node->parent() ? node->parent()->position() : node->position();
    in.boardFlipped = session_.gameVM().isBoardFlipped();
    in.hint = ReviewLine::hint(session_.services().shortcuts);
    return in;
}

// Without a recommendation the strip is hidden and keeps its former inputs, which the next one
// replaces.
void AnalysisInspectorView::refreshReviewStrip(const std::optional<ReviewInfo>& info) {
    reviewDivider_->setVisible(info.has_value());
    reviewStrip_->setVisible(info.has_value());
    if (info)
        reviewStrip_->setInputs(reviewStripInputs(*info));
}

// No review gives -1, which differs from the 0 of a review with an empty continuation: the strip
// takes up height in the second case only.
int AnalysisInspectorView::topContentToken(const std::optional<ReviewInfo>& review) {
    return review ? int(review->continuation.size()) : -1;
}

// Packs two flags into one number so that each combination differs: 0 for neither, 1 for
// collapsed, 2 for statistics, 3 for both.
int AnalysisInspectorView::bottomContentToken(bool explorerCollapsed, bool hasOpeningStats) {
    return (explorerCollapsed ? 1 : 0) + (hasOpeningStats ? 2 : 0);
}

// Builds a throwaway pane with the same rows as the split's top pane and asks it for its least
// height. The visible widgets are not resized for this, and the copy with its children is
// destroyed on return.
double AnalysisInspectorView::measureTopMinimum(double width) const {
    QWidget pane;
    auto* stack = new QVBoxLayout(&pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // A copy that is never shown registers no tooltip.
    AnalysisPanelServices services = inputs_.panels;
    services.tooltips = nullptr;
    auto* content = new AnalysisPanelView(AnalysisPanelPart::content, settings_, services, &pane);
    content->setInputs(contentInputs());
    stack->addWidget(content, 1);
    // Read from the session again because the split may measure some time after the build that
    // handed it this callback.
    if (const std::optional<ReviewInfo> info = reviewInfo()) {
        auto* divider = new QWidget(&pane);
        divider->setFixedHeight(1);
        stack->addWidget(divider);
        auto* strip = new ReviewStripView(nullptr, &pane);
        strip->setInputs(reviewStripInputs(*info));
        stack->addWidget(strip);
    }
    return minimumHeightAt(pane, width);
}

// The copy gets no Lichess client and no tooltips, and is marked as measurement only before it
// takes any inputs. It is then filled from the same explorerInputs() as the visible explorer, so
// both describe the same node.
double AnalysisInspectorView::measureBottomMinimum(double width) const {
    PositionExplorerServices services = inputs_.explorer;
    services.lichessExplorer = nullptr;
    PositionExplorerView explorer(settings_, nullptr, std::move(services));
    setMeasurementOnly(&explorer, true);
    explorer.setInputs(explorerInputs());
    return minimumHeightAt(explorer, width);
}

// Adds the moves below the current node and goes to the node that addMoves returns. When it
// returns null, the current node stays.
void AnalysisInspectorView::playEngineMoves(GameSession& session, const QStringList& sans) {
    GameDocument& doc = session.document();
    if (const MoveNode::Ptr reached = doc.addMoves(sans, doc.currentNode()))
        session.gameVM().goToNode(reached);
}

// Ply 1 is the first entry of the main line, hence the index ply - 1. Zero and negative values go
// to the root, and a ply past the end is ignored: 12 in a line of 10 moves nothing.
void AnalysisInspectorView::selectMainLinePly(GameSession& session, int ply) {
    GameDocument& doc = session.document();
    if (ply <= 0)
        return session.gameVM().goToNode(doc.root());
    const auto& line = doc.mainLine();
    if (ply <= int(line.size()))
        session.gameVM().goToNode(line[std::size_t(ply - 1)]);
}

void AnalysisInspectorView::openStudyFromExplorer(const StudyEntry& entry, std::optional<qint64> ply,
                                                  const std::optional<QString>& variationPath) {
    if (inputs_.openStudy)
        inputs_.openStudy(entry, ply, variationPath);
}

void AnalysisInspectorView::performContextAction(const MoveNode::Ptr& node,
                                                 MoveListView::ContextAction action) {
    if (alive_)
        MoveListActions::performContextAction(session_, node, action, inputs_.actions);
}

// Starting a timer that is already running restarts it, so repeated signals still lead to a single
// build.
void AnalysisInspectorView::scheduleBuild() {
    buildTimer_.start();
}

AnalysisPanelInputs AnalysisInspectorView::headerInputs() const {
    AnalysisViewModel& analysis = session_.analysisVM();
    GameDocument& doc = session_.document();
    AnalysisPanelInputs in;
    in.currentNode = doc.currentNode();
    if (in.currentNode)
        in.annotation = analysis.annotation(*in.currentNode);
    in.analysisResult = analysis.result();
    in.isAnalyzing = analysis.phase().as<AnalysisPhase::Batch>() != nullptr;
    in.progress = analysis.progress();
    in.document = &doc;
    // Captures the session and a weak pointer to it, not the view. The node is looked up when the
    // action runs, so it is the one current at that time.
    in.onDeepenMove = [alive = QPointer<QObject>(alive_), session = &session_] {
        if (alive)
            session->analysisVM().deepenMove(session->document().currentNode());
    };
    // Three kinds of work count as busy: a move being deepened, a batch on this game, and a batch
    // the shared queue is running on some game.
    in.deepenBusy = analysis.isDeepeningMove() || in.isAnalyzing ||
                    (inputs_.batchQueue && inputs_.batchQueue->currentVM());
    in.isLiveGame = session_.gameVM().mode() == GameMode::live;
    in.gameIsAnalyzed = !analysis.annotations().isEmpty();
    return in;
}

// Also fills the hidden copy in measureTopMinimum, so what is read here decides the measured
// height as well as what is shown.
AnalysisPanelInputs AnalysisInspectorView::contentInputs() const {
    AnalysisViewModel& analysis = session_.analysisVM();
    GameDocument& doc = session_.document();
    GameViewModel& vm = session_.gameVM();
    AnalysisPanelInputs in;
    in.currentNode = doc.currentNode();
    if (in.currentNode) {
        in.annotation = analysis.annotation(*in.currentNode);
        // The engine lines are taken from the annotation of the first child, not of the node
        // itself. At the end of a line there is no child and the field stays unset.
        if (!in.currentNode->children().empty())
            in.engineLinesAnnotation = analysis.annotation(*in.currentNode->children().front());
        const QUuid id = in.currentNode->id();
        // Statistics and tablebase results are stored by node id; a node without an entry leaves
        // its field empty.
        if (const auto found = analysis.openingStats().find(id); found != analysis.openingStats().end())
            in.openingStats = found.value();
        if (const auto found = analysis.tablebaseResults().find(id);
            found != analysis.tablebaseResults().end())
            in.tablebaseResult = found.value();
    }
    in.analysisResult = analysis.result();
    in.isAnalyzing = analysis.phase().as<AnalysisPhase::Batch>() != nullptr;
    in.progress = analysis.progress();
    // A search of another position says nothing of this one.
    if (in.currentNode && analysis.enrichedNodeID() == in.currentNode->id()) {
        in.enrichmentDepth = analysis.enrichmentDepth();
        in.liveLines = analysis.enrichmentLines();
    }
    in.liveAnalysisEnabled = analysis.liveAnalysisEnabled();
    in.document = &doc;
    in.hoveredLineIndex = inputs_.hoveredLineIndex;
    // Each provider is called once and its pair split into line and step. Without a provider the
    // fields keep their defaults.
    if (inputs_.ghostIndices) {
        const GhostIndices engine = inputs_.ghostIndices();
        in.activeGhostLineIndex = engine.first;
        in.activeGhostStepIndex = engine.second;
    }
    if (inputs_.ghostTreeIndices) {
        const GhostIndices tree = inputs_.ghostTreeIndices();
        in.activeTreeLineIndex = tree.first;
        in.activeTreeStepIndex = tree.second;
    }
    in.boardFlipped = vm.isBoardFlipped();
    in.gameVM = &vm;
    in.gameIsAnalyzed = !analysis.annotations().isEmpty();
    // The callbacks stay with the panels after this call, so they carry the session and a weak
    // pointer rather than references to locals.
    const QPointer<QObject> alive = alive_;
    GameSession* session = &session_;
    in.onEngineMovesTapped = [alive, session](const QStringList& moves) {
        if (alive)
            playEngineMoves(*session, moves);
    };
    in.onSelectMove = [alive, session](int ply) {
        if (alive)
            selectMainLinePly(*session, ply);
    };
    return in;
}

PositionExplorerInputs AnalysisInspectorView::explorerInputs() const {
    PositionExplorerInputs in;
    in.node = session_.document().currentNode();
    in.collapsed = session_.explorerCollapsed();
    if (in.node) {
        const auto& stats = session_.analysisVM().openingStats();
        if (const auto found = stats.find(in.node->id()); found != stats.end())
            in.openingStats = found.value();
    }
    return in;
}

// May also be called directly, in which case stopping the timer cancels the queued build that
// would repeat this one.
void AnalysisInspectorView::build() {
    buildTimer_.stop();
    // Nothing is read for a hidden column. toggleAnalysisColumn calls build() when the column
    // comes back, to catch up on what was skipped.
    if (!alive_ || !session_.analysisColumnVisible())
        return;
    ++buildCount_;
    ++ghostInfoQueries_;
    // Asked once per build and kept, so the panel, the split and ghostInfo() all work from the
    // same answer.
    ghostInfo_ = inputs_.ghostInfoProvider ? inputs_.ghostInfoProvider() : std::nullopt;

    const auto* partial = session_.analysisVM().resultCompletion().as<AnalysisPhase::Partial>();
    partialRow_->setVisible(partial != nullptr);
    if (partial) {
        // With 12 of 40 moves analysed this reads "Analyse partielle · 12/40 coups".
        partialText_->setText(QStringLiteral("Analyse partielle · ") + QString::number(partial->analyzed) +
                              QLatin1Char('/') + QString::number(partial->expected) +
                              QStringLiteral(" coups"));
        const QColor tint = Palette::textTertiary.resolve(this);
        setTextColor(partialText_, tint);
        partialIcon_->setPixmap(
            SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle"), 12, tint, devicePixelRatioF()));
    }
    header_->setInputs(headerInputs());
    content_->setInputs(contentInputs());
    // The same value feeds the strip and the split's token below, so the two cannot disagree
    // within a build.
    const std::optional<ReviewInfo> review = reviewInfo();
    refreshReviewStrip(review);
    // When there is no info the panel keeps its last lines and the split is told that the pane is
    // absent.
    if (ghostInfo_)
        ghostLines_->setInfo(*ghostInfo_);
    split_->setGhostPresent(ghostInfo_.has_value());
    const PositionExplorerInputs explorer = explorerInputs();
    explorer_->setInputs(explorer);
    // The split keeps the callbacks below beyond this call; the weak pointer lets them answer 0
    // once the view is destroyed.
    const QPointer<const AnalysisInspectorView> view(this);
    split_->setInputs(
        {.explorerCollapsed = explorer.collapsed,
         .topContentToken = topContentToken(review),
         // The split measures on a timer, which may fire once the game is closed.
         .measureTopMin =
             [view](double width) { return view && view->alive_ ? view->measureTopMinimum(width) : 0.0; },
         .bottomContentToken = bottomContentToken(explorer.collapsed, explorer.openingStats.has_value()),
         .measureCollapsedStrip =
             [view](double width) {
                 // Asks the explorer on screen instead of a copy and reads nothing from the
                 // session, so the view alone is tested.
                 return view ? double(view->explorer_->headerHeightFor(int(width))) : 0.0;
             },
         .measureBottomMin =
             [view](double width) {
                 return view && view->alive_ ? view->measureBottomMinimum(width) : 0.0;
             }});
}

// The scale is set on this widget, and every descendant is then asked to repaint, since
// findChildren searches the whole tree.
void AnalysisInspectorView::publishTextScale() {
    setMovesTextScale(this, settings_.number(QLatin1String(movesTextScaleKey), 1.0));
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

bool AnalysisInspectorView::isTransitionRunning() const {
    return transition_ && transition_->state() == QAbstractAnimation::Running;
}

// With 400 points for the moves column in a total of 1000, the handle covers 400 to 410 and the
// analysis column the remaining 590. When that column is hidden its geometry is left alone,
// because the closing slide starts from it.
void AnalysisInspectorView::layoutColumns() {
    const int total = width();
    const int h = height();
    if (!session_.analysisColumnVisible()) {
        movesColumn_->setGeometry(0, 0, total, h);
        return;
    }
    const int moves = int(std::lround(movesColumnWidth(total, storedWidth(), analysisColumnLeastWidth())));
    movesColumn_->setGeometry(0, 0, moves, h);
    handle_->setGeometry(moves, 0, InspectorResizeHandle::width, h);
    // While the transition runs, the animation sets this geometry. A resize in between is made
    // good when the finished handler calls this method again.
    if (!isTransitionRunning())
        analysisColumn_->setGeometry(moves + InspectorResizeHandle::width, 0,
                                     std::max(0, total - moves - InspectorResizeHandle::width), h);
}

// The analysis column slides in from the trailing edge and fades in, or out.
void AnalysisInspectorView::toggleAnalysisColumn() {
    const bool shown = session_.analysisColumnVisible();
    // A quick second toggle interrupts the first. Stopping part way emits no finished signal, so
    // the old handler cannot hide or show the column against the new state.
    if (transition_) {
        transition_->stop();
        transition_->deleteLater();
    }
    // This deletes the old effect, which the stopped fade was driving; the group must therefore be
    // stopped first.
    analysisColumn_->setGraphicsEffect(nullptr);
    handle_->setVisible(shown);
    // Gives the moves column its final width before the slide starts. The rectangles below are
    // computed from that width, so this call has to come first.
    layoutColumns();
    const QRect inside(movesColumn_->width() + InspectorResizeHandle::width, 0,
                       std::max(0, width() - movesColumn_->width() - InspectorResizeHandle::width), height());
    // One column width further right, just past the edge. In a view of 1000 with a moves column of
    // 400, the column slides between x = 410 and x = 1000.
    const QRect outside = shown ? inside.translated(inside.width(), 0)
                                : analysisColumn_->geometry().translated(analysisColumn_->width(), 0);
    const QRect from = shown ? outside : analysisColumn_->geometry();
    const QRect to = shown ? inside : outside;
    auto* effect = new QGraphicsOpacityEffect(analysisColumn_);
    effect->setOpacity(shown ? 0 : 1);
    analysisColumn_->setGraphicsEffect(effect);
    analysisColumn_->setGeometry(from);
    // Needed for closing too: the column has to stay visible until it has slid out, and the
    // finished handler hides it. It is raised because the moves column already spans the full
    // width by then.
    analysisColumn_->show();
    analysisColumn_->raise();

    auto* group = new QParallelAnimationGroup(this);
    auto* slide = new QPropertyAnimation(analysisColumn_, "geometry", group);
    slide->setDuration(transitionMs);
    slide->setStartValue(from);
    slide->setEndValue(to);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(transitionMs);
    fade->setStartValue(shown ? 0.0 : 1.0);
    fade->setEndValue(shown ? 1.0 : 0.0);
    group->addAnimation(slide);
    group->addAnimation(fade);
    // The group has stopped when this runs, so layoutColumns() places the analysis column again
    // and picks up any resize made during the slide. The effect is removed so that later painting
    // no longer goes through it.
    connect(group, &QAbstractAnimation::finished, this, [this, shown, group] {
        group->deleteLater();
        analysisColumn_->setGraphicsEffect(nullptr);
        analysisColumn_->setVisible(shown);
        layoutColumns();
    });
    // Stored before the start so that isTransitionRunning() holds from the first step and
    // layoutColumns() leaves the sliding column alone.
    transition_ = group;
    group->start();
    // Builds were skipped while the column was hidden, so its panels are filled now, as the slide
    // begins.
    if (shown)
        build();
}

void AnalysisInspectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

// Fills the whole view, which also serves as the ground behind the resize handle.
void AnalysisInspectorView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::backgroundAlt.resolve(this));
}

} // namespace corvane
