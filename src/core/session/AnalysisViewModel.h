#pragma once

#include "chess/GameRecord.h"
#include "chess/Square.h"
#include "core/analysis/AnalysisPhase.h"
#include "core/analysis/BatchMoveResult.h"
#include "core/analysis/EngineSuggestion.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/model/EngineLine.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECOEntry.h"
#include "core/openings/ExplorerRecords.h"
#include "core/openings/TablebaseRecords.h"
#include "core/session/AnalysisRunServices.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// The analysis state of one open game: the engine's verdicts by node, the
// evaluation history, what the analysis is doing, the live lines of the
// selected move and its board suggestions. Main thread only.
//
// Every property has its own change signal. An assigned value equal to the
// current one is stored silently, except for the phases and the document,
// which always notify. Assigning the annotations or the history (equal or
// not) raises resultSourceVersion, which the cached result is keyed on.
class AnalysisViewModel : public QObject {
    Q_OBJECT
  public:
    using Annotations = QHash<QUuid, MoveAnnotation>;
    using SquarePair = std::pair<chess::Square, chess::Square>;

    using TablebaseResults = QHash<QUuid, TablebaseResult>;
    using OpeningStatsByNode = QHash<QUuid, OpeningStats>;

    // Over a new coordinator on the shared interactive engine.
    explicit AnalysisViewModel(QObject* parent = nullptr);
    explicit AnalysisViewModel(std::shared_ptr<AnalysisCoordinating> coordinator, QObject* parent = nullptr);
    ~AnalysisViewModel() override;

    AnalysisCoordinating& coordinator() const { return *coordinator_; }
    // Ends the coordinator's live analysis, enrichment, runs and deepening
    // for good and waits for them: the model's game is closing. What they
    // had not yet delivered never arrives.
    void shutdownAnalysis();

    const Annotations& annotations() const { return annotations_; }
    void setAnnotations(const Annotations& annotations);
    // One entry in place; counts as an assignment of the whole map.
    void setAnnotation(const QUuid& nodeID, const MoveAnnotation& annotation);
    const std::vector<double>& evalHistory() const { return evalHistory_; }
    void setEvalHistory(const std::vector<double>& history);
    void appendEvalPoint(double value);

    // The game's opening as the last run named it; always notifies, bumps resultSourceVersion.
    const std::optional<ECOEntry>& openingECO() const { return openingECO_; }
    void setOpeningECO(const std::optional<ECOEntry>& entry);
    // Endgame tablebase verdicts by move-node id.
    const TablebaseResults& tablebaseResults() const { return tablebaseResults_; }
    void setTablebaseResults(const TablebaseResults& results);
    // Opening-explorer statistics by move-node id; emptied when a run starts.
    const OpeningStatsByNode& openingStats() const { return openingStats_; }
    void setOpeningStats(const OpeningStatsByNode& stats);

    const AnalysisPhase& phase() const { return phase_; }
    void setPhase(const AnalysisPhase& phase);
    const AnalysisPhase& resultCompletion() const { return resultCompletion_; }
    void setResultCompletion(const AnalysisPhase& completion);

    const std::optional<int>& enrichmentDepth() const { return enrichmentDepth_; }
    void setEnrichmentDepth(std::optional<int> depth);
    const std::optional<std::vector<EngineLine>>& enrichmentLines() const { return enrichmentLines_; }
    const std::optional<std::vector<EngineLine>>& enrichmentLinesStorage() const { return enrichmentLines_; }
    // An equal value changes nothing; a new one empties the suggestions.
    void setEnrichmentLines(const std::optional<std::vector<EngineLine>>& lines);
    const std::vector<EngineSuggestion>& enrichmentSuggestions() const { return enrichmentSuggestions_; }
    const std::optional<QUuid>& enrichedNodeID() const { return enrichedNodeID_; }
    void setEnrichedNodeID(const std::optional<QUuid>& id);

    bool liveAnalysisEnabled() const { return liveAnalysisEnabled_; }
    // The flag alone; setLiveAnalysis starts and stops the searches.
    void setLiveAnalysisEnabled(bool enabled);
    bool liveSuspendedForBackground() const { return liveSuspendedForBackground_; }
    void setLiveSuspendedForBackground(bool suspended);
    int requestedMultiPV() const { return requestedMultiPV_; }
    void setRequestedMultiPV(int lines);
    const std::optional<int>& requestedMaxDepth() const { return requestedMaxDepth_; }
    void setRequestedMaxDepth(std::optional<int> depth);
    // Told when a result is stored; none by default.
    const AnalysisRunServices& runServices() const { return runServices_; }
    void setRunServices(AnalysisRunServices services) { runServices_ = std::move(services); }

    bool skipsPostBatchEnrichment() const { return skipsPostBatchEnrichment_; }
    // The last whole-game run ended early and the complete result stored
    // before it is shown again, unchanged.
    bool keptPreviousResult() const { return keptPreviousResult_; }
    void setSkipsPostBatchEnrichment(bool skips);
    // Why the last run's result could not be stored, in French; none once stored.
    const std::optional<QString>& saveFailure() const { return saveFailure_; }
    // Off, a failed store is left to the caller to tell (a batch names its games at its end).
    void setTellsSaveFailure(bool tells) { tellsSaveFailure_ = tells; }
    // "L'analyse n'a pas pu être enregistrée : " and the reason; with `whose`,
    // "L'analyse de <whose> n'a pas…".
    static QString saveFailureText(const QString& reason, const QString& whose = {});
    const std::optional<QString>& error() const { return error_; }
    void setError(const std::optional<QString>& error);
    bool isDeepeningMove() const { return isDeepeningMove_; }
    void setDeepeningMove(bool deepening);

    qint64 resultSourceVersion() const { return resultSourceVersion_; }
    void bumpResultSourceVersion();

    GameDocument* currentDocument() const { return currentDocument_.data(); }
    void setCurrentDocument(GameDocument* document);
    const std::map<int, QUuid>& idByPly() const { return idByPly_; }
    void setIdByPly(const std::map<int, QUuid>& map);
    const QHash<QUuid, int>& plyByID() const { return plyByID_; }
    void setPlyByID(const QHash<QUuid, int>& map);
    const std::map<chess::MoveIndex, QUuid>& idByIndex() const { return idByIndex_; }
    void setIdByIndex(const std::map<chess::MoveIndex, QUuid>& map);
    const QHash<QUuid, chess::MoveIndex>& indexByID() const { return indexByID_; }
    void setIndexByID(const QHash<QUuid, chess::MoveIndex>& map);
    const std::optional<chess::GameRecord>& analysisGame() const { return analysisGame_; }
    // The game record has no equality: always notifies.
    void setAnalysisGame(std::optional<chess::GameRecord> game);

    // Built on demand, rebuilt only after resultSourceVersion changed.
    const AnalysisResult& result();
    // The run's fraction while it goes on, 1 once complete, 0 otherwise.
    double progress() const { return phase_.progressFigure(); }

    // Queries.

    // The node's glyph takes precedence over the engine's class.
    std::optional<MoveAnnotation> annotation(const MoveNode& node) const;
    // The next (or previous) main-line move shown as an inaccuracy or worse;
    // from off the main line the walk starts at an end. Never wraps.
    MoveNode::Ptr nextMistakeNode(const MoveNode::Ptr& current, const std::vector<MoveNode::Ptr>& mainLine,
                                  bool forward) const;
    // The best move recorded in the node's own engine annotation.
    std::optional<SquarePair> bestMoveSquares(const MoveNode& node) const;
    std::vector<EngineSuggestion> suggestions(const MoveNode& node) const;
    // What the evaluation bar shows at the node, from White's side.
    struct BarReading {
        double whiteWinPercent = 50;
        std::optional<QString> text;
        // The position has a result: "Mat" or "Pat" stands for the evaluation.
        bool finished = false;
        friend bool operator==(const BarReading&, const BarReading&) = default;
    };
    // A finished position reads its result; else the live line of the node,
    // else the stored analysis of the move that led there; level without either.
    BarReading barReading(const MoveNode& node) const;
    // Re-reads the first moves of up to three lines in `position`; nothing below depth 10.
    void refreshSuggestions(const chess::Position& position);
    // "e2e4" -> (12, 28), without a position; a promotion letter is ignored.
    static std::optional<SquarePair> uciMoveSquares(const QString& text);

    // Restoring a stored analysis.

    // Without `force`, a model that shows annotations keeps them. No stored
    // result changes nothing.
    void loadCachedAnalysis(GameDocument& document, bool force);
    // Binds the model to the document: ply and move-index maps, the rules game.
    void rebuildNodeMaps(GameDocument& document);

    // Live analysis.

    void setLiveAnalysis(bool enabled, const MoveNode::Ptr& node);
    void refreshLiveAnalysis(const MoveNode::Ptr& node);
    // Folds one report of the node's search into its annotation, making one
    // for a move the run never saw once the position it is played from has
    // lines: the parent's own search, or the run's lines of a sibling move
    // (`siblingIDs`, the other moves played from that position).
    void applyEnrichment(const QUuid& nodeID, const std::optional<QUuid>& parentID,
                         const std::optional<QString>& moveText, const std::vector<EngineLine>& lines,
                         int depth, const QList<QUuid>& siblingIDs = {});
    void stopLiveAnalysis();
    // Searches the main-line moves classified blunder, then mistake, then
    // inaccuracy deeper in the background; their lines become the moves'
    // enriched lines.
    void startCriticalMoveEnrichment(const chess::GameRecord& game,
                                     const std::map<chess::MoveIndex, QUuid>& indexMap);
    // The explorer's statistics of the game's moves into openingStats. There
    // is no explorer client yet, so it stores nothing.
    void fetchOpeningStats(const chess::GameRecord& game, const std::map<chess::MoveIndex, QUuid>& indexMap);

    // Deepening one move.

    // The move is analysed, no deepening or whole-game run goes on.
    bool canDeepen(const MoveNode& node) const;
    // Analyses the move again at depth 20 under the engine's batch lock; the
    // outcome arrives as a toast and as its new annotation and history point.
    void deepenMove(const MoveNode::Ptr& node);
    static constexpr int deepenDepth = 20;

    // Whole-game analysis.

    // Takes a complete stored result, else starts a run. Ignored while a run goes on.
    void analyzeFullGame(GameDocument& document, bool force);
    // Follows another model's run: annotations move across by main-line position.
    void adoptResults(const AnalysisViewModel& source, GameDocument& document);
    // Stores one analysed move; `replacing` keeps its enriched lines and
    // overwrites its history point instead of appending one.
    void recordMoveResult(const chess::MoveIndex& index, const BatchMoveResult& result, bool replacing);
    // Where the move at the index was played, in the analysed game.
    std::optional<chess::Position> positionBefore(const chess::MoveIndex& index) const;
    static std::optional<SquarePair> resolveBestMoveSquares(const std::vector<EngineLine>& lines,
                                                            const std::optional<chess::Position>& position,
                                                            const BatchMoveResult& result);

  signals:
    void annotationsChanged();
    void openingECOChanged();
    void tablebaseResultsChanged();
    void openingStatsChanged();
    void evalHistoryChanged();
    void phaseChanged();
    void resultCompletionChanged();
    void enrichmentDepthChanged();
    void enrichmentLinesChanged();
    void enrichmentSuggestionsChanged();
    void enrichedNodeIDChanged();
    void liveAnalysisEnabledChanged();
    void liveSuspendedForBackgroundChanged();
    void requestedMultiPVChanged();
    void requestedMaxDepthChanged();
    void skipsPostBatchEnrichmentChanged();
    void errorChanged();
    void isDeepeningMoveChanged();
    void resultSourceVersionChanged();
    void currentDocumentChanged();
    void idByPlyChanged();
    void plyByIDChanged();
    void idByIndexChanged();
    void indexByIDChanged();
    void analysisGameChanged();

  private:
    // The verdict of a move this model's search judged, from the lines of the
    // position it is played from and its own; none until those lines exist.
    std::optional<MoveAnnotation> judgedByItsPosition(const std::optional<QUuid>& parentID,
                                                      const std::optional<QString>& moveText,
                                                      const std::vector<EngineLine>& lines,
                                                      const QList<QUuid>& siblingIDs) const;
    struct RunRecord;
    // Every change signal leaves from the model's own thread (debug builds check).
    void assertOnOwnThread() const;
    template <class T> void assign(T& field, const T& value, void (AnalysisViewModel::*signal)());
    void setEnrichmentSuggestions(const std::vector<EngineSuggestion>& suggestions);
    void clearEnrichment();
    void startRun(std::shared_ptr<RunRecord> run);
    void finishFullGameRun(const RunRecord& run);
    void endFailedRun(const RunRecord& run, AnalysisCoordinating::GameOutcome outcome,
                      const QString& message);
    void resumeLiveAfterRun(const RunRecord& run);
    bool restorePreviousResult(GameDocument& document);
    void finishDeepening();

    std::shared_ptr<AnalysisCoordinating> coordinator_;
    Annotations annotations_;
    // The moves whose annotation the live search made; each report judges them again.
    QSet<QUuid> enrichmentMade_;
    std::optional<ECOEntry> openingECO_;
    TablebaseResults tablebaseResults_;
    OpeningStatsByNode openingStats_;
    std::vector<double> evalHistory_;
    AnalysisPhase phase_;
    AnalysisPhase resultCompletion_;
    std::optional<int> enrichmentDepth_;
    std::optional<std::vector<EngineLine>> enrichmentLines_;
    std::vector<EngineSuggestion> enrichmentSuggestions_;
    std::optional<QUuid> enrichedNodeID_;
    bool liveAnalysisEnabled_ = false;
    bool liveSuspendedForBackground_ = false;
    int requestedMultiPV_ = 3;
    std::optional<int> requestedMaxDepth_;
    bool skipsPostBatchEnrichment_ = false;
    bool keptPreviousResult_ = false;
    AnalysisRunServices runServices_;
    std::optional<QString> error_;
    std::optional<QString> saveFailure_;
    bool tellsSaveFailure_ = true;
    qint64 resultSourceVersion_ = 0;
    std::optional<AnalysisResult> cachedResult_;
    qint64 cachedResultVersion_ = -1;
    QPointer<GameDocument> currentDocument_;
    std::map<int, QUuid> idByPly_;
    QHash<QUuid, int> plyByID_;
    std::map<chess::MoveIndex, QUuid> idByIndex_;
    QHash<QUuid, chess::MoveIndex> indexByID_;
    std::optional<chess::GameRecord> analysisGame_;
    bool isDeepeningMove_ = false;
};

} // namespace corvane
