#pragma once

#include "core/engine/EngineDriver.h"
#include "core/engine/EngineJob.h"
#include "core/model/EngineLine.h"
#include "core/model/MoveNode.h"
#include "core/studies/TrainingSession.h"

#include "chess/Board.h"
#include "chess/Move.h"
#include "chess/Piece.h"
#include "chess/Position.h"
#include "chess/SquareSet.h"
#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace corvane {

class ECODatabase;
class GameDocument;
class RepertoirePerformance;
class StudiesStore;
class StudyAnalysisStore;

// One training on the training board, hung on the game session that shows
// it: the set-up choices, the running session, the moves made on the board
// and their verdicts, the opponent's automatic replies, and the line end with
// its review, trial moves and engine lines. The creator decides what
// quitting, finishing and replaying do. Main thread only; the observable
// members notify only when their value changes (task handles by identity).
class TrainingController : public QObject {
    Q_OBJECT
  public:
    using TrainingSource = TrainingSession::TrainingSource;
    // A cancellable piece of the controller's work: a step that finds its
    // handle stopped does nothing.
    using TaskHandle = std::shared_ptr<std::stop_source>;

    // Fixed at creation.
    struct Setup {
        std::shared_ptr<GameDocument> document;
        std::optional<QUuid> studyID;
        TrainingMode mode = TrainingMode::all;
        // Where a single-document drill begins.
        std::optional<QUuid> startNodeID;
        // One per study of a folder drill or exercise session; none for one document.
        std::optional<std::vector<TrainingSource>> sources;
        std::optional<QString> customTitle;
        bool isExerciseSession = false;
        // Where cached study verdicts and drill statistics come from; without
        // them the drill runs without verdicts, on the shared statistics.
        StudyAnalysisStore* analyses = nullptr;
        RepertoirePerformance* performance = nullptr;
        std::function<void()> onQuit;
        std::function<void(TrainingSession&)> onFinish;
        std::function<void(const QList<QUuid>&)> onReplayFailed;
    };

    // How the controller waits and reaches the engine. Left empty: Qt's
    // timers and the application's shared interactive driver.
    struct Services {
        // Runs the function on the main thread once the delay has passed.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
        std::function<EngineDriver::UpdateStream(EngineJob)> submitEngineJob;
        // Names the drilled line's opening in the title; without it no opening is named.
        const ECODatabase* openings = nullptr;
    };

    // The verdict banner of the last move.
    struct Feedback {
        struct AlternativeInfo {
            // English letters.
            QString playedSAN;
            QString studySAN;
            TrainingSession::AlternativeQuality quality = TrainingSession::AlternativeQuality::unjudged;
            bool accepted = false;
            friend bool operator==(const AlternativeInfo&, const AlternativeInfo&) = default;
        };
        bool correct = false;
        // Only when the hint button revealed the solution.
        std::optional<QString> expectedSAN{};
        std::optional<QString> comment{};
        // The revealed solution must now be played.
        bool requiresReplay = false;
        // Found once a target or solution hint showed it.
        bool assisted = false;
        std::optional<AlternativeInfo> alternative{};
        friend bool operator==(const Feedback&, const Feedback&) = default;
    };

    // Set while a completed line waits for the user.
    struct LineTransition {
        // The failed line comes back later in the session.
        bool willBeRetried = false;
        // Nothing is queued: continuing ends the session.
        bool wasLast = false;
        friend bool operator==(const LineTransition&, const LineTransition&) = default;
    };

    // What the line review steps through: the line just drilled, from its
    // first move, or one of the engine's lines from the line's last position.
    struct ReviewTrack {
        std::optional<int> engineLine;
        static ReviewTrack drilled() { return {}; }
        static ReviewTrack engine(int index) { return {index}; }
        bool isDrilled() const { return !engineLine; }
        friend bool operator==(const ReviewTrack&, const ReviewTrack&) = default;
    };

    // The engine's lines for the line-end position, best first.
    struct EndOfLineAnalysis {
        std::vector<EngineLine> lines;
        int depth = 0;
        friend bool operator==(const EndOfLineAnalysis&, const EndOfLineAnalysis&) = default;
    };

    // How a line ends when its last position leaves no move: seen from the trainee.
    enum class LineEndResult { traineeMates, traineeIsMated, stalemate };

    // A pawn move to the last rank waiting for its piece, with the board that holds it.
    struct PendingPromotion {
        chess::Move move;
        chess::Board board;
        friend bool operator==(const PendingPromotion& a, const PendingPromotion& b) {
            return a.move == b.move && a.board.position() == b.board.position();
        }
    };

    // What may dismiss a sticky verdict, as the application's monitor sees it.
    enum class DismissInput { rightMouseDown, escapeKey, otherKey };
    // Answers whether the input is used up.
    using DismissHandler = std::function<bool(DismissInput)>;

    // The application plays a move's sound through this, when sounds are on.
    static Hook<void(const chess::Position& before, chess::Move move)>& moveSoundSink();
    // Starts watching right mouse-downs and key-downs anywhere in the
    // application; the monitor goes when the returned token is dropped.
    // Without one installed, no monitor is kept.
    static Hook<std::shared_ptr<void>(DismissHandler)>& dismissMonitorInstaller();

    static constexpr std::chrono::milliseconds opponentMoveWait{700};
    static constexpr std::chrono::milliseconds knownMoveWait{220};
    static constexpr std::chrono::milliseconds feedbackWait{1400};
    static constexpr std::chrono::milliseconds commentedFeedbackWait{3500};
    static constexpr int equivalenceDepth = 12;
    static constexpr int endOfLineDepth = 18;
    static constexpr int endOfLineLineCount = 3;

    TrainingController(Setup setup, Services services, QObject* parent = nullptr);
    explicit TrainingController(Setup setup) : TrainingController(std::move(setup), Services()) {}
    // Stops every task and the dismiss monitor.
    ~TrainingController() override;

    GameDocument& document() const { return *setup_.document; }
    const std::shared_ptr<GameDocument>& sharedDocument() const { return setup_.document; }
    const std::optional<QUuid>& studyID() const { return setup_.studyID; }
    TrainingMode mode() const { return setup_.mode; }
    const std::optional<QUuid>& startNodeID() const { return setup_.startNodeID; }
    const std::optional<std::vector<TrainingSource>>& sources() const { return setup_.sources; }
    const std::optional<QString>& customTitle() const { return setup_.customTitle; }
    bool isExerciseSession() const { return setup_.isExerciseSession; }
    StudyAnalysisStore* analyses() const { return setup_.analyses; }

    // ---- Observable state ------------------------------------------------

    // None while the set-up is shown.
    TrainingSession* session() const { return session_.get(); }
    bool finishReported() const { return finishReported_; }
    // The side a single-document drill trains; White until set.
    chess::Color chosenColor() const { return chosenColor_; }
    void setChosenColor(chess::Color color);
    TrainingScope scope() const { return scope_; }
    void setScope(TrainingScope scope);
    bool includesUnsoundLines() const { return includesUnsoundLines_; }
    void setIncludesUnsoundLines(bool include);
    bool shufflesLines() const { return shufflesLines_; }
    void setShufflesLines(bool shuffle);
    const std::optional<Feedback>& feedback() const { return feedback_; }
    const std::optional<LineTransition>& lineTransition() const { return lineTransition_; }
    const ReviewTrack& reviewTrack() const { return reviewTrack_; }
    // Moves of the review line shown; none when not reviewing.
    const std::optional<int>& lineReviewStep() const { return lineReviewStep_; }
    void setLineReviewStep(std::optional<int> step);
    // Trial moves on the review board, English letters.
    const QStringList& reviewProbeSANs() const { return reviewProbeSANs_; }
    const std::optional<chess::Square>& probeSelectedSquare() const { return probeSelectedSquare_; }
    chess::SquareSet probeTargets() const { return probeTargets_; }
    const std::optional<EndOfLineAnalysis>& endOfLineAnalysis() const { return endOfLineAnalysis_; }
    const TaskHandle& endOfLineTask() const { return endOfLineTask_; }
    // Selection of the drill board, also shown by hints.
    const std::optional<chess::Square>& selectedSquare() const { return selectedSquare_; }
    chess::SquareSet legalTargets() const { return legalTargets_; }
    // Hints asked for the current move, 0 to 3.
    int hintLevel() const { return hintLevel_; }
    bool showTree() const { return showTree_; }
    void setShowTree(bool show);
    const TaskHandle& feedbackClearTask() const { return feedbackClearTask_; }
    bool hasFeedbackDismissMonitor() const { return bool(feedbackDismissMonitor_); }
    const TaskHandle& opponentMoveTask() const { return opponentMoveTask_; }
    const std::optional<PendingPromotion>& pendingPromotion() const { return pendingPromotion_; }
    // None cancels the promotion.
    void setPendingPromotion(std::optional<PendingPromotion> promotion);
    // The engine judges an exercise's last move; moves are refused meanwhile.
    bool verifyingMove() const { return verifyingMove_; }
    const TaskHandle& equivalenceTask() const { return equivalenceTask_; }

    // ---- Set-up and lifecycle --------------------------------------------

    // Builds the session from the set-up choices; when nothing is left to
    // train, nothing changes.
    void start();
    // Back to the set-up, the choices kept.
    void resetToSetup();
    // The screen went away: timers and engine work stop.
    void cancelPendingWork();
    // The screen is back: picks up the automatic move or the line end's analysis.
    void resume();
    // Whether the study analysis that start would use exists and is current.
    bool hasCurrentAnalysis() const;
    // Starts the study analysis of the document, with its entry of `studies` when it has one.
    void analyzeBranches(const StudiesStore& studies);
    // The custom title, else the document's Event, else its title; while a
    // line is drilled, its title and the opening of the moves on the board
    // instead when known.
    QString title() const;
    // What the training is called whatever line is drilled: the custom
    // title, else the document's Event, else its title.
    QString name() const;
    // What the board shows before the start: where the first line begins.
    chess::Position setupPosition() const;
    // The side the first line trains: an exercise's side to move, else the chosen colour.
    chess::Color setupTrainedColor() const;
    // The node the board shows: the reviewed step of the drilled line, else the last move played.
    MoveNode::Ptr displayedNode() const;
    // Leaving the training: pending work and the monitor stop, then the creator's quit action.
    void quit();
    // Calls onFinish once per finished session.
    void reportFinishIfNeeded();
    // The given exercises, else those of the session's report; nothing
    // without a replay action, a session or anything to replay.
    void replayFailed(const std::optional<QList<QUuid>>& ids = std::nullopt);

    // ---- The drill board -------------------------------------------------

    void handleSquareTap(chess::Square square);
    void handleDragStart(chess::Square square);
    void handleDrop(chess::Square from, chess::Square to);
    void choosePromotion(chess::PieceKind kind);
    // Piece, then target, then the solution.
    void requestHint();
    void clearFeedback();
    void removeFeedbackDismissMonitor();
    // The banner's own dismiss: its pending clear stops, then the verdict and the monitor go.
    void dismissFeedback();
    // The banner's sentence for a move played instead of the study's.
    static QString alternativeText(const Feedback::AlternativeInfo& info);

    // ---- Line end and review ---------------------------------------------

    // Shows the line-end card once the line is complete.
    void enterLineEnd();
    // Analyses the line end, once per line end.
    void startEndOfLineAnalysis();
    // After a change of the trial moves: the analysis follows the board.
    void restartEndOfLineAnalysis();
    void continueAfterLineEnd();
    void selectReviewTrack(const ReviewTrack& track);
    // The engine line with exactly these moves.
    void selectEngineLine(const QStringList& sans);
    void cycleEngineLine(int delta);
    // Back with trial moves on the board takes the last one back.
    void stepReview(int delta);
    void endLineReview();
    void takeBackTrialMove();
    void clearTrialMoves();
    void handleTrialSquareTap(chess::Square square);
    void handleTrialDragStart(chess::Square square);
    void handleTrialDrop(chess::Square from, chess::Square to);
    // Plays from the displayed position, whichever side is to move; a pawn
    // reaching the last rank becomes a queen.
    void playTrialMove(chess::Square from, chess::Square to);

    QStringList reviewSANs() const;
    chess::Position reviewBasePosition() const;
    std::optional<chess::Position> reviewPosition() const;
    // The review position with the trial moves played.
    std::optional<chess::Position> displayedPosition() const;
    std::optional<std::pair<chess::Square, chess::Square>> highlightedMove() const;
    // The notation style's letters.
    QString trialMovesText() const;
    // Line 1's score from the trainee's side.
    std::optional<QString> lineEndEvalText() const;
    // The line's last position when it is mate or stalemate, while no trial
    // move is on the board: the result is known without the engine.
    std::optional<LineEndResult> lineEndResult() const;
    // Mate or stalemate on the board: the engine has nothing to look at.
    static bool hasNoMove(const chess::Position& position);
    std::optional<int> activeEngineStepIndex() const;
    // The trial position, else the line's last position.
    std::optional<chess::Position> analysisPosition() const;
    // The node before the session's cursor.
    MoveNode::Ptr lastPlayedNode() const;

  signals:
    void sessionChanged();
    void finishReportedChanged();
    void chosenColorChanged();
    void optionsChanged();
    void feedbackChanged();
    void lineTransitionChanged();
    void reviewTrackChanged();
    void lineReviewStepChanged();
    void trialMovesChanged();
    void trialSelectionChanged();
    void endOfLineAnalysisChanged();
    void selectionChanged();
    void hintLevelChanged();
    void pendingPromotionChanged();
    void verifyingMoveChanged();
    // A task handle or the dismiss monitor.
    void pendingWorkChanged();

  private:
    using Signal = void (TrainingController::*)();
    using Evaluation = std::pair<std::optional<double>, std::optional<int>>;

    template <class T> void assign(T& field, T value, Signal signal) {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*signal)();
    }
    void setTask(TaskHandle& field, TaskHandle task);
    // Stops the task and forgets it.
    void cancelTask(TaskHandle& field);
    void setFeedback(std::optional<Feedback> feedback);
    void setSelection(std::optional<chess::Square> square, chess::SquareSet targets);
    void setTrialSelection(std::optional<chess::Square> square, chess::SquareSet targets);
    void setHintLevel(int level);
    // Forgets the drill state of the last session.
    void resetDrillState();

    // Runs `step` after the delay unless the task is stopped or the controller gone.
    TaskHandle after(std::chrono::milliseconds delay, std::function<void()> step);
    // Reads the job's updates off the main thread and hands each to
    // `onUpdate` on it, then calls `onEnd`; both skipped once the task stops.
    void stream(const TaskHandle& task, SerialExecutor& lane, EngineJob job,
                std::function<void(const EngineJobUpdate&)> onUpdate, std::function<void()> onEnd);
    SerialExecutor& reader(std::unique_ptr<SerialExecutor>& slot, const char* name);

    void attemptMove(chess::Square from, chess::Square to);
    bool promotionNeedsChoice(const chess::Move& move, const chess::Position& before) const;
    void submitMove(const chess::Move& move, const chess::Position& before);
    void checkFinalMove(const chess::Move& move, const chess::Position& before, const QString& san);
    void evaluateForEquivalence(const TaskHandle& task, const chess::Position& position,
                                std::function<void(std::optional<Evaluation>)> done);
    void handleOutcome(const TrainingSession::Outcome& outcome, const chess::Move& move,
                       const chess::Position& before);
    void scheduleFeedbackClear();
    bool handleDismissEvent(DismissInput input);
    void reveal();
    void scheduleOpponentMove();
    void playAutomaticMove();
    void playMoveSound(const chess::Position& before, const chess::Move& move);
    bool isReviewing() const { return lineReviewStep_.has_value(); }
    void selectTrialPiece(chess::Square square);

    Setup setup_;
    Services services_;
    std::unique_ptr<TrainingSession> session_;
    bool finishReported_ = false;
    chess::Color chosenColor_ = chess::Color::white;
    TrainingScope scope_ = TrainingScope::everything;
    bool includesUnsoundLines_ = false;
    bool shufflesLines_ = false;
    std::optional<Feedback> feedback_;
    std::optional<LineTransition> lineTransition_;
    ReviewTrack reviewTrack_;
    std::optional<int> lineReviewStep_;
    QStringList reviewProbeSANs_;
    // The reviewed engine line as it stood when the analysis moved on, so
    // that the review and its trial moves keep their base.
    std::optional<QStringList> heldEngineLine_;
    std::optional<chess::Square> probeSelectedSquare_;
    chess::SquareSet probeTargets_;
    std::optional<EndOfLineAnalysis> endOfLineAnalysis_;
    TaskHandle endOfLineTask_;
    std::optional<chess::Square> selectedSquare_;
    chess::SquareSet legalTargets_;
    int hintLevel_ = 0;
    bool showTree_ = false;
    TaskHandle feedbackClearTask_;
    std::shared_ptr<void> feedbackDismissMonitor_;
    TaskHandle opponentMoveTask_;
    std::optional<PendingPromotion> pendingPromotion_;
    bool verifyingMove_ = false;
    TaskHandle equivalenceTask_;

    // The engine's updates are read off the main thread, one reader a kind
    // so that a check never waits behind the line end's long analysis.
    std::unique_ptr<SerialExecutor> linesReader_;
    std::unique_ptr<SerialExecutor> checkReader_;
};

} // namespace corvane
