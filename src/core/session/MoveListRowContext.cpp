/*
 * Answers what a row needs to know about its move and builds the move's context menu. Both verdict
 * methods read the study analysis carried by the context and give none without it. The menu is a
 * plain list of entries whose items carry the action to perform, so building it changes nothing.
 * Which items appear depends on the node's place in the tree, its comment, its glyph and whether
 * it is ephemeral.
 */
#include "core/session/MoveListRowContext.h"

#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"

#include <QCoreApplication>

namespace corvane {

namespace {

constexpr double lossMarkThreshold = 8.0;

// Free functions have no QObject context, so every title is looked up under "Corvane"; Qt gives
// back the French source text when it finds no translation.
QString tr(const char* text) {
    return QCoreApplication::translate("Corvane", text);
}

MoveMenuEntry item(const char* title, MoveListView::ContextAction::Kind kind) {
    return {MoveMenuEntry::item, tr(title), {kind, std::nullopt}, {}};
}

MoveMenuEntry separator() {
    return {MoveMenuEntry::separator, {}, {}, {}};
}

} // namespace

std::optional<StudyMoveVerdict> MoveListRowContext::lossMarkVerdict(const MoveNode& node) const {
    if (!studyAnalysis)
        return std::nullopt;
    auto verdict = studyAnalysis->moveVerdict(node);
    // The threshold itself counts: a loss of 8.0 is marked, 7.9 is not. Moves of the other side
    // are dropped whatever they lose.
    if (!verdict || !verdict->isStudySide || verdict->loss < lossMarkThreshold)
        return std::nullopt;
    return verdict;
}

std::optional<MoveListRowContext::LineEnd>
MoveListRowContext::lineEndVerdict(const std::vector<MoveNode::Ptr>& line) const {
    if (!studyAnalysis || line.empty() || !line.back())
        return std::nullopt;
    const MoveNode& last = *line.back();
    if (const auto verdict = studyAnalysis->lineVerdict(last))
        return LineEnd{verdict->finalEval, verdict->outcome, true};
    // Reached only when the last node has no line verdict. The last move's own verdict then stands
    // in: the outcome is worked out from its evaluation and the end is flagged as not complete.
    if (const auto verdict = studyAnalysis->moveVerdict(last))
        return LineEnd{verdict->evalForStudyColor, studyLineOutcome(verdict->evalForStudyColor), false};
    return std::nullopt;
}

bool MoveListRowContext::isCurrent(const MoveNode& node) const {
    // Nodes are compared by id, not by address. The document is a QPointer and reads as null once
    // it is destroyed, in which case no node is current.
    return document && document->currentNode() && document->currentNode()->id() == node.id();
}

bool MoveListRowContext::isHighlighted(const MoveNode& node) const {
    return highlightedNodeID && *highlightedNodeID == node.id();
}

std::vector<MoveMenuEntry> moveContextMenu(const MoveListRowContext& context, const MoveNode& node) {
    using Action = MoveListView::ContextAction;
    std::vector<MoveMenuEntry> menu;
    if (context.analysisVM && context.analysisVM->canDeepen(node)) {
        menu.push_back({MoveMenuEntry::item,
                        tr("Approfondir ce coup (profondeur %1)").arg(AnalysisViewModel::deepenDepth),
                        {Action::deepenMove, std::nullopt},
                        {}});
        menu.push_back(separator());
    }
    const bool onMainLine = node.isOnMainLine();
    menu.push_back(item("Supprimer le coup et la suite", Action::deleteNode));
    if (!onMainLine)
        menu.push_back(item("Supprimer la variante", Action::deleteVariation));
    menu.push_back(separator());
    if (!onMainLine) {
        menu.push_back(item("Promouvoir en ligne principale", Action::promoteToMainLine));
        menu.push_back(item("Promouvoir", Action::promote));
    }
    menu.push_back(separator());
    // An empty comment is still a comment the user can edit or remove.
    const bool hasComment = node.comment().has_value();
    menu.push_back(
        item(hasComment ? "Modifier le commentaire…" : "Ajouter un commentaire…", Action::editComment));
    if (hasComment)
        menu.push_back(item("Supprimer le commentaire", Action::deleteComment));

    // Each glyph item sends setNAG with its glyph. The removal item sends the same action with
    // none, and is offered only when the node has a glyph to remove.
    MoveMenuEntry glyphs{MoveMenuEntry::submenu, tr("Annotation"), {}, {}};
    for (NAG nag : NAGInfo::allCases)
        glyphs.children.push_back({MoveMenuEntry::item, NAGInfo::label(nag), Action::settingNAG(nag), {}});
    if (node.nag()) {
        glyphs.children.push_back(separator());
        glyphs.children.push_back(
            {MoveMenuEntry::item, tr("Retirer l'annotation"), Action::settingNAG(std::nullopt), {}});
    }
    menu.push_back(std::move(glyphs));

    if (node.isEphemeral()) {
        menu.push_back(separator());
        menu.push_back(item("Garder la variante", Action::keepEphemeral));
    }
    // The root has no move leading to it, so its preview path would be empty.
    if (node.parent()) {
        menu.push_back(separator());
        menu.push_back(item("Définir comme aperçu de l'étude", Action::setAsStudyPreview));
    }
    return menu;
}

} // namespace corvane
