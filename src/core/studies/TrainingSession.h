#pragma once

#include "chess/Piece.h"
#include "chess/Position.h"
#include "core/model/MoveNode.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class GameDocument;

// The order in which a session asks its lines.
enum class TrainingMode {
    all,      // due lines first, then the weakest
    dueOnly,  // the due lines only, ordered like `all`; every line when none is due
    inOrder,  // the studies' tree order
    shuffled, // a random order
};

// Which lines of an analysed study are trained.
enum class TrainingScope {
    repertoire,  // lines in which no opponent move is a mistake
    punishments, // lines in which an opponent move is a mistake to punish
    everything,
};

inline constexpr std::array<TrainingScope, 3> allTrainingScopes{
    TrainingScope::repertoire, TrainingScope::punishments, TrainingScope::everything};

// "repertoire", "punishments" or "everything".
QString rawValue(TrainingScope scope);
// None for any other text.
std::optional<TrainingScope> trainingScopeFromRawValue(QStringView text);

// Drills the user on the lines of one or several studies, move by move: the
// user plays the trained colour's moves, the board the opponent's. Every
// answered position goes to the drill statistics, which order the next
// session. No timers, no widgets: the training board drives it. Main thread
// only. The observable fields notify only when their value changes.
class TrainingSession : public QObject {
    Q_OBJECT

  public:
    using Line = std::vector<MoveNode::Ptr>;

    enum class State {
        userToMove,     // the user must play the move of the node at the cursor
        opponentToMove, // the board is to play the move of the node at the cursor
        lineCompleted,  // the next line starts on request
        finished,       // final
    };

    // The help shown for the current move; `target` and `solution` reveal it.
    enum class HintLevel { none = 0, piece = 1, target = 2, solution = 3 };

    // How a study branch played instead of the study's move compares with it.
    enum class AlternativeQuality { equallyGood, playable, inferior, unjudged };

    // The verdict on one played move.
    struct Outcome {
        enum class Kind { correct, incorrect, alternative };
        Kind kind = Kind::correct;
        // The text the caller passed; alternatives only.
        QString playedSAN;
        // The expected move's SAN; empty when nothing was expected.
        QString expectedSAN;
        AlternativeQuality quality = AlternativeQuality::unjudged;
        bool accepted = false;

        static Outcome correct() { return {}; }
        static Outcome incorrect(QString expectedSAN) {
            return {Kind::incorrect, {}, std::move(expectedSAN), AlternativeQuality::unjudged, false};
        }
        static Outcome alternative(QString playedSAN, QString expectedSAN, AlternativeQuality quality,
                                   bool accepted) {
            return {Kind::alternative, std::move(playedSAN), std::move(expectedSAN), quality, accepted};
        }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // One study given to a session. The session keeps the document alive:
    // its lines point into the document's tree.
    struct TrainingSource {
        std::shared_ptr<GameDocument> document;
        // Without one nothing is recorded and the study's lines are never due.
        std::optional<QUuid> studyID;
        chess::Color trainedColor = chess::Color::white;
        std::optional<QString> title;
        // Leaves whose lines are set aside.
        QSet<QUuid> excludedLeafIDs;
        // Drives the scope filter and the judging of study branches.
        std::optional<StudyTreeAnalysis> analysis;
    };

    // What the session knows of one line, at the line's index.
    struct LineMeta {
        std::optional<QUuid> studyID;
        chess::Color trainedColor = chess::Color::white;
        std::optional<QString> title{};
        std::shared_ptr<const StudyTreeAnalysis> analysis{};
        // Last path component of the document's file.
        std::optional<QString> fileName{};
        // The document's "Theme" tag.
        std::optional<QString> theme{};
    };

    // One line to review, listed at the end of a session.
    struct ReportItem {
        int id = 0; // index of the line in allLines
        std::optional<QUuid> studyID;
        // The line's title (its study's or exercise's), else its file name, else "#<index + 1>".
        QString title;
        bool failed = false;
        bool revealed = false;
        // The line's last move: with the moves that lead to it, it names the line in its study.
        MoveNode::Ptr leaf{};
        friend bool operator==(const ReportItem&, const ReportItem&) = default;
    };

    // The due tests and weaknesses of one queue build: the drill state of each
    // study is read once and one instant serves every due test.
    class QueueOrder {
      public:
        QueueOrder(const std::vector<Line>& lines, const std::vector<LineMeta>& meta,
                   RepertoirePerformance& performance);
        // True when line a is asked before line b: due first, then weakest, then by index.
        bool queueOrder(int a, int b) const;
        // Drill keys of the positions in which the user moves, in line order.
        QStringList userPositionKeys(int line) const;
        // The lowest box among the line's user positions; 1 when one was never drilled.
        int lineWeakness(int line) const;
        // One of the line's user positions is due at the build's instant.
        bool isDue(int line) const;

      private:
        const StudyDrillState* stateOf(int line) const;

        const std::vector<Line>& lines_;
        const std::vector<LineMeta>& meta_;
        QHash<QUuid, StudyDrillState> states_;
        QDateTime instant_;
        std::vector<QStringList> keys_;
        std::vector<char> due_;
        std::vector<int> weakness_;
    };

    static constexpr double equallyGoodMargin = 3.0;
    static constexpr double playableMargin = 10.0;

    // A session over the sources, its first line started; none when no line
    // remains. Without drill statistics the shared ones are used. A start
    // node cuts the lines of a single source to begin at it.
    static std::unique_ptr<TrainingSession> create(const std::vector<TrainingSource>& sources,
                                                   RepertoirePerformance* performance, TrainingMode mode,
                                                   const MoveNode::Ptr& startNode, TrainingScope scope,
                                                   bool skipsAnsweredPositions, bool exerciseMode);
    // One study, titled by its Event, not as exercises.
    static std::unique_ptr<TrainingSession>
    create(std::shared_ptr<GameDocument> document, chess::Color trainedColor, std::optional<QUuid> studyID,
           RepertoirePerformance* performance, TrainingMode mode, const MoveNode::Ptr& startNode,
           QSet<QUuid> excludedLeafIDs, std::optional<StudyTreeAnalysis> analysis, TrainingScope scope,
           bool skipsAnsweredPositions);
    ~TrainingSession() override;

    // Every path from a child of the node down to a leaf, depth first.
    static std::vector<Line> linesFrom(const MoveNode::Ptr& node);
    // The lines' indices in asking order, each once.
    static std::vector<int> buildQueue(const std::vector<Line>& lines, const std::vector<LineMeta>& meta,
                                       RepertoirePerformance& performance, TrainingMode mode);

    // Fixed at construction.

    // Trained colour of the first source.
    chess::Color trainedColor() const { return trainedColor_; }
    // Lines in the first queue, retries not counted.
    int totalLines() const { return totalLines_; }
    TrainingScope scope() const { return scope_; }
    // Lines set aside by the exclusion lists and the scope.
    int excludedLines() const { return excludedLines_; }
    // The drill statistics answers are written to.
    RepertoirePerformance& performance() const { return *performance_; }
    // Every line, the sources in order.
    const std::vector<Line>& allLines() const { return allLines_; }
    // One per line of allLines.
    const std::vector<LineMeta>& lineMeta() const { return lineMeta_; }
    // Own moves already found in this session are replayed by the board.
    bool skipsAnsweredPositions() const { return skipsAnsweredPositions_; }
    // Lines are exercises: shortened, and equivalent final moves are accepted.
    bool exerciseMode() const { return exerciseMode_; }

    // Observable state.

    // Lines still to ask, the next first.
    const std::vector<int>& queue() const { return queue_; }
    // Lines failed at least once.
    const QSet<int>& failedLineIndices() const { return failedLineIndices_; }
    State state() const { return state_; }
    // The last answer was wrong: the expected move must now be played.
    bool awaitingCorrection() const { return awaitingCorrection_; }
    const Line& currentLine() const { return currentLine_; }
    std::optional<int> currentLineIndex() const { return currentLineIndex_; }
    // Index in currentLine of the next node to play.
    int cursor() const { return cursor_; }
    // A miss happened in the current line.
    bool currentLineFailed() const { return currentLineFailed_; }
    // Nodes whose move the user found in this session.
    const QSet<QUuid>& answeredNodeIDs() const { return answeredNodeIDs_; }
    // Answers given while no correction was awaited.
    int cardsSeen() const { return cardsSeen_; }
    // Positions answered correctly without a revealing hint.
    int cardsCorrect() const { return cardsCorrect_; }
    // Lines played to their end, retries included.
    int linesCompleted() const { return linesCompleted_; }
    // Help shown for the current position.
    HintLevel hint() const { return hint_; }
    // Help that was shown when the last answer was recorded.
    HintLevel lastAnswerHint() const { return lastAnswerHint_; }
    // Lines in which a target or solution hint was asked.
    const QSet<int>& revealedLineIndices() const { return revealedLineIndices_; }

    // Queries.

    // The node the user must play now; null unless the user is to move.
    MoveNode::Ptr expectedNode() const;
    // The node the board must play now; null unless the opponent is to move.
    MoveNode::Ptr opponentNode() const;
    // The position before the node at the cursor.
    chess::Position currentPosition() const;
    bool isFinished() const { return state_ == State::finished; }
    // The current line's trained colour, else the session's.
    chess::Color currentTrainedColor() const;
    std::optional<QString> currentLineTitle() const;
    std::optional<QString> currentLineFileName() const;
    std::optional<QString> currentLineTheme() const;
    std::optional<QUuid> currentLineStudyID() const;
    // The SAN of every move of the current line.
    QStringList currentLineSANs() const;
    // The analysis's verdict on the current line's leaf.
    std::optional<StudyLineVerdict> currentLineVerdict() const;
    // The node's move was played by the current trained colour.
    bool isUserMove(const MoveNode& node) const;
    // The node at the cursor is the user's own answered move, which the board replays.
    bool playOpponentMove() const;
    // Lines still to ask, the one being played included.
    int remainingLines() const;
    // The line on the board, from 1: a completed line keeps its number until
    // the next one starts, and retries never count past totalLines.
    int lineNumber() const;
    // The line just completed is queued again.
    bool willRetryCurrentLine() const;
    // The line just completed was the last one.
    bool isLastLine() const;
    // cardsCorrect of cardsSeen, in percent; 100 before any answer.
    double accuracyPercent() const;
    // The accuracy as every screen and the session log show it: truncated, so
    // that 100 is only ever a session without a miss.
    int wholeAccuracyPercent() const { return wholePercent(accuracyPercent()); }
    static int wholePercent(double percent);
    // The failed or revealed lines, by index.
    std::vector<ReportItem> report() const;

    // Commands; each does nothing in a state where it does not apply.

    // Advances after the board played the opponent's move.
    void opponentMovePlayed();
    // Starts the next line once the current one is completed.
    void nextLine();
    // Raises the hint (never lowers it) while the user is to move and no correction is awaited.
    void raiseHint(HintLevel level);
    // raiseHint with the level clamped to 0…3.
    void raiseHintLevel(int level);

    // Answers.

    // Judges a move the user played, given as SAN, and moves the session on.
    Outcome answer(const QString& playedSAN);
    // Accepts the played move as good as the expected one (a mate, or an
    // equivalent final exercise move).
    Outcome acceptMatingMove(const QString& playedSAN);
    // The played SAN is the expected move's, check and annotation marks aside.
    bool isExpectedMove(const QString& playedSAN) const;
    // The played SAN is another branch of the study at the expected node.
    bool isStudyAlternative(const QString& playedSAN) const;
    // The user is to play the last move of an exercise line.
    bool isFinalExerciseMove() const;
    // The other branches at the expected node, with their quality.
    std::vector<std::pair<MoveNode::Ptr, AlternativeQuality>> studyAlternatives() const;
    // The analysis's verdict on the expected move.
    std::optional<StudyMoveVerdict> expectedMoveVerdict() const;

  signals:
    void queueChanged();
    void failedLineIndicesChanged();
    void stateChanged();
    void awaitingCorrectionChanged();
    void currentLineChanged();
    void currentLineIndexChanged();
    void cursorChanged();
    void currentLineFailedChanged();
    void answeredNodeIDsChanged();
    void cardsSeenChanged();
    void cardsCorrectChanged();
    void linesCompletedChanged();
    void hintChanged();
    void lastAnswerHintChanged();
    void revealedLineIndicesChanged();

  private:
    TrainingSession() = default;

    using Signal = void (TrainingSession::*)();
    template <class T> void assign(T& field, T value, Signal signal);
    template <class T> void insertInto(QSet<T>& set, const T& value, Signal signal);
    void publish();
    const LineMeta* currentMeta() const;
    MoveNode::Ptr nodeAtCursor() const;
    void startNextLine();
    void advance();
    // Moves past the node at the cursor.
    void step();
    void setHint(HintLevel level) { assign(hint_, level, &TrainingSession::hintChanged); }
    void setAwaitingCorrection(bool awaiting);
    void failCurrentLine();
    // The drill key of the current position.
    QString answerKey() const;
    // Records an accepted answer; false when a revealing hint made it a miss.
    bool record(const QString& key, const std::optional<QUuid>& studyID, const MoveNode& node,
                bool reducedCredit);
    void recordMiss(const QString& key, const std::optional<QUuid>& studyID);
    AlternativeQuality alternativeQuality(const MoveNode& branch, const MoveNode& expected) const;
    static QString normalizedSAN(const QString& san);

    chess::Color trainedColor_ = chess::Color::white;
    int totalLines_ = 0;
    TrainingScope scope_ = TrainingScope::everything;
    int excludedLines_ = 0;
    RepertoirePerformance* performance_ = nullptr;
    std::vector<Line> allLines_;
    std::vector<LineMeta> lineMeta_;
    bool skipsAnsweredPositions_ = false;
    bool exerciseMode_ = false;
    std::vector<std::shared_ptr<GameDocument>> documents_;

    std::vector<int> queue_;
    QSet<int> failedLineIndices_;
    State state_ = State::finished;
    bool awaitingCorrection_ = false;
    Line currentLine_;
    std::optional<int> currentLineIndex_;
    int cursor_ = 0;
    bool currentLineFailed_ = false;
    QSet<QUuid> answeredNodeIDs_;
    int cardsSeen_ = 0;
    int cardsCorrect_ = 0;
    int linesCompleted_ = 0;
    HintLevel hint_ = HintLevel::none;
    HintLevel lastAnswerHint_ = HintLevel::none;
    QSet<int> revealedLineIndices_;
    // Signals of the changes made by the command under way.
    std::vector<Signal> pending_;
};

template <class T> inline void TrainingSession::assign(T& field, T value, Signal signal) {
    if (field == value)
        return;
    field = std::move(value);
    if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end())
        pending_.push_back(signal);
}

template <class T> inline void TrainingSession::insertInto(QSet<T>& set, const T& value, Signal signal) {
    if (set.contains(value))
        return;
    set.insert(value);
    if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end())
        pending_.push_back(signal);
}

// The raw value, 0 to 3.
int rawValue(TrainingSession::HintLevel level);
// None outside 0…3.
std::optional<TrainingSession::HintLevel> hintLevelFromRawValue(qint64 value);
// The case name.
QString rawValue(TrainingSession::AlternativeQuality quality);
std::optional<TrainingSession::AlternativeQuality> alternativeQualityFromRawValue(QStringView text);

// Whether a move played at the end of an exercise is as good as its solution.
// Both evaluations are the mover's; a positive mate means the mover mates.
namespace SolutionEquivalence {

// The largest shortfall, in win-percentage points, of an equivalent move.
inline constexpr double tolerance = 3.0;

bool isEquivalent(std::optional<double> playedCentipawns, std::optional<int> playedMate,
                  std::optional<double> solutionCentipawns, std::optional<int> solutionMate);

} // namespace SolutionEquivalence

} // namespace corvane
