/*
 * Holds the analysis of one game for the views: annotations by node, the evaluation curve and the
 * live search's lines, changed through setters that emit a signal. A whole-game run goes from
 * analyzeFullGame to startRun, through recordMoveResult for the moves reported, and ends in
 * finishFullGameRun or endFailedRun. Live search goes through refreshLiveAnalysis and
 * applyEnrichment. Results are kept by node id while the engine speaks in move indexes, so
 * rebuildNodeMaps has to run before a result can be recorded. Engine callbacks hold a QPointer to
 * the model and do nothing once it is gone.
 */
#include "core/session/AnalysisViewModel.h"

#include "chess/San.h"
#include "core/analysis/ChessComClassifier.h"
#include "core/analysis/EvalFormat.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/model/ChessUtilities.h"
#include "core/model/NAG.h"
#include "core/util/ToastSink.h"
#include "core/util/WinPercent.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The classes nextMistakeNode stops at. It includes missed moves, which
// startCriticalMoveEnrichment does not pick.
bool isMistakeClass(MoveClassification c) {
    return c == MoveClassification::inaccuracy || c == MoveClassification::mistake ||
           c == MoveClassification::missed || c == MoveClassification::blunder;
}

// The glyphs that override the engine's class; "interesting" does not.
std::optional<MoveClassification> glyphClassification(const std::optional<NAG>& nag) {
    if (!nag)
        return std::nullopt;
    switch (*nag) {
    case NAG::good:
        return MoveClassification::excellent;
    case NAG::mistake:
        return MoveClassification::mistake;
    case NAG::brilliant:
        return MoveClassification::brilliant;
    case NAG::blunder:
        return MoveClassification::blunder;
    case NAG::dubious:
        return MoveClassification::inaccuracy;
    case NAG::interesting:
        return std::nullopt;
    }
    return std::nullopt;
}

// A mate score is enough by itself. A centipawn score must also be finite, since a NaN would carry
// through into the verdict and percentages computed from it.
bool hasUsableScore(const EngineLine& line) {
    return line.evalMate || (line.evalCentipawns && std::isfinite(*line.evalCentipawns));
}

// Turns a score to the other side's point of view; an absent score stays absent instead of
// becoming a zero, which would read as an even position.
std::optional<double> negated(const std::optional<double>& v) {
    return v ? std::optional<double>(-*v) : std::nullopt;
}

std::optional<int> negated(const std::optional<int>& v) {
    return v ? std::optional<int>(-*v) : std::nullopt;
}

} // namespace

// What a run keeps from its start to its end. The callbacks share one record, so the final count
// and the follow-up searches use the game and ids the run began with, even if the model's maps
// were rebuilt meanwhile. The document is a QPointer because it may be destroyed before the run is
// over.
struct AnalysisViewModel::RunRecord {
    bool wasLive = false;
    chess::GameRecord game;
    bool force = false;
    std::map<chess::MoveIndex, QUuid> indexMap;
    QPointer<GameDocument> document;
};

AnalysisViewModel::AnalysisViewModel(QObject* parent)
    : AnalysisViewModel(makeAnalysisCoordinator(AnalysisEngineRole::interactive), parent) {}

AnalysisViewModel::AnalysisViewModel(std::shared_ptr<AnalysisCoordinating> coordinator, QObject* parent)
    : QObject(parent), coordinator_(std::move(coordinator)) {}

// A coordinator held by this model alone shuts down with it.
AnalysisViewModel::~AnalysisViewModel() = default;

void AnalysisViewModel::shutdownAnalysis() {
    coordinator_->shutdown();
}

void AnalysisViewModel::assertOnOwnThread() const {
    // Views connect to these signals directly: a signal from a worker would
    // reach them while the model may be going away.
    Q_ASSERT_X(QThread::currentThread() == thread(), "AnalysisViewModel",
               "a change signal emitted off the model's thread");
}

// The field is written before the signal goes out, so a directly connected slot reads the new
// value. An equal value emits nothing, which also ends loops in which a slot sets the same value
// again.
template <class T>
void AnalysisViewModel::assign(T& field, const T& value, void (AnalysisViewModel::*signal)()) {
    if (field == value)
        return;
    field = value;
    assertOnOwnThread();
    emit(this->*signal)();
}

// Properties.

void AnalysisViewModel::setAnnotations(const Annotations& annotations) {
    // A whole new set holds no verdict of this model's live search. An id left here would let
    // applyEnrichment replace a verdict that a run had given.
    enrichmentMade_.clear();
    assign(annotations_, annotations, &AnalysisViewModel::annotationsChanged);
    // Bumped even when the annotations were equal; the cost is one rebuild in result().
    bumpResultSourceVersion();
}

void AnalysisViewModel::setAnnotation(const QUuid& nodeID, const MoveAnnotation& annotation) {
    // Set from elsewhere (a run, a deepening), the verdict is no longer this model's search's.
    enrichmentMade_.remove(nodeID);
    auto it = annotations_.find(nodeID);
    if (it == annotations_.end() || !(*it == annotation)) {
        annotations_.insert(nodeID, annotation);
        assertOnOwnThread();
        emit annotationsChanged();
    }
    bumpResultSourceVersion();
}

void AnalysisViewModel::setEvalHistory(const std::vector<double>& history) {
    assign(evalHistory_, history, &AnalysisViewModel::evalHistoryChanged);
    bumpResultSourceVersion();
}

// A point's place in the vector is its ply, with the starting position at 0, so points must be
// appended in game order. recordMoveResult relies on this when it replaces a point.
void AnalysisViewModel::appendEvalPoint(double value) {
    evalHistory_.push_back(value);
    assertOnOwnThread();
    emit evalHistoryChanged();
    bumpResultSourceVersion();
}

void AnalysisViewModel::setOpeningECO(const std::optional<ECOEntry>& entry) {
    openingECO_ = entry;
    assertOnOwnThread();
    emit openingECOChanged();
    bumpResultSourceVersion();
}

void AnalysisViewModel::setTablebaseResults(const TablebaseResults& results) {
    assign(tablebaseResults_, results, &AnalysisViewModel::tablebaseResultsChanged);
}

void AnalysisViewModel::setOpeningStats(const OpeningStatsByNode& stats) {
    assign(openingStats_, stats, &AnalysisViewModel::openingStatsChanged);
}

// Emits even when the phase is the same as before, unlike the setters that go through assign.
void AnalysisViewModel::setPhase(const AnalysisPhase& phase) {
    phase_ = phase;
    assertOnOwnThread();
    emit phaseChanged();
}

// The phase to return to after a search: Enriching overwrites phase_, so whether the result was
// complete or partial has to be remembered here.
void AnalysisViewModel::setResultCompletion(const AnalysisPhase& completion) {
    resultCompletion_ = completion;
    assertOnOwnThread();
    emit resultCompletionChanged();
}

void AnalysisViewModel::setEnrichmentDepth(std::optional<int> depth) {
    assign(enrichmentDepth_, depth, &AnalysisViewModel::enrichmentDepthChanged);
}

void AnalysisViewModel::setEnrichmentLines(const std::optional<std::vector<EngineLine>>& lines) {
    if (enrichmentLines_ == lines)
        return;
    enrichmentLines_ = lines;
    assertOnOwnThread();
    emit enrichmentLinesChanged();
    // The suggestions were derived from the old lines. Emptying them here keeps squares of a
    // former search from showing until refreshSuggestions has read the new lines.
    if (!enrichmentSuggestions_.empty())
        setEnrichmentSuggestions({});
}

void AnalysisViewModel::setEnrichmentSuggestions(const std::vector<EngineSuggestion>& suggestions) {
    assign(enrichmentSuggestions_, suggestions, &AnalysisViewModel::enrichmentSuggestionsChanged);
}

void AnalysisViewModel::setEnrichedNodeID(const std::optional<QUuid>& id) {
    assign(enrichedNodeID_, id, &AnalysisViewModel::enrichedNodeIDChanged);
}

void AnalysisViewModel::setLiveAnalysisEnabled(bool enabled) {
    assign(liveAnalysisEnabled_, enabled, &AnalysisViewModel::liveAnalysisEnabledChanged);
}

void AnalysisViewModel::setLiveSuspendedForBackground(bool suspended) {
    assign(liveSuspendedForBackground_, suspended, &AnalysisViewModel::liveSuspendedForBackgroundChanged);
}

void AnalysisViewModel::setRequestedMultiPV(int lines) {
    assign(requestedMultiPV_, lines, &AnalysisViewModel::requestedMultiPVChanged);
}

void AnalysisViewModel::setRequestedMaxDepth(std::optional<int> depth) {
    assign(requestedMaxDepth_, depth, &AnalysisViewModel::requestedMaxDepthChanged);
}

void AnalysisViewModel::setSkipsPostBatchEnrichment(bool skips) {
    assign(skipsPostBatchEnrichment_, skips, &AnalysisViewModel::skipsPostBatchEnrichmentChanged);
}

void AnalysisViewModel::setError(const std::optional<QString>& error) {
    assign(error_, error, &AnalysisViewModel::errorChanged);
}

void AnalysisViewModel::setDeepeningMove(bool deepening) {
    assign(isDeepeningMove_, deepening, &AnalysisViewModel::isDeepeningMoveChanged);
}

// The version decides whether result() may reuse its cached object. A change to the annotations,
// the curve, the opening or the ply map that did not pass here would leave views with the old
// result.
void AnalysisViewModel::bumpResultSourceVersion() {
    ++resultSourceVersion_;
    assertOnOwnThread();
    emit resultSourceVersionChanged();
}

void AnalysisViewModel::setCurrentDocument(GameDocument* document) {
    currentDocument_ = document;
    assertOnOwnThread();
    emit currentDocumentChanged();
}

void AnalysisViewModel::setIdByPly(const std::map<int, QUuid>& map) {
    assign(idByPly_, map, &AnalysisViewModel::idByPlyChanged);
}

void AnalysisViewModel::setPlyByID(const QHash<QUuid, int>& map) {
    assign(plyByID_, map, &AnalysisViewModel::plyByIDChanged);
}

void AnalysisViewModel::setIdByIndex(const std::map<chess::MoveIndex, QUuid>& map) {
    assign(idByIndex_, map, &AnalysisViewModel::idByIndexChanged);
}

void AnalysisViewModel::setIndexByID(const QHash<QUuid, chess::MoveIndex>& map) {
    assign(indexByID_, map, &AnalysisViewModel::indexByIDChanged);
}

void AnalysisViewModel::setAnalysisGame(std::optional<chess::GameRecord> game) {
    analysisGame_ = std::move(game);
    assertOnOwnThread();
    emit analysisGameChanged();
}

// Builds the result on demand and keeps it until the version moves. The next rebuild destroys the
// object in place, so a caller must not hold the reference across a change to the model.
const AnalysisResult& AnalysisViewModel::result() {
    const qint64 version = resultSourceVersion_;
    if (cachedResult_ && cachedResultVersion_ == version)
        return *cachedResult_;
    DocumentPly::Origin origin = DocumentPly::Origin::standard();
    // The side to move and move number of the root give the origin of the plies: a game set up
    // with Black to move on move 20 counts from there. Without a document the standard origin is
    // used.
    if (const GameDocument* document = currentDocument_.data()) {
        const chess::Position& start = document->root()->position();
        origin = DocumentPly::Origin(start.sideToMove(), start.fullmoveNumber());
    }
    cachedResult_.emplace(annotations_, plyByID_, evalHistory_, origin, openingECO_);
    cachedResultVersion_ = version;
    return *cachedResult_;
}

// Queries.

std::optional<MoveAnnotation> AnalysisViewModel::annotation(const MoveNode& node) const {
    const auto engine = annotations_.constFind(node.id());
    const auto glyph = glyphClassification(node.nag());
    if (!glyph)
        return engine == annotations_.cend() ? std::nullopt : std::optional<MoveAnnotation>(*engine);
    // The glyph replaces the class alone; the engine's percentages, accuracy and lines stay.
    if (engine != annotations_.cend()) {
        MoveAnnotation shown = *engine;
        shown.classification = *glyph;
        return shown;
    }
    // No search stands behind a glyph on its own, so the figures are neutral: 50 before and 50
    // after mean that the move lost nothing.
    MoveAnnotation made;
    made.classification = *glyph;
    made.winPercentBefore = 50;
    made.winPercentAfter = 50;
    made.accuracy = 100;
    return made;
}

MoveNode::Ptr AnalysisViewModel::nextMistakeNode(const MoveNode::Ptr& current,
                                                 const std::vector<MoveNode::Ptr>& mainLine,
                                                 bool forward) const {
    // Signed, because stepping back from the first move gives -1, which has to end the loop below.
    const auto count = static_cast<std::ptrdiff_t>(mainLine.size());
    if (count == 0)
        return nullptr;
    // The search starts beside the current node, so that node is not returned itself. A node that
    // is not on the main line, or a null one, starts it at the first move going forward and at the
    // last going back: index 39 in a line of 40.
    const auto found = std::find(mainLine.begin(), mainLine.end(), current);
    std::ptrdiff_t i;
    if (found != mainLine.end())
        i = (found - mainLine.begin()) + (forward ? 1 : -1);
    else
        i = forward ? 0 : count - 1;
    // There is no wrap-around: past either end the answer is null. The class is read through
    // annotation(), so a move the user marked as a blunder is found even if the engine classed it
    // otherwise.
    for (; i >= 0 && i < count; i += forward ? 1 : -1) {
        const auto shown = annotation(*mainLine[i]);
        if (shown && isMistakeClass(shown->classification))
            return mainLine[i];
    }
    return nullptr;
}

std::optional<AnalysisViewModel::SquarePair> AnalysisViewModel::bestMoveSquares(const MoveNode& node) const {
    const auto it = annotations_.constFind(node.id());
    // Half a move is of no use to the caller, so one square that is absent or off the board drops
    // both.
    if (it == annotations_.cend() || !it->bestMoveFromSquare || !it->bestMoveToSquare ||
        !chess::isSquare(*it->bestMoveFromSquare) || !chess::isSquare(*it->bestMoveToSquare))
        return std::nullopt;
    return SquarePair{*it->bestMoveFromSquare, *it->bestMoveToSquare};
}

QString AnalysisViewModel::saveFailureText(const QString& reason, const QString& whose) {
    const QString subject =
        whose.isEmpty() ? QStringLiteral("L'analyse") : QStringLiteral("L'analyse de ") + whose;
    return subject + QStringLiteral(" n'a pas pu être enregistrée : ") + reason;
}

AnalysisViewModel::BarReading AnalysisViewModel::barReading(const MoveNode& node) const {
    const chess::Position position = node.position();
    // The sources are tried by rank: the result of a finished position, then the live lines if
    // they belong to this node, then the annotation. With none of them the reading keeps its
    // default values.
    if (const auto finish = EvalFormat::finishOf(position))
        return {EvalFormat::whiteWinPercent(*finish, position), EvalFormat::text(*finish), true};
    const bool whiteToMove = position.sideToMove() == chess::Color::white;
    BarReading reading;
    if (enrichmentLines_ && !enrichmentLines_->empty() && enrichedNodeID_ == node.id()) {
        // The line's percentage is that of the side to move, while the bar shows White's: with
        // Black to move and 30 for Black, White gets 70.
        const double own = enrichmentLines_->front().winPercent();
        reading.whiteWinPercent = whiteToMove ? own : 100 - own;
        reading.text = enrichmentLines_->front().evalText(whiteToMove);
    } else if (const auto shown = annotation(node)) {
        reading.whiteWinPercent = shown->winPercentAfter;
    }
    return reading;
}

std::vector<EngineSuggestion> AnalysisViewModel::suggestions(const MoveNode& node) const {
    // The suggestions belong to the node searched last; another node gets an empty list rather
    // than squares from a different position.
    if (enrichedNodeID_ && *enrichedNodeID_ == node.id())
        return enrichmentSuggestions_;
    return {};
}

void AnalysisViewModel::refreshSuggestions(const chess::Position& position) {
    std::vector<EngineSuggestion> fresh;
    // Below depth 10 `fresh` stays empty and the setter at the end clears what was shown. From
    // there at most three lines count, so five lines at depth 12 give up to three suggestions.
    if (enrichmentLines_ && !enrichmentLines_->empty() && enrichmentDepth_ && *enrichmentDepth_ >= 10) {
        const int count = std::min<int>(int(enrichmentLines_->size()), 3);
        for (int i = 0; i < count; ++i) {
            const EngineLine& line = (*enrichmentLines_)[i];
            if (line.moves.isEmpty())
                continue;
            // `position` must be the one the lines were searched from, or the SAN does not parse
            // and the line is skipped. The rank `i` is the line's own, so a skipped second line
            // leaves ranks 0 and 2.
            if (const auto move = chess::parseSan(position, line.moves.first().toStdString()))
                fresh.push_back({chess::Square(move->from), chess::Square(move->to), i});
        }
    }
    setEnrichmentSuggestions(fresh);
}

// Reads the two squares of a move in coordinate form: "e2e4" gives file 4, rank index 1 and file
// 4, rank index 3. Anything after the fourth character, such as the promotion letter of "e7e8q",
// is ignored.
std::optional<AnalysisViewModel::SquarePair> AnalysisViewModel::uciMoveSquares(const QString& text) {
    if (text.size() < 4)
        return std::nullopt;
    static const QString files = QStringLiteral("abcdefgh");
    const auto square = [&](int at) -> std::optional<chess::Square> {
        const auto file = files.indexOf(text[at]);
        const int rank = text[at + 1].unicode() - u'0';
        // Also turns away capitals and other characters: the file is not found, or the difference
        // from '0' falls outside 1 to 8.
        if (file < 0 || rank < 1 || rank > 8)
            return std::nullopt;
        return chess::makeSquare(int(file), rank - 1);
    };
    const auto from = square(0);
    const auto to = square(2);
    if (!from || !to)
        return std::nullopt;
    return SquarePair{*from, *to};
}

// Restoring a stored analysis.

void AnalysisViewModel::loadCachedAnalysis(GameDocument& document, bool force) {
    // Unless forced, a result already on show is kept, so a run's verdicts are not replaced by
    // what was stored earlier.
    if (!force && !annotations_.isEmpty())
        return;
    const auto loaded = AnalysisCache::loadAnalysis(document);
    if (!loaded)
        return;
    setAnnotations(loaded->annotations);
    setTablebaseResults(loaded->tablebaseResults);
    setEvalHistory(loaded->evalHistory);
    // The maps come before the phase, which reads the number of main-line moves from idByIndex_:
    // 12 annotations in a game of 40 moves give partial 12 of 40.
    rebuildNodeMaps(document);
    setPhase(loaded->complete ? AnalysisPhase::complete()
                              : AnalysisPhase::partial(int(annotations_.size()), int(idByIndex_.size())));
    setResultCompletion(phase_);
    document.markChanged(false, false);
}

void AnalysisViewModel::rebuildNodeMaps(GameDocument& document) {
    setCurrentDocument(&document);
    std::map<int, QUuid> idByPly;
    QHash<QUuid, int> plyByID;
    // The first move is ply 1. Ply 0 is left to the starting position, which matches the first
    // point of the evaluation curve.
    int ply = 0;
    for (const auto& node : document.mainLine()) {
        ++ply;
        idByPly[ply] = node->id();
        plyByID.insert(node->id(), ply);
    }
    setIdByPly(idByPly);
    setPlyByID(plyByID);
    GameDocument::RulesGame rules = document.rulesGame();
    // The document gives ids by move index; the inverse serves canDeepen and deepenMove, which
    // start from a node.
    QHash<QUuid, chess::MoveIndex> indexByID;
    for (const auto& [index, id] : rules.nodeIDs)
        indexByID.insert(id, index);
    // Only the game is moved out of `rules`; its node ids are still read by the next call.
    setAnalysisGame(std::move(rules.game));
    setIdByIndex(rules.nodeIDs);
    setIndexByID(indexByID);
    // One bump after all the maps are in place: neither setCurrentDocument nor setPlyByID moves
    // the version, yet result() reads both the document and the ply map.
    bumpResultSourceVersion();
}

// Live analysis.

void AnalysisViewModel::clearEnrichment() {
    // Without the node id, a search that still reports is ignored: its callbacks compare the id
    // they were started for with this one and return.
    setEnrichedNodeID(std::nullopt);
    setEnrichmentLines(std::nullopt);
    setEnrichmentDepth(std::nullopt);
}

void AnalysisViewModel::setLiveAnalysis(bool enabled, const MoveNode::Ptr& node) {
    // Switching on what is already on does nothing, even with another node; following the user to
    // a new node is the work of refreshLiveAnalysis.
    if (enabled == liveAnalysisEnabled_)
        return;
    setLiveAnalysisEnabled(enabled);
    if (!enabled) {
        coordinator_->stopEnrichment({});
        if (phase_.as<AnalysisPhase::Enriching>())
            setPhase(AnalysisPhase::idle());
        clearEnrichment();
        return;
    }
    QPointer<AnalysisViewModel> self(this);
    coordinator_->ensureEngineStarted([self, node] {
        // The engine may come up after live analysis was switched off again, so the flag is read
        // anew at that moment.
        if (self && self->liveAnalysisEnabled_)
            self->refreshLiveAnalysis(node);
    });
}

void AnalysisViewModel::refreshLiveAnalysis(const MoveNode::Ptr& node) {
    // A search runs either under live analysis or, with that off, after a complete result, where
    // it adds lines to the node on show.
    if (!node || (!phase_.as<AnalysisPhase::Complete>() && !liveAnalysisEnabled_))
        return;
    const MoveNode::Ptr parent = node->parent();
    // The root has no move to enrich, so outside live analysis it only clears the former lines.
    // Live analysis does search the root.
    if (!parent && !liveAnalysisEnabled_) {
        setEnrichmentDepth(std::nullopt);
        setEnrichmentLines(std::nullopt);
        setEnrichedNodeID(std::nullopt);
        return;
    }
    // The node already has lines from its search, and starting again would throw them away. As
    // long as no report has come the lines are unset, and a repeated call asks for the search
    // again.
    if (enrichedNodeID_ == node->id() && enrichmentLines_)
        return;
    if (EvalFormat::finishOf(node->position())) {
        // A mate or a stalemate has a result, not a search: no job, and no
        // line of the position searched before stays up.
        coordinator_->stopEnrichment({});
        clearEnrichment();
        setEnrichedNodeID(node->id());
        // No search is left that could end this phase, so it goes back to the state of the stored
        // result here.
        if (phase_.as<AnalysisPhase::Enriching>())
            setPhase(resultCompletion_);
        return;
    }
    // The old depth and lines go before the new id is set. Each setter emits at once, and in the
    // other order a view would briefly read the former position's lines as those of this node.
    setEnrichmentDepth(std::nullopt);
    setEnrichmentLines(std::nullopt);
    setEnrichedNodeID(node->id());
    setPhase(AnalysisPhase::enriching(node->id(), 0));

    // The callbacks get copies of ids, position and move text, so they do not depend on how the
    // tree looks when a report arrives.
    const QUuid nodeID = node->id();
    const chess::Position position = node->position();
    const std::optional<QUuid> parentID = parent ? std::optional<QUuid>(parent->id()) : std::nullopt;
    const std::optional<QString> moveText = parent ? node->san() : std::nullopt;
    // The other moves from the same position: the run's lines before one of them can stand in for
    // the parent's own search in judgedByItsPosition.
    QList<QUuid> siblingIDs;
    if (parent)
        for (const MoveNode::Ptr& child : parent->children())
            if (child != node)
                siblingIDs.push_back(child->id());
    QPointer<AnalysisViewModel> self(this);
    const int asked = requestedMultiPV_;
    coordinator_->startLiveAnalysis(
        position, asked, requestedMaxDepth_, std::nullopt,
        [self, nodeID, position, parentID, moveText, siblingIDs, asked](std::vector<EngineLine> lines,
                                                                        int depth) {
            // Another node was chosen since this search began, so its report must not reach the
            // lines on show.
            if (!self || self->enrichedNodeID_ != nodeID)
                return;
            // A stored evaluation answers with all its lines, however few were asked for.
            if (lines.size() > std::size_t(std::max(asked, 1)))
                lines.resize(std::size_t(std::max(asked, 1)));
            // The order matters: setting the lines empties the suggestions, and refreshSuggestions
            // reads both the lines and the depth, so it has to follow the two setters.
            self->setEnrichmentLines(lines);
            self->setEnrichmentDepth(depth);
            self->refreshSuggestions(position);
            self->setPhase(AnalysisPhase::enriching(nodeID, depth));
            self->applyEnrichment(nodeID, parentID, moveText, lines, depth, siblingIDs);
        },
        [self, nodeID](bool received) {
            // Only a search that brought no report needs an answer here. After a report the phase
            // keeps the last depth reached.
            if (received || !self || self->enrichedNodeID_ != nodeID)
                return;
            // With nothing annotated, or under live analysis, the phase rests at idle; otherwise
            // it returns to the complete or partial state of the result still on show.
            if (self->annotations_.isEmpty() || self->liveAnalysisEnabled_)
                self->setPhase(AnalysisPhase::idle());
            else
                self->setPhase(self->resultCompletion_);
        });
}

void AnalysisViewModel::applyEnrichment(const QUuid& nodeID, const std::optional<QUuid>& parentID,
                                        const std::optional<QString>& moveText,
                                        const std::vector<EngineLine>& lines, int depth,
                                        const QList<QUuid>& siblingIDs) {
    // Only the first line is tested, because the verdict and the percentage after the move are
    // taken from it.
    if (lines.empty() || !hasUsableScore(lines.front()))
        return;
    const auto existing = annotations_.constFind(nodeID);
    // Read before any call to setAnnotation, which removes the id from the set.
    const bool ours = enrichmentMade_.contains(nodeID);
    // A move this search judged is judged again by each deeper report: its
    // first ones are shallow, and a verdict kept from them would stand for
    // nothing. A move the run classed keeps its verdict and takes the lines.
    if (existing == annotations_.cend() || ours)
        if (auto judged = judgedByItsPosition(parentID, moveText, lines, siblingIDs)) {
            // Stored in the annotation, these lines later serve as the parent's own search when a
            // move played from this node is judged.
            judged->enrichedLines = lines;
            judged->enrichedDepth = depth;
            // setAnnotation takes the id out of enrichmentMade_, so it is put back afterwards. In
            // the other order the verdict of a first, shallow report would be kept for good.
            setAnnotation(nodeID, *judged);
            enrichmentMade_.insert(nodeID);
            return;
        }
    // There is neither a verdict nor an annotation to hang the lines on. Reports on the root end
    // here as well, since it has no parent or siblings to be judged by.
    if (existing == annotations_.cend())
        return;
    // Changes a copy: setAnnotation compares it with the stored value and emits only if they
    // differ.
    MoveAnnotation updated = *existing;
    updated.enrichedLines = lines;
    updated.enrichedDepth = depth;
    setAnnotation(nodeID, updated);
    if (ours)
        enrichmentMade_.insert(nodeID);
}

// Judges a move from two searches, one of the position before it and one (`lines`) of the position
// after it. Returns nothing when the earlier position has no lines or the classifier cannot judge
// the scores.
std::optional<MoveAnnotation> AnalysisViewModel::judgedByItsPosition(const std::optional<QUuid>& parentID,
                                                                     const std::optional<QString>& moveText,
                                                                     const std::vector<EngineLine>& lines,
                                                                     const QList<QUuid>& siblingIDs) const {
    // The move is judged against the lines of the position it is played from:
    // the parent's own search, else the run's lines before a sibling move. The
    // parent's run lines are of the position before the parent's move, for the
    // other side: never these.
    const auto parent = parentID ? annotations_.constFind(*parentID) : annotations_.cend();
    // The first sibling with lines is enough, since the run's lines before any sibling are of the
    // same position.
    const MoveAnnotation* sibling = nullptr;
    for (const QUuid& id : siblingIDs)
        if (const auto it = annotations_.constFind(id); it != annotations_.cend() && !it->bestLines.empty()) {
            sibling = &*it;
            break;
        }
    const std::vector<EngineLine>* found = nullptr;
    if (parent != annotations_.cend() && parent->enrichedLines && !parent->enrichedLines->empty())
        found = &*parent->enrichedLines;
    else if (sibling)
        found = &sibling->bestLines;
    if (!found)
        return std::nullopt;
    const std::vector<EngineLine>& parentLines = *found;
    // The parent's percentage belongs to the side that played the parent move, so this side has
    // the rest: 35 after the parent's move means 65 before this one. A sibling was played by the
    // same side, so its value is taken as it is.
    const double before = parent != annotations_.cend() ? 100 - parent->winPercentAfter
                          : sibling                     ? sibling->winPercentBefore
                                                        : 50;
    const EngineLine& bestLine = parentLines.front();
    EvalPOV best{bestLine.evalCentipawns, bestLine.evalMate};
    std::optional<EvalPOV> played;
    // If the move is among the parent's lines, its score comes from the same search as the best
    // one, and the two compare directly.
    if (moveText)
        for (const EngineLine& line : parentLines)
            if (!line.moves.isEmpty() && line.moves.first() == *moveText) {
                played = EvalPOV{line.evalCentipawns, line.evalMate};
                break;
            }
    // Otherwise the score comes from the position after the move, where the opponent is to move:
    // 120 for the opponent is -120 for the player. Mate counts change sign in the same way.
    if (!played)
        played = EvalPOV{negated(lines.front().evalCentipawns), negated(lines.front().evalMate)};
    // Compared as text, so the line's first move must be written in the same notation as the
    // node's SAN.
    const bool playedIsBest = moveText && !bestLine.moves.isEmpty() && bestLine.moves.first() == *moveText;
    MoveAnnotation made;
    try {
        made.classification = ChessComClassifier::classifyByLoss(best, *played, playedIsBest);
    } catch (const ClassificationError&) {
        // Without a verdict the caller keeps an existing annotation and only adds the lines to it.
        return std::nullopt;
    }
    // The opponent is to move in this position, so the player's share is what remains of 100.
    const double after = 100 - lines.front().winPercent();
    made.winPercentBefore = before;
    made.winPercentAfter = after;
    // Accuracy falls with the percentage lost: no loss gives about 100, a loss of 10 about 63.6. A
    // gain counts as no loss, and the clamp keeps a very large loss, where the formula drops below
    // zero, at 0.
    made.accuracy =
        std::clamp(103.1668 * std::exp(-0.04354 * std::max(0.0, before - after)) - 3.1669, 0.0, 100.0);
    return made;
}

void AnalysisViewModel::stopLiveAnalysis() {
    // Unlike setLiveAnalysis(false) this leaves the flag alone, so with live analysis on the next
    // refreshLiveAnalysis searches again.
    coordinator_->stopEnrichment({});
    if (phase_.as<AnalysisPhase::Enriching>())
        setPhase(AnalysisPhase::idle());
    clearEnrichment();
}

// Deepening one move.

bool AnalysisViewModel::canDeepen(const MoveNode& node) const {
    // The root has no move to deepen. The move also needs an index and a game from
    // rebuildNodeMaps, and neither a batch run nor another deepening may be in progress.
    return node.parent() && !isDeepeningMove_ && !phase_.as<AnalysisPhase::Batch>() &&
           !indexByID_.isEmpty() && indexByID_.contains(node.id()) && analysisGame_.has_value();
}

void AnalysisViewModel::deepenMove(const MoveNode::Ptr& node) {
    // canDeepen also guarantees the parent and analysisGame_, both used below without a further
    // test.
    if (!node || !currentDocument_ || !canDeepen(*node))
        return;
    const MoveNode::Ptr parent = node->parent();
    double previousLoss = 0;
    // What the preceding move lost, as a fraction: 62 before and 50 after give 0.12. A parent
    // without an annotation counts as no loss.
    if (const auto it = annotations_.constFind(parent->id()); it != annotations_.cend())
        previousLoss = (it->winPercentBefore - it->winPercentAfter) / 100;
    // Copied now because recordMoveResult overwrites the entry, and the message at the end
    // compares the old class with the new one.
    const std::optional<MoveAnnotation> oldAnnotation =
        annotations_.contains(node->id()) ? std::optional(annotations_.value(node->id())) : std::nullopt;
    const QString moveText = node->san().value_or(QStringLiteral("?"));
    const chess::MoveIndex index = indexByID_.value(node->id());
    const QUuid nodeID = node->id();
    QPointer<GameDocument> document = currentDocument_;
    // Set before the request, so canDeepen refuses a second one until finishDeepening clears it.
    setDeepeningMove(true);
    QPointer<AnalysisViewModel> self(this);
    coordinator_->deepenMove(
        index, *analysisGame_, deepenDepth, previousLoss,
        [self, index, nodeID, document, oldAnnotation, moveText](const std::optional<BatchMoveResult>& result,
                                                                 const QString& error) {
            if (!self)
                return;
            if (!error.isEmpty()) {
                showToast(QStringLiteral("Approfondissement impossible : ") + error, ToastLevel::error,
                          QStringLiteral("xmark.octagon.fill"), 5);
            } else if (result) {
                // `true` replaces the move's point on the curve instead of appending one, and
                // keeps the lines that a search had added to the annotation.
                self->recordMoveResult(index, *result, true);
                std::optional<QString> unsaved;
                if (document) {
                    // Gives the reason of a failed save, or nothing when the analysis was stored.
                    // Only a stored analysis is filed in the library, while the queue's row is
                    // refreshed either way.
                    unsaved = AnalysisCache::save(self->annotations_, self->evalHistory_, *document,
                                                  self->tablebaseResults_);
                    if (!unsaved) {
                        self->runServices_.addDocumentToLibrary(*document);
                        self->runServices_.refreshLibraryAnalysisStatus(false);
                    }
                    self->runServices_.refreshQueueStatus(*document);
                }
                if (unsaved) {
                    toastError(saveFailureText(*unsaved), QStringLiteral("exclamationmark.triangle"));
                } else if (const auto made = self->annotations_.constFind(nodeID);
                           made != self->annotations_.cend()) {
                    const bool same = oldAnnotation && oldAnnotation->classification == made->classification;
                    showToast(moveText +
                                  (same ? QStringLiteral(" confirmé « ") : QStringLiteral(" reclassé « ")) +
                                  MoveClassificationInfo::label(made->classification) +
                                  QStringLiteral(" » à la profondeur ") + QString::number(deepenDepth),
                              same ? ToastLevel::info : ToastLevel::success,
                              QStringLiteral("plus.magnifyingglass"), 3);
                }
            }
            // Reached after an error and after an empty result too; otherwise isDeepeningMove_
            // would stay set and block later requests.
            self->finishDeepening();
        });
}

void AnalysisViewModel::finishDeepening() {
    setDeepeningMove(false);
    if (currentDocument_ && liveAnalysisEnabled_) {
        // With the id still set and lines present, refreshLiveAnalysis would return at once;
        // clearing it starts the search again.
        setEnrichedNodeID(std::nullopt);
        refreshLiveAnalysis(currentDocument_->currentNode());
    }
}

// Whole-game analysis.

void AnalysisViewModel::analyzeFullGame(GameDocument& document, bool force) {
    if (phase_.as<AnalysisPhase::Batch>())
        return;
    keptPreviousResult_ = false;
    saveFailure_.reset();
    const bool wasLive = liveAnalysisEnabled_;
    if (wasLive) {
        // Only the flag changes here. The search itself is stopped in startRun, which begins the
        // run once that is done.
        setLiveAnalysisEnabled(false);
        clearEnrichment();
    }
    setResultCompletion(AnalysisPhase::idle());
    setAnnotations({});
    // The run appends its points, so the curve has to start empty or its places would no longer
    // match the plies.
    setEvalHistory({});
    setOpeningECO(std::nullopt);
    setTablebaseResults({});
    setOpeningStats({});
    setEnrichmentDepth(std::nullopt);
    setEnrichmentLines(std::nullopt);
    setEnrichedNodeID(std::nullopt);
    setError(std::nullopt);
    rebuildNodeMaps(document);

    if (!force) {
        const auto loaded = AnalysisCache::loadAnalysis(document);
        // Only a complete stored analysis takes the place of a run; a partial one is analysed
        // anew.
        if (loaded && loaded->complete) {
            setAnnotations(loaded->annotations);
            setTablebaseResults(loaded->tablebaseResults);
            setEvalHistory(loaded->evalHistory);
            setPhase(AnalysisPhase::complete());
            setResultCompletion(phase_);
            runServices_.addDocumentToLibrary(document);
            runServices_.refreshLibraryAnalysisStatus(false);
            if (wasLive)
                setLiveAnalysis(true, document.currentNode());
            return;
        }
    }

    // Set before the queued start, so that a second request arriving in between is turned away by
    // the test at the top.
    setPhase(AnalysisPhase::batch(0));
    auto run = std::make_shared<RunRecord>();
    run->wasLive = wasLive;
    run->game = analysisGame_ ? *analysisGame_ : chess::GameRecord();
    run->force = force;
    run->indexMap = idByIndex_;
    run->document = &document;
    QPointer<AnalysisViewModel> self(this);
    // The run starts on a later turn of the event loop, once this call has returned and the batch
    // phase has been announced.
    QMetaObject::invokeMethod(
        this,
        [self, run] {
            if (self)
                self->startRun(run);
        },
        Qt::QueuedConnection);
}

void AnalysisViewModel::startRun(std::shared_ptr<RunRecord> run) {
    QPointer<AnalysisViewModel> self(this);
    auto analyse = [self, run] {
        if (!self)
            return;
        GameAnalysisCallbacks handlers;
        handlers.onMoveResult = [self](const chess::MoveIndex& index, const BatchMoveResult& result) {
            if (self)
                self->recordMoveResult(index, result, false);
        };
        handlers.onProgress = [self](double fraction) {
            if (self)
                self->setPhase(AnalysisPhase::batch(fraction));
        };
        // Neither the starting position nor a skipped move goes through recordMoveResult, which
        // adds the point of a classified move. Their values are appended here, so the curve keeps
        // one place for each ply.
        handlers.onInitialWinPercent = handlers.onSkippedMove = [self](double value) {
            if (self)
                self->appendEvalPoint(value);
        };
        handlers.onTablebaseResult = [self, run](const chess::MoveIndex& index,
                                                 const TablebaseResult& verdict) {
            // A verdict for an index outside the run's main line has no node to belong to and is
            // dropped.
            const auto node = run->indexMap.find(index);
            if (!self || node == run->indexMap.end())
                return;
            TablebaseResults results = self->tablebaseResults_;
            results.insert(node->second, verdict);
            self->setTablebaseResults(results);
        };
        handlers.onOpening = [self](const std::optional<ECOEntry>& entry) {
            if (self)
                self->setOpeningECO(entry);
        };
        self->coordinator_->analyzeGame(
            run->game, run->force, std::move(handlers),
            [self, run](AnalysisCoordinating::GameOutcome outcome, const QString& message) {
                if (!self)
                    return;
                if (outcome == AnalysisCoordinating::GameOutcome::finished)
                    self->finishFullGameRun(*run);
                else
                    self->endFailedRun(*run, outcome, message);
            });
    };
    // If live analysis was on, the run is handed over as the callback of the stop, so the live
    // search has ended before the whole-game one begins.
    if (run->wasLive)
        coordinator_->stopEnrichment(analyse);
    else
        analyse();
}

void AnalysisViewModel::finishFullGameRun(const RunRecord& run) {
    const int total = int(run.indexMap.size());
    // Counts over the run's own ids, so an annotation on another node does not make the run look
    // more complete.
    int classified = 0;
    for (const auto& [index, id] : run.indexMap)
        classified += annotations_.contains(id) ? 1 : 0;
    GameDocument* document = run.document.data();
    // An engine that never answered leaves nothing worth storing: an empty
    // result would stand for an analysis and hide the failure.
    const bool engineNeverAnswered = total != 0 && classified == 0;
    // restorePreviousResult changes the model, so it stands last in the test: it is called only
    // when moves are missing and the document still exists.
    if (classified < total && document && restorePreviousResult(*document)) {
        if (engineNeverAnswered)
            showToast(QStringLiteral("Le moteur n'a pas pu démarrer — l'analyse précédente est conservée"),
                      ToastLevel::error, QStringLiteral("exclamationmark.triangle"), 3);
        else
            showToast(QStringLiteral("Analyse incomplète · %1/%2 coups — l'analyse précédente est conservée")
                          .arg(classified)
                          .arg(total),
                      ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
        // Nothing is saved on this path, as that would replace the complete stored result with the
        // run's fragment.
        resumeLiveAfterRun(run);
        return;
    }
    // A game without moves ends as partial 0 of 0, not as complete.
    setPhase(total != 0 && classified == total ? AnalysisPhase::complete()
                                               : AnalysisPhase::partial(classified, total));
    setResultCompletion(phase_);
    if (document) {
        document->markChanged(false, false);
        if (!engineNeverAnswered) {
            // A partial result is stored too: 30 of 40 moves classified are saved as they are.
            saveFailure_ = AnalysisCache::save(annotations_, evalHistory_, *document, tablebaseResults_);
            // Nothing of an analysis that could not be stored is filed.
            if (!saveFailure_) {
                runServices_.addDocumentToLibrary(*document);
                runServices_.refreshLibraryAnalysisStatus(false);
            }
        }
        runServices_.refreshQueueStatus(*document);
    }
    // At most one message is shown, a failed save first. With tellsSaveFailure_ off that failure
    // shows none, but saveFailure_ keeps the reason.
    if (saveFailure_) {
        if (tellsSaveFailure_)
            toastError(saveFailureText(*saveFailure_), QStringLiteral("exclamationmark.triangle"));
    } else if (engineNeverAnswered)
        showToast(QStringLiteral("Le moteur n'a pas pu démarrer"), ToastLevel::error,
                  QStringLiteral("exclamationmark.triangle"), 3);
    else if (classified < total)
        showToast(
            QStringLiteral("Analyse incomplète · %1/%2 coups — moteur interrompu").arg(classified).arg(total),
            ToastLevel::warning, QStringLiteral("exclamationmark.triangle"), 3);
    else
        showToast(QStringLiteral("Analyse terminée · %1 coups classifiés").arg(classified),
                  ToastLevel::success, QStringLiteral("checkmark.circle.fill"), 3);
    runServices_.refreshLibraryAnalysisStatus(true);
    if (!skipsPostBatchEnrichment_) {
        startCriticalMoveEnrichment(run.game, run.indexMap);
        QPointer<AnalysisViewModel> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, game = run.game, indexMap = run.indexMap] {
                if (self)
                    self->fetchOpeningStats(game, indexMap);
            },
            Qt::QueuedConnection);
    }
    resumeLiveAfterRun(run);
}

void AnalysisViewModel::startCriticalMoveEnrichment(const chess::GameRecord& game,
                                                    const std::map<chess::MoveIndex, QUuid>& indexMap) {
    // The moves worth a deeper look first: blunders, then mistakes, then inaccuracies.
    std::vector<EnrichmentItem> critical;
    // One pass over the map for each class, so the list is ordered by class first and by move
    // index within a class.
    for (MoveClassification wanted :
         {MoveClassification::blunder, MoveClassification::mistake, MoveClassification::inaccuracy})
        for (const auto& [index, id] : indexMap) {
            const auto it = annotations_.constFind(id);
            // game.position(index) is the position after the move, the same one a live search of
            // the node looks at, so both fill the same fields of the annotation.
            if (it != annotations_.cend() && it->classification == wanted)
                if (const auto position = game.position(index))
                    critical.push_back({index, *position});
        }
    if (critical.empty())
        return;
    QPointer<AnalysisViewModel> self(this);
    coordinator_->startBackgroundEnrichment(
        std::move(critical),
        [self, indexMap](const chess::MoveIndex& index, const std::vector<EngineLine>& lines, int depth) {
            const auto node = indexMap.find(index);
            if (!self || node == indexMap.end() || lines.empty())
                return;
            const auto existing = self->annotations_.constFind(node->second);
            // A new run may have cleared the annotations since the search began. Lines alone do
            // not make a verdict, so none is created here.
            if (existing == self->annotations_.cend())
                return;
            MoveAnnotation updated = *existing;
            updated.enrichedLines = lines;
            updated.enrichedDepth = depth;
            self->setAnnotation(node->second, updated);
        });
}

void AnalysisViewModel::fetchOpeningStats(const chess::GameRecord&,
                                          const std::map<chess::MoveIndex, QUuid>&) {}

void AnalysisViewModel::endFailedRun(const RunRecord& run, AnalysisCoordinating::GameOutcome outcome,
                                     const QString& message) {
    // A cancelled run is no error and leaves the error text empty.
    if (outcome == AnalysisCoordinating::GameOutcome::failed)
        setError(message);
    // Idle is only for a document that is gone or has no complete stored result; otherwise the
    // restored result has set the phase already.
    if (!run.document || !restorePreviousResult(*run.document))
        setPhase(AnalysisPhase::idle());
    resumeLiveAfterRun(run);
}

// A forced run that ended early leaves the stored result as it was; show that
// one again rather than the run's fragment.
bool AnalysisViewModel::restorePreviousResult(GameDocument& document) {
    const auto loaded = AnalysisCache::loadAnalysis(document);
    // Returns before anything is changed, so on false the caller goes on with what the run left in
    // the model.
    if (!loaded || !loaded->complete)
        return false;
    keptPreviousResult_ = true;
    setAnnotations(loaded->annotations);
    setTablebaseResults(loaded->tablebaseResults);
    setEvalHistory(loaded->evalHistory);
    setPhase(AnalysisPhase::complete());
    setResultCompletion(phase_);
    return true;
}

void AnalysisViewModel::resumeLiveAfterRun(const RunRecord& run) {
    // Takes the node that is current now, since the user may have moved on during the run. The
    // flag was cleared at the start of the run, so setLiveAnalysis does not take this for a
    // repeated call.
    if (run.wasLive && run.document)
        setLiveAnalysis(true, run.document->currentNode());
}

void AnalysisViewModel::adoptResults(const AnalysisViewModel& source, GameDocument& document) {
    // A complete result of this model's own is not replaced by another's.
    if (phase_.as<AnalysisPhase::Complete>())
        return;
    if (currentDocument_.data() != &document)
        rebuildNodeMaps(document);
    const GameDocument* sourceDocument = source.currentDocument();
    if (sourceDocument && sourceDocument != &document) {
        // The same moves in another copy of the game: matched by place on the main line.
        Annotations moved;
        TablebaseResults verdicts;
        const auto& ours = document.mainLine();
        const auto& theirs = sourceDocument->mainLine();
        // Stops at the end of the shorter line: with 30 moves here and 40 there, the first 30 are
        // taken over. Only the place is compared, so both documents must hold the same moves.
        for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            if (const auto it = source.annotations_.constFind(theirs[i]->id());
                it != source.annotations_.cend())
                moved.insert(ours[i]->id(), *it);
            if (const auto it = source.tablebaseResults_.constFind(theirs[i]->id());
                it != source.tablebaseResults_.cend())
                verdicts.insert(ours[i]->id(), *it);
        }
        setAnnotations(moved);
        setTablebaseResults(verdicts);
    } else {
        // For the same document the node ids are the same, so the results can be taken without
        // matching.
        setAnnotations(source.annotations_);
        setTablebaseResults(source.tablebaseResults_);
    }
    setEvalHistory(source.evalHistory_);
}

// Turns one engine result into the node's annotation and its point on the curve. `replacing` is
// false in a whole-game run, where points arrive in order, and true for a deepened move, which
// already has its place.
void AnalysisViewModel::recordMoveResult(const chess::MoveIndex& index, const BatchMoveResult& result,
                                         bool replacing) {
    const auto found = idByIndex_.find(index);
    if (found == idByIndex_.end())
        return;
    const QUuid nodeID = found->second;
    struct LANLine {
        QStringList moves;
        std::optional<double> cp;
        std::optional<int> mate;
    };
    std::vector<LANLine> lanLines;
    // The several lines of the position before the move are preferred; the single best line is
    // used when there are none.
    if (!result.parentMultiPVLines.empty())
        for (const auto& line : result.parentMultiPVLines)
            lanLines.push_back({line.movesLAN, line.evalCentipawns, line.evalMate});
    else if (!result.bestPVMovesLAN.isEmpty())
        lanLines.push_back({result.bestPVMovesLAN, result.evalCentipawns, result.evalMate});

    const auto position = positionBefore(index);
    std::vector<EngineLine> bestLines;
    // Converting to SAN needs the position before the move. Without it no lines are kept, but the
    // best move's squares can still be read from the result's LAN move.
    if (position)
        for (const auto& line : lanLines) {
            const QStringList sans = ChessUtilities::sanLine(line.moves, *position);
            if (!sans.isEmpty())
                bestLines.push_back({sans, line.cp, line.mate});
        }
    const auto squares = resolveBestMoveSquares(bestLines, position, result);

    MoveAnnotation annotation;
    annotation.classification = result.classification;
    annotation.winPercentBefore = result.winPercentBefore;
    annotation.winPercentAfter = result.winPercentAfter;
    annotation.accuracy = result.accuracy;
    annotation.bestLines = bestLines;
    if (squares) {
        annotation.bestMoveFromSquare = squares->first;
        annotation.bestMoveToSquare = squares->second;
    }
    // The new annotation would otherwise lose the lines that a live or background search had added
    // to the old one.
    if (replacing)
        if (const auto old = annotations_.constFind(nodeID); old != annotations_.cend()) {
            annotation.enrichedLines = old->enrichedLines;
            annotation.enrichedDepth = old->enrichedDepth;
        }
    setAnnotation(nodeID, annotation);

    // The percentage is that of the player who moved, the curve is White's: a Black move that
    // leaves Black 30 gives the point 70.
    const double point =
        index.color == chess::Color::white ? result.winPercentAfter : 100 - result.winPercentAfter;
    if (!replacing) {
        appendEvalPoint(point);
        return;
    }
    const auto ply = plyByID_.constFind(nodeID);
    // Ply n sits at index n because index 0 is the starting position. A curve too short to hold
    // the ply, as after an interrupted run, is left as it is.
    if (ply == plyByID_.cend() || std::size_t(*ply) >= evalHistory_.size())
        return;
    std::vector<double> history = evalHistory_;
    history[std::size_t(*ply)] = point;
    setEvalHistory(history);
}

std::optional<chess::Position> AnalysisViewModel::positionBefore(const chess::MoveIndex& index) const {
    if (!analysisGame_)
        return std::nullopt;
    // White's move 12 follows Black's move 11, and Black's move 12 follows White's move 12, within
    // the same variation.
    const chess::MoveIndex previous =
        index.color == chess::Color::white
            ? chess::MoveIndex{index.number - 1, chess::Color::black, index.variation}
            : chess::MoveIndex{index.number, chess::Color::white, index.variation};
    if (previous == analysisGame_->startIndex())
        return analysisGame_->startingPosition();
    return analysisGame_->position(previous);
}

std::optional<AnalysisViewModel::SquarePair>
AnalysisViewModel::resolveBestMoveSquares(const std::vector<EngineLine>& lines,
                                          const std::optional<chess::Position>& position,
                                          const BatchMoveResult& result) {
    // The first SAN line is tried first. If it is missing or does not parse, the squares come
    // straight from the LAN move, which needs no position.
    if (position && !lines.empty() && !lines.front().moves.isEmpty())
        if (const auto move = chess::parseSan(*position, lines.front().moves.first().toStdString()))
            return SquarePair{chess::Square(move->from), chess::Square(move->to)};
    if (!result.bestPVMovesLAN.isEmpty())
        return uciMoveSquares(result.bestPVMovesLAN.first());
    return std::nullopt;
}

} // namespace corvane
