#include "core/session/TrainingController.h"

#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyAnalysisStore.h"

namespace corvane {

namespace {

MoveNode::Ptr findNode(const MoveNode::Ptr& node, const QUuid& id) {
    if (!node || node->id() == id)
        return node;
    for (const MoveNode::Ptr& child : node->children()) {
        if (MoveNode::Ptr found = findNode(child, id))
            return found;
    }
    return nullptr;
}

} // namespace

TrainingController::TrainingController(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {}

TrainingController::~TrainingController() = default;

void TrainingController::setChosenColor(chess::Color color) {
    if (color == chosenColor_)
        return;
    chosenColor_ = color;
    emit chosenColorChanged();
}

void TrainingController::setScope(TrainingScope scope) {
    if (scope == scope_)
        return;
    scope_ = scope;
    emit optionsChanged();
}

void TrainingController::setIncludesUnsoundLines(bool include) {
    if (include == includesUnsoundLines_)
        return;
    includesUnsoundLines_ = include;
    emit optionsChanged();
}

void TrainingController::setShufflesLines(bool shuffle) {
    if (shuffle == shufflesLines_)
        return;
    shufflesLines_ = shuffle;
    emit optionsChanged();
}

void TrainingController::setShowTree(bool show) {
    if (show == showTree_)
        return;
    showTree_ = show;
    emit optionsChanged();
}

void TrainingController::setLineReviewStep(std::optional<int> step) {
    if (step == lineReviewStep_)
        return;
    lineReviewStep_ = step;
    emit lineReviewStepChanged();
}

void TrainingController::start() {
    const TrainingMode order =
        setup_.mode == TrainingMode::all && shufflesLines_ ? TrainingMode::shuffled : setup_.mode;
    RepertoirePerformance* performance = setup_.performance;
    StudyAnalysisStore* analyses = setup_.analyses;
    std::unique_ptr<TrainingSession> built;
    if (setup_.sources) {
        std::vector<TrainingSource> sources;
        for (TrainingSource source : *setup_.sources) {
            std::optional<StudyTreeAnalysis> usable;
            if (const auto entry = analyses ? analyses->entry(*source.document) : std::nullopt;
                entry && entry->structureVersion == source.document->structureVersion() &&
                entry->analysis.studyColor == source.trainedColor)
                usable = entry->analysis;
            if (includesUnsoundLines_)
                source.excludedLeafIDs.clear();
            else if (usable)
                source.excludedLeafIDs = usable->condemnedLeafIDs();
            if (usable)
                source.analysis = usable;
            sources.push_back(std::move(source));
        }
        built = TrainingSession::create(sources, performance, order, nullptr, scope_, true,
                                        setup_.isExerciseSession);
    } else {
        MoveNode::Ptr startNode =
            setup_.startNodeID ? findNode(setup_.document->root(), *setup_.startNodeID) : nullptr;
        std::optional<StudyTreeAnalysis> analysis =
            analyses ? analyses->currentAnalysis(*setup_.document) : std::nullopt;
        if (analysis && analysis->studyColor != chosenColor_)
            analysis.reset();
        QSet<QUuid> excluded;
        if (analysis && !includesUnsoundLines_)
            excluded = analysis->condemnedLeafIDs();
        built = TrainingSession::create(setup_.document, chosenColor_, setup_.studyID, performance, order,
                                        startNode, excluded, analysis, scope_, true);
    }
    if (!built)
        return;
    session_ = std::move(built);
    lineReviewStep_.reset();
    hintLevel_ = 0;
    finishReported_ = false;
    emit sessionChanged();
}

MoveNode::Ptr TrainingController::currentBoardNode() const {
    if (!session_)
        return nullptr;
    const TrainingSession::Line& line = session_->currentLine();
    if (lineReviewStep_ && *lineReviewStep_ >= 1 && *lineReviewStep_ <= int(line.size()))
        return line[*lineReviewStep_ - 1];
    const int cursor = session_->cursor();
    if (cursor >= 1 && cursor <= int(line.size()))
        return line[cursor - 1];
    // Nothing played yet in this line: the position before its first move.
    return line.empty() ? nullptr : line.front()->parent();
}

QString TrainingController::title() const {
    if (setup_.customTitle)
        return *setup_.customTitle;
    const QString event = setup_.document->event();
    return event.isEmpty() ? setup_.document->title() : event;
}

void TrainingController::quit() {
    // The action may drop this controller: it runs from a copy and touches nothing after.
    const std::function<void()> onQuit = setup_.onQuit;
    if (onQuit)
        onQuit();
}

void TrainingController::reportFinishIfNeeded() {
    if (finishReported_ || !session_ || !session_->isFinished())
        return;
    finishReported_ = true;
    if (setup_.onFinish)
        setup_.onFinish(*session_);
}

void TrainingController::replayFailed(const std::optional<QList<QUuid>>& ids) {
    if (!setup_.onReplayFailed || !session_)
        return;
    QList<QUuid> replayed;
    if (ids) {
        replayed = *ids;
    } else {
        for (const TrainingSession::ReportItem& item : session_->report()) {
            if (item.studyID)
                replayed.append(*item.studyID);
        }
    }
    if (!replayed.isEmpty())
        setup_.onReplayFailed(replayed);
}

} // namespace corvane
