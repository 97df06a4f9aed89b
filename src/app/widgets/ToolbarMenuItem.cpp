/*
 * Turns a tree of menu item descriptions into a QMenu, or into lines of text with the same
 * structure. Both walk the items in order and call themselves for submenus.
 */
#include "app/widgets/ToolbarMenuItem.h"

#include "app/look/SymbolIcons.h"

#include <QMenu>
#include <QStringList>

namespace corvane {

QString ToolbarMenuItem::text() const {
    return note.isEmpty() ? title : title + QLatin1Char(' ') + note;
}

// Appends to whatever the menu already holds.
void renderToolbarMenu(QMenu& menu, const ToolbarMenuItems& items) {
    for (const ToolbarMenuItem& item : items) {
        const QIcon icon = item.symbol.isEmpty() ? QIcon() : SymbolIcons::icon(item.symbol);
        switch (item.kind) {
        case ToolbarMenuItem::Kind::divider:
            menu.addSeparator();
            break;
        case ToolbarMenuItem::Kind::section:
            menu.addSection(item.title);
            break;
        case ToolbarMenuItem::Kind::submenu: {
            QMenu* sub = menu.addMenu(icon, item.title);
            sub->setEnabled(item.enabled);
            renderToolbarMenu(*sub, item.children);
            break;
        }
        case ToolbarMenuItem::Kind::action: {
            // A title from a file or a folder name is shown as it is.
            QString text = item.text();
            // Qt reads a single & as a mnemonic mark, so "R&D" is passed as "R&&D" to show as
            // written.
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction* action = menu.addAction(icon, text);
            action->setEnabled(item.enabled);
            // The callable is copied into the connection, so `items` need not outlive this call;
            // an action without one is still listed but does nothing.
            if (item.action)
                QObject::connect(action, &QAction::triggered, &menu, [run = item.action] { run(); });
            break;
        }
        }
    }
}

QStringList outline(const ToolbarMenuItems& items) {
    QStringList out;
    for (const ToolbarMenuItem& item : items) {
        switch (item.kind) {
        case ToolbarMenuItem::Kind::divider:
            out << QStringLiteral("|");
            break;
        case ToolbarMenuItem::Kind::section:
            out << QLatin1Char('[') + item.title + QLatin1Char(']');
            break;
        case ToolbarMenuItem::Kind::submenu:
            out << item.title + QStringLiteral(" >");
            // Each level adds two spaces to lines already indented by the levels below, so a
            // grandchild ends up with four.
            for (const QString& child : outline(item.children))
                out << QStringLiteral("  ") + child;
            break;
        case ToolbarMenuItem::Kind::action:
            out << item.text();
            break;
        }
    }
    return out;
}

} // namespace corvane
