/*
 * Drills the lines of one or more study trees. create() flattens each tree into lines, filters,
 * shortens and cuts them, and stores them in allLines_ with lineMeta_ in parallel, so that one
 * queue index addresses both. startNextLine() then takes a line off the queue, and advance() looks
 * at the node under cursor_ to decide whether the user is asked, a move is played for them to see,
 * or the line is complete. Commands such as nextLine() act only in their own state and finish with
 * publish(), which emits the signals gathered in pending_.
 */
#include "core/studies/TrainingSession.h"

#include "core/model/GameDocument.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

const QString themeTag = QStringLiteral("Theme");

// In exercise mode a line is asked up to the trained colour's first move,
// unless it leads to a mate, which is asked whole.
void shortenExercise(TrainingSession::Line& line, chess::Color trainedColor) {
    // The whole line is searched for the SAN mate sign before anything is cut, because the mate
    // may lie beyond the cut.
    for (const MoveNode::Ptr& node : line) {
        if (node->san().value_or(QString()).contains(u'#'))
            return;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The side to move after a node's move is the other colour when the trained side made it.
        // With White trained and moves by Black, White, Black, White, i stops at 1 and two nodes
        // remain. A line without such a move stays whole.
        if (line[i]->move() && line[i]->sideToMove() != trainedColor) {
            line.resize(i + 1);
            return;
        }
    }
}

} // namespace

QString rawValue(TrainingScope scope) {
    switch (scope) {
    case TrainingScope::repertoire:
        return QStringLiteral("repertoire");
    case TrainingScope::punishments:
        return QStringLiteral("punishments");
    case TrainingScope::everything:
        break;
    }
    return QStringLiteral("everything");
}

std::optional<TrainingScope> trainingScopeFromRawValue(QStringView text) {
    for (TrainingScope scope : allTrainingScopes) {
        // Compares with the output of rawValue(), so reading and writing cannot drift apart.
        if (rawValue(scope) == text)
            return scope;
    }
    return std::nullopt;
}

int rawValue(TrainingSession::HintLevel level) {
    return static_cast<int>(level);
}

std::optional<TrainingSession::HintLevel> hintLevelFromRawValue(qint64 value) {
    // Checked before the cast, so an out-of-range number gives no level; raiseHintLevel() clamps
    // instead.
    if (value < 0 || value > 3)
        return std::nullopt;
    return static_cast<TrainingSession::HintLevel>(value);
}

TrainingSession::~TrainingSession() = default;

// Returns one line per leaf, without the start node itself: a root with e4 answered by e5 and c5
// gives [e4, e5] and [e4, c5]. A node without children gives no lines.
std::vector<TrainingSession::Line> TrainingSession::linesFrom(const MoveNode::Ptr& node) {
    std::vector<Line> lines;
    if (!node)
        return lines;
    // Depth first with an explicit path: a long main line would otherwise
    // recurse once per move.
    Line path;
    // Each entry holds a node and the index of its next child to visit. At the top of the loop
    // path is one shorter than the stack, because the start node is not part of it.
    std::vector<std::pair<const MoveNode*, std::size_t>> stack{{node.get(), 0}};
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next < current->children().size()) {
            // next must advance here: emplace_back() below may reallocate the stack and invalidate
            // both references.
            const MoveNode::Ptr& child = current->children()[next++];
            path.push_back(child);
            if (child->children().empty()) {
                lines.push_back(path);
                path.pop_back();
            } else {
                stack.emplace_back(child.get(), 0);
            }
        } else {
            stack.pop_back();
            // Popping the start node empties the stack, and it has no entry in path to remove.
            if (!path.empty() && !stack.empty())
                path.pop_back();
        }
    }
    return lines;
}

std::unique_ptr<TrainingSession> TrainingSession::create(const std::vector<TrainingSource>& sources,
                                                         RepertoirePerformance* performance,
                                                         TrainingMode mode, const MoveNode::Ptr& startNode,
                                                         TrainingScope scope, bool skipsAnsweredPositions,
                                                         bool exerciseMode) {
    if (sources.empty())
        return nullptr;
    std::unique_ptr<TrainingSession> session(new TrainingSession);
    // A start node belongs to one tree, so it is ignored when several sources are trained
    // together.
    const bool cutAtStart = startNode && sources.size() == 1;
    for (const TrainingSource& source : sources) {
        if (!source.document)
            continue;
        session->documents_.push_back(source.document);
        // One shared copy serves all lines of the source, whose LineMeta entries hold the same
        // pointer.
        const std::shared_ptr<const StudyTreeAnalysis> analysis =
            source.analysis ? std::make_shared<const StudyTreeAnalysis>(*source.analysis) : nullptr;

        const std::vector<Line> lines = linesFrom(source.document->root());
        std::vector<Line> kept;
        int setAside = 0;
        for (const Line& line : lines) {
            const MoveNode& leaf = *line.back();
            // Explicit exclusions apply in each scope. The analysis then splits the judged lines
            // without overlap: a worst opponent loss of 15.0 belongs to punishments, 14.9 to
            // repertoire. A line without a verdict is kept in both.
            bool keep = !source.excludedLeafIDs.contains(leaf.id());
            if (keep && analysis && scope != TrainingScope::everything) {
                if (const auto verdict = analysis->lineVerdict(leaf)) {
                    keep = scope == TrainingScope::punishments
                               ? verdict->worstOpponentLoss >= StudyLineVerdict::mistakeThreshold
                               : verdict->worstOpponentLoss < StudyLineVerdict::mistakeThreshold;
                }
            }
            if (keep)
                kept.push_back(line);
            else
                ++setAside;
        }
        // A study filtered down to nothing is trained whole rather than not at all.
        if (kept.empty())
            kept = lines;
        else
            session->excludedLines_ += setAside;

        // Comes after the filter, which identifies a line by its leaf, and before the start cut,
        // so the trained colour's first move is counted from the root.
        if (exerciseMode) {
            for (Line& line : kept)
                shortenExercise(line, source.trainedColor);
        }
        if (cutAtStart) {
            std::vector<Line> cut;
            for (Line& line : kept) {
                // The start node stays as the first move to play: [e4, e5, Nf3, Nc6] cut at Nf3
                // becomes [Nf3, Nc6]. Lines that do not pass through it are dropped.
                const auto at = std::find(line.begin(), line.end(), startNode);
                if (at != line.end())
                    cut.emplace_back(at, line.end());
            }
            kept = std::move(cut);
        }

        LineMeta meta;
        meta.studyID = source.studyID;
        meta.trainedColor = source.trainedColor;
        meta.title = source.title;
        meta.analysis = analysis;
        if (const auto& url = source.document->fileURL())
            meta.fileName = url->fileName();
        const auto& otherTags = source.document->tags().other;
        if (const auto theme = otherTags.constFind(themeTag); theme != otherTags.cend())
            meta.theme = *theme;
        // Both vectors grow together; an index into one must stay valid for the other.
        for (Line& line : kept) {
            session->allLines_.push_back(std::move(line));
            session->lineMeta_.push_back(meta);
        }
    }
    if (session->allLines_.empty())
        return nullptr;

    session->trainedColor_ = sources.front().trainedColor;
    session->scope_ = scope;
    // Must be set before buildQueue() below, which dereferences it.
    session->performance_ = performance ? performance : &RepertoirePerformance::shared();
    session->skipsAnsweredPositions_ = skipsAnsweredPositions;
    session->exerciseMode_ = exerciseMode;
    session->queue_ = buildQueue(session->allLines_, session->lineMeta_, *session->performance_, mode);
    if (session->queue_.empty())
        return nullptr;
    // Counted before startNextLine() takes the first entry. Lines queued again after a failure do
    // not raise it.
    session->totalLines_ = int(session->queue_.size());
    session->startNextLine();
    // Nobody can be connected yet; signals left here would go out with the first command instead.
    session->pending_.clear();
    return session;
}

std::unique_ptr<TrainingSession>
TrainingSession::create(std::shared_ptr<GameDocument> document, chess::Color trainedColor,
                        std::optional<QUuid> studyID, RepertoirePerformance* performance, TrainingMode mode,
                        const MoveNode::Ptr& startNode, QSet<QUuid> excludedLeafIDs,
                        std::optional<StudyTreeAnalysis> analysis, TrainingScope scope,
                        bool skipsAnsweredPositions) {
    TrainingSource source;
    // The study's own title names its lines in the report, before its file name.
    if (const QString event = document->event().trimmed(); !event.isEmpty())
        source.title = event;
    // Moved only after the title has been read from it, as document is empty afterwards.
    source.document = std::move(document);
    source.studyID = studyID;
    source.trainedColor = trainedColor;
    source.excludedLeafIDs = std::move(excludedLeafIDs);
    source.analysis = std::move(analysis);
    return create({source}, performance, mode, startNode, scope, skipsAnsweredPositions, false);
}

void TrainingSession::publish() {
    // Observers hear of a command once it is whole, so that what they read
    // in a handler is the state after it.
    const auto changed = std::exchange(pending_, {});
    // Iterates over the local copy, with pending_ already emptied, so a handler may issue another
    // command without signals being repeated.
    for (auto signal : changed)
        emit(this->*signal)();
}

const TrainingSession::LineMeta* TrainingSession::currentMeta() const {
    if (!currentLineIndex_ || *currentLineIndex_ < 0 || *currentLineIndex_ >= int(lineMeta_.size()))
        return nullptr;
    return &lineMeta_[std::size_t(*currentLineIndex_)];
}

// Null past the end of the line, which is how advance() recognises that the line is complete.
MoveNode::Ptr TrainingSession::nodeAtCursor() const {
    if (cursor_ < 0 || cursor_ >= int(currentLine_.size()))
        return nullptr;
    return currentLine_[std::size_t(cursor_)];
}

void TrainingSession::startNextLine() {
    if (queue_.empty()) {
        assign(state_, State::finished, &TrainingSession::stateChanged);
        assign(currentLineIndex_, std::optional<int>(), &TrainingSession::currentLineIndexChanged);
        assign(currentLine_, Line(), &TrainingSession::currentLineChanged);
        return;
    }
    // The rest and the front index are both copied out before queue_ is replaced.
    std::vector<int> rest(queue_.begin() + 1, queue_.end());
    const int index = queue_.front();
    assign(queue_, std::move(rest), &TrainingSession::queueChanged);
    assign(currentLineIndex_, std::optional<int>(index), &TrainingSession::currentLineIndexChanged);
    assign(currentLine_, allLines_[std::size_t(index)], &TrainingSession::currentLineChanged);
    assign(cursor_, 0, &TrainingSession::cursorChanged);
    assign(currentLineFailed_, false, &TrainingSession::currentLineFailedChanged);
    setAwaitingCorrection(false);
    setHint(HintLevel::none);
    // Has to come last, since it reads the line, the cursor and, through the line index, the
    // trained colour set above.
    advance();
}

void TrainingSession::advance() {
    if (const MoveNode::Ptr node = nodeAtCursor()) {
        State next = State::opponentToMove;
        // With skipping on, a user move already answered is treated like an opponent move and
        // played automatically.
        if (isUserMove(*node) && !(skipsAnsweredPositions_ && answeredNodeIDs_.contains(node->id())))
            next = State::userToMove;
        assign(state_, next, &TrainingSession::stateChanged);
        return;
    }
    // Counts attempts, so a repeated line is counted again; lineNumber() clamps for that reason.
    assign(linesCompleted_, linesCompleted_ + 1, &TrainingSession::linesCompletedChanged);
    if (currentLineFailed_ && currentLineIndex_) {
        // A failed line comes back once, after its first failure only.
        if (!failedLineIndices_.contains(*currentLineIndex_)) {
            std::vector<int> queue = queue_;
            queue.push_back(*currentLineIndex_);
            assign(queue_, std::move(queue), &TrainingSession::queueChanged);
            insertInto(failedLineIndices_, *currentLineIndex_, &TrainingSession::failedLineIndicesChanged);
        }
    }
    assign(state_, State::lineCompleted, &TrainingSession::stateChanged);
}

void TrainingSession::step() {
    assign(cursor_, cursor_ + 1, &TrainingSession::cursorChanged);
    advance();
}

void TrainingSession::setAwaitingCorrection(bool awaiting) {
    assign(awaitingCorrection_, awaiting, &TrainingSession::awaitingCorrectionChanged);
}

// Only marks the line; advance() queues it again once its end is reached.
void TrainingSession::failCurrentLine() {
    assign(currentLineFailed_, true, &TrainingSession::currentLineFailedChanged);
}

MoveNode::Ptr TrainingSession::expectedNode() const {
    return state_ == State::userToMove ? nodeAtCursor() : nullptr;
}

MoveNode::Ptr TrainingSession::opponentNode() const {
    return state_ == State::opponentToMove ? nodeAtCursor() : nullptr;
}

// The position before the move under the cursor: cursor 2 gives the position after the line's
// second move, cursor 0 that of the first node's parent. Without a line it is the standard
// starting position.
chess::Position TrainingSession::currentPosition() const {
    if (cursor_ > 0 && cursor_ <= int(currentLine_.size()))
        return currentLine_[std::size_t(cursor_ - 1)]->position();
    if (!currentLine_.empty()) {
        if (const MoveNode::Ptr parent = currentLine_.front()->parent())
            return parent->position();
    }
    return chess::Position::standard();
}

// Sources may train different colours, so the line's own colour goes first; trainedColor_, taken
// from the first source, serves when no line is current.
chess::Color TrainingSession::currentTrainedColor() const {
    const LineMeta* meta = currentMeta();
    return meta ? meta->trainedColor : trainedColor_;
}

std::optional<QString> TrainingSession::currentLineTitle() const {
    const LineMeta* meta = currentMeta();
    return meta ? meta->title : std::nullopt;
}

std::optional<QString> TrainingSession::currentLineFileName() const {
    const LineMeta* meta = currentMeta();
    return meta ? meta->fileName : std::nullopt;
}

std::optional<QString> TrainingSession::currentLineTheme() const {
    const LineMeta* meta = currentMeta();
    return meta ? meta->theme : std::nullopt;
}

std::optional<QUuid> TrainingSession::currentLineStudyID() const {
    const LineMeta* meta = currentMeta();
    return meta ? meta->studyID : std::nullopt;
}

// Nodes without SAN are skipped, so positions in this list need not match cursor_.
QStringList TrainingSession::currentLineSANs() const {
    QStringList sans;
    for (const MoveNode::Ptr& node : currentLine_) {
        if (auto san = node->san())
            sans.push_back(*san);
    }
    return sans;
}

std::optional<StudyLineVerdict> TrainingSession::currentLineVerdict() const {
    const LineMeta* meta = currentMeta();
    if (!meta || !meta->analysis || currentLine_.empty())
        return std::nullopt;
    // Looked up by the last node. A line cut at its start keeps its leaf, while one shortened for
    // an exercise may end on an inner node and then has no verdict.
    return meta->analysis->lineVerdict(*currentLine_.back());
}

bool TrainingSession::isUserMove(const MoveNode& node) const {
    return node.sideToMove() == chess::opposite(currentTrainedColor());
}

// True when the move about to be played automatically is the trained side's own, let through by
// advance() as already answered.
bool TrainingSession::playOpponentMove() const {
    const MoveNode::Ptr node = opponentNode();
    return node && isUserMove(*node);
}

int TrainingSession::remainingLines() const {
    const bool playing = state_ == State::userToMove || state_ == State::opponentToMove;
    // The line being played has already left queue_, so it is added back: three queued lines and
    // one in play make 4.
    return int(queue_.size()) + (playing ? 1 : 0);
}

int TrainingSession::lineNumber() const {
    // advance() has already counted a completed line. After the third of ten the number stays 3
    // until nextLine() makes it 4; an eleventh attempt is clamped to 10.
    const int shown = state_ == State::lineCompleted ? linesCompleted_ : linesCompleted_ + 1;
    return totalLines_ > 0 ? std::clamp(shown, 1, totalLines_) : std::max(shown, 1);
}

// startNextLine() removed the line's entry, so finding its index in the queue means that advance()
// appended it again.
bool TrainingSession::willRetryCurrentLine() const {
    return state_ == State::lineCompleted && currentLineIndex_ &&
           std::find(queue_.begin(), queue_.end(), *currentLineIndex_) != queue_.end();
}

bool TrainingSession::isLastLine() const {
    return state_ == State::lineCompleted && queue_.empty();
}

double TrainingSession::accuracyPercent() const {
    // Before the first card this reads 100, which also avoids dividing zero by zero.
    return cardsSeen_ == 0 ? 100.0 : double(cardsCorrect_) / double(cardsSeen_) * 100.0;
}

int TrainingSession::wholePercent(double percent) {
    // 29 of 50 comes out as 57.999…: a share of counts is never that close
    // below a whole percent unless it is one.
    return static_cast<int>(std::trunc(percent + 1e-9));
}

std::vector<TrainingSession::ReportItem> TrainingSession::report() const {
    // The union lists a line that was both failed and revealed once, with both flags set. Sorting
    // is needed because a QSet has no defined order.
    QList<int> indices = (failedLineIndices_ | revealedLineIndices_).values();
    std::sort(indices.begin(), indices.end());
    std::vector<ReportItem> items;
    for (int index : indices) {
        if (index < 0 || index >= int(lineMeta_.size()))
            continue;
        const LineMeta& meta = lineMeta_[std::size_t(index)];
        ReportItem item;
        item.id = index;
        item.studyID = meta.studyID;
        // Falls back from title to file name to a number counted from one, so index 4 becomes
        // "#5".
        item.title = meta.title      ? *meta.title
                     : meta.fileName ? *meta.fileName
                                     : QStringLiteral("#") + QString::number(index + 1);
        item.failed = failedLineIndices_.contains(index);
        item.revealed = revealedLineIndices_.contains(index);
        const Line& line = allLines_[std::size_t(index)];
        item.leaf = line.empty() ? nullptr : line.back();
        items.push_back(std::move(item));
    }
    return items;
}

void TrainingSession::opponentMovePlayed() {
    if (state_ != State::opponentToMove)
        return;
    // The hint is cleared before the cursor moves, so it does not carry over to the next position.
    setHint(HintLevel::none);
    step();
    publish();
}

void TrainingSession::nextLine() {
    if (state_ != State::lineCompleted)
        return;
    startNextLine();
    publish();
}

void TrainingSession::raiseHint(HintLevel level) {
    if (state_ != State::userToMove || awaitingCorrection_)
        return;
    // A hint only rises within a position; asking for a lower level leaves the current one.
    if (level > hint_)
        setHint(level);
    // Depends on the level asked for, not on whether the hint rose. The line is then listed in
    // report() as revealed, even if it was never failed.
    if ((level == HintLevel::target || level == HintLevel::solution) && currentLineIndex_) {
        insertInto(revealedLineIndices_, *currentLineIndex_, &TrainingSession::revealedLineIndicesChanged);
    }
    publish();
}

void TrainingSession::raiseHintLevel(int level) {
    // Clamped before the cast, so 7 becomes 3 and -2 becomes 0, which raises nothing.
    raiseHint(static_cast<HintLevel>(std::clamp(level, 0, 3)));
}

} // namespace corvane
