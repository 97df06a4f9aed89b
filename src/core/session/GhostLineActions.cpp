/*
 * Applies a choice made on a ghost line's moves to the session and builds the menus offered for
 * it. Selecting sets GameViewModel's ghost cursor and zone. Exploring finds the start node, adds
 * the moves to the document as an ephemeral line, and leaves ghost mode only if that succeeded.
 * The menu functions just read StudiesStore and return plain items, and nothing here keeps state
 * between calls.
 */
#include "core/session/GhostLineActions.h"

#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/studies/StudiesStore.h"

#include <algorithm>

namespace corvane::GhostLineActions {

void selectGhostStep(GameViewModel& vm, int lineIndex, int step, const GhostSource& source) {
    vm.enterGhostMode();
    // Each setter is skipped when its value is already in place, so choosing the same move again
    // leaves the cursor alone.
    if (vm.ghostLineIndex() != lineIndex)
        vm.setGhostLineIndex(lineIndex);
    if (vm.ghostStepIndex() != step)
        vm.setGhostStepIndex(step);
    vm.setGhostZone(source.zoneKey());
    if (source.kind() != GhostSource::Kind::tree && vm.designatedVariationNode())
        vm.setDesignatedVariation(nullptr);
}

MoveNode::Ptr ghostLineStartNode(const GameDocument& document, const GameViewModel& vm) {
    MoveNode::Ptr node = document.currentNode();
    if (vm.ghostSource().kind() == GhostSource::Kind::review && node && node->parent())
        return node->parent();
    return node;
}

chess::Position ghostLineStartPosition(const GameDocument& document, const GameViewModel& vm) {
    const MoveNode::Ptr node = ghostLineStartNode(document, vm);
    // Without a node the document's own position is used, so callers get a position in either
    // case.
    return node ? node->position() : document.currentPosition();
}

bool exploreGhostLine(GameDocument& document, GameViewModel& vm, const QStringList& moves, int step) {
    if (step < 0 || moves.isEmpty())
        return false;
    // step counts from 0, so step 2 takes three moves. A step past the end takes the whole line.
    const QStringList played = moves.mid(0, step + 1);
    if (!document.addEphemeralLine(played, ghostLineStartNode(document, vm)))
        return false;
    vm.exitGhostMode();
    vm.raiseNavigationSequence();
    return true;
}

std::vector<MenuItem> ghostMoveMenu(const StudiesStore* studies) {
    std::vector<MenuItem> items{
        {MenuItem::Kind::explore, QStringLiteral("Explorer en variante (double-clic)")},
        {MenuItem::Kind::separator, {}}};
    if (studies && !studies->entries().isEmpty())
        items.push_back({MenuItem::Kind::repertoire, QStringLiteral("Ajouter au répertoire…")});
    else
        items.push_back(
            {MenuItem::Kind::noStudies, QStringLiteral("Aucune étude — créez-en une depuis la sidebar")});
    return items;
}

std::vector<RepertoireItem> repertoireMenu(const StudiesStore& studies,
                                           const std::optional<QUuid>& folderID) {
    std::vector<RepertoireItem> items;
    for (const StudyFolder& folder : studies.childFolders(folderID))
        items.push_back({RepertoireItem::Kind::folder, folder.name, folder.id, std::nullopt});
    // A study whose folder is gone is listed at the root, where its folder's sub-folders went.
    const auto known = [&studies](const QUuid& id) {
        const QList<StudyFolder>& folders = studies.studyFolders();
        return std::any_of(folders.begin(), folders.end(),
                           [&id](const StudyFolder& f) { return f.id == id; });
    };
    for (const StudyEntry& entry : studies.entries()) {
        // An unknown folder id is turned into nullopt to match the root level. Compared as it
        // stands, it would equal no folder that can be opened, and the study could not be reached
        // from the menu.
        const std::optional<QUuid> filed =
            entry.folderID && known(*entry.folderID) ? entry.folderID : std::nullopt;
        if (filed == folderID)
            items.push_back({RepertoireItem::Kind::study, entry.title, {}, entry});
    }
    return items;
}

} // namespace corvane::GhostLineActions
