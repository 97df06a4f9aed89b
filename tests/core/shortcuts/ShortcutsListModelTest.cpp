/*
 * Drives the shortcuts list the way a settings page would: a test starts recording on an action,
 * hands the model a key binding, then checks what the model shows and what the store ends up
 * holding. The model sits on top of the store, so a recorded key reaches the store only when no
 * other action holds it; otherwise a conflict stays pending until it is replaced or cancelled.
 * Setup calls go straight to the store, which makes no such check. The last test covers the
 * read-only reference, which groups catalogue entries into sections and resolves the keys to show.
 */
#include "core/shortcuts/ShortcutsListModel.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutReference.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace corvane {
namespace {

using A = ShortcutAction;

// The second argument is a sum of modifier bits: Shift is 1, Alt is 2, Ctrl is 4 and Meta is 8. So
// 4 is Ctrl alone, 6 is Ctrl+Alt (4 + 2) and 0 is the bare key.
const ShortcutBinding ctrlRight("right", 4);
const ShortcutBinding ctrlAltRight("right", 6);
const ShortcutBinding right("right", 0);

class ShortcutsList : public ::testing::Test {
  protected:
    // The order of these members matters: each is built after the ones above it and destroyed
    // before them. The model needs a live store, and the tester needs a live model.
    test::ScopedSettings scoped;
    ShortcutsStore store;
    ShortcutsListModel model{store};
    // With Fatal reporting, a breach of the item model contract aborts the run at the moment it
    // happens, so each test also checks the change signals without asserting them.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Looks the row up by action, so a test does not depend on where the action stands in the
    // list.
    QVariant at(A action, int role) { return model.index(model.rowOf(action)).data(role); }
    bool custom(A action) { return at(action, ShortcutsListModel::customRole).toBool(); }
};

TEST_F(ShortcutsList, RowsAreTheNineteenActionsWithTheirCaps) {
    ASSERT_EQ(model.rowCount(), 19);
    EXPECT_EQ(model.index(0).data().toString(), "Coup précédent");
    EXPECT_EQ(model.index(18).data(ShortcutsListModel::actionRole).toString(), "exitMode");
    EXPECT_EQ(at(A::treeSiblingPrev, ShortcutsListModel::capsRole).toStringList(),
              (QStringList{"Ctrl", "Maj", "Tab"}));
    EXPECT_FALSE(model.hasUserEntries());
    for (int row = 0; row < 19; ++row)
        EXPECT_FALSE(model.index(row).data(ShortcutsListModel::customRole).toBool());

    // Splitting on every plus sign would break "Ctrl++", where the last plus is the key itself.
    // "Majuscule" stays whole because a modifier counts only when a plus follows it, and empty
    // text still yields one empty cap.
    const std::pair<const char*, QStringList> cases[] = {
        {"Ctrl+Maj+K", {"Ctrl", "Maj", "K"}},
        {"Retour", {"Retour"}},
        {"", {""}},
        {"Ctrl+Alt+Maj+Méta+G", {"Ctrl", "Alt", "Maj", "Méta", "G"}},
        {"Ctrl++", {"Ctrl", "+"}},
        {"Majuscule", {"Majuscule"}},
    };
    for (const auto& [text, caps] : cases)
        EXPECT_EQ(ShortcutsListModel::keyCaps(QString::fromUtf8(text)), caps) << text;
}

TEST_F(ShortcutsList, ARecordedKeyIsStoredUnlessAnotherActionHoldsIt) {
    QSignalSpy recording(&model, &ShortcutsListModel::recordingActionChanged);
    model.startRecording(A::jumpPrevMistake);
    EXPECT_TRUE(at(A::jumpPrevMistake, ShortcutsListModel::recordingRole).toBool());
    // Moving to another row stores nothing for the first.
    model.startRecording(A::toggleHints);
    EXPECT_FALSE(at(A::jumpPrevMistake, ShortcutsListModel::recordingRole).toBool());
    model.startRecording(A::jumpPrevMistake);

    // Ctrl+Right is the default of jumpNextMistake. The store is empty at this point, so the
    // conflict shows that defaults count as held keys, not just user entries.
    model.applyRecorded(ctrlRight);
    ASSERT_TRUE(model.conflict());
    EXPECT_EQ(model.conflict()->conflictsWith, A::jumpNextMistake);
    EXPECT_EQ(
        ShortcutsListModel::conflictMessage(*model.conflict()),
        QStringLiteral("«\u00A0Ctrl+→\u00A0» est déjà assigné à «\u00A0Faute suivante\u00A0». Remplacer ?"));
    EXPECT_TRUE(store.bindings().empty()) << "nothing stored behind the alert";
    EXPECT_EQ(model.recordingAction(), A::jumpPrevMistake);
    // Cancelling must drop the pending conflict together with the recording, or the alert would
    // outlive the action it asks about.
    model.cancelRecording();
    EXPECT_FALSE(model.conflict());
    EXPECT_FALSE(model.recordingAction());
    EXPECT_TRUE(store.bindings().empty());

    // Its own keys raise nothing and become an entry of the user's.
    model.startRecording(A::jumpPrevMistake);
    // Ctrl+Left equals the default, yet it is stored. The custom role therefore reports that an
    // entry exists, not that its value differs from the default.
    model.applyRecorded(ShortcutBinding("left", 4));
    EXPECT_FALSE(model.conflict());
    EXPECT_FALSE(model.recordingAction());
    EXPECT_TRUE(custom(A::jumpPrevMistake));
    EXPECT_TRUE(model.hasUserEntries());

    model.startRecording(A::toggleHints);
    model.applyRecorded(ShortcutBinding("h", 0));
    EXPECT_EQ(store.effectiveBinding(A::toggleHints), ShortcutBinding("h", 0));
    EXPECT_EQ(at(A::toggleHints, ShortcutsListModel::capsRole).toStringList(), QStringList{"H"});
    // Five starts, one cancel and two accepted keys change the recording action eight times. The
    // test asks for a lower bound rather than the exact number of signals.
    EXPECT_GE(recording.count(), 6);
}

TEST_F(ShortcutsList, ReplacingGivesTheOtherActionItsDefaultOrNoKeysNeverTheSameOnes) {
    // The other action holds keys of its own: it goes back to its default.
    store.setBinding(ctrlAltRight, A::jumpNextMistake);
    model.startRecording(A::jumpPrevMistake);
    model.applyRecorded(ctrlAltRight);
    ASSERT_TRUE(model.conflict());
    // The recorded action takes the key and the loser falls back to Ctrl+Right, which is free.
    // Replacing also ends the recording.
    model.replaceConflicting();
    EXPECT_EQ(store.effectiveBinding(A::jumpPrevMistake), ctrlAltRight);
    EXPECT_EQ(store.effectiveBinding(A::jumpNextMistake), ctrlRight);
    EXPECT_FALSE(model.conflict());
    EXPECT_FALSE(model.recordingAction());

    // Its default is the very key proposed: it is left with none.
    model.startRecording(A::navigatePrevious);
    model.applyRecorded(right);
    ASSERT_TRUE(model.conflict());
    EXPECT_EQ(model.conflict()->conflictsWith, A::navigateNext);
    model.replaceConflicting();
    EXPECT_EQ(store.effectiveBinding(A::navigatePrevious), right);
    // Falling back to the default would hand Right straight back to navigateNext and leave two
    // actions on one key. An empty binding is stored instead, and it shows as a single empty cap.
    EXPECT_EQ(store.effectiveBinding(A::navigateNext), ShortcutBinding());
    EXPECT_EQ(at(A::navigateNext, ShortcutsListModel::capsRole).toStringList(), QStringList{""});
    for (A action : ShortcutActionInfo::allCases) {
        if (action != A::navigatePrevious) {
            EXPECT_NE(store.effectiveBinding(action), right)
                << ShortcutActionInfo::rawValue(action).toStdString();
        }
    }

    // Its default is held by a third action: none either.
    store.setBinding(ShortcutBinding("g", 6), A::toggleHints);
    store.setBinding(ShortcutBinding("x", 0), A::toggleGhost);
    model.startRecording(A::toggleBadges);
    model.applyRecorded(ShortcutBinding("x", 0));
    model.replaceConflicting();
    EXPECT_EQ(store.effectiveBinding(A::toggleGhost), ShortcutBinding());
}

TEST_F(ShortcutsList, RestoringTheDefaultGoesThroughTheConflictCheck) {
    store.setBinding(ShortcutBinding("h", 0), A::toggleHints);
    model.startRecording(A::toggleHints);
    // Takes no argument: it works on the action being recorded, so startRecording has to come
    // first.
    model.restoreDefault();
    EXPECT_EQ(store.effectiveBinding(A::toggleHints), ShortcutBinding("i", 0));
    EXPECT_TRUE(custom(A::toggleHints)) << "kept as an entry of the user's";
    EXPECT_FALSE(model.recordingAction());

    // Its default now belongs to another action.
    store.setBinding(ShortcutBinding("b", 1), A::toggleBadges);
    store.setBinding(ShortcutBinding("b", 0), A::toggleHints);
    store.setBinding(ShortcutBinding("i", 0), A::toggleBadges);
    model.startRecording(A::toggleHints);
    model.restoreDefault();
    ASSERT_TRUE(model.conflict());
    EXPECT_EQ(model.conflict()->conflictsWith, A::toggleBadges);
    // The conflict blocks the restore, so toggleHints keeps B until the user decides.
    EXPECT_EQ(store.effectiveBinding(A::toggleHints), ShortcutBinding("b", 0));
}

TEST_F(ShortcutsList, ResetAllStoresEveryDefaultAsTheUsersAndKeepsIt) {
    QSignalSpy entries(&model, &ShortcutsListModel::userEntriesChanged);
    model.resetAll();
    // All nineteen entries go in as one change; storing them one at a time would announce more
    // than once.
    EXPECT_EQ(entries.count(), 1);
    EXPECT_EQ(store.bindings(), ShortcutsStore::defaultBindings());
    for (int row = 0; row < 19; ++row)
        EXPECT_TRUE(model.index(row).data(ShortcutsListModel::customRole).toBool()) << row;
    // A second store has only the saved settings to read from, so finding nineteen entries proves
    // that the reset was written out.
    ShortcutsStore reread;
    EXPECT_EQ(reread.bindings().size(), 19u);
}

TEST(ShortcutReference, SectionsInCategoryOrderWithoutEmptyOnes) {
    const auto sections = ShortcutReference::sections();
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().category, ShortcutCategory::file);
    // The strict comparison also rules out two sections for the same category.
    for (std::size_t i = 1; i < sections.size(); ++i)
        EXPECT_LT(int(sections[i - 1].category), int(sections[i].category));

    std::vector<ShortcutEntry> catalogue;
    // This entry has no title, so its description falls back to the id.
    ShortcutEntry bare;
    bare.id = QStringLiteral("sansTitre");
    bare.category = ShortcutCategory::view;
    bare.key = QStringLiteral("v");
    catalogue.push_back(bare);
    const auto one = ShortcutReference::sections(catalogue);
    ASSERT_EQ(one.size(), 1u) << "no empty section";
    EXPECT_EQ(one[0].category, ShortcutCategory::view);
    EXPECT_EQ(ShortcutReference::description(bare), "sansTitre");

    test::ScopedSettings scoped;
    ShortcutsStore store;
    store.setBinding(ShortcutBinding("s", 0), A::toggleBadges);
    const ShortcutEntry* save = ShortcutEntry::menuEntry("save");
    EXPECT_EQ(ShortcutReference::shownBinding(*save, &store).displayString(), "Ctrl+S")
        << "a custom binding never changes a menu row";
    // The enum value serves as an index here, so the action entries must stay in enum order.
    const ShortcutEntry& badges = ShortcutEntry::actionEntries()[std::size_t(A::toggleBadges)];
    EXPECT_EQ(ShortcutReference::shownBinding(badges, &store).displayString(), "S");
    // Without a store the entry's default is shown, even though a custom S is stored at this
    // point.
    EXPECT_EQ(ShortcutReference::shownBinding(badges, nullptr).displayString(), "B");
}

} // namespace
} // namespace corvane
