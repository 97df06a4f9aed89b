#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>

#include <array>
#include <optional>

class QJsonObject;
class QJsonValue;

namespace corvane {

// The nineteen in-game key actions a user may rebind, in their fixed order.
enum class ShortcutAction {
    navigatePrevious,
    navigateNext,
    jumpPrevMistake,
    jumpNextMistake,
    jumpPrevBranchPoint,
    ghostStepBack,
    ghostStepForward,
    cycleSiblingsNext,
    cycleSiblingsPrev,
    treeSiblingNext,
    treeSiblingPrev,
    variationNext,
    variationPrev,
    cycleHoveredLineUp,
    cycleHoveredLineDown,
    toggleGhost,
    toggleHints,
    toggleBadges,
    exitMode,
};

namespace ShortcutActionInfo {

inline constexpr std::array<ShortcutAction, 19> allCases = {
    ShortcutAction::navigatePrevious,
    ShortcutAction::navigateNext,
    ShortcutAction::jumpPrevMistake,
    ShortcutAction::jumpNextMistake,
    ShortcutAction::jumpPrevBranchPoint,
    ShortcutAction::ghostStepBack,
    ShortcutAction::ghostStepForward,
    ShortcutAction::cycleSiblingsNext,
    ShortcutAction::cycleSiblingsPrev,
    ShortcutAction::treeSiblingNext,
    ShortcutAction::treeSiblingPrev,
    ShortcutAction::variationNext,
    ShortcutAction::variationPrev,
    ShortcutAction::cycleHoveredLineUp,
    ShortcutAction::cycleHoveredLineDown,
    ShortcutAction::toggleGhost,
    ShortcutAction::toggleHints,
    ShortcutAction::toggleBadges,
    ShortcutAction::exitMode,
};

// The case name, which is also its stored form.
QString rawValue(ShortcutAction action);
std::optional<ShortcutAction> fromRawValue(const QString& raw);
// French label shown in the settings and the reference sheet.
QString label(ShortcutAction action);

} // namespace ShortcutActionInfo

// One customisable shortcut: a key name ("left", "tab", "b", "?"…) and four
// modifier bits: Shift 1, Alt 2, Ctrl 4, Meta 8. Other modifiers (keypad)
// have no bit.
struct ShortcutBinding {
    QString key;
    int modifierMask = 0;

    ShortcutBinding() = default;
    ShortcutBinding(QString keyName, int mask) : key(std::move(keyName)), modifierMask(mask) {}
    ShortcutBinding(QString keyName, Qt::KeyboardModifiers modifiers)
        : key(std::move(keyName)), modifierMask(maskOf(modifiers)) {}

    static int maskOf(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers modifiersOf(int mask);
    Qt::KeyboardModifiers modifiers() const { return modifiersOf(modifierMask); }

    // The Qt key of a name: one of the eight named keys, else the key that
    // types the name's character (Qt::Key_unknown for an empty name).
    static Qt::Key qtKey(const QString& keyName);
    // "←", "Tab", "Échap", "Retour", "⌫", else the name upper-cased.
    static QString keyDisplayName(const QString& keyName);
    // The modifiers' names in the order a shortcut shows them, as Qt's French
    // menus write them: "Ctrl", "Alt", "Maj", "Méta".
    static const QStringList& modifierDisplayNames();
    // The Linux form, modifiers first: "Ctrl+Alt+G", "Alt+Maj+Tab", "Échap".
    static QString displayString(const ShortcutBinding& binding);
    QString displayString() const { return displayString(*this); }
    // Whether a pressed Qt key is the named key; modifiers are the caller's
    // business. A character name matches either letter case.
    static bool matches(int pressedKey, const QString& keyName);
    // The whole test: the key and exactly the four modifiers of the mask.
    static bool matchesEvent(int pressedKey, Qt::KeyboardModifiers pressed, const QString& keyName, int mask);

    // {"key": …, "modifierMask": …}; both members are required.
    QJsonObject toJson() const;
    static std::optional<ShortcutBinding> fromJson(const QJsonValue& value);

    friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

inline size_t qHash(const ShortcutBinding& binding, size_t seed = 0) {
    return qHashMulti(seed, binding.key, binding.modifierMask);
}

} // namespace corvane
