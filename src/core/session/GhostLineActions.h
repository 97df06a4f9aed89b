#pragma once

#include "chess/Position.h"
#include "core/model/MoveNode.h"
#include "core/session/GhostSource.h"
#include "core/studies/StudyEntry.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class GameViewModel;
class StudiesStore;

// What the move chips of the ghost lines panel do to the session, apart from
// any widget. Main thread only.
namespace GhostLineActions {

// Puts the ghost cursor on move `step` of line `lineIndex`, in the zone of
// its source. Only a tree line keeps the fork chooser's designated move.
void selectGhostStep(GameViewModel& vm, int lineIndex, int step, const GhostSource& source);

// Where the listed lines start: the current node, or its parent while the
// review lines are shown (they start before the reviewed move).
MoveNode::Ptr ghostLineStartNode(const GameDocument& document, const GameViewModel& vm);
chess::Position ghostLineStartPosition(const GameDocument& document, const GameViewModel& vm);

// Shows moves 0…step of the line as a preview variation from the start node.
// When that added a node, ghost mode ends and the move list is told to follow;
// true then. Moves the tree already has are only walked to.
bool exploreGhostLine(GameDocument& document, GameViewModel& vm, const QStringList& moves, int step);

// The chip's context menu, top to bottom.
struct MenuItem {
    enum class Kind { explore, separator, repertoire, noStudies };
    Kind kind;
    QString title;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
std::vector<MenuItem> ghostMoveMenu(const StudiesStore* studies);

// One level of "Ajouter au répertoire…": the sub-folders, then the studies
// filed directly there (for the root, those without a folder).
struct RepertoireItem {
    enum class Kind { folder, study };
    Kind kind;
    QString title;
    // The folder's own id for a folder.
    QUuid folderID;
    std::optional<StudyEntry> study;
};
std::vector<RepertoireItem> repertoireMenu(const StudiesStore& studies, const std::optional<QUuid>& folderID);

} // namespace GhostLineActions

} // namespace corvane
