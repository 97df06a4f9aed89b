#pragma once

#include "core/shortcuts/ShortcutEntry.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <vector>

namespace corvane {

// The catalogue by section, for the shortcuts reference.
struct ShortcutSection {
    ShortcutCategory category;
    // In catalogue order; never empty.
    std::vector<const ShortcutEntry*> entries;
};

namespace ShortcutReference {

// Sections in category order; a category without rows has none.
std::vector<ShortcutSection> sections(const std::vector<ShortcutEntry>& catalogue = ShortcutEntry::all());
// A menu row shows its own fixed keys; an action row the user's keys, else the default.
ShortcutBinding shownBinding(const ShortcutEntry& entry, const ShortcutsStore* store);
// The action's label, else the menu label, else the id as it is.
QString description(const ShortcutEntry& entry);

} // namespace ShortcutReference

} // namespace corvane
