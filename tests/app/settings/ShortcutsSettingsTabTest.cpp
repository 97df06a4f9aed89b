/*
 * Tests the recording of a shortcut at three levels: the recorder alone in a bare window, the
 * settings tab with its rows, model and store, and the full window saved as images. Keys go to the
 * recorder, which reports a binding, a clear, a cancel or a beep through callbacks. In the tab a
 * binding ends up in the store, or waits behind a conflict alert until the user answers. A binding
 * is a key name and a sum of modifiers, Shift 1, Alt 2, Ctrl 4, Meta 8, so Alt and Shift with K is
 * {"k", 3}.
 */
#include "app/settings/ShortcutsSettingsTab.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/ShortcutRecorder.h"

#include "app/look/AppTooltip.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using A = ShortcutAction;

// A shown recorder with the focus, and what it reported.
class Recorder : public ::testing::Test {
  protected:
    // The recorder joins the central widget before the window is shown, so it is shown along with
    // it and can take the focus. The wait asks for the window's focusWidget(), which does not need
    // the window to be active.
    void SetUp() override {
        recorder->onRecord = [this](const ShortcutBinding& b) { recorded.push_back(b); };
        recorder->onClear = [this] { ++clears; };
        recorder->onCancel = [this] { ++cancels; };
        recorder->beep = [this] { ++beeps; };
        window.setCentralWidget(new QWidget);
        recorder->setParent(window.centralWidget());
        window.show();
        recorder->requestFocus();
        ASSERT_TRUE(test::waitUntil([&] { return window.focusWidget() == recorder; }));
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(recorder, Qt::Key(key), modifiers);
    }

    QMainWindow window;
    ShortcutRecorder* recorder = new ShortcutRecorder;
    std::vector<ShortcutBinding> recorded;
    // These run on through a whole test, unlike recorded, which gets cleared: the 9 beeps expected
    // below are 1 for Alt+Backspace and 8 for the keys without a name.
    int clears = 0, cancels = 0, beeps = 0;
};

TEST_F(Recorder, EscapeCancelsBackspaceClearsTheRestIsRecordedOrBeeps) {
    press(Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    press(Qt::Key_Backspace);
    EXPECT_EQ(clears, 1);
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(beeps, 1) << "a modified Backspace has no name";
    EXPECT_TRUE(recorded.empty());

    // Bare Escape means cancel, so Escape needs a modifier to be recorded. The keypad and group
    // switch flags are dropped: keypad 5 gives {"5", 0}, and Meta with group switch and G gives
    // {"g", 8}. Key_Backtab is what Qt reports for Shift+Tab, and it comes back as "tab" with
    // Shift, 1.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        ShortcutBinding expected;
    } cases[] = {
        {Qt::Key_Escape, Qt::ShiftModifier, {"escape", 1}},
        {Qt::Key_A, Qt::ShiftModifier, {"a", 1}},
        {Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier, {"k", 3}},
        {Qt::Key_Return, Qt::NoModifier, {"return", 0}},
        {Qt::Key_Enter, Qt::KeypadModifier, {"return", 0}},
        {Qt::Key_5, Qt::KeypadModifier, {"5", 0}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {"tab", 1}},
        {Qt::Key_Tab, Qt::NoModifier, {"tab", 0}},
        {Qt::Key_Left, Qt::ControlModifier, {"left", 4}},
        {Qt::Key_Slash, Qt::NoModifier, {"/", 0}},
        {Qt::Key_G, Qt::MetaModifier | Qt::GroupSwitchModifier, {"g", 8}},
    };
    for (const auto& c : cases) {
        recorded.clear();
        press(c.key, c.modifiers);
        ASSERT_EQ(recorded.size(), 1u) << c.key;
        EXPECT_EQ(recorded[0], c.expected) << c.key;
        EXPECT_EQ(window.focusWidget(), recorder) << "Tab does not move the focus away";
    }

    recorded.clear();
    for (int key : {Qt::Key_Space, Qt::Key_F5, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown,
                    Qt::Key_Delete, Qt::Key_Exclam})
        press(key);
    EXPECT_EQ(beeps, 9);
    // A modifier going down waits for its key.
    press(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(beeps, 9);
    EXPECT_TRUE(recorded.empty());
}

// Before a shortcut fires, Qt asks the focused widget through a ShortcutOverride event whether it
// wants the key for itself. The test needs both halves: the action on Ctrl+S stays silent, and the
// recorder reports {"s", 4}.
TEST_F(Recorder, ClaimsTheShortcutsOfTheWindowWhileFocused) {
    QAction save(&window);
    save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    window.addAction(&save);
    QSignalSpy fired(&save, &QAction::triggered);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fired.count(), 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], ShortcutBinding("s", 4));
}

class ShortcutsPane : public ::testing::Test {
  protected:
    void SetUp() override {
        tab.setBeep([] {});
        tab.show();
    }
    // Rows are found by the number of the action, so the tab must list them in the order of the
    // enum; lit() rests on the same order in the model.
    ShortcutRow* row(A action) { return tab.rows()[std::size_t(int(action))]; }
    // Clicks the middle of the last key cap, then waits for the row's recorder to take the focus.
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // noted.
    void startRecording(A action) {
        QTest::mouseClick(row(action)->caps(), Qt::LeftButton, {},
                          row(action)->caps()->capRects().back().center().toPoint());
        ASSERT_TRUE(row(action)->isRecording());
        ASSERT_TRUE(
            test::waitUntil([&] { return row(action)->window()->focusWidget() == row(action)->recorder(); }));
    }
    void type(A action, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(row(action)->recorder(), key, modifiers);
    }
    bool lit(A action) {
        return tab.model().index(int(action)).data(ShortcutsListModel::customRole).toBool();
    }

    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    ShortcutsStore store;
    ShortcutsSettingsTab tab{store, &tooltips};
};

TEST_F(ShortcutsPane, RowsMarkersAndTheResetButton) {
    ASSERT_EQ(tab.rows().size(), 19u);
    EXPECT_EQ(tab.dividers().size(), 18u) << "none after the last row";
    EXPECT_FALSE(tab.resetButton()->isVisible()) << "no entry of the user's";
    EXPECT_EQ(row(A::jumpNextMistake)->caps()->caps(), (QStringList{"Ctrl", "→"}));
    EXPECT_TRUE(appTooltipText(row(A::toggleHints)->marker()).isEmpty());

    startRecording(A::toggleHints);
    type(A::toggleHints, Qt::Key_I);
    EXPECT_FALSE(tab.conflictAlert()) << "its own keys";
    EXPECT_FALSE(row(A::toggleHints)->isRecording());
    EXPECT_TRUE(lit(A::toggleHints));
    EXPECT_EQ(appTooltipText(row(A::toggleHints)->marker()), "Raccourci personnalisé");
    EXPECT_TRUE(tab.resetButton()->isVisible());

    // Escape ends with nothing stored; the row's button too.
    startRecording(A::toggleBadges);
    type(A::toggleBadges, Qt::Key_Escape);
    EXPECT_FALSE(row(A::toggleBadges)->isRecording());
    startRecording(A::toggleBadges);
    row(A::toggleBadges)->cancelButton()->click();
    EXPECT_FALSE(row(A::toggleBadges)->isRecording());
    EXPECT_FALSE(lit(A::toggleBadges));

    tab.resetButton()->click();
    QMessageBox* confirm = tab.resetConfirmation();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Réinitialiser tous les raccourcis ?");
    QPushButton* reset = nullptr;
    for (QAbstractButton* button : confirm->buttons())
        if (button->text() == "Réinitialiser")
            reset = static_cast<QPushButton*>(button);
    ASSERT_TRUE(reset);
    reset->click();
    // After a reset the marker is lit for all actions, even toggleBadges, which was unlit before,
    // and the reset button stays. A reset thus counts as a choice made for each action, not as the
    // removal of the user's entries.
    for (A action : ShortcutActionInfo::allCases)
        EXPECT_TRUE(lit(action));
    EXPECT_TRUE(tab.resetButton()->isVisible());
}

TEST_F(ShortcutsPane, AConflictStoresNothingUntilReplaced) {
    startRecording(A::jumpPrevMistake);
    type(A::jumpPrevMistake, Qt::Key_Right, Qt::ControlModifier);
    QMessageBox* alert = tab.conflictAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Conflit de raccourci");
    EXPECT_EQ(
        alert->text(),
        QStringLiteral("«\u00A0Ctrl+→\u00A0» est déjà assigné à «\u00A0Faute suivante\u00A0». Remplacer ?"));
    EXPECT_TRUE(store.bindings().empty());
    EXPECT_TRUE(row(A::jumpPrevMistake)->isRecording()) << "behind the alert";

    // "Annuler" ends recording.
    alert->escapeButton()->click();
    EXPECT_FALSE(row(A::jumpPrevMistake)->isRecording());
    EXPECT_TRUE(store.bindings().empty());

    // Backspace on an action whose default another action now holds.
    store.setBinding(ShortcutBinding("left", 4), A::toggleBadges);
    // Backspace asks for the default, Ctrl+←, which toggleBadges has just taken, so clearing can
    // run into a conflict just as recording does. After "Remplacer" jumpPrevMistake has {"left",
    // 4} and toggleBadges goes to plain B instead of being left without keys.
    startRecording(A::jumpPrevMistake);
    type(A::jumpPrevMistake, Qt::Key_Backspace);
    ASSERT_TRUE(tab.conflictAlert());
    EXPECT_EQ(
        tab.conflictAlert()->text(),
        QStringLiteral(
            "«\u00A0Ctrl+←\u00A0» est déjà assigné à «\u00A0Badges de classification\u00A0». Remplacer ?"));
    QAbstractButton* replace = nullptr;
    for (QAbstractButton* button : tab.conflictAlert()->buttons())
        if (button->text() == "Remplacer")
            replace = button;
    ASSERT_TRUE(replace);
    replace->click();
    EXPECT_EQ(store.effectiveBinding(A::jumpPrevMistake), ShortcutBinding("left", 4));
    EXPECT_EQ(store.effectiveBinding(A::toggleBadges), ShortcutBinding("b", 0));
    EXPECT_FALSE(row(A::jumpPrevMistake)->isRecording());
}

TEST_F(ShortcutsPane, ChangesAreKeptAndShownByEveryViewOfTheStore) {
    startRecording(A::jumpNextMistake);
    type(A::jumpNextMistake, Qt::Key_N);
    EXPECT_EQ(row(A::jumpNextMistake)->caps()->caps(), QStringList{"N"});
    // A second store, built after the change, has to read it from the settings, so this shows the
    // binding was saved and not merely held in memory.
    ShortcutsStore reread;
    EXPECT_EQ(reread.effectiveBinding(A::jumpNextMistake), ShortcutBinding("n", 0));
    EXPECT_EQ(store.action(Qt::Key_N, Qt::NoModifier, false), A::jumpNextMistake);
    EXPECT_NE(store.action(Qt::Key_Right, Qt::ControlModifier, false), A::jumpNextMistake);
}

// The tab with one row recording and one marker lit, and the conflict alert,
// to be looked at in build/screenshots/.
TEST(ShortcutsScreenshots, TabAndConflict) {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore store;
    store.setBinding(ShortcutBinding("n", 0), A::jumpNextMistake);
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    for (const char* scheme : {"light", "dark"}) {
        settings.setValue("tessalt.appearance", scheme);
        settings.setValue("settingsActiveTab", "shortcuts");
        SettingsWindowController controller({.settings = &settings, .shortcuts = &store});
        controller.show();
        auto* tab = controller.view()->findChild<ShortcutsSettingsTab*>();
        ASSERT_TRUE(tab);
        // Started through the model, so no click or focus is needed; the events processed next let
        // the row redraw before the picture is taken.
        tab->model().startRecording(A::jumpPrevMistake);
        QApplication::processEvents();
        EXPECT_TRUE(controller.window()->grab().save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/shortcuts-%1.png").arg(scheme)));
        tab->model().applyRecorded(ShortcutBinding("right", 0));
        ASSERT_TRUE(tab->conflictAlert());
        EXPECT_TRUE(test::waitUntil([&] { return tab->conflictAlert()->isVisible(); }));
        EXPECT_TRUE(tab->conflictAlert()->grab().save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/shortcuts-conflict-%1.png").arg(scheme)));
        // The store serves both schemes; dropping the pending conflict leaves it as it was for the
        // second pass.
        tab->model().cancelRecording();
    }
}

} // namespace
} // namespace corvane
