/*
 * Groups the shortcut catalogue into sections and decides which keys and which text a row shows,
 * taking an action's keys from the store and a menu command's from the row itself.
 */
#include "core/shortcuts/ShortcutReference.h"

namespace corvane::ShortcutReference {

std::vector<ShortcutSection> sections(const std::vector<ShortcutEntry>& catalogue) {
    std::vector<ShortcutSection> result;
    for (ShortcutCategory category : ShortcutCategoryInfo::allCases) {
        ShortcutSection section{category, {}};
        // The section keeps pointers into the catalogue, so the vector passed in must outlive the
        // result and must not reallocate meanwhile.
        for (const ShortcutEntry& entry : catalogue)
            if (entry.category == category)
                section.entries.push_back(&entry);
        if (!section.entries.empty())
            result.push_back(std::move(section));
    }
    return result;
}

ShortcutBinding shownBinding(const ShortcutEntry& entry, const ShortcutsStore* store) {
    if (!entry.action)
        return entry.binding();
    return ShortcutsStore::effectiveBinding(store, *entry.action);
}

QString description(const ShortcutEntry& entry) {
    if (entry.action)
        return ShortcutActionInfo::label(*entry.action);
    return entry.menuLabel.value_or(entry.id);
}

} // namespace corvane::ShortcutReference
