/*
 * Shows the analysis of one game session as a column: a state line, a button that queues an
 * analysis and the table of moves. showAnalysisTabs() and showMoveList() each extend the column
 * once; the second puts a move list in the table's place and adds a branches panel. Signals from
 * the session, its document and the queue lead to refresh methods that read the current state
 * afresh and push it whole into the widgets, so no partial updates have to be kept in step. Clicks
 * travel the other way, to the game view model or the document, whose own signals then refresh the
 * column. For the variation lines to receive the study store, showAnalysisTabs() must run before
 * showMoveList().
 */
#include "app/game/AnalysisInspectorView.h"

#include "app/game/BranchesPanelView.h"
#include "app/game/EngineTabView.h"
#include "app/game/EvalTabView.h"
#include "app/game/GameMoveTableModel.h"
#include "app/game/InfoTabView.h"
#include "app/game/MoveListScrollView.h"
#include "app/game/VariationLinesSectionView.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString percent(double value) {
    return QLocale(QLocale::French).toString(value, 'f', 1) + QStringLiteral(" %");
}

} // namespace

// session_ is a reference and cannot be tested, so alive_ holds the same session in a form that
// can. The refresh methods return early once it is null.
AnalysisInspectorView::AnalysisInspectorView(GameSession& session, BatchAnalysisQueue* queue, QWidget* parent)
    : QWidget(parent), session_(session), queue_(queue), alive_(&session),
      model_(new GameMoveTableModel(session, this)) {
    setObjectName(QStringLiteral("corvane.analysisInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("Analyse"), this);
    heading->setFont(Typography::semibold16());
    layout->addWidget(heading);

    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("corvane.analysisState"));
    state_->setFont(Typography::regular13());
    state_->setWordWrap(true);
    state_->setTextFormat(Qt::PlainText);
    layout->addWidget(state_);

    analyze_ = new QPushButton(QStringLiteral("Analyser la partie"), this);
    analyze_->setObjectName(QStringLiteral("corvane.analyzeGame"));
    analyze_->setFocusPolicy(Qt::NoFocus);
    // The queue is optional; without one the click does nothing.
    connect(analyze_, &QPushButton::clicked, this, [this] {
        if (queue_)
            queue_->requestAnalysis(session_.sharedDocument());
    });
    layout->addWidget(analyze_, 0, Qt::AlignLeft);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("corvane.moveTable"));
    table_->setModel(model_);
    table_->setFont(Typography::medium13());
    table_->setShowGrid(false);
    // Selection, editing and focus are all off because a click in the table means one thing only,
    // a jump to that move.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(24);
    // The number column keeps its 48 pixels while the two move columns share the remaining width
    // equally.
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::numberColumn, QHeaderView::Fixed);
    table_->horizontalHeader()->resizeSection(GameMoveTableModel::numberColumn, 48);
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::whiteColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::blackColumn, QHeaderView::Stretch);
    // A cell without a move gives a null node, and the current position then stays as it is.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (const MoveNode::Ptr node = model_->nodeAt(index))
            session_.gameVM().goToNode(node);
    });
    layout->addWidget(table_, 1);

    AnalysisViewModel& analysis = session.analysisVM();
    // The braced list needs all its entries to have one type, so a signal with a different
    // signature has to be connected on its own.
    for (auto signal : {&AnalysisViewModel::phaseChanged, &AnalysisViewModel::annotationsChanged,
                        &AnalysisViewModel::errorChanged, &AnalysisViewModel::resultCompletionChanged})
        connect(&analysis, signal, this, &AnalysisInspectorView::refreshState);
    if (queue)
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentProgressChanged})
            connect(queue, signal, this, &AnalysisInspectorView::refreshState);
    connect(&session.document(), &GameDocument::currentNodeChanged, this,
            &AnalysisInspectorView::followCurrentNode);
    // The signals report later changes only, so the first state is filled in by hand.
    refreshState();
    applyScheme();
}

// The order of the tests is the order of priority, and the first match wins: an error hides
// everything else, and a running analysis hides earlier results.
QString AnalysisInspectorView::stateText(AnalysisViewModel& analysis, const BatchAnalysisQueue* queue) {
    if (analysis.error())
        return *analysis.error();
    // Progress known to the queue is preferred to the phase below, though both give the same
    // sentence. It is a fraction, so 0.425 is multiplied by 100 and shown as "42,5 %".
    if (const GameDocument* document = analysis.currentDocument(); document && queue)
        if (const auto progress = queue->progressIfAnalyzing(*document))
            return QStringLiteral("Analyse de la partie en cours : %1").arg(percent(*progress * 100));
    const AnalysisPhase& phase = analysis.phase();
    if (const auto* batch = phase.as<AnalysisPhase::Batch>())
        return QStringLiteral("Analyse de la partie en cours : %1").arg(percent(batch->progress * 100));
    if (const auto* partial = phase.as<AnalysisPhase::Partial>())
        return QStringLiteral("Analyse partielle : %1 coups sur %2")
            .arg(partial->analyzed)
            .arg(partial->expected);
    // Existing annotations count as a finished analysis even when the phase says otherwise. The
    // enriching test comes after this one, so the depth of a single move is shown only for a game
    // that has no annotations yet.
    if (phase.as<AnalysisPhase::Complete>() || !analysis.annotations().isEmpty()) {
        const AnalysisResult& result = analysis.result();
        // Without results per ply there are no accuracies worth showing, so the sentence stops
        // short of them.
        if (result.plyByID.isEmpty())
            return QStringLiteral("Analyse terminée");
        return QStringLiteral("Analyse terminée — précision : Blancs %1, Noirs %2")
            .arg(percent(result.whiteAccuracy), percent(result.blackAccuracy));
    }
    if (const auto* enriching = phase.as<AnalysisPhase::Enriching>())
        return QStringLiteral("Analyse du coup en cours (profondeur %1)").arg(enriching->depth);
    return QStringLiteral("Partie non analysée");
}

namespace {

// Wraps a tab's content in a margin and a vertical scroller. The holder starts without a parent
// and passes to the scroll area in setWidget(); the content becomes a child of the holder through
// its layout. As the holder follows the viewport's width, the horizontal bar can be turned off.
QScrollArea* padded(QWidget* content, QWidget* parent) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);
    return scroll;
}

// The SAN of every move from the game's start to the node.
QStringList sanPath(MoveNode::Ptr node) {
    QStringList path;
    // Climbs from the node to the root and prepends, so the result reads in playing order: from
    // Nf3 after e4 e5 it collects Nf3, then e5, then e4, and returns e4, e5, Nf3. The root has no
    // parent and ends the loop without adding anything, so the root itself, like a null node,
    // gives an empty list.
    for (; node && node->parent(); node = node->parent())
        if (const auto san = node->san())
            path.prepend(*san);
    return path;
}

} // namespace

// Builds the tabs on the first call; later calls return at once and their arguments are ignored.
// Widgets are created and given their sources first, then the stored tab is restored, then signals
// are connected, and last each tab is filled.
void AnalysisInspectorView::showAnalysisTabs(Settings& settings, AppTooltips* tooltips,
                                             const ECODatabase* openings, HoveredLineIndex* hovered) {
    if (tabs_)
        return;
    settings_ = &settings;
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("corvane.analysisTabs"));
    tabs_->setDocumentMode(true);
    engineTab_ = new EngineTabView(settings);
    engineTab_->setTooltips(tooltips);
    engineTab_->setOpenings(openings);
    engineTab_->setHoveredLineIndex(hovered);
    engineTab_->setGameViewModel(&session_.gameVM());
    // Plays the tapped moves one after another and stops at the first that is refused. If the
    // second of three fails, the first stays played and the third is not tried, since each move
    // depends on the position left by the one before.
    engineTab_->setOnEngineMovesTapped([alive = QPointer<QObject>(alive_), this](const QStringList& moves) {
        if (!alive)
            return;
        for (const QString& san : moves)
            if (!session_.gameVM().playSAN(san))
                break;
    });
    infoTab_ = new InfoTabView;
    infoTab_->setDocument(&session_.document());
    // The engine lines, then the tree's own continuations.
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(12);
    linesLayout->addWidget(engineTab_);
    variationLines_ = new VariationLinesSectionView(session_.gameVM(), settings, lines);
    variationLines_->setTooltips(tooltips);
    linesLayout->addWidget(variationLines_);
    linesLayout->addStretch(1);
    tabs_->addTab(padded(lines, tabs_), QStringLiteral("Lignes"));
    tabs_->addTab(padded(infoTab_, tabs_), QStringLiteral("Infos"));
    evalTab_ = new EvalTabView;
    evalTab_->setTooltips(tooltips);
    // Plies count from 1 while the main line is indexed from 0: in a line of 40 moves, ply 1 is
    // line[0] and ply 40 is line[39]. Ply 0 and anything out of range lead to the root. The lookup
    // uses the main line even when the current node lies in a variation.
    evalTab_->setOnSelectMove([alive = QPointer<QObject>(alive_), this](int ply) {
        if (!alive)
            return;
        MoveNode::Ptr node = session_.document().root();
        const auto& line = session_.document().mainLine();
        if (ply > 0 && ply <= static_cast<int>(line.size()))
            node = line[static_cast<std::size_t>(ply - 1)];
        session_.document().goTo(node);
    });
    tabs_->addTab(padded(evalTab_, tabs_), QStringLiteral("Évaluation"));
    // The tab is stored by name, and a missing or unknown name opens the first tab. The indices
    // here and in the handler below follow the order of the addTab() calls, so all three places
    // must change together.
    const QString storedTab = settings.string(QLatin1String(analysisTabKey));
    tabs_->setCurrentIndex(storedTab == QLatin1String("info")   ? 1
                           : storedTab == QLatin1String("eval") ? 2
                                                                : 0);
    // Connected after the stored tab is restored, so opening the tabs does not itself write to the
    // settings.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (settings_)
            settings_->setValue(QLatin1String(analysisTabKey), index == 1   ? QStringLiteral("info")
                                                               : index == 2 ? QStringLiteral("eval")
                                                                            : QStringLiteral("lines"));
    });
    // The cast relies on the constructor having installed a QVBoxLayout. Equal stretch factors let
    // the table and the tabs share the spare height.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setStretchFactor(table_, 1);
    column->addWidget(tabs_, 1);

    AnalysisViewModel& analysis = session_.analysisVM();
    for (auto signal :
         {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::phaseChanged,
          &AnalysisViewModel::enrichmentDepthChanged, &AnalysisViewModel::enrichmentLinesChanged,
          &AnalysisViewModel::liveAnalysisEnabledChanged})
        connect(&analysis, signal, this, &AnalysisInspectorView::refreshEngineTab);
    connect(&session_.document(), &GameDocument::currentNodeChanged, this,
            &AnalysisInspectorView::refreshEngineTab);
    connect(&session_.document(), &GameDocument::structureVersionChanged, this,
            &AnalysisInspectorView::refreshEngineTab);
    connect(&session_.gameVM(), &GameViewModel::ghostStateChanged, this,
            &AnalysisInspectorView::refreshEngineTab);
    connect(&session_.gameVM(), &GameViewModel::boardFlippedChanged, this,
            &AnalysisInspectorView::refreshEngineTab);
    // The signal fires for other settings too; of these, only the notation alters what the engine
    // tab receives.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(NotationStyle::settingsKey))
            refreshEngineTab();
    });
    refreshEngineTab();
    for (auto signal : {&AnalysisViewModel::annotationsChanged, &AnalysisViewModel::phaseChanged,
                        &AnalysisViewModel::tablebaseResultsChanged})
        connect(&analysis, signal, this, &AnalysisInspectorView::refreshEvalTab);
    connect(&session_.document(), &GameDocument::currentNodeChanged, this,
            &AnalysisInspectorView::refreshEvalTab);
    connect(&session_.document(), &GameDocument::structureVersionChanged, this,
            &AnalysisInspectorView::refreshEvalTab);
    refreshEvalTab();
}

// Replaces the move table by the full move list and adds the branches panel under it. Like the
// tabs, it is built only once.
void AnalysisInspectorView::showMoveList(Settings& settings, AppTooltips* tooltips,
                                         StudyAnalysisStore* studyAnalysis) {
    if (moveList_)
        return;
    moveList_ = new MoveListScrollView(settings, this);
    moveList_->setTooltips(tooltips);
    moveList_->setAnalysisViewModel(&session_.analysisVM());
    moveList_->setStudyAnalysisStore(studyAnalysis);
    moveList_->setDocument(&session_.document());
    const auto showOpening = [this] {
        moveList_->setOpeningName(session_.document().tags().other.value(QStringLiteral("Opening")));
    };
    showOpening();
    // With moveList_ as the context object, the connection ends when the move list is destroyed,
    // so the lambda cannot run on a deleted one.
    connect(&session_.document(), &GameDocument::tagsChanged, moveList_, showOpening);
    connect(moveList_, &MoveListScrollView::moveTapped, this, [this](const MoveNode::Ptr& node) {
        if (alive_)
            session_.gameVM().goToNode(node);
    });
    auto* column = static_cast<QVBoxLayout*>(layout());
    // replaceWidget() returns the old layout item, which the caller must delete. That removes the
    // item and not the table, which remains a child of this widget and is therefore hidden
    // explicitly.
    delete column->replaceWidget(table_, moveList_);
    table_->hide();
    column->setStretchFactor(moveList_, 1);
    // Only possible if the tabs were built earlier; otherwise there is no variation section yet to
    // take the store.
    if (variationLines_)
        variationLines_->setStudyAnalysisStore(studyAnalysis);

    branches_ = new BranchesPanelView(session_.gameVM(), settings, this);
    branches_->setTooltips(tooltips);
    branches_->setOnBranchTapped([this](const MoveNode::Ptr& node) {
        if (alive_)
            session_.gameVM().goToNode(node);
    });
    // Runs once now and again at each change of the annotations, so the panel does not start out
    // empty for a game that is already analysed.
    const auto showAnnotations = [this] {
        if (alive_)
            branches_->setAnnotations(session_.analysisVM().annotations());
    };
    showAnnotations();
    connect(&session_.analysisVM(), &AnalysisViewModel::annotationsChanged, branches_, showAnnotations);
    // The position is looked up rather than fixed, so the panel lands directly under the move list
    // and above the tabs when they are present.
    column->insertWidget(column->indexOf(moveList_) + 1, branches_);
}

// Assembles the evaluation tab's inputs from scratch on each signal. It returns early while the
// tab has not been built.
void AnalysisInspectorView::refreshEvalTab() {
    if (!alive_ || !evalTab_)
        return;
    AnalysisViewModel& analysis = session_.analysisVM();
    EvalTabInputs in;
    in.analysisResult = analysis.result();
    in.currentNode = session_.document().currentNode();
    if (in.currentNode) {
        // Tablebase results are keyed by node id. With no entry for the current node the field
        // keeps its default, so a result from the previous position cannot linger.
        const auto found = analysis.tablebaseResults().find(in.currentNode->id());
        if (found != analysis.tablebaseResults().end())
            in.tablebaseResult = found.value();
    }
    in.isAnalyzing = analysis.phase().as<AnalysisPhase::Batch>() != nullptr;
    in.document = &session_.document();
    evalTab_->setInputs(std::move(in));
}

// Collects the inputs of both the engine lines and the tree's variation lines, which share the
// orientation, the notation and the ghost state, so one slot serves all their signals.
void AnalysisInspectorView::refreshEngineTab() {
    if (!alive_ || !engineTab_)
        return;
    AnalysisViewModel& analysis = session_.analysisVM();
    GameViewModel& vm = session_.gameVM();
    const MoveNode::Ptr node = session_.document().currentNode();
    EngineTabInputs in;
    // The annotation is taken from the first child because it concerns the move played from this
    // position, not the one that led to it. At the end of a line there is no child and the field
    // stays unset.
    if (node && !node->children().empty())
        in.annotation = analysis.annotation(*node->children().front());
    in.enrichmentDepth = analysis.enrichmentDepth();
    in.isAnalyzing = analysis.phase().as<AnalysisPhase::Batch>() != nullptr;
    if (node) {
        in.basePosition = node->position();
        in.basePathSANs = sanPath(node);
    }
    in.liveLines = analysis.enrichmentLines();
    in.liveAnalysisEnabled = analysis.liveAnalysisEnabled();
    // A line is marked only while the ghost comes from the engine, and a negative index means
    // none. Line and step are separate: line index 2 with step index -1 marks the third line and
    // no move in it.
    if (vm.ghostMode() && vm.ghostSource() == GhostSource::engine() && vm.ghostLineIndex() >= 0) {
        in.activeGhostLineIndex = vm.ghostLineIndex();
        if (vm.ghostStepIndex() >= 0)
            in.activeGhostStepIndex = vm.ghostStepIndex();
    }
    in.boardFlipped = vm.isBoardFlipped();
    const auto style =
        settings_ ? NotationStyle::fromRawValue(settings_->string(NotationStyle::settingsKey)) : std::nullopt;
    // French notation applies when no settings are at hand or the stored value is not recognised.
    in.notationStyle = style.value_or(NotationStyle::Style::french);
    VariationLinesInputs tree;
    // Copied from in before in is moved into the engine tab below; after that move its fields must
    // not be read.
    tree.boardFlipped = in.boardFlipped;
    tree.notationStyle = in.notationStyle;
    if (vm.ghostMode() && vm.ghostSource() == GhostSource::tree() && vm.ghostLineIndex() >= 0) {
        tree.activeTreeLineIndex = vm.ghostLineIndex();
        if (vm.ghostStepIndex() >= 0)
            tree.activeTreeStepIndex = vm.ghostStepIndex();
    }
    engineTab_->setInputs(std::move(in));
    if (variationLines_)
        variationLines_->setInputs(tree);
}

// The button is disabled only while this game's batch pass runs. A partial or finished analysis
// leaves it enabled, so another can be requested.
void AnalysisInspectorView::refreshState() {
    if (!alive_)
        return;
    state_->setText(stateText(session_.analysisVM(), queue_));
    analyze_->setEnabled(!session_.analysisVM().phase().as<AnalysisPhase::Batch>());
}

// Keeps the current move in view. A node for which the model has no cell gives an invalid index,
// and the table then stays where it was scrolled.
void AnalysisInspectorView::followCurrentNode() {
    if (!alive_)
        return;
    const QModelIndex index = model_->indexOf(session_.document().currentNode());
    if (index.isValid())
        table_->scrollTo(index);
}

void AnalysisInspectorView::applyScheme() {
    model_->setColorScheme(colorSchemeOf(this));
}

// The model is told of the new scheme because it cannot see this widget's palette events. The
// background needs no such step, as paintEvent() resolves its colour at each paint.
void AnalysisInspectorView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
    QWidget::changeEvent(event);
}

void AnalysisInspectorView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

} // namespace corvane
