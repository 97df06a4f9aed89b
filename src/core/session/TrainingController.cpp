/*
 * Runs the set-up and lifecycle of one training. start builds a session from the chosen options,
 * clears what the last one left and schedules the opponent's reply; cancelPendingWork stops
 * delayed and engine work, and resume picks it up again from the session's state. Setters emit
 * their signal only when the value differs. Delayed steps and engine updates share a stop source
 * with the field that holds their handle, and check it on the main thread before acting, so
 * stopping the handle is enough to silence them.
 */
#include "core/session/TrainingController.h"

#include "concurrency/MainThread.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// Searches depth first, the node itself before its children. A null node comes back as null, which
// the caller's loop reads as not found.
MoveNode::Ptr findNode(const MoveNode::Ptr& node, const QUuid& id) {
    if (!node || node->id() == id)
        return node;
    for (const MoveNode::Ptr& child : node->children()) {
        if (MoveNode::Ptr found = findNode(child, id))
            return found;
    }
    return nullptr;
}

// Makes two spellings of one path comparable: "/a/./b.pgn" and "/a/c/../b.pgn" both become
// "/a/b.pgn". Symbolic links are not resolved.
QString cleanAbsolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The moves from the standard start that reach the line's first position;
// none when the line's tree begins from a set-up position, whose past is unknown.
std::optional<QStringList> movesBefore(const TrainingSession::Line& line) {
    // Starts at the parent, since the line's own first move is not part of its past.
    QStringList sans;
    MoveNode::Ptr node = line.empty() ? nullptr : line.front()->parent();
    // Climbs to the root, the one node without a parent, and prepends so that the moves end up in
    // playing order. A line whose first node is the third ply yields the two plies before it.
    while (node && node->parent()) {
        if (const std::optional<QString> san = node->san())
            sans.prepend(*san);
        node = node->parent();
    }
    // node is now the root, or null when the line is empty or its first node has no parent; null
    // skips the check and gives an empty list rather than none.
    if (node && !node->position().isRepetitionOf(chess::Position::standard()))
        return std::nullopt;
    return sans;
}

} // namespace

// The hook is a function-local static: made on first use and shared by all controllers.
Hook<void(const chess::Position&, chess::Move)>& TrainingController::moveSoundSink() {
    static Hook<void(const chess::Position&, chess::Move)> hook;
    return hook;
}

Hook<std::shared_ptr<void>(TrainingController::DismissHandler)>&
TrainingController::dismissMonitorInstaller() {
    static Hook<std::shared_ptr<void>(DismissHandler)> hook;
    return hook;
}

TrainingController::TrainingController(Setup setup, Services services, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), services_(std::move(services)) {
    // Only the services left empty are filled in, so a caller can replace one and keep the default
    // for the other.
    if (!services_.schedule) {
        services_.schedule = [this](std::chrono::milliseconds delay, std::function<void()> fn) {
            // Passing this as the timer's context keeps the function from running once the
            // controller is destroyed.
            QTimer::singleShot(delay, this, std::move(fn));
        };
    }
    if (!services_.submitEngineJob) {
        services_.submitEngineJob = [](EngineJob job) {
            return SharedEngineDrivers::interactive().submit(std::move(job));
        };
    }
}

TrainingController::~TrainingController() {
    // The stops come before the joins below, so that a reader still looping over a long analysis
    // has its token stopped. They are requested directly because cancelTask would also emit
    // pendingWorkChanged from an object being destroyed.
    for (TaskHandle* task : {&endOfLineTask_, &feedbackClearTask_, &opponentMoveTask_, &equivalenceTask_}) {
        if (*task)
            (*task)->request_stop();
    }
    // The readers hold no reference to this object past their jobs: joined here.
    if (linesReader_)
        linesReader_->shutdown();
    if (checkReader_)
        checkReader_->shutdown();
    feedbackDismissMonitor_.reset();
}

// ---- Observable state ------------------------------------------------------

void TrainingController::setChosenColor(chess::Color color) {
    assign(chosenColor_, color, &TrainingController::chosenColorChanged);
}

void TrainingController::setScope(TrainingScope scope) {
    assign(scope_, scope, &TrainingController::optionsChanged);
}

void TrainingController::setIncludesUnsoundLines(bool include) {
    assign(includesUnsoundLines_, include, &TrainingController::optionsChanged);
}

void TrainingController::setShufflesLines(bool shuffle) {
    assign(shufflesLines_, shuffle, &TrainingController::optionsChanged);
}

void TrainingController::setShowTree(bool show) {
    assign(showTree_, show, &TrainingController::optionsChanged);
}

void TrainingController::setLineReviewStep(std::optional<int> step) {
    assign(lineReviewStep_, step, &TrainingController::lineReviewStepChanged);
}

void TrainingController::setPendingPromotion(std::optional<PendingPromotion> promotion) {
    assign(pendingPromotion_, std::move(promotion), &TrainingController::pendingPromotionChanged);
}

void TrainingController::setTask(TaskHandle& field, TaskHandle task) {
    assign(field, std::move(task), &TrainingController::pendingWorkChanged);
}

void TrainingController::cancelTask(TaskHandle& field) {
    // Dropping the handle would not be enough: the queued step holds its own reference to the stop
    // source and would still run.
    if (field)
        field->request_stop();
    setTask(field, nullptr);
}

void TrainingController::setFeedback(std::optional<Feedback> feedback) {
    assign(feedback_, std::move(feedback), &TrainingController::feedbackChanged);
    // The monitor watches the application only while a verdict is up.
    if (!feedback_)
        removeFeedbackDismissMonitor();
}

void TrainingController::setSelection(std::optional<chess::Square> square, chess::SquareSet targets) {
    // Square and targets change together under one signal, so both must match before the call is
    // ignored.
    if (square == selectedSquare_ && targets == legalTargets_)
        return;
    selectedSquare_ = square;
    legalTargets_ = targets;
    emit selectionChanged();
}

void TrainingController::setTrialSelection(std::optional<chess::Square> square, chess::SquareSet targets) {
    if (square == probeSelectedSquare_ && targets == probeTargets_)
        return;
    probeSelectedSquare_ = square;
    probeTargets_ = targets;
    emit trialSelectionChanged();
}

void TrainingController::setHintLevel(int level) {
    assign(hintLevel_, level, &TrainingController::hintLevelChanged);
}

// ---- Tasks -------------------------------------------------------------------

TrainingController::TaskHandle TrainingController::after(std::chrono::milliseconds delay,
                                                         std::function<void()> step) {
    // The handle is shared between the scheduled function and the caller. Nothing here clears the
    // caller's field once the step has run, so code that reads a set handle as pending work
    // depends on the step clearing it.
    auto task = std::make_shared<std::stop_source>();
    services_.schedule(delay, [self = QPointer<TrainingController>(this), task, step = std::move(step)] {
        if (self && !task->stop_requested())
            step();
    });
    return task;
}

// The executor is made on first use, so the name matters only then; later calls return the same
// lane and its jobs run one after another.
SerialExecutor& TrainingController::reader(std::unique_ptr<SerialExecutor>& slot, const char* name) {
    if (!slot)
        slot = std::make_unique<SerialExecutor>(name);
    return *slot;
}

void TrainingController::stream(const TaskHandle& task, SerialExecutor& lane, EngineJob job,
                                std::function<void(const EngineJobUpdate&)> onUpdate,
                                std::function<void()> onEnd) {
    // The job is submitted at once, on the calling thread; only the reading of its updates waits
    // its turn in the lane. The stream sits in a shared pointer because the posted function must
    // outlive this call.
    auto updates = std::make_shared<EngineDriver::UpdateStream>(services_.submitEngineJob(std::move(job)));
    lane.post([self = QPointer<TrainingController>(this), task, updates, onUpdate = std::move(onUpdate),
               onEnd = std::move(onEnd)] {
        // Dropping the stream on leaving withdraws the job from the driver.
        const std::stop_token token = task->get_token();
        // Ends when receive returns nothing, be it the end of the stream or a stopped token.
        while (auto update = updates->receive(token)) {
            postToMainThread([self, task, onUpdate, update = std::move(*update)] {
                // Checked again on the main thread, because the task may be stopped between the
                // posting of an update and its delivery.
                if (self && !task->stop_requested())
                    onUpdate(update);
            });
        }
        updates->drop();
        postToMainThread([self, task, onEnd] {
            if (self && !task->stop_requested())
                onEnd();
        });
    });
}

// ---- Set-up and lifecycle ----------------------------------------------------

void TrainingController::start() {
    // Shuffling replaces only the mode that trains everything; another mode keeps its own order.
    const TrainingMode order =
        setup_.mode == TrainingMode::all && shufflesLines_ ? TrainingMode::shuffled : setup_.mode;
    RepertoirePerformance* performance = setup_.performance;
    StudyAnalysisStore* analyses = setup_.analyses;
    std::unique_ptr<TrainingSession> built;
    if (setup_.sources) {
        std::vector<TrainingSource> sources;
        // Each source is copied, so the edits below leave setup_.sources as it was given and a
        // later start with other options begins from the original exclusions.
        for (TrainingSource source : *setup_.sources) {
            std::optional<StudyTreeAnalysis> usable;
            // A cached analysis counts only if the study's structure has not changed since and it
            // was made for the side being trained; its leaf IDs would otherwise describe another
            // tree or the other side's choices.
            if (const auto entry = analyses ? analyses->entry(*source.document) : std::nullopt;
                entry && entry->structureVersion == source.document->structureVersion() &&
                entry->analysis.studyColor == source.trainedColor)
                usable = entry->analysis;
            // Three cases: unsound lines wanted, nothing is excluded; a usable analysis, its
            // condemned leaves replace the source's list; neither, the source's own list stays.
            if (includesUnsoundLines_)
                source.excludedLeafIDs.clear();
            else if (usable)
                source.excludedLeafIDs = usable->condemnedLeafIDs();
            if (usable)
                source.analysis = usable;
            sources.push_back(std::move(source));
        }
        // chosenColor_ plays no part here, as each source brings its trained colour.
        built = TrainingSession::create(sources, performance, order, nullptr, scope_, true,
                                        setup_.isExerciseSession);
    } else {
        // An ID that is not in the tree gives null, the same value as having no start node.
        MoveNode::Ptr startNode =
            setup_.startNodeID ? findNode(setup_.document->root(), *setup_.startNodeID) : nullptr;
        std::optional<StudyTreeAnalysis> analysis =
            analyses ? analyses->currentAnalysis(*setup_.document) : std::nullopt;
        // An analysis made for the other colour is dropped entirely, so it neither excludes lines
        // nor reaches the session.
        if (analysis && analysis->studyColor != chosenColor_)
            analysis.reset();
        QSet<QUuid> excluded;
        // Including unsound lines lifts the exclusions only; the analysis is still handed to the
        // session.
        if (analysis && !includesUnsoundLines_)
            excluded = analysis->condemnedLeafIDs();
        built = TrainingSession::create(setup_.document, chosenColor_, setup_.studyID, performance, order,
                                        startNode, excluded, analysis, scope_, true);
    }
    // Leaves before any member is touched, so a session already running carries on with its state.
    if (!built)
        return;
    // Read before built is moved into session_, after which it is null.
    if (const int excluded = built->excludedLines(); excluded >= 1) {
        showToast(QString::number(excluded) +
                      QStringLiteral(" ligne(s) écartée(s) — l'étude les montre pour les condamner"),
                  ToastLevel::info, QStringLiteral("info.circle.fill"), 3.0);
    }
    session_ = std::move(built);
    emit sessionChanged();
    // A reply due to the old session must not play on the new one.
    cancelTask(opponentMoveTask_);
    resetDrillState();
    scheduleOpponentMove();
}

// Leaves opponentMoveTask_ alone, which is why start and resetToSetup cancel it themselves before
// calling this.
void TrainingController::resetDrillState() {
    setFeedback(std::nullopt);
    // The empty value is spelled with its full type because assign deduces T from both arguments,
    // and std::nullopt would not match the field.
    assign(lineTransition_, std::optional<LineTransition>(), &TrainingController::lineTransitionChanged);
    endLineReview();
    cancelTask(endOfLineTask_);
    assign(endOfLineAnalysis_, std::optional<EndOfLineAnalysis>(),
           &TrainingController::endOfLineAnalysisChanged);
    setSelection(std::nullopt, {});
    setHintLevel(0);
    assign(finishReported_, false, &TrainingController::finishReportedChanged);
}

void TrainingController::resetToSetup() {
    // Pending steps are stopped before the session they would act on goes away.
    cancelPendingWork();
    if (session_) {
        // Reset before the signal, so that listeners already find no session.
        session_.reset();
        emit sessionChanged();
    }
    resetDrillState();
}

void TrainingController::cancelPendingWork() {
    // The check's handle stays: only its result is dropped.
    if (equivalenceTask_)
        equivalenceTask_->request_stop();
    // A stopped check never delivers its result, so the flag is lowered here; left up, the board
    // would go on refusing moves.
    assign(verifyingMove_, false, &TrainingController::verifyingMoveChanged);
    // These handles become null as well as stopped, and resume relies on that to see that the
    // opponent's move has to be scheduled again.
    cancelTask(feedbackClearTask_);
    cancelTask(opponentMoveTask_);
    cancelTask(endOfLineTask_);
}

void TrainingController::resume() {
    if (!session_)
        return;
    switch (session_->state()) {
    case TrainingSession::State::lineCompleted:
        // Without a transition the line ended but its card was not yet shown, so the whole line
        // end is entered; with one, only the analysis that was stopped is started again.
        if (!lineTransition_)
            enterLineEnd();
        else
            startEndOfLineAnalysis();
        break;
    case TrainingSession::State::opponentToMove:
        // A handle still set means a reply is already on its way, and scheduling another would
        // queue the move twice.
        if (!opponentMoveTask_)
            scheduleOpponentMove();
        break;
    case TrainingSession::State::userToMove:
    case TrainingSession::State::finished:
        break;
    }
}

bool TrainingController::hasCurrentAnalysis() const {
    const StudyAnalysisStore* analyses = setup_.analyses;
    if (!analyses)
        return false;
    if (!setup_.sources)
        return analyses->currentAnalysis(*setup_.document).has_value();
    // One source with an up-to-date entry is enough, and an empty source list answers false.
    return std::any_of(setup_.sources->begin(), setup_.sources->end(), [&](const TrainingSource& source) {
        const auto entry = analyses->entry(*source.document);
        return entry && entry->structureVersion == source.document->structureVersion();
    });
}

void TrainingController::analyzeBranches(const StudiesStore& studies) {
    if (!setup_.analyses)
        return;
    std::optional<StudyEntry> study;
    // A document without a local file, or whose path matches no entry, leaves study empty and is
    // still analysed.
    if (const std::optional<QUrl>& url = setup_.document->fileURL(); url && url->isLocalFile()) {
        // Both paths go through the same clean-up, so that a difference in spelling does not hide
        // the document's entry.
        const QString path = cleanAbsolutePath(url->toLocalFile());
        for (const StudyEntry& entry : studies.entries()) {
            if (cleanAbsolutePath(entry.fileURL) == path) {
                study = entry;
                break;
            }
        }
    }
    setup_.analyses->start(*setup_.document, study, false);
}

QString TrainingController::title() const {
    if (session_ && !session_->isFinished()) {
        QStringList parts;
        if (setup_.sources) {
            if (const std::optional<QString> line = session_->currentLineTitle(); line && !line->isEmpty())
                parts.append(*line);
        }
        // The opening of the moves on the board: none before the first, so
        // that nothing names a line the board does not show yet.
        const QStringList sans = session_->currentLineSANs().mid(0, session_->cursor());
        const std::optional<QStringList> before = movesBefore(session_->currentLine());
        // The lookup needs the moves from the standard start, so those leading to the line are put
        // in front: a line starting after two plies, with one move played, looks up three. A
        // set-up start has no such past and skips it.
        if (const auto opening =
                services_.openings && before ? services_.openings->lookup(*before + sans) : std::nullopt)
            parts.append(opening->code + QStringLiteral(" · ") + opening->name);
        if (!parts.isEmpty())
            return parts.join(QStringLiteral(" — "));
    }
    return name();
}

QString TrainingController::name() const {
    if (setup_.customTitle)
        return *setup_.customTitle;
    const QString event = setup_.document->event();
    return event.isEmpty() ? setup_.document->title() : event;
}

chess::Position TrainingController::setupPosition() const {
    const std::shared_ptr<GameDocument>& document =
        setup_.sources && !setup_.sources->empty() ? setup_.sources->front().document : setup_.document;
    // Without a tree the board falls back to the standard start.
    if (!document || !document->root())
        return chess::Position::standard();
    if (!setup_.sources && setup_.startNodeID) {
        // An ID that is not found falls through to the root's position.
        if (const MoveNode::Ptr start = findNode(document->root(), *setup_.startNodeID))
            return start->position();
    }
    return document->root()->position();
}

chess::Color TrainingController::setupTrainedColor() const {
    if (setup_.sources && !setup_.sources->empty())
        return setup_.sources->front().trainedColor;
    return chosenColor_;
}

MoveNode::Ptr TrainingController::displayedNode() const {
    // Only the drilled track indexes this line; an engine track's steps count engine moves, which
    // are not its nodes.
    if (session_ && reviewTrack_.isDrilled() && lineReviewStep_) {
        const TrainingSession::Line& line = session_->currentLine();
        // Steps count from 1, so step 3 is line[2]; the bounds keep a step outside the line from
        // indexing it.
        if (*lineReviewStep_ >= 1 && *lineReviewStep_ <= int(line.size()))
            return line[std::size_t(*lineReviewStep_ - 1)];
    }
    return lastPlayedNode();
}

void TrainingController::quit() {
    cancelPendingWork();
    removeFeedbackDismissMonitor();
    // The action may drop this controller: it runs from a copy and touches nothing after.
    const std::function<void()> onQuit = setup_.onQuit;
    if (onQuit)
        onQuit();
}

void TrainingController::reportFinishIfNeeded() {
    if (finishReported_ || !session_ || !session_->isFinished())
        return;
    // Set before the callback, so that a nested call stops at the guard above. Should the callback
    // start a new session, resetDrillState lowers the flag and nothing here raises it again.
    assign(finishReported_, true, &TrainingController::finishReportedChanged);
    if (setup_.onFinish)
        setup_.onFinish(*session_);
}

void TrainingController::replayFailed(const std::optional<QList<QUuid>>& ids) {
    if (!setup_.onReplayFailed || !session_)
        return;
    QList<QUuid> replayed;
    // A given list wins even when empty, in which case nothing is replayed; the report is read
    // only when no list is given.
    if (ids) {
        replayed = *ids;
    } else {
        for (const TrainingSession::ReportItem& item : session_->report()) {
            // Report items without a study ID cannot be replayed and are left out.
            if (item.studyID)
                replayed.append(*item.studyID);
        }
    }
    if (replayed.isEmpty())
        return;
    // Reached only when there is something to replay, so a call without effect leaves timers and
    // engine work running.
    cancelPendingWork();
    setup_.onReplayFailed(replayed);
}

} // namespace corvane
