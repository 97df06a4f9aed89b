/*
 * Checks the shortcut catalogue, the translation between Qt key events and stored bindings, and
 * the store that lays the user's entries over the defaults. Loading tests write JSON into the
 * settings first and build a store afterwards, since the store under test reads that value. Saving
 * tests go the other way: they change a binding through the store and read the settings back.
 * Lookup and conflict search both work on the effective bindings, meaning the user's entry where
 * there is one and the default otherwise.
 */
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutEntry.h"
#include "core/shortcuts/ShortcutsStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace corvane {
namespace {

using A = ShortcutAction;

// Writes beneath the store, so a test can plant values that the store would not produce itself.
void storeRaw(const QByteArray& json) {
    Settings::shared().setValue(QLatin1String(ShortcutsStore::storageKey), json);
}

// Text that does not parse gives an empty object here, so a failed save shows up as missing keys.
QJsonObject storedObject() {
    return QJsonDocument::fromJson(
               Settings::shared().value(QLatin1String(ShortcutsStore::storageKey)).toByteArray())
        .object();
}

TEST(ShortcutCatalogue, RowsLabelsAndDisplay) {
    // The 49 rows are the 30 menu commands plus the 19 actions; adding an entry of either kind
    // means changing two counts here.
    ASSERT_EQ(ShortcutEntry::all().size(), 49u);
    EXPECT_EQ(ShortcutEntry::all().front().id, "newGame");
    EXPECT_EQ(ShortcutEntry::all().back().action, A::exitMode);
    EXPECT_EQ(ShortcutEntry::menuEntries().size(), 30u);
    ASSERT_EQ(ShortcutEntry::actionEntries().size(), 19u);
    // Other code indexes the action entries by enum value, which works only while both lists keep
    // the same order.
    for (std::size_t i = 0; i < 19; ++i)
        EXPECT_EQ(ShortcutEntry::actionEntries()[i].action, ShortcutActionInfo::allCases[i]);
    EXPECT_EQ(ShortcutActionInfo::label(A::ghostStepBack), QStringLiteral("Aperçu : reculer d'un coup"));
    EXPECT_EQ(ShortcutActionInfo::fromRawValue("toggleBadges"), A::toggleBadges);
    // Raw names are case sensitive, and an unknown one gives no action.
    EXPECT_FALSE(ShortcutActionInfo::fromRawValue("ToggleBadges"));
    EXPECT_EQ(ShortcutCategoryInfo::rawValue(ShortcutCategory::edit), QStringLiteral("Édition"));

    // The desktop keeps Alt+Tab: the tree-sibling pair takes Ctrl.
    const auto& defaults = ShortcutsStore::defaultBindings();
    EXPECT_EQ(defaults.at(A::treeSiblingPrev), ShortcutBinding("tab", 5));
    EXPECT_EQ(defaults.at(A::treeSiblingPrev).displayString(), QStringLiteral("Ctrl+Maj+Tab"));
    // Each mask is spelled out bit by bit: 12 is 4 + 8 and shows as Ctrl+Méta. A binding with
    // modifiers but no key shows the modifiers alone, without a trailing plus.
    const struct {
        ShortcutBinding binding;
        const char* shown;
    } shown[] = {
        {{"g", 6}, "Ctrl+Alt+G"}, {{"escape", 0}, "Échap"}, {{"s", 12}, "Ctrl+Méta+S"}, {{"?", 4}, "Ctrl+?"},
        {{"right", 4}, "Ctrl+→"}, {{"", 1}, "Maj"},         {{"delete", 0}, "⌫"},
    };
    for (const auto& row : shown)
        EXPECT_EQ(row.binding.displayString(), QString::fromUtf8(row.shown)) << row.shown;
}

TEST(ShortcutCatalogue, KeyTests) {
    // Keypad flags are no modifier bit.
    EXPECT_EQ(ShortcutBinding::maskOf(Qt::ShiftModifier | Qt::KeypadModifier | Qt::ControlModifier), 5);
    EXPECT_TRUE(ShortcutBinding::matches(Qt::Key_I, "i"));
    // Qt reports Shift+Tab as Key_Backtab, so both key codes have to match "tab".
    EXPECT_TRUE(ShortcutBinding::matches(Qt::Key_Backtab, "tab"));
    // Key_Enter is the keypad key and differs from Key_Return.
    EXPECT_FALSE(ShortcutBinding::matches(Qt::Key_Enter, "return"));
    // An action left without keys holds an empty key, which must not match any press.
    EXPECT_FALSE(ShortcutBinding::matches(Qt::Key_A, ""));
    EXPECT_TRUE(ShortcutBinding::matchesEvent(Qt::Key_Left, Qt::KeypadModifier, "left", 0));
    EXPECT_TRUE(ShortcutBinding::matchesEvent(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "s", 5));
    // The masks must be equal: a press with mask 5 contains Ctrl but does not match a binding with
    // mask 4.
    EXPECT_FALSE(ShortcutBinding::matchesEvent(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "s", 4));
    // The name "delete" stands for the Backspace key, in line with the ⌫ it is displayed as.
    EXPECT_EQ(ShortcutBinding::qtKey("delete"), Qt::Key_Backspace);
    EXPECT_EQ(ShortcutBinding::qtKey("?"), Qt::Key_Question);
    // Both fields are required, while an unknown extra field is ignored.
    EXPECT_FALSE(ShortcutBinding::fromJson(QJsonObject{{"key", "b"}}));
    EXPECT_EQ(ShortcutBinding::fromJson(QJsonObject{{"key", "b"}, {"modifierMask", 2}, {"x", 1}}),
              ShortcutBinding("b", 2));
}

class ShortcutsStoreTest : public ::testing::Test {
  protected:
    test::ScopedSettings settings;
};

TEST_F(ShortcutsStoreTest, DefaultsResolve) {
    ShortcutsStore store;
    // The Right and Tab rows differ only in modifiers, so they show that one key can serve several
    // actions. Caps Lock sets no modifier in Qt, so that B still has mask 0, whereas Shift+B has
    // mask 1 and finds nothing.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<A> action;
    } presses[] = {
        {Qt::Key_Right, Qt::ShiftModifier, A::ghostStepForward},
        {Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier, A::jumpNextMistake},
        {Qt::Key_Right, Qt::KeypadModifier, A::navigateNext},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, A::treeSiblingPrev},
        {Qt::Key_Backtab, Qt::ShiftModifier, A::cycleSiblingsPrev},
        {Qt::Key_Tab, Qt::ControlModifier, A::treeSiblingNext},
        {Qt::Key_Escape, Qt::NoModifier, A::exitMode},
        {Qt::Key_B, Qt::NoModifier, A::toggleBadges}, // B typed with Caps Lock
        {Qt::Key_B, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, A::toggleGhost},
        {Qt::Key_Return, Qt::NoModifier, std::nullopt},
    };
    for (const auto& press : presses)
        EXPECT_EQ(store.action(press.key, press.modifiers, false), press.action) << press.key;
    // Unmodified Right would give navigateNext; setting the third argument suppresses it.
    EXPECT_FALSE(store.action(Qt::Key_Right, Qt::NoModifier, true));
}

TEST_F(ShortcutsStoreTest, LoadingOverrides) {
    storeRaw(R"({"toggleHints":{"key":"b","modifierMask":0}})");
    // Plain B is also the default of toggleBadges. When a user entry and another action's default
    // claim the same key, the user entry wins.
    EXPECT_EQ(ShortcutsStore().action(Qt::Key_B, Qt::NoModifier, false), A::toggleHints);

    // An unknown action name is skipped without harming its neighbours, and it is gone from the
    // settings after the next save.
    storeRaw(R"({"noSuchAction":{"key":"x","modifierMask":0},"exitMode":{"key":"q","modifierMask":2}})");
    ShortcutsStore store;
    ASSERT_EQ(store.bindings().size(), 1u);
    EXPECT_EQ(store.bindings().at(A::exitMode), ShortcutBinding("q", 2));
    store.setBinding(ShortcutBinding("n", 0), A::navigateNext);
    EXPECT_EQ(storedObject().keys(), (QStringList{"exitMode", "navigateNext"}));

    // Unlike an unknown name, a malformed binding discards the whole value: the valid exitMode
    // entry is lost along with the one lacking a mask.
    storeRaw(R"({"exitMode":{"key":"q","modifierMask":2},"navigateNext":{"key":"n"}})");
    EXPECT_TRUE(ShortcutsStore().bindings().empty());
    // Only the four modifier bits are a mask; anything else, however large, spoils the value.
    for (const char* mask : {"1e10", "-1", "1099511627776", "16", "2.5", "1e400"}) {
        // 16 is the first value past the four bits, whose sum is 15. 1099511627776 is 2 to the
        // power 40, whose low 32 bits are all zero, so a careless narrowing would turn it into a
        // valid mask of 0.
        storeRaw(
            QByteArray(
                R"({"exitMode":{"key":"q","modifierMask":2},"navigateNext":{"key":"n","modifierMask":)") +
            mask + "}}");
        EXPECT_TRUE(ShortcutsStore().bindings().empty()) << mask;
        // Escape reaches exitMode only through the default, which shows that the stored Alt+Q was
        // dropped too.
        EXPECT_EQ(ShortcutsStore().action(Qt::Key_Escape, Qt::NoModifier, false), A::exitMode) << mask;
    }
    storeRaw("not json");
    EXPECT_TRUE(ShortcutsStore().bindings().empty());
    // Loading leaves an unreadable value in place instead of overwriting it.
    EXPECT_EQ(Settings::shared().value(QLatin1String(ShortcutsStore::storageKey)).toByteArray(), "not json");
}

TEST_F(ShortcutsStoreTest, SetBindingSavesAtOnceAndAnnounces) {
    ShortcutsStore store;
    QSignalSpy changed(&store, &ShortcutsStore::bindingsChanged);
    store.setBinding(ShortcutBinding("n", 2), A::jumpNextMistake);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedObject().value("jumpNextMistake").toObject(),
              (QJsonObject{{"key", "n"}, {"modifierMask", 2}}));
    EXPECT_EQ(store.effectiveBinding(A::jumpNextMistake), ShortcutBinding("n", 2));
    EXPECT_EQ(store.action(Qt::Key_N, Qt::AltModifier, false), A::jumpNextMistake);
    // Setting the same bindings again is no change, so no second signal follows.
    store.setBindings(store.bindings());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ShortcutsStoreTest, ConflictSearch) {
    ShortcutsStore store;
    const ShortcutBinding right("right", 0);
    // An action does not conflict with itself.
    EXPECT_FALSE(store.conflictingAction(right, A::navigateNext));
    EXPECT_EQ(store.conflictingAction(right, A::jumpNextMistake), A::navigateNext);
    // A menu command's keys are not searched.
    EXPECT_FALSE(store.conflictingAction(ShortcutBinding("s", 4), A::toggleBadges));
    store.setBinding(ShortcutBinding("n", 0), A::navigateNext);
    // Once navigateNext moves to N, its default no longer counts as held, so Right is free for
    // others.
    EXPECT_FALSE(store.conflictingAction(right, A::jumpNextMistake));
    EXPECT_EQ(store.conflictingAction(ShortcutBinding("n", 0), A::toggleBadges), A::navigateNext);
}

} // namespace
} // namespace corvane
