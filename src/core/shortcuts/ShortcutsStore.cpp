/*
 * Keeps the user's key overrides in a map, stores them as JSON in the settings and turns key
 * presses into actions. Lookups try the override first and the default second, so an action
 * missing from the map still has its keys. Construction loads the stored value, and later changes
 * reach listeners through bindingsChanged. setBinding saves by itself, whereas setBindings leaves
 * that to its caller.
 */
#include "core/shortcuts/ShortcutsStore.h"
#include "concurrency/Hook.h"

#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutEntry.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

// Checked first so that a more specific binding wins when overrides overlap.
constexpr std::array<ShortcutAction, 19> resolutionOrder = {
    ShortcutAction::ghostStepBack,      ShortcutAction::ghostStepForward,
    ShortcutAction::cycleHoveredLineUp, ShortcutAction::cycleHoveredLineDown,
    ShortcutAction::treeSiblingPrev,    ShortcutAction::treeSiblingNext,
    ShortcutAction::variationPrev,      ShortcutAction::variationNext,
    ShortcutAction::cycleSiblingsPrev,  ShortcutAction::cycleSiblingsNext,
    ShortcutAction::toggleGhost,        ShortcutAction::toggleHints,
    ShortcutAction::toggleBadges,       ShortcutAction::jumpPrevMistake,
    ShortcutAction::jumpNextMistake,    ShortcutAction::jumpPrevBranchPoint,
    ShortcutAction::navigatePrevious,   ShortcutAction::navigateNext,
    ShortcutAction::exitMode,
};

} // namespace

ShortcutsStore::ShortcutsStore(QObject* parent) : QObject(parent) {
    // A change signalled from here reaches nobody, as no one can have connected yet; read
    // bindings() after construction instead.
    load();
}

namespace {
SharedInstance<ShortcutsStore>& sharedSlot() {
    static SharedInstance<ShortcutsStore> slot;
    return slot;
}
} // namespace

ShortcutsStore& ShortcutsStore::shared() {
    return sharedSlot().getOr([] { return new ShortcutsStore(); });
}

void ShortcutsStore::installShared(ShortcutsStore* instance) {
    sharedSlot().install(instance);
}

void ShortcutsStore::setBindings(const Bindings& bindings) {
    if (bindings == bindings_)
        return;
    bindings_ = bindings;
    emit bindingsChanged();
}

void ShortcutsStore::setBinding(const ShortcutBinding& binding, ShortcutAction action) {
    const auto it = bindings_.find(action);
    // Compares with the stored override, not the effective binding: a first entry equal to the
    // default still counts as a change, because the list marks an action as custom by the presence
    // of its entry.
    const bool changed = it == bindings_.end() || it->second != binding;
    bindings_[action] = binding;
    // Saved before the signal, so a listener that reloads from the settings finds the new value.
    save();
    if (changed)
        emit bindingsChanged();
}

ShortcutsStore::Bindings ShortcutsStore::decode(const QByteArray& stored) {
    Bindings loaded;
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    // Empty or malformed bytes parse to a null document, which is no object, and so give no
    // overrides.
    if (!document.isObject())
        return loaded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto binding = ShortcutBinding::fromJson(it.value());
        // One bad member spoils the whole value: every action keeps its default.
        if (!binding)
            return {};
        // An unknown action name is skipped, but only after its value has parsed: a bad value
        // under an unknown name still discards the whole set.
        if (const auto action = ShortcutActionInfo::fromRawValue(it.key()))
            loaded[*action] = *binding;
    }
    return loaded;
}

void ShortcutsStore::load() {
    // Replaces the whole map, so overrides in memory that were not saved are lost.
    setBindings(decode(Settings::shared().value(QLatin1String(storageKey)).toByteArray()));
}

void ShortcutsStore::save() const {
    QJsonObject object;
    for (const auto& [action, binding] : bindings_)
        object.insert(ShortcutActionInfo::rawValue(action), binding.toJson());
    Settings::shared().setValue(QLatin1String(storageKey),
                                QJsonDocument(object).toJson(QJsonDocument::Compact));
}

const ShortcutsStore::Bindings& ShortcutsStore::defaultBindings() {
    static const Bindings defaults = [] {
        Bindings result;
        // Each action row must carry an action, as it is dereferenced unchecked.
        for (const ShortcutEntry& entry : ShortcutEntry::actionEntries())
            result[*entry.action] = entry.binding();
        return result;
    }();
    return defaults;
}

ShortcutBinding ShortcutsStore::effectiveBinding(ShortcutAction action) const {
    if (const auto it = bindings_.find(action); it != bindings_.end())
        return it->second;
    // The null store selects the default branch of the static overload; passing this instead would
    // recurse without end.
    return effectiveBinding(nullptr, action);
}

ShortcutBinding ShortcutsStore::effectiveBinding(const ShortcutsStore* store, ShortcutAction action) {
    if (store)
        return store->effectiveBinding(action);
    if (const auto it = defaultBindings().find(action); it != defaultBindings().end())
        return it->second;
    return {};
}

std::optional<ShortcutAction> ShortcutsStore::conflictingAction(const ShortcutBinding& binding,
                                                                ShortcutAction excluded) const {
    // Overrides are searched before defaults, so when both match, the action with the override is
    // reported.
    for (const auto& [action, own] : bindings_)
        if (action != excluded && own == binding)
            return action;
    // An override frees the default it replaces: if an action was moved from K to J, K no longer
    // clashes with it, so only actions without an entry count here.
    for (const auto& [action, fallback] : defaultBindings())
        if (action != excluded && !bindings_.contains(action) && fallback == binding)
            return action;
    return std::nullopt;
}

std::optional<ShortcutAction> ShortcutsStore::action(int pressedKey, Qt::KeyboardModifiers pressed,
                                                     bool textEditing) const {
    if (textEditing)
        return std::nullopt;
    // The first match wins, so an action's place in resolutionOrder settles which one runs when
    // two bindings accept the same press.
    for (ShortcutAction candidate : resolutionOrder) {
        const ShortcutBinding binding = effectiveBinding(candidate);
        if (ShortcutBinding::matchesEvent(pressedKey, pressed, binding.key, binding.modifierMask))
            return candidate;
    }
    return std::nullopt;
}

std::optional<ShortcutAction> ShortcutsStore::action(int pressedKey, Qt::KeyboardModifiers pressed,
                                                     bool textEditing, const ShortcutsStore* store) {
    // Null means the shared store here, overrides included, unlike the static effectiveBinding,
    // where it means the defaults.
    return (store ? *store : shared()).action(pressedKey, pressed, textEditing);
}

} // namespace corvane
