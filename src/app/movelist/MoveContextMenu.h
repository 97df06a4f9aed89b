#pragma once

#include "core/session/MoveListRowContext.h"

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace corvane {

// The menu of the entries, each item sending its action once through `send`.
// The caller shows it and owns it.
QMenu* buildMoveContextMenu(const std::vector<MoveMenuEntry>& entries,
                            const std::function<void(MoveListView::ContextAction)>& send, QWidget* parent);

} // namespace corvane
