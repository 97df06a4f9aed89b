/*
 * Turns a tree of menu entries into a QMenu, calling itself for each submenu so that items at any
 * depth report through the same `send`.
 */
#include "app/movelist/MoveContextMenu.h"

#include <QMenu>

namespace corvane {

namespace {

void fill(QMenu& menu, const std::vector<MoveMenuEntry>& entries,
          const std::function<void(MoveListView::ContextAction)>& send) {
    // The menu shows separators as listed, even two in a row.
    menu.setSeparatorsCollapsible(false);
    for (const MoveMenuEntry& entry : entries) {
        switch (entry.kind) {
        case MoveMenuEntry::separator:
            menu.addSeparator();
            break;
        case MoveMenuEntry::item: {
            QAction* action = menu.addAction(entry.title);
            const auto sent = entry.action;
            // Both captures are copies, because the entries and the caller's function may be gone
            // by the time the item is chosen. The menu as context ends the connection with it.
            QObject::connect(action, &QAction::triggered, &menu, [send, sent] { send(sent); });
            break;
        }
        case MoveMenuEntry::submenu:
            fill(*menu.addMenu(entry.title), entry.children, send);
            break;
        }
    }
}

} // namespace

QMenu* buildMoveContextMenu(const std::vector<MoveMenuEntry>& entries,
                            const std::function<void(MoveListView::ContextAction)>& send, QWidget* parent) {
    auto* menu = new QMenu(parent);
    fill(*menu, entries, send);
    return menu;
}

} // namespace corvane
