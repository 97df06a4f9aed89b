// The line end: its card, the engine's lines for the last position, and the
// review of the drilled line or of an engine line, with trial moves.
#include "core/session/TrainingController.h"

#include "chess/MoveGen.h"
#include "chess/Rules.h"
#include "chess/San.h"
#include "core/model/ChessUtilities.h"
#include "core/model/NotationStyle.h"

#include <QUuid>

#include <algorithm>

namespace corvane {

namespace {

// Plays the SANs from `start`, stopping at the first that does not play.
ChessUtilities::PlyPosition played(const QStringList& sans, qsizetype count, const chess::Position& start) {
    // The helper takes the zero-based index of the last ply to play, hence the minus one: a count
    // of 3 plays the plies 0, 1 and 2.
    return ChessUtilities::positionAfterPly(sans, count - 1, start);
}

} // namespace

// ---- Line end ------------------------------------------------------------------

void TrainingController::enterLineEnd() {
    if (!session_ || session_->state() != TrainingSession::State::lineCompleted)
        return;
    // The card takes the place of the last move's verdict.
    cancelTask(feedbackClearTask_);
    setFeedback(std::nullopt);
    // Both answers are taken now, while the finished line is still the current one;
    // continueAfterLineEnd() moves the session to the next.
    assign(lineTransition_,
           std::optional<LineTransition>(
               LineTransition{session_->willRetryCurrentLine(), session_->isLastLine()}),
           &TrainingController::lineTransitionChanged);
    startEndOfLineAnalysis();
}

void TrainingController::startEndOfLineAnalysis() {
    // A task handle already present means this position has been or is being analysed. To analyse
    // again, the handle must first be cancelled, as restartEndOfLineAnalysis() does.
    if (!session_ || session_->state() != TrainingSession::State::lineCompleted || endOfLineTask_)
        return;
    const std::optional<chess::Position> position = analysisPosition();
    // A mated or stalemated position has its result already: the engine would answer no line.
    if (!position || hasNoMove(*position))
        return;
    auto task = std::make_shared<std::stop_source>();
    setTask(endOfLineTask_, task);
    EngineJob job;
    job.id = QUuid::createUuid();
    job.priority = EngineJobPriority::currentPV;
    job.position = *position;
    job.multiPV = endOfLineLineCount;
    job.maxDepth = endOfLineDepth;
    // The handle stays once the stream ends: one analysis per line end.
    stream(
        task, reader(linesReader_, "training-lines"), std::move(job),
        [this](const EngineJobUpdate& update) {
            // Each update replaces the lines shown with newer ones; an update without lines leaves
            // the previous ones in place.
            if (!update.lines.empty())
                assign(endOfLineAnalysis_,
                       std::optional<EndOfLineAnalysis>(EndOfLineAnalysis{update.lines, update.depth}),
                       &TrainingController::endOfLineAnalysisChanged);
        },
        [] {});
}

// Called whenever the trial moves change, since the lines on show then belong to another position.
// The order matters: cancelling first lets startEndOfLineAnalysis() pass its guard, and the engine
// line under review has to be copied before the analysis is emptied.
void TrainingController::restartEndOfLineAnalysis() {
    cancelTask(endOfLineTask_);
    // The engine line under review stays the base of the trial moves and of
    // the review once its analysis is gone.
    if (reviewTrack_.engineLine && !heldEngineLine_)
        heldEngineLine_ = reviewSANs();
    assign(endOfLineAnalysis_, std::optional<EndOfLineAnalysis>(),
           &TrainingController::endOfLineAnalysisChanged);
    startEndOfLineAnalysis();
}

// Leaves the card: stops and clears the analysis, moves the session on, resets the review, then
// starts the opponent's reply if the next line opens with one. Outside a completed line it does
// nothing, so a second call cannot skip a line.
void TrainingController::continueAfterLineEnd() {
    if (!session_ || session_->state() != TrainingSession::State::lineCompleted)
        return;
    cancelTask(endOfLineTask_);
    assign(endOfLineAnalysis_, std::optional<EndOfLineAnalysis>(),
           &TrainingController::endOfLineAnalysisChanged);
    assign(lineTransition_, std::optional<LineTransition>(), &TrainingController::lineTransitionChanged);
    // The line is left before the review ends, so that clearing its trial
    // moves starts no analysis of a position already left behind.
    session_->nextLine();
    endLineReview();
    scheduleOpponentMove();
    reportFinishIfNeeded();
}

// ---- Review --------------------------------------------------------------------

void TrainingController::selectReviewTrack(const ReviewTrack& track) {
    if (!session_ || session_->state() != TrainingSession::State::lineCompleted)
        return;
    // The index must point into the lines currently known; a stale or negative one is refused
    // before anything is changed.
    if (track.engineLine && (!endOfLineAnalysis_ || *track.engineLine < 0 ||
                             *track.engineLine >= int(endOfLineAnalysis_->lines.size())))
        return;
    clearTrialMoves();
    // The held line belongs to the track being left. If it stayed, reviewSANs() would return it
    // for the newly selected engine line.
    heldEngineLine_.reset();
    assign(reviewTrack_, track, &TrainingController::reviewTrackChanged);
    // Step 0 is the position before the track's first move. A track without moves leaves the step
    // unchanged.
    if (!reviewSANs().isEmpty())
        setLineReviewStep(0);
}

// Finds the line by its full list of moves, not by its index, which can shift between engine
// updates. If the moves match no current line, the selection stays as it is.
void TrainingController::selectEngineLine(const QStringList& sans) {
    if (!endOfLineAnalysis_)
        return;
    const std::vector<EngineLine>& lines = endOfLineAnalysis_->lines;
    const auto found =
        std::find_if(lines.begin(), lines.end(), [&](const EngineLine& line) { return line.moves == sans; });
    if (found != lines.end())
        selectReviewTrack(ReviewTrack::engine(int(found - lines.begin())));
}

void TrainingController::cycleEngineLine(int delta) {
    if (!isReviewing() || !endOfLineAnalysis_ || endOfLineAnalysis_->lines.size() < 2)
        return;
    const int count = int(endOfLineAnalysis_->lines.size());
    const int current = reviewTrack_.engineLine.value_or(-1);
    selectReviewTrack(ReviewTrack::engine(((current + delta) % count + count) % count));
}

void TrainingController::stepReview(int delta) {
    if (!isReviewing())
        return;
    // Stepping back undoes the trial moves one at a time before the review itself moves, while a
    // step forward drops them all at once.
    if (delta < 0 && !reviewProbeSANs_.isEmpty()) {
        takeBackTrialMove();
        return;
    }
    clearTrialMoves();
    // The step runs from 0, the start, to the number of moves, the end: at step 5 of 5 a further
    // step forward stays at 5. An engine line can still be counted here because clearing the trial
    // moves holds a copy of it first.
    setLineReviewStep(std::clamp(*lineReviewStep_ + delta, 0, int(reviewSANs().size())));
}

// Clearing the trial moves can restart the analysis and so hold the engine line under review. The
// held line is therefore reset afterwards, otherwise it would outlive the review.
void TrainingController::endLineReview() {
    clearTrialMoves();
    setLineReviewStep(std::nullopt);
    heldEngineLine_.reset();
    assign(reviewTrack_, ReviewTrack::drilled(), &TrainingController::reviewTrackChanged);
}

// Returns the moves of the track under review: the drilled line from the session, else the held
// copy, else the engine line in the live analysis. The copy comes first because the analysis may
// by then be empty or describe another position.
QStringList TrainingController::reviewSANs() const {
    if (reviewTrack_.isDrilled())
        return session_ ? session_->currentLineSANs() : QStringList();
    if (heldEngineLine_)
        return *heldEngineLine_;
    const int index = *reviewTrack_.engineLine;
    // The analysis can be missing or hold fewer lines than when the track was chosen, so the index
    // is checked again and an empty list returned if it no longer fits.
    if (!endOfLineAnalysis_ || index < 0 || index >= int(endOfLineAnalysis_->lines.size()))
        return {};
    return endOfLineAnalysis_->lines[std::size_t(index)].moves;
}

// The two tracks start at opposite ends: an engine line continues from the session's current
// position, while the drilled line is replayed from the position before its first move. The
// standard starting position serves when there is no session, line or parent node.
chess::Position TrainingController::reviewBasePosition() const {
    if (!session_)
        return chess::Position::standard();
    if (reviewTrack_.engineLine)
        return session_->currentPosition();
    const TrainingSession::Line& line = session_->currentLine();
    const MoveNode::Ptr parent = line.empty() ? nullptr : line.front()->parent();
    return parent ? parent->position() : chess::Position::standard();
}

// Without a review step this is the session's own position. Step 0 gives the base of the track,
// and step 3 gives that base after the track's first three moves.
std::optional<chess::Position> TrainingController::reviewPosition() const {
    if (!session_)
        return std::nullopt;
    if (!lineReviewStep_)
        return session_->currentPosition();
    if (*lineReviewStep_ <= 0)
        return reviewBasePosition();
    return played(reviewSANs(), *lineReviewStep_, reviewBasePosition()).position;
}

// Puts the trial moves on top of the reviewed position. Trial input reads this position, so each
// new trial move continues from the previous ones.
std::optional<chess::Position> TrainingController::displayedPosition() const {
    const std::optional<chess::Position> review = reviewPosition();
    if (!review || reviewProbeSANs_.isEmpty())
        return review;
    return played(reviewProbeSANs_, reviewProbeSANs_.size(), *review).position;
}

// The last trial move takes precedence over the review. At step 0 no move has led to the position,
// so nothing is highlighted.
std::optional<std::pair<chess::Square, chess::Square>> TrainingController::highlightedMove() const {
    if (!reviewProbeSANs_.isEmpty()) {
        const std::optional<chess::Position> review = reviewPosition();
        return review ? played(reviewProbeSANs_, reviewProbeSANs_.size(), *review).lastMove : std::nullopt;
    }
    if (lineReviewStep_ && *lineReviewStep_ >= 1)
        return played(reviewSANs(), *lineReviewStep_, reviewBasePosition()).lastMove;
    return std::nullopt;
}

std::optional<int> TrainingController::activeEngineStepIndex() const {
    // A held line is no longer among the analysis's lines.
    if (!lineReviewStep_ || *lineReviewStep_ < 1 || !reviewTrack_.engineLine || heldEngineLine_)
        return std::nullopt;
    // Steps count the moves already played while the index is zero-based: step 1 shows the
    // position after move 0.
    return *lineReviewStep_ - 1;
}

// The cursor counts the moves already played, so with a cursor of 3 the last one is line[2]. A
// cursor at 0 or past the end of the line gives no node.
MoveNode::Ptr TrainingController::lastPlayedNode() const {
    if (!session_)
        return nullptr;
    const TrainingSession::Line& line = session_->currentLine();
    const int cursor = session_->cursor();
    return cursor > 0 && cursor <= int(line.size()) ? line[std::size_t(cursor - 1)] : nullptr;
}

// ---- Trial moves ---------------------------------------------------------------

void TrainingController::selectTrialPiece(chess::Square square) {
    const std::optional<chess::Position> position = displayedPosition();
    const auto piece = position ? position->pieceAt(square) : std::nullopt;
    // Trial moves may be made for either colour, whichever is to move, whereas the drill only
    // accepts the trained one.
    if (piece && piece->color == position->sideToMove())
        setTrialSelection(square, chess::legalDestinations(*position, square));
    else
        setTrialSelection(std::nullopt, {});
}

// The second tap plays the move if it is legal from the selected square. Any other tap selects a
// new piece or clears the selection.
void TrainingController::handleTrialSquareTap(chess::Square square) {
    if (!isReviewing())
        return;
    const std::optional<chess::Position> position = displayedPosition();
    if (!position)
        return;
    if (probeSelectedSquare_ && chess::legalDestinations(*position, *probeSelectedSquare_).contains(square)) {
        playTrialMove(*probeSelectedSquare_, square);
        return;
    }
    selectTrialPiece(square);
}

// Unlike a tap, grabbing something that cannot move leaves the current selection alone.
void TrainingController::handleTrialDragStart(chess::Square square) {
    if (!isReviewing())
        return;
    const std::optional<chess::Position> position = displayedPosition();
    const auto piece = position ? position->pieceAt(square) : std::nullopt;
    if (piece && piece->color == position->sideToMove())
        setTrialSelection(square, chess::legalDestinations(*position, square));
}

void TrainingController::handleTrialDrop(chess::Square from, chess::Square to) {
    if (!isReviewing())
        return;
    const std::optional<chess::Position> position = displayedPosition();
    if (position && chess::legalDestinations(*position, from).contains(to))
        playTrialMove(from, to);
    else
        setTrialSelection(std::nullopt, {});
}

// Tries the move on a copy of the displayed position, so neither the session nor its line is
// touched. What is kept is the move's SAN, from which displayedPosition() rebuilds the board.
void TrainingController::playTrialMove(chess::Square from, chess::Square to) {
    if (!isReviewing())
        return;
    const std::optional<chess::Position> position = displayedPosition();
    if (!position)
        return;
    setTrialSelection(std::nullopt, {});
    chess::Board board(*position);
    std::optional<chess::Move> move = board.move(from, to);
    // Trial promotions become a queen without asking; the drill's choice of piece does not apply
    // here.
    if (move && board.pendingPromotion())
        move = board.completePromotion(chess::PieceKind::queen);
    if (!move)
        return;
    QStringList trials = reviewProbeSANs_;
    trials.append(QString::fromStdString(chess::toSan(*position, *move)));
    assign(reviewProbeSANs_, std::move(trials), &TrainingController::trialMovesChanged);
    // The board now shows another position, so the previous lines and score no longer describe it.
    restartEndOfLineAnalysis();
}

void TrainingController::takeBackTrialMove() {
    if (reviewProbeSANs_.isEmpty())
        return;
    QStringList trials = reviewProbeSANs_;
    // The shortened copy is assigned as a whole, so the change is passed on with its signal.
    trials.removeLast();
    assign(reviewProbeSANs_, std::move(trials), &TrainingController::trialMovesChanged);
    setTrialSelection(std::nullopt, {});
    restartEndOfLineAnalysis();
}

void TrainingController::clearTrialMoves() {
    // stepReview() and the other callers use this unconditionally. Returning early keeps the
    // running analysis when there are no trial moves to clear.
    if (reviewProbeSANs_.isEmpty())
        return;
    assign(reviewProbeSANs_, QStringList(), &TrainingController::trialMovesChanged);
    setTrialSelection(std::nullopt, {});
    restartEndOfLineAnalysis();
}

// Only the text shown is localized. The stored SANs stay as toSan() wrote them, because they are
// replayed to rebuild the position.
QString TrainingController::trialMovesText() const {
    if (storedNotationStyle() == NotationStyle::Style::english)
        return reviewProbeSANs_.join(u' ');
    QStringList shown;
    for (const QString& san : reviewProbeSANs_)
        shown.append(localizedSAN(san));
    return shown.join(u' ');
}

std::optional<QString> TrainingController::lineEndEvalText() const {
    // With trial moves on the board the analysis belongs to their position and not to the line's
    // end, so no score is given.
    if (!reviewProbeSANs_.isEmpty() || !session_ ||
        session_->state() != TrainingSession::State::lineCompleted || !endOfLineAnalysis_ ||
        endOfLineAnalysis_->lines.empty())
        return std::nullopt;
    // Read as if the trainee were White: the score belongs to the side to move.
    const bool traineeToMove = session_->currentPosition().sideToMove() == session_->currentTrainedColor();
    return endOfLineAnalysis_->lines.front().evalText(traineeToMove);
}

std::optional<TrainingController::LineEndResult> TrainingController::lineEndResult() const {
    if (!reviewProbeSANs_.isEmpty() || !session_ ||
        session_->state() != TrainingSession::State::lineCompleted)
        return std::nullopt;
    const chess::Position position = session_->currentPosition();
    if (chess::isStalemate(position))
        return LineEndResult::stalemate;
    if (!chess::isCheckmate(position))
        return std::nullopt;
    // In a checkmate the side to move is the one that is mated, so the trainee has lost if it is
    // their turn and has won otherwise.
    return position.sideToMove() == session_->currentTrainedColor() ? LineEndResult::traineeIsMated
                                                                    : LineEndResult::traineeMates;
}

bool TrainingController::hasNoMove(const chess::Position& position) {
    return chess::isCheckmate(position) || chess::isStalemate(position);
}

// The analysed position follows the trial moves but not the review step alone: browsing back
// through the line without trying a move keeps the analysis on the session's current position.
std::optional<chess::Position> TrainingController::analysisPosition() const {
    if (!session_)
        return std::nullopt;
    if (!reviewProbeSANs_.isEmpty())
        return displayedPosition();
    return session_->currentPosition();
}

} // namespace corvane
