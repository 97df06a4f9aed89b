#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QMenu;

namespace corvane {

// One entry of a toolbar menu, built as plain data so that the menus can be
// checked without opening them, then drawn as a QMenu when they open.
struct ToolbarMenuItem {
    enum class Kind { action, submenu, divider, section };

    Kind kind = Kind::action;
    QString title;
    // Already "checkmark" for the current choice, "checkmark.square.fill" or
    // "square" for a cumulated row; empty for no icon.
    QString symbol;
    // A third text after the title, "(primaire)".
    QString note;
    bool enabled = true;
    std::vector<ToolbarMenuItem> children;
    std::function<void()> action;

    static ToolbarMenuItem divider() {
        ToolbarMenuItem made;
        made.kind = Kind::divider;
        return made;
    }
    static ToolbarMenuItem section(QString title) {
        ToolbarMenuItem made;
        made.kind = Kind::section;
        made.title = std::move(title);
        return made;
    }
    static ToolbarMenuItem submenu(QString title, QString symbol, std::vector<ToolbarMenuItem> children) {
        ToolbarMenuItem made;
        made.kind = Kind::submenu;
        made.title = std::move(title);
        made.symbol = std::move(symbol);
        made.children = std::move(children);
        return made;
    }
    static ToolbarMenuItem item(QString title, QString symbol, std::function<void()> action,
                                bool enabled = true) {
        ToolbarMenuItem made;
        made.title = std::move(title);
        made.symbol = std::move(symbol);
        made.enabled = enabled;
        made.action = std::move(action);
        return made;
    }

    // The text the menu shows: the title, then the note.
    QString text() const;
};

using ToolbarMenuItems = std::vector<ToolbarMenuItem>;

// Appends the items to the menu, submenus as child menus.
void renderToolbarMenu(QMenu& menu, const ToolbarMenuItems& items);

// "Title", "|" for a divider, "[Section]", "Submenu >" then its children
// indented by two spaces: a compact form to compare whole menus in tests.
QStringList outline(const ToolbarMenuItems& items);

} // namespace corvane
