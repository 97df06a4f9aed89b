#include "app/game/AnalysisInspectorView.h"

#include "app/game/GameMoveTableModel.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString percent(double value) {
    return QLocale(QLocale::French).toString(value, 'f', 1) + QStringLiteral(" %");
}

} // namespace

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
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(24);
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::numberColumn, QHeaderView::Fixed);
    table_->horizontalHeader()->resizeSection(GameMoveTableModel::numberColumn, 48);
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::whiteColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(GameMoveTableModel::blackColumn, QHeaderView::Stretch);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (const MoveNode::Ptr node = model_->nodeAt(index))
            session_.gameVM().goToNode(node);
    });
    layout->addWidget(table_, 1);

    AnalysisViewModel& analysis = session.analysisVM();
    for (auto signal : {&AnalysisViewModel::phaseChanged, &AnalysisViewModel::annotationsChanged,
                        &AnalysisViewModel::errorChanged, &AnalysisViewModel::resultCompletionChanged})
        connect(&analysis, signal, this, &AnalysisInspectorView::refreshState);
    if (queue)
        for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::currentProgressChanged})
            connect(queue, signal, this, &AnalysisInspectorView::refreshState);
    connect(&session.document(), &GameDocument::currentNodeChanged, this,
            &AnalysisInspectorView::followCurrentNode);
    refreshState();
    applyScheme();
}

QString AnalysisInspectorView::stateText(AnalysisViewModel& analysis, const BatchAnalysisQueue* queue) {
    if (analysis.error())
        return *analysis.error();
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
    if (phase.as<AnalysisPhase::Complete>() || !analysis.annotations().isEmpty()) {
        const AnalysisResult& result = analysis.result();
        if (result.plyByID.isEmpty())
            return QStringLiteral("Analyse terminée");
        return QStringLiteral("Analyse terminée — précision : Blancs %1, Noirs %2")
            .arg(percent(result.whiteAccuracy), percent(result.blackAccuracy));
    }
    if (const auto* enriching = phase.as<AnalysisPhase::Enriching>())
        return QStringLiteral("Analyse du coup en cours (profondeur %1)").arg(enriching->depth);
    return QStringLiteral("Partie non analysée");
}

void AnalysisInspectorView::refreshState() {
    if (!alive_)
        return;
    state_->setText(stateText(session_.analysisVM(), queue_));
    analyze_->setEnabled(!session_.analysisVM().phase().as<AnalysisPhase::Batch>());
}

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

void AnalysisInspectorView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
    QWidget::changeEvent(event);
}

void AnalysisInspectorView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

} // namespace corvane
