/*
 * Turns shortcuts between their stored, displayed and pressed forms. Actions map to a stable
 * stored name and a French label. A binding keeps a key name and a modifier mask; the table of
 * named keys is looked up first, and other names are taken as the character they type. Key events
 * are compared with such a name and mask, and JSON read back is checked before a binding is built
 * from it.
 */
#include "core/shortcuts/ShortcutBinding.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace corvane {

namespace ShortcutActionInfo {

// These strings also serve as the ids of the action rows in ShortcutEntry. Renaming one makes
// fromRawValue refuse the old spelling, so a name already stored would no longer be found. The
// switch has no default, which lets the compiler warn about an action left out; the final return
// covers a value outside the enum.
QString rawValue(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::navigatePrevious:
        return QStringLiteral("navigatePrevious");
    case ShortcutAction::navigateNext:
        return QStringLiteral("navigateNext");
    case ShortcutAction::jumpPrevMistake:
        return QStringLiteral("jumpPrevMistake");
    case ShortcutAction::jumpNextMistake:
        return QStringLiteral("jumpNextMistake");
    case ShortcutAction::jumpPrevBranchPoint:
        return QStringLiteral("jumpPrevBranchPoint");
    case ShortcutAction::ghostStepBack:
        return QStringLiteral("ghostStepBack");
    case ShortcutAction::ghostStepForward:
        return QStringLiteral("ghostStepForward");
    case ShortcutAction::cycleSiblingsNext:
        return QStringLiteral("cycleSiblingsNext");
    case ShortcutAction::cycleSiblingsPrev:
        return QStringLiteral("cycleSiblingsPrev");
    case ShortcutAction::treeSiblingNext:
        return QStringLiteral("treeSiblingNext");
    case ShortcutAction::treeSiblingPrev:
        return QStringLiteral("treeSiblingPrev");
    case ShortcutAction::variationNext:
        return QStringLiteral("variationNext");
    case ShortcutAction::variationPrev:
        return QStringLiteral("variationPrev");
    case ShortcutAction::cycleHoveredLineUp:
        return QStringLiteral("cycleHoveredLineUp");
    case ShortcutAction::cycleHoveredLineDown:
        return QStringLiteral("cycleHoveredLineDown");
    case ShortcutAction::toggleGhost:
        return QStringLiteral("toggleGhost");
    case ShortcutAction::toggleHints:
        return QStringLiteral("toggleHints");
    case ShortcutAction::toggleBadges:
        return QStringLiteral("toggleBadges");
    case ShortcutAction::exitMode:
        return QStringLiteral("exitMode");
    }
    return {};
}

// Searches allCases and compares exact spelling, so reading is the inverse of rawValue without a
// second table. An action missing from allCases could be written but not read back.
std::optional<ShortcutAction> fromRawValue(const QString& raw) {
    for (ShortcutAction action : allCases)
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

QString label(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::navigatePrevious:
        return QStringLiteral("Coup précédent");
    case ShortcutAction::navigateNext:
        return QStringLiteral("Coup suivant");
    case ShortcutAction::jumpPrevMistake:
        return QStringLiteral("Faute précédente");
    case ShortcutAction::jumpNextMistake:
        return QStringLiteral("Faute suivante");
    case ShortcutAction::jumpPrevBranchPoint:
        return QStringLiteral("Branche précédente (coups alternatifs)");
    case ShortcutAction::ghostStepBack:
        return QStringLiteral("Aperçu : reculer d'un coup");
    case ShortcutAction::ghostStepForward:
        return QStringLiteral("Aperçu : avancer d'un coup");
    case ShortcutAction::cycleSiblingsNext:
        return QStringLiteral("Variante / ligne suivante");
    case ShortcutAction::cycleSiblingsPrev:
        return QStringLiteral("Variante / ligne précédente");
    case ShortcutAction::treeSiblingNext:
        return QStringLiteral("Arbre : variante suivante (même en Aperçu)");
    case ShortcutAction::treeSiblingPrev:
        return QStringLiteral("Arbre : variante précédente (même en Aperçu)");
    case ShortcutAction::variationNext:
        return QStringLiteral("Variante suivante");
    case ShortcutAction::variationPrev:
        return QStringLiteral("Variante précédente");
    case ShortcutAction::cycleHoveredLineUp:
        return QStringLiteral("Survoler la ligne précédente");
    case ShortcutAction::cycleHoveredLineDown:
        return QStringLiteral("Survoler la ligne suivante");
    case ShortcutAction::toggleGhost:
        return QStringLiteral("Aperçu : dérouler / replier la ligne");
    case ShortcutAction::toggleHints:
        return QStringLiteral("Flèches : mode suivant");
    case ShortcutAction::toggleBadges:
        return QStringLiteral("Badges de classification");
    case ShortcutAction::exitMode:
        return QStringLiteral("Quitter mode / annuler");
    }
    return {};
}

} // namespace ShortcutActionInfo

namespace {

// `name` is the spelling kept in bindings and is plain ASCII; `display` holds UTF-8 and must be
// decoded as such, or "←" and "Échap" come out garbled.
struct NamedKey {
    const char* name;
    Qt::Key key;
    const char* display;
};

// "delete" names the key that erases backwards: Backspace.
const std::array<NamedKey, 8> namedKeys = {{
    {"left", Qt::Key_Left, "←"},
    {"right", Qt::Key_Right, "→"},
    {"up", Qt::Key_Up, "↑"},
    {"down", Qt::Key_Down, "↓"},
    {"tab", Qt::Key_Tab, "Tab"},
    {"escape", Qt::Key_Escape, "Échap"},
    {"return", Qt::Key_Return, "Retour"},
    {"delete", Qt::Key_Backspace, "⌫"},
}};

// The comparison is case-sensitive: "left" is found, "Left" is not, and callers then treat it as a
// character name. The pointer leads into the constant table, so nobody frees it.
const NamedKey* namedKey(const QString& name) {
    for (const NamedKey& k : namedKeys)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// Events can also carry the keypad flag. Masking with these four keeps it out of the comparison in
// matchesEvent; otherwise a key pressed with that flag would never equal a mask's modifiers.
constexpr Qt::KeyboardModifiers fourModifiers =
    Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;

} // namespace

// Ctrl+Maj gives 4 + 1 = 5. The bits are this program's own numbering and go into the JSON, so
// they must keep their values and stay in step with modifiersOf.
int ShortcutBinding::maskOf(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= 1;
    if (modifiers & Qt::AltModifier)
        mask |= 2;
    if (modifiers & Qt::ControlModifier)
        mask |= 4;
    if (modifiers & Qt::MetaModifier)
        mask |= 8;
    return mask;
}

// Inverse of maskOf for masks 0 to 15; higher bits are ignored.
Qt::KeyboardModifiers ShortcutBinding::modifiersOf(int mask) {
    Qt::KeyboardModifiers modifiers;
    if (mask & 1)
        modifiers |= Qt::ShiftModifier;
    if (mask & 2)
        modifiers |= Qt::AltModifier;
    if (mask & 4)
        modifiers |= Qt::ControlModifier;
    if (mask & 8)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// "b" becomes 'B', 0x42, which is Qt::Key_B, and "?" becomes 0x3F, Qt::Key_Question. Only the
// first character counts for a name outside the table.
Qt::Key ShortcutBinding::qtKey(const QString& keyName) {
    if (const NamedKey* k = namedKey(keyName))
        return k->key;
    if (keyName.isEmpty())
        return Qt::Key_unknown;
    // Qt names letter keys by their upper-case code.
    return static_cast<Qt::Key>(keyName.front().toUpper().unicode());
}

QString ShortcutBinding::keyDisplayName(const QString& keyName) {
    if (const NamedKey* k = namedKey(keyName))
        return QString::fromUtf8(k->display);
    return keyName.toUpper();
}

// displayString picks names by position, so this order and its `bits` array must change together.
const QStringList& ShortcutBinding::modifierDisplayNames() {
    static const QStringList names{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Maj"),
                                   QStringLiteral("Méta")};
    return names;
}

QString ShortcutBinding::displayString(const ShortcutBinding& binding) {
    QStringList parts;
    // The mask's bits of Ctrl, Alt, Maj and Méta, in the order they are shown.
    const int bits[] = {4, 2, 1, 8};
    // With mask 5 and key "tab", bit 4 adds "Ctrl", bit 2 is clear, bit 1 adds "Maj" and bit 8 is
    // clear, giving "Ctrl+Maj+Tab". An empty key leaves the modifiers alone, without a trailing
    // plus.
    for (int i = 0; i < 4; ++i)
        if (binding.modifierMask & bits[i])
            parts << modifierDisplayNames()[i];
    const QString key = keyDisplayName(binding.key);
    if (!key.isEmpty())
        parts << key;
    return parts.join(QLatin1Char('+'));
}

bool ShortcutBinding::matches(int pressedKey, const QString& keyName) {
    if (const NamedKey* k = namedKey(keyName)) {
        // Shift+Tab reaches widgets as Backtab.
        if (k->key == Qt::Key_Tab && pressedKey == Qt::Key_Backtab)
            return true;
        return pressedKey == k->key;
    }
    // Qt numbers its non-character keys from 0x01000000 up, so anything past 0xFFFF is no single
    // QChar. Within the range, Key_B (0x42) becomes "b" and matches both "b" and "B".
    if (keyName.isEmpty() || pressedKey <= 0 || pressedKey > 0xFFFF)
        return false;
    return QString(QChar(pressedKey)).toLower() == keyName.toLower();
}

bool ShortcutBinding::matchesEvent(int pressedKey, Qt::KeyboardModifiers pressed, const QString& keyName,
                                   int mask) {
    // Equality, not inclusion: a binding with mask 4 refuses Ctrl+Maj as well as the bare key. For
    // "tab" with mask 1, Shift+Tab arrives as Backtab with Shift still set, so the modifiers agree
    // here and matches() accepts the key.
    if ((pressed & fourModifiers) != modifiersOf(mask))
        return false;
    return matches(pressedKey, keyName);
}

QJsonObject ShortcutBinding::toJson() const {
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("modifierMask"), modifierMask}};
}

std::optional<ShortcutBinding> ShortcutBinding::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue mask = object.value(QStringLiteral("modifierMask"));
    if (!key.isString() || !mask.isDouble())
        return std::nullopt;
    // Compared before any cast: a number past int's range would make the cast undefined.
    const double number = mask.toDouble();
    // 15 is all four bits set. Thus 6 passes as Alt+Ctrl, while 16, -1 and 2.5 are refused. The
    // negated range test also refuses NaN, for which each comparison is false.
    if (!(number >= 0 && number <= 15) || number != std::floor(number))
        return std::nullopt;
    // The key's text is not checked: an unknown or empty name still gives a binding, and matches()
    // returns false for the empty one.
    return ShortcutBinding(key.toString(), static_cast<int>(number));
}

} // namespace corvane
