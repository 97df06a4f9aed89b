#pragma once

#include "core/model/MoveNode.h"
#include "core/session/MoveListRowContext.h"
#include "core/util/ToastSink.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class GameDocument;
class GameSession;

// What the move list's edit requests need beyond the session: where a study
// is written and where the outcome is told.
struct MoveListActionPorts {
    // Writes the study to its store; gives the failure's description, or none.
    std::function<std::optional<QString>(GameDocument&)> saveStudy;
    // Without one, the application's toasts.
    std::function<void(const QString& message, ToastLevel level, const QString& icon, double seconds)> toast;
};

namespace MoveListActions {

// Carries out one edit request of the move list on the session, after
// moving to the node. Each document edit registers its own undo step.
void performContextAction(GameSession& session, const MoveNode::Ptr& node, MoveListView::ContextAction action,
                          const MoveListActionPorts& ports);

// Writes a study that has a file; false only when the write failed (the
// error toast is then shown).
bool saveStudyDocument(GameDocument& document, const MoveListActionPorts& ports);

// The stored SAN of every move from the start to the node, joined by blanks.
QString previewPath(const MoveNode& node);

} // namespace MoveListActions

} // namespace corvane
