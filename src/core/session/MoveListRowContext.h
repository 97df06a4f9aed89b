#pragma once

#include "core/analysis/ChessComClassifier.h"
#include "core/model/CommentDisplayMode.h"
#include "core/model/MoveNode.h"
#include "core/model/NAG.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class AnalysisViewModel;
class GameDocument;

namespace MoveListView {

// What the user asked of one move; the moves panel carries it out.
struct ContextAction {
    enum Kind {
        setNAG,
        deleteNode,
        deleteVariation,
        promoteToMainLine,
        promote,
        editComment,
        deleteComment,
        keepEphemeral,
        setAsStudyPreview,
        deepenMove,
    };

    Kind kind = editComment;
    // Only for setNAG: the glyph to set, none to remove it.
    std::optional<NAG> nag;

    static ContextAction settingNAG(std::optional<NAG> glyph) { return {setNAG, glyph}; }

    friend bool operator==(const ContextAction&, const ContextAction&) = default;
};

} // namespace MoveListView

// What every row, cell and menu of the move list reads: a fresh value per
// row, holding no state of its own.
struct MoveListRowContext {
    struct LineEnd {
        EvalPOV evaluation;
        StudyLineOutcome outcome = StudyLineOutcome::equal;
        bool isComplete = false;
    };

    QPointer<GameDocument> document;
    QPointer<AnalysisViewModel> analysisVM;
    bool hideClassificationBadges = false;
    std::optional<QUuid> highlightedNodeID;
    QSet<QUuid> activePathIDs;
    CommentDisplayMode commentMode = CommentDisplayMode::defaultValue;
    std::function<void(const MoveNode::Ptr&)> onMoveTapped;
    std::function<void(const MoveNode::Ptr&, MoveListView::ContextAction)> onContextAction;
    std::optional<StudyTreeAnalysis> studyAnalysis;
    bool studyAnalysisIsStale = false;

    // A study-side move that loses at least 8 points.
    std::optional<StudyMoveVerdict> lossMarkVerdict(const MoveNode& node) const;
    // The verdict at the end of a line given in playing order.
    std::optional<LineEnd> lineEndVerdict(const std::vector<MoveNode::Ptr>& line) const;

    bool isCurrent(const MoveNode& node) const;
    bool isHighlighted(const MoveNode& node) const;
};

// One entry of a move's context menu, as the menu shows it.
struct MoveMenuEntry {
    enum Kind { item, separator, submenu };

    Kind kind = item;
    QString title;
    MoveListView::ContextAction action;
    std::vector<MoveMenuEntry> children;

    friend bool operator==(const MoveMenuEntry&, const MoveMenuEntry&) = default;
};

// The context menu of a move, built anew at each opening from the node and
// the analysis as they are then. Items that do not apply are left out.
std::vector<MoveMenuEntry> moveContextMenu(const MoveListRowContext& context, const MoveNode& node);

} // namespace corvane
