/*
 * Builds everything the board shows from the session, the settings and the preview lines, afresh
 * on each call. The active preview line and the arrow mode first decide which groups may appear; a
 * position projected along that line then holds back the badge and the arrows of previews and
 * continuations, and the remaining steps fill in arrows, highlights and king markers. Later steps
 * read what earlier ones found, so their order matters. The callbacks in the result refer to the
 * session's view model and document and must not outlive them.
 */
#include "app/board/BoardOverlayAssembly.h"

#include "app/look/BranchColor.h"
#include "chess/San.h"
#include "core/model/BoardCenterRules.h"
#include "core/model/ChessUtilities.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/ArrowMode.h"
#include "core/session/GameSession.h"
#include "core/session/GhostLineProvider.h"
#include "core/settings/Settings.h"

#include <algorithm>
#include <vector>

namespace corvane {

void BoardOverlayInputs::readSettings(const Settings& settings) {
    projectOnBoard = settings.boolean(QLatin1String(projectOnBoardKey), true);
    panelArrows = settings.boolean(QLatin1String(panelArrowsKey), false);
    variationArrows = settings.boolean(QLatin1String(variationArrowsKey), true);
    engineArrowsAll = settings.boolean(QLatin1String(engineArrowsAllKey), false);
}

// Has to name the same keys as readSettings: a key added there but not here would not be
// recognised as one of these settings.
bool BoardOverlayInputs::isSettingKey(const QString& key) {
    return key == QLatin1String(projectOnBoardKey) || key == QLatin1String(panelArrowsKey) ||
           key == QLatin1String(variationArrowsKey) || key == QLatin1String(engineArrowsAllKey);
}

namespace BoardOverlayAssembly {

namespace {

using Kind = GhostSource::Kind;

// Other grades can still show a badge in step 9, but only these four lead to the better-move arrow
// of step 10.
bool isReviewed(MoveClassification c) {
    return c == MoveClassification::inaccuracy || c == MoveClassification::mistake ||
           c == MoveClassification::missed || c == MoveClassification::blunder;
}

// Preview arrows stand for other sources' lines: the engine, the review and
// the tree have arrows of their own.
bool drawsPreviewArrow(Kind kind) {
    return kind != Kind::engine && kind != Kind::review && kind != Kind::tree;
}

// Lists what is included, whereas drawsPreviewArrow lists what is left out: a new kind of source
// would draw preview arrows at once but count here only after being added.
bool isStudyLike(Kind kind) {
    return kind == Kind::study || kind == Kind::folder || kind == Kind::collection || kind == Kind::book;
}

std::optional<chess::Move> sanMove(const chess::Position& position, const QString& san) {
    return chess::parseSan(position, san.toStdString());
}

} // namespace

// The k-th preview arrow gets the same id in every rebuild while the program runs, so an arrow can
// be matched with its earlier self. Asking for k = 2 first creates three ids. k must be zero or
// more, as it is used directly as an index.
QUuid previewArrowID(int k) {
    // Grows only; read and written on the UI thread alone.
    static std::vector<QUuid> ids;
    while (int(ids.size()) <= k)
        ids.push_back(QUuid::createUuid());
    return ids[std::size_t(k)];
}

// The pointer leads into `lines` and is good only while that container stays unchanged. Null when
// there are no lines or the index is out of range, negative included.
const GhostLine* lineAt(const std::optional<GhostLines>& lines, int index) {
    if (!lines || index < 0 || index >= int(lines->size()))
        return nullptr;
    return &(*lines)[std::size_t(index)];
}

std::optional<int> firstEngineLine(const GhostLines& lines) {
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [](const GhostLine& l) { return l.source.kind() == Kind::engine; });
    if (it == lines.end())
        return std::nullopt;
    return int(it - lines.begin());
}

BoardInputs assemble(const BoardOverlayInputs& in) {
    // The session must be set; nearly everything below is read through it.
    GameSession& session = *in.session;
    GameDocument& doc = session.document();
    GameViewModel& vm = session.gameVM();
    const AnalysisViewModel& analysis = session.analysisVM();
    const MoveNode::Ptr node = doc.currentNode();
    const chess::Position position = doc.currentPosition();
    const bool ghost = vm.ghostMode();
    const bool analysisMode = vm.mode() == GameMode::analysis;
    const int lineIndex = vm.ghostLineIndex();
    // The root was not reached by a move, so it has no grade to look up.
    const std::optional<MoveAnnotation> annotation =
        node->isRoot() ? std::nullopt : analysis.annotation(*node);
    const bool reviewed = annotation && isReviewed(annotation->classification);

    // 1. The preview lines and the active one.
    const std::optional<GhostLines> noLines;
    // Outside ghost mode the lines count as absent even if the caller supplied some, which also
    // leaves `active` null.
    const std::optional<GhostLines>& lines = ghost ? in.previewLines : noLines;
    const GhostLine* active = lineAt(lines, lineIndex);

    // 2. Which arrow groups the mode lets through.
    std::vector<MoveNode::Ptr> continuations;
    // Indices into `continuations` skip the ephemeral children. Steps 6 and 8 both count in this
    // filtered list, which keeps the tree choice and the branch colours on the same numbering.
    for (const MoveNode::Ptr& child : node->children())
        if (!child->isEphemeral())
            continuations.push_back(child);
    std::optional<QString> zoneKey;
    // Without a chosen zone, a study falls back to the tree and other documents to the engine.
    // Whether a zone was really chosen is passed on separately below, since the key alone no
    // longer tells.
    if (ghost)
        zoneKey = vm.ghostZone() ? *vm.ghostZone()
                                 : (doc.isStudy() ? QStringLiteral("tree") : QStringLiteral("engine"));
    const bool studyLike = lines && std::any_of(lines->begin(), lines->end(), [](const GhostLine& l) {
                               return isStudyLike(l.source.kind());
                           });
    const VisibleArrows flags =
        ArrowModeInfo::visibleArrows(vm.arrowMode(), ArrowModeInfo::zoneKind(zoneKey),
                                     ghost && vm.ghostZone().has_value(), !continuations.empty(), studyLike);

    // 3. The position reached along the active line.
    std::optional<chess::Position> projected;
    if (in.projectOnBoard && ghost && vm.ghostStepIndex() >= 0 && active && !active->line.moves.isEmpty()) {
        // The step index may run past a shorter line, so it is held at the last move: step 7 on a
        // line of 4 moves becomes 3. A negative index projects nothing and leaves the real
        // position on the board.
        const qsizetype step = std::min<qsizetype>(vm.ghostStepIndex(), active->line.moves.size() - 1);
        // A review line starts before the move played.
        const MoveNode::Ptr parent = node->parent();
        const chess::Position start =
            active->source.kind() == Kind::review && parent ? parent->position() : position;
        projected = ChessUtilities::positionAfterPly(active->line.moves, step, start).position;
    }

    // 4. The first move of an engine line being previewed.
    std::optional<chess::Move> engineGhost;
    // The move is parsed against the current position, so this is limited to the time when no
    // other position is projected. Step 12 shows it at rank 0 unless a full set of suggestions
    // takes its place.
    if (ghost && !projected && vm.arrowMode() != ArrowMode::none && active &&
        active->source.kind() == Kind::engine && !active->line.moves.isEmpty())
        engineGhost = sanMove(position, active->line.moves.first());

    // 5. First-move arrows of the study-like lines, one per first move.
    std::vector<VariationArrow> previewArrows;
    if (flags.previewArrows && ghost && !projected && lines && !lines->empty()) {
        QStringList seen;
        int ordinal = 0;
        for (int i = 0; i < int(lines->size()); ++i) {
            const GhostLine& line = (*lines)[std::size_t(i)];
            if (!drawsPreviewArrow(line.source.kind()))
                continue;
            // The number is taken before the checks below, so a line keeps its colour and id
            // whichever neighbours are skipped. If three lines start with e4, e4 and d4 and all
            // are allowed, the first gets 0, the second is dropped as a repeat, and the third
            // still gets 2.
            const int k = ordinal++;
            if ((!in.panelArrows && i != lineIndex) || line.line.moves.isEmpty())
                continue;
            const QString& first = line.line.moves.first();
            if (seen.contains(first))
                continue;
            const auto move = sanMove(position, first);
            if (!move)
                continue;
            // The last field marks the active preview line here, while in step 8 it marks the
            // first continuation; step 14 relies on this meaning.
            previewArrows.push_back({previewArrowID(k), chess::Square(move->from), chess::Square(move->to),
                                     branchColor(k).resolve(in.scheme), i == lineIndex});
            seen.push_back(first);
        }
    }

    // 6. The continuation a tree line stands for.
    MoveNode::Ptr treeGhost;
    // The choice is worked out from the preview lines alone, so it is checked against the number
    // of continuations before it is used as an index.
    if (ghost && active && active->source.kind() == Kind::tree && lines)
        if (const auto choice = GhostLineProvider::treeChoiceIndex(lineIndex, *lines);
            choice && *choice >= 0 && *choice < int(continuations.size()))
            treeGhost = continuations[std::size_t(*choice)];

    // 7. The continuation singled out by the fork card, the pointer or the tree line.
    MoveNode::Ptr focus = vm.designatedVariationNode();
    if (!focus)
        focus = vm.hoveredVariationNode();
    if (!focus)
        focus = treeGhost;
    // Tested after the choice is made: a node outside the document leaves no focus at all, rather
    // than passing it to the next candidate.
    if (focus && !doc.contains(*focus))
        focus = nullptr;

    // 8. Continuation arrows.
    std::vector<VariationArrow> continuationArrows;
    // A fork gets here whatever the variationArrows setting says, a single continuation only when
    // it is on. A projected position has none, because these moves start from the real one.
    if (flags.treeArrows && analysisMode && !projected &&
        (continuations.size() >= 2 || (in.variationArrows && continuations.size() == 1))) {
        for (int i = 0; i < int(continuations.size()); ++i) {
            const MoveNode::Ptr& child = continuations[std::size_t(i)];
            if (const auto move = child->move())
                continuationArrows.push_back(
                    {child->id(), move->from, move->to, branchColor(i).resolve(in.scheme), i == 0});
        }
        // With the setting off, a fork is cut down to one arrow at most: the focused one, else the
        // main one. Cutting after the list is built lets the survivor keep its branch colour, so a
        // focused third child still has colour 2.
        if (!in.variationArrows) {
            const auto focused =
                std::find_if(continuationArrows.begin(), continuationArrows.end(),
                             [&](const VariationArrow& a) { return focus && a.id == focus->id(); });
            std::vector<VariationArrow> kept;
            if (focused != continuationArrows.end())
                kept.push_back(*focused);
            else
                std::copy_if(continuationArrows.begin(), continuationArrows.end(), std::back_inserter(kept),
                             [](const VariationArrow& a) { return a.isMain; });
            continuationArrows = std::move(kept);
        }
    }

    BoardInputs out;
    out.position = position;
    out.flipped = vm.isBoardFlipped();
    if (const auto move = node->move()) {
        out.lastMoveFrom = move->from;
        out.lastMoveTo = move->to;
    }
    out.legalMoveTargets = vm.legalMoveTargets();
    out.selectedSquare = vm.selectedSquare();

    // 9. The badge gives way to the review line, which says the same.
    const bool reviewLineActive = ghost && lineIndex == 0 && reviewed && !annotation->bestLines.empty() &&
                                  !annotation->bestLines.front().moves.isEmpty();
    // `reviewed` is true only with an annotation, which is what allows the test above to look
    // inside it. The badge judges the move just played, so it is also dropped while another
    // position is projected.
    if (analysisMode && !reviewLineActive && annotation && vm.showClassificationBadges() && !projected)
        out.moveClassification = annotation->classification;

    // 10. The better move, unless it is the one played.
    if (flags.reviewArrow && analysisMode && reviewed)
        if (const auto best = analysis.bestMoveSquares(*node)) {
            // Only the two squares are compared, so a promotion to another piece on the same
            // squares counts as the same move.
            const auto played = node->move();
            if (!played || played->from != best->first || played->to != best->second) {
                out.reviewArrowFrom = best->first;
                out.reviewArrowTo = best->second;
            }
        }

    // 11. The piece that should have moved, when the played move took it away.
    if (!projected && out.reviewArrowFrom && !position.pieceAt(*out.reviewArrowFrom))
        if (const MoveNode::Ptr parent = node->parent())
            out.reviewArrowOriginGhost = parent->position().pieceAt(*out.reviewArrowFrom);

    // 12. Engine suggestions.
    if (flags.engineArrows) {
        const std::vector<EngineSuggestion> all = analysis.suggestions(*node);
        if (in.engineArrowsAll && !all.empty()) {
            // Seven suggestions become three, two stay two.
            out.engineSuggestions.assign(all.begin(), all.begin() + std::min<std::size_t>(all.size(), 3));
        } else if (engineGhost) {
            // The final 0 is the rank, the value that the highlight in step 13 is matched against.
            out.engineSuggestions.push_back(
                {chess::Square(engineGhost->from), chess::Square(engineGhost->to), 0});
        } else if (!node->children().empty()) {
            // The engine's best move here is recorded with the move that follows.
            if (const auto best = analysis.bestMoveSquares(*node->children().front()))
                out.engineSuggestions.push_back({best->first, best->second, 0});
        }
        // A suggestion on the same squares would lie on top of the review arrow. Both ends of that
        // arrow are set together in step 10, so testing one is enough. The suggestions that stay
        // keep their ranks.
        if (out.reviewArrowFrom)
            std::erase_if(out.engineSuggestions, [&](const EngineSuggestion& s) {
                return s.from == *out.reviewArrowFrom && s.to == *out.reviewArrowTo;
            });
    }

    // 13. Which suggestion stands out.
    std::optional<int> activeEngineRank;
    if (ghost && active && active->source.kind() == Kind::engine)
        activeEngineRank = lineIndex - firstEngineLine(*lines).value_or(0);
    // With all arrows on, some rank is always highlighted: the active line's, else the hovered
    // one, else 0. With the setting off, the value stays empty when no engine line is previewed
    // and nothing is hovered.
    if (in.engineArrowsAll)
        out.highlightedSuggestionRank = activeEngineRank ? activeEngineRank : in.hoveredLineIndex.value_or(0);
    else
        out.highlightedSuggestionRank = engineGhost ? std::optional<int>(0) : in.hoveredLineIndex;

    out.ghostPosition = projected;
    out.hideEngineArrows = projected.has_value();
    out.variationArrows = std::move(continuationArrows);
    // 14. The focused continuation's arrow, else the active preview line's.
    for (const VariationArrow& arrow : out.variationArrows)
        if (focus && arrow.id == focus->id())
            out.highlightedVariationID = arrow.id;
    // A focus that has no arrow leaves the id unset, so the active preview line can still stand
    // out.
    if (!out.highlightedVariationID)
        for (const VariationArrow& arrow : previewArrows)
            if (arrow.isMain) {
                out.highlightedVariationID = arrow.id;
                break;
            }
    out.variationArrows.insert(out.variationArrows.end(), previewArrows.begin(), previewArrows.end());
    out.showAllEngineSuggestions = in.engineArrowsAll;

    // 15. Where a quiet focused continuation would land.
    if (analysisMode && !projected && focus && focus->parent() == node)
        if (const auto move = focus->move(); move && !position.pieceAt(move->to))
            if (const auto piece = position.pieceAt(move->from))
                out.variationPreviewGhost = chess::Piece{piece->color, piece->kind, chess::Square(move->to)};

    out.lastUndoneMove = vm.lastUndoneMove();
    out.navigationSequence = vm.navigationSequence();
    out.checkedKingSquare = vm.checkedKingSquare();
    out.checkmatedKingSquare = vm.matedKingSquare();

    // The resignation mark, only on the last move of the main line.
    const GameTags& tags = doc.tags();
    const auto tag = [&tags](const char* name) -> std::optional<QString> {
        const auto it = tags.other.constFind(QLatin1String(name));
        return it == tags.other.cend() ? std::nullopt : std::optional<QString>(*it);
    };
    const auto& mainLine = doc.mainLine();
    // In a game without moves the root is the end of the main line, so a mark is possible there
    // too.
    const bool endsMainLine = !mainLine.empty() ? mainLine.back() == node : node->isRoot();
    // Also false for a draw or an unfinished game, so it means something only together with the
    // result, which is passed along with it.
    const bool loserIsWhite = tags.result == GameResult::blackWins;
    // The clock goes in as a callable, so the time control is looked up only if the rule asks for
    // it.
    const auto resigned = BoardCenterRules::resignedSide(
        tags.result, endsMainLine, out.checkmatedKingSquare.has_value(), tag("Termination"),
        [&] { return BoardCenterRules::clockRemaining(*node, loserIsWhite, tag("TimeControl")); });
    if (resigned)
        out.resignedKingSquare = position.kingSquare(*resigned);

    if (const auto& premove = vm.preMove()) {
        out.preMoveFrom = premove->from;
        out.preMoveTo = premove->to;
    }
    // The colour comes from the side to move, which relies on the pending move not having been
    // played in `position` yet.
    if (const auto& pending = vm.pendingPromotion()) {
        out.promotionSquare = pending->move.to;
        out.promotionColor = position.sideToMove();
    }
    out.userArrows = node->arrows();
    out.userCircles = node->circles();

    out.onSquareTapped = [&vm](chess::Square s) { vm.squareTapped(s); };
    out.onPieceDragStarted = [&vm](chess::Square s) { vm.pieceDragStarted(s); };
    out.onPieceDropped = [&vm](chess::Square from, chess::Square to) { vm.pieceDropped(from, to); };
    out.onPromotionPick = [&vm](chess::PieceKind kind) { vm.completePromotion(kind); };
    out.onPromotionCancel = [&vm] {
        vm.setPendingPromotion(std::nullopt);
        vm.clearSelection();
    };
    // The current node is looked up when the mark is drawn, not captured now, so the mark goes to
    // whichever node is current at that moment.
    out.onAnnotationDrawn = [&doc](chess::Square from, chess::Square to, Qt::KeyboardModifiers modifiers) {
        const AnnotationColor color = annotationColor(modifiers);
        if (from == to)
            doc.toggleSquare(from, color, doc.currentNode());
        else
            doc.toggleArrow(from, to, color, doc.currentNode());
    };
    out.onClearAnnotations = [&doc] {
        // With no marks on the node the document is not called at all.
        const auto& current = doc.currentNode();
        if (!current->arrows().empty() || !current->circles().empty())
            doc.clearAnnotations(current);
    };
    return out;
}

// Tested in order, so Shift wins over Alt and Alt over Control: Shift with Control gives green. No
// modifier gives red, which userArrowColor turns into orange for arrows.
AnnotationColor annotationColor(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier)
        return AnnotationColor::green;
    if (modifiers & Qt::AltModifier)
        return AnnotationColor::blue;
    if (modifiers & Qt::ControlModifier)
        return AnnotationColor::yellow;
    return AnnotationColor::red;
}

} // namespace BoardOverlayAssembly

} // namespace corvane
