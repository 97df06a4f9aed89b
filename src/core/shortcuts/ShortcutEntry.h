#pragma once

#include "core/shortcuts/ShortcutBinding.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

// The sections of the shortcut catalogue, in their order.
enum class ShortcutCategory { file, edit, game, navigation, analysis, view, help };

namespace ShortcutCategoryInfo {
inline constexpr std::array<ShortcutCategory, 7> allCases = {
    ShortcutCategory::file,     ShortcutCategory::edit, ShortcutCategory::game, ShortcutCategory::navigation,
    ShortcutCategory::analysis, ShortcutCategory::view, ShortcutCategory::help};
// The section title: "Fichier", "Édition", "Partie", "Navigation"…
QString rawValue(ShortcutCategory category);
std::optional<ShortcutCategory> fromRawValue(const QString& raw);
} // namespace ShortcutCategoryInfo

// One row of the catalogue of documented shortcuts: a fixed menu command
// (with its menu label) or a customisable action (with its default keys).
struct ShortcutEntry {
    QString id;
    ShortcutCategory category = ShortcutCategory::file;
    std::optional<QString> menuLabel;
    QString key;
    Qt::KeyboardModifiers modifiers;
    std::optional<ShortcutAction> action;

    ShortcutBinding binding() const { return ShortcutBinding(key, modifiers); }
    Qt::Key qtKey() const { return ShortcutBinding::qtKey(key); }
    QString displayString() const { return binding().displayString(); }

    // The 29 menu commands, in menu order.
    static const std::vector<ShortcutEntry>& menuEntries();
    // One row per action, in the actions' order, with its default keys.
    static const std::vector<ShortcutEntry>& actionEntries();
    // Menu rows, then action rows.
    static const std::vector<ShortcutEntry>& all();
    // The menu row with that id, nothing for another id.
    static const ShortcutEntry* menuEntry(const QString& id);
};

} // namespace corvane
