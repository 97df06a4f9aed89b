// The drill itself: board input, the judging of each move (with the engine
// for an exercise's last move), the verdict and its timing, hints and the
// opponent's automatic replies.
#include "core/session/TrainingController.h"

#include "chess/MoveGen.h"
#include "chess/San.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace corvane {

namespace {

// Both end ranks count, whatever the colour: ranks run from 0 to 7 and a pawn never moves
// backwards, so the only end rank it can reach is the one where it promotes.
bool isLastRank(chess::Square square) {
    const int rank = chess::rankOf(square);
    return rank == 0 || rank == 7;
}

// SAN depends on the position the move is played from, for captures and for telling apart two
// pieces that reach the same square, so the position before the move must be passed.
QString sanOf(const chess::Position& before, const chess::Move& move) {
    return QString::fromStdString(chess::toSan(before, move));
}

// The engine scores the side to move after the move: the mover's view is the opposite.
std::optional<double> negated(std::optional<double> value) {
    // A missing score stays missing instead of becoming 0, which would read as an equal position.
    return value ? std::optional<double>(-*value) : std::nullopt;
}

std::optional<int> negated(std::optional<int> value) {
    return value ? std::optional<int>(-*value) : std::nullopt;
}

} // namespace

// ---- Board input -------------------------------------------------------------

void TrainingController::handleSquareTap(chess::Square square) {
    // The pawn waiting for its promotion piece has not been submitted to the session yet, so
    // dropping the pending choice leaves no move to undo.
    setPendingPromotion(std::nullopt);
    // A hint uses the same selection as the user's taps. Without this reset, the tap after a hint
    // would count as the second tap of a move from the hinted square.
    if (hintLevel_ > 0) {
        setHintLevel(0);
        setSelection(std::nullopt, {});
    }
    if (!session_ || session_->state() != TrainingSession::State::userToMove)
        return;
    const chess::Position position = session_->currentPosition();
    const auto piece = position.pieceAt(square);
    const bool ownPiece = piece && piece->color == session_->currentTrainedColor();
    if (!selectedSquare_) {
        if (ownPiece)
            setSelection(square, chess::legalDestinations(position, square));
        return;
    }
    // Legality is worked out again from the position instead of being read from the highlighted
    // squares.
    if (chess::legalDestinations(position, *selectedSquare_).contains(square)) {
        attemptMove(*selectedSquare_, square);
        return;
    }
    // Another own piece takes over the selection, and tapping the selected piece again keeps it. A
    // tap elsewhere that is no legal destination clears it.
    if (ownPiece)
        setSelection(square, chess::legalDestinations(position, square));
    else
        setSelection(std::nullopt, {});
}

// Prepares the board as a tap does, but never plays a move: that is left to handleDrop(). Grabbing
// an empty square or an opposing piece leaves the current selection as it is.
void TrainingController::handleDragStart(chess::Square square) {
    setPendingPromotion(std::nullopt);
    if (hintLevel_ > 0) {
        setHintLevel(0);
        setSelection(std::nullopt, {});
    }
    if (!session_ || session_->state() != TrainingSession::State::userToMove)
        return;
    const chess::Position position = session_->currentPosition();
    const auto piece = position.pieceAt(square);
    if (piece && piece->color == session_->currentTrainedColor())
        setSelection(square, chess::legalDestinations(position, square));
}

// The origin comes from the caller and not from the selected square, so the move is checked for
// legality here on its own. A drop on an illegal square only clears the selection.
void TrainingController::handleDrop(chess::Square from, chess::Square to) {
    if (!session_ || session_->state() != TrainingSession::State::userToMove)
        return;
    if (chess::legalDestinations(session_->currentPosition(), from).contains(to))
        attemptMove(from, to);
    else
        setSelection(std::nullopt, {});
}

// Plays the move on a copy of the board, settles the promotion piece if there is one, then hands
// over to submitMove(). While the engine is checking a final move the session has not been
// answered yet and would still accept input, so verifyingMove_ has to block a second move here.
void TrainingController::attemptMove(chess::Square from, chess::Square to) {
    if (!session_ || verifyingMove_)
        return;
    setSelection(std::nullopt, {});
    const chess::Position before = session_->currentPosition();
    chess::Board board(before);
    std::optional<chess::Move> move = board.move(from, to);
    if (!move)
        return;
    const auto piece = before.pieceAt(from);
    // The move reached the last rank without a promotion piece, so it is still incomplete: its SAN
    // cannot be compared with the study's before a piece is set.
    if (piece && piece->kind == chess::PieceKind::pawn && isLastRank(to) && !move->promotion) {
        if (promotionNeedsChoice(*move, before)) {
            // The board is kept along with the move because choosePromotion() finishes the
            // promotion on that same board.
            setPendingPromotion(PendingPromotion{*move, board});
            return;
        }
        move = board.completePromotion(chess::PieceKind::queen);
        if (!move)
            return;
    }
    submitMove(*move, before);
}

// Tries the three underpromotions and asks the session whether the study knows one of them, for
// example e8=N as the expected move or as an alternative. The queen is left out because it is the
// default: attemptMove() promotes to it without asking when this returns false.
bool TrainingController::promotionNeedsChoice(const chess::Move& move, const chess::Position& before) const {
    for (chess::PieceKind kind :
         {chess::PieceKind::knight, chess::PieceKind::rook, chess::PieceKind::bishop}) {
        const QString san = sanOf(before, chess::Move(move.from, move.to, kind));
        if (session_->isExpectedMove(san) || session_->isStudyAlternative(san))
            return true;
    }
    return false;
}

void TrainingController::choosePromotion(chess::PieceKind kind) {
    if (!pendingPromotion_ || !session_)
        return;
    // Moved out before the member is cleared, since the board inside is still needed to complete
    // the promotion.
    PendingPromotion pending = std::move(*pendingPromotion_);
    setPendingPromotion(std::nullopt);
    const chess::Position before = pending.board.position();
    if (const auto move = pending.board.completePromotion(kind))
        submitMove(*move, before);
}

// ---- Judging -------------------------------------------------------------------

void TrainingController::submitMove(const chess::Move& move, const chess::Position& before) {
    const QString san = sanOf(before, move);
    // Only an exercise's last move that the study does not know takes the special path. A mate is
    // accepted at once, a solution that ends the game is judged by the session alone, and the rest
    // goes to the engine. A last move without an expected node has nothing to compare with and is
    // answered normally.
    if (session_->isFinalExerciseMove() && !session_->isExpectedMove(san) &&
        !session_->isStudyAlternative(san) && session_->expectedNode()) {
        // SAN marks checkmate with '#', so a different mate such as Rh8# is accepted without
        // asking the engine.
        if (san.contains(u'#'))
            handleOutcome(session_->acceptMatingMove(san), move, before);
        else if (hasNoMove(session_->expectedNode()->position()))
            // The engine scores no finished position: only the study's move or a mate answers it.
            handleOutcome(session_->answer(san), move, before);
        else
            checkFinalMove(move, before, san);
        return;
    }
    handleOutcome(session_->answer(san), move, before);
}

// Scores the position after the played move, then the one after the study's solution, and gives
// the verdict once both are known. The second evaluation starts from the callback of the first, so
// this method returns before the move is judged.
void TrainingController::checkFinalMove(const chess::Move& move, const chess::Position& before,
                                        const QString& san) {
    assign(verifyingMove_, true, &TrainingController::verifyingMoveChanged);
    if (equivalenceTask_)
        equivalenceTask_->request_stop();
    // One stop source serves both evaluations, so a single stop request covers the whole
    // comparison.
    auto task = std::make_shared<std::stop_source>();
    setTask(equivalenceTask_, task);
    const chess::Position played = before.after(move);
    const chess::Position solution = session_->expectedNode()->position();
    // The captures by value copy the move, the positions and the SAN, which the callbacks need
    // after this call has returned.
    evaluateForEquivalence(task, played, [=, this](std::optional<Evaluation> playedScore) {
        evaluateForEquivalence(task, solution, [=, this](std::optional<Evaluation> solutionScore) {
            // Lowered before the session is tested: with the return first, a session that has gone
            // away would leave board input locked.
            assign(verifyingMove_, false, &TrainingController::verifyingMoveChanged);
            if (!session_)
                return;
            // Both scores are needed; if either is missing the move is not equivalent and the
            // session judges it as an ordinary answer. Both positions have the opponent to move,
            // so a score of -300 there is +300 for the player.
            const bool equivalent = playedScore && solutionScore &&
                                    SolutionEquivalence::isEquivalent(
                                        negated(playedScore->first), negated(playedScore->second),
                                        negated(solutionScore->first), negated(solutionScore->second));
            handleOutcome(equivalent ? session_->acceptMatingMove(san) : session_->answer(san), move, before);
        });
    });
}

// Runs one single-line engine job and calls done once the stream ends, with the score of the last
// update that held a line, or with nothing if none did.
void TrainingController::evaluateForEquivalence(const TaskHandle& task, const chess::Position& position,
                                                std::function<void(std::optional<Evaluation>)> done) {
    EngineJob job;
    job.id = QUuid::createUuid();
    job.priority = EngineJobPriority::background;
    job.position = position;
    job.multiPV = 1;
    job.maxDepth = equivalenceDepth;
    // Shared between the two callbacks: one writes the score, the other reads it after this
    // function has returned.
    auto last = std::make_shared<std::optional<Evaluation>>();
    stream(
        task, reader(checkReader_, "training-check"), std::move(job),
        [last](const EngineJobUpdate& update) {
            // An update without lines is skipped so that it does not wipe the score already
            // received.
            if (!update.lines.empty())
                *last = Evaluation{update.lines.front().evalCentipawns, update.lines.front().evalMate};
        },
        [last, done = std::move(done)] { done(*last); });
}

// Every judged move ends here, straight from submitMove() or later from the engine check. An
// accepted move gets a verdict that clears itself after a delay; a refused one gets a verdict that
// stays until it is dismissed or replaced.
void TrainingController::handleOutcome(const TrainingSession::Outcome& outcome, const chess::Move& move,
                                       const chess::Position& before) {
    if (!session_)
        return;
    // The displayed level is back to 0 from here on, so the verdict below takes the help used from
    // the session's lastAnswerHint().
    setHintLevel(0);
    using Kind = TrainingSession::Outcome::Kind;
    // An alternative from the study passes only if the session accepted it; otherwise it is shown
    // as a refusal that still names both moves.
    const bool accepted =
        outcome.kind == Kind::correct || (outcome.kind == Kind::alternative && outcome.accepted);
    if (accepted) {
        playMoveSound(before, move);
        const TrainingSession::HintLevel hint = session_->lastAnswerHint();
        Feedback verdict{
            .correct = true,
            .expectedSAN = std::nullopt,
            .comment = std::nullopt,
            .requiresReplay = false,
            .assisted =
                hint == TrainingSession::HintLevel::target || hint == TrainingSession::HintLevel::solution,
            .alternative = std::nullopt,
        };
        // The session has already advanced, so the node just before its cursor is the move that
        // was passed, and its comment goes with the verdict.
        if (const MoveNode::Ptr passed = lastPlayedNode())
            verdict.comment = passed->comment();
        if (outcome.kind == Kind::alternative)
            verdict.alternative =
                Feedback::AlternativeInfo{outcome.playedSAN, outcome.expectedSAN, outcome.quality, true};
        setFeedback(verdict);
        scheduleFeedbackClear();
    } else {
        Feedback verdict;
        if (outcome.kind == Kind::alternative)
            verdict.alternative =
                Feedback::AlternativeInfo{outcome.playedSAN, outcome.expectedSAN, outcome.quality, false};
        setFeedback(verdict);
        setSelection(std::nullopt, {});
        // A timer left over from an earlier accepted move would otherwise wipe this verdict too
        // early.
        cancelTask(feedbackClearTask_);
        // One monitor is enough for successive refusals, and it is held through this handle. The
        // QPointer turns null when the controller is destroyed, so a late event is simply not
        // handled.
        if (!feedbackDismissMonitor_) {
            feedbackDismissMonitor_ = dismissMonitorInstaller().callOr(
                std::shared_ptr<void>(), [self = QPointer<TrainingController>(this)](DismissInput input) {
                    return self && self->handleDismissEvent(input);
                });
            if (feedbackDismissMonitor_)
                emit pendingWorkChanged();
        }
    }
    // The opponent's reply and the line end each test the session state themselves, so both can be
    // called after any outcome. They come after the verdict is set because enterLineEnd() clears
    // it in favour of the card.
    scheduleOpponentMove();
    enterLineEnd();
    reportFinishIfNeeded();
}

// ---- Feedback --------------------------------------------------------------------

void TrainingController::scheduleFeedbackClear() {
    // The earlier timer is stopped so that it cannot cut short the verdict just shown.
    if (feedbackClearTask_)
        feedbackClearTask_->request_stop();
    // Reads the current verdict, so setFeedback() must come first. A verdict with a non-empty
    // comment gets its own waiting time.
    const bool commented = feedback_ && feedback_->comment && !feedback_->comment->isEmpty();
    setTask(feedbackClearTask_,
            after(commented ? commentedFeedbackWait : feedbackWait, [this] { setFeedback(std::nullopt); }));
}

// Clears the verdict alone: a running timer and the dismiss monitor are left in place, unlike in
// dismissFeedback().
void TrainingController::clearFeedback() {
    setFeedback(std::nullopt);
}

void TrainingController::removeFeedbackDismissMonitor() {
    if (!feedbackDismissMonitor_)
        return;
    feedbackDismissMonitor_.reset();
    emit pendingWorkChanged();
}

void TrainingController::dismissFeedback() {
    cancelTask(feedbackClearTask_);
    setFeedback(std::nullopt);
    removeFeedbackDismissMonitor();
}

// Returns true only when the input dismissed a verdict; with no verdict shown, or for otherKey, it
// returns false and changes nothing.
bool TrainingController::handleDismissEvent(DismissInput input) {
    if (!feedback_ || input == DismissInput::otherKey)
        return false;
    dismissFeedback();
    return true;
}

QString TrainingController::alternativeText(const Feedback::AlternativeInfo& info) {
    using Quality = TrainingSession::AlternativeQuality;
    const QString& played = info.playedSAN;
    const QString& study = info.studySAN;
    if (info.accepted) {
        // The inferior and unjudged cases leave the switch and share the neutral sentence below
        // it, since an accepted move should not be described as a concession.
        switch (info.quality) {
        case Quality::equallyGood:
            return played + QStringLiteral(" vaut ") + study +
                   QStringLiteral(" — on reprend la ligne de l'étude");
        case Quality::playable:
            return played + QStringLiteral(" est jouable — ") + study +
                   QStringLiteral(" est un peu meilleur, on continue dessus");
        case Quality::inferior:
        case Quality::unjudged:
            break;
        }
        return played + QStringLiteral(" est retenu — on reprend la ligne de l'étude");
    }
    switch (info.quality) {
    case Quality::equallyGood:
        return played + QStringLiteral(" vaut le coup de l'étude — mais c'est SA ligne qu'on révise");
    case Quality::playable:
        return played + QStringLiteral(" est jouable, mais l'étude retient un autre coup");
    case Quality::inferior:
        return played + QStringLiteral(" est dans l'étude, mais concède nettement");
    case Quality::unjudged:
        break;
    }
    return played + QStringLiteral(" est dans l'étude — analysez les branches pour savoir ce qu'il vaut");
}

// ---- Hints -----------------------------------------------------------------------

void TrainingController::requestHint() {
    if (!session_)
        return;
    const MoveNode::Ptr expected = session_->expectedNode();
    const std::optional<chess::Move> move = expected ? expected->move() : std::nullopt;
    if (!move)
        return;
    // Successive requests go 1, 2, 3 and then stay at 3, so a fourth one reveals the solution
    // again.
    setHintLevel(std::min(hintLevel_ + 1, 3));
    // The session is told as well, because handleOutcome() asks it later whether the answer was
    // assisted.
    session_->raiseHintLevel(hintLevel_);
    switch (hintLevel_) {
    case 1:
        // The first level marks only the piece to move; the empty set gives no destination away.
        setSelection(move->from, {});
        break;
    case 2: {
        chess::SquareSet target;
        target.insert(move->to);
        setSelection(move->from, target);
        break;
    }
    default:
        reveal();
        break;
    }
}

// Shows the solution without answering for the user: the session does not advance, so the move
// still has to be played on the board.
void TrainingController::reveal() {
    const MoveNode::Ptr expected = session_ ? session_->expectedNode() : nullptr;
    const std::optional<chess::Move> move = expected ? expected->move() : std::nullopt;
    if (!move)
        return;
    setFeedback(Feedback{
        .correct = false,
        .expectedSAN = expected->san(),
        .comment = expected->comment(),
        .requiresReplay = true,
        .assisted = false,
        .alternative = std::nullopt,
    });
    chess::SquareSet target;
    target.insert(move->to);
    setSelection(move->from, target);
    // A verdict timer still running would make the solution disappear.
    cancelTask(feedbackClearTask_);
}

// ---- Automatic moves and sounds ------------------------------------------------------

void TrainingController::scheduleOpponentMove() {
    if (!session_ || session_->state() != TrainingSession::State::opponentToMove)
        return;
    if (opponentMoveTask_)
        opponentMoveTask_->request_stop();
    // The user's own move found earlier in the session is replayed briskly.
    const auto wait = session_->playOpponentMove() ? knownMoveWait : opponentMoveWait;
    setTask(opponentMoveTask_, after(wait, [this] { playAutomaticMove(); }));
}

// Plays one reply and schedules the next if the opponent is still to move, so a run of automatic
// moves advances one timer at a time.
void TrainingController::playAutomaticMove() {
    if (!session_)
        return;
    // The node is read before opponentMovePlayed() moves the session on. The sound needs the
    // position before the move, which is the parent's, so a node without a parent or a move stays
    // silent.
    if (const MoveNode::Ptr node = session_->opponentNode()) {
        const MoveNode::Ptr parent = node->parent();
        if (const std::optional<chess::Move> move = node->move(); move && parent)
            playMoveSound(parent->position(), *move);
    }
    session_->opponentMovePlayed();
    scheduleOpponentMove();
    enterLineEnd();
    reportFinishIfNeeded();
}

void TrainingController::playMoveSound(const chess::Position& before, const chess::Move& move) {
    moveSoundSink().notify(before, move);
}

} // namespace corvane
