/*
 * Sends synthetic key presses to a small board window and checks how the game session answers. The
 * window struct owns settings, shortcuts, session and widgets, and loads a tree whose root has two
 * moves, e4 (answered by e5) and d4. Each press goes to whichever widget has the focus, so a test
 * first places the focus, then presses, then reads the current node, the preview state or the fork
 * choice from the session.
 */
#include "app/gamewindow/GameKeyboard.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/movelist/ForkChoicePickerView.h"
#include "chess/San.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace corvane {
namespace {

// A game window's board area: the board and a text field, keys sent by QTest.
struct Window {
    test::ScopedSettings scoped;
    Settings settings;
    ShortcutsStore shortcuts;
    // Members are destroyed in reverse order: the window with its child widgets first, then the
    // session, then the shortcuts and settings the session points to. Moving the session above
    // those two would leave it with dangling pointers on the way out.
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags()),
                        SessionServices{.settings = &settings, .shortcuts = &shortcuts}};
    QWidget window;
    QWidget* area = new QWidget(&window);
    BoardCenterPanel* board = new BoardCenterPanel(session, area);
    QLineEdit* field = new QLineEdit(&window);
    GameKeyboard* keyboard = new GameKeyboard(area, session);
    MoveNode::Ptr e4, e5, d4;

    Window() {
        shortcuts.setBindings({});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(area);
        layout->addWidget(field);
        (new QVBoxLayout(area))->addWidget(board);
        board->setKeyCommands(&keyboard->commands());
        GameDocument& doc = session.document();
        // Each move is parsed in the position the previous one led to, so this relies on addMove()
        // making the new move current. After goToStart(), d4 is added to the root and becomes its
        // second child, next to e4.
        for (const char* san : {"e4", "e5"})
            doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
        e4 = doc.root()->children().front();
        e5 = e4->children().front();
        doc.goToStart();
        doc.addMove(*chess::parseSan(doc.currentPosition(), "d4"), doc.root());
        d4 = doc.currentNode();
        doc.goToStart();
        window.resize(420, 520);
        window.show();
        // Without an active window the application has no focus widget, and key() would have
        // nothing to send to.
        QApplication::setActiveWindow(&window);
        board->setFocus();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    MoveNode::Ptr current() const { return session.document().currentNode(); }
};

TEST(GameKeyboard, KeysReachTheGameFromTheBoard) {
    Window w;
    ASSERT_TRUE(w.area->isAncestorOf(QApplication::focusWidget()));
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.current(), w.e4);
    // Right goes on to e5 and Left takes it back, so e4 is current again and e5 is remembered as
    // the last undone move.
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Left);
    EXPECT_EQ(w.current(), w.e4);
    EXPECT_EQ(w.session.gameVM().lastUndoneMove(), w.e5->move());

    // In analysis Tab walks the previewed zones (the tree's own alone here),
    // then goes on to the window's other controls; Shift+Tab comes back.
    // Live it cycles the alternatives.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(w.session.gameVM().mode(), GameMode::analysis);
    w.key(Qt::Key_Tab);
    EXPECT_TRUE(w.session.gameVM().ghostMode());
    EXPECT_EQ(w.current(), w.e4);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    // The line is kept to show that the Tab which leaves the board does not also change the
    // preview.
    const int line = w.session.gameVM().ghostLineIndex();
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.field) << "round the zones, on to the next control";
    EXPECT_EQ(w.session.gameVM().ghostLineIndex(), line);
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w.area->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.area);
    w.board->setFocus();
    focus = QApplication::focusWidget();
    w.session.gameVM().exitGhostMode();
    w.session.gameVM().setMode(GameMode::live);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.current(), w.d4);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(w.current(), w.e4);
    // With two alternatives a step either way from e4 lands on d4, so this shows that the
    // combination cycles, not in which direction.
    w.key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.current(), w.d4);

    const bool badges = w.session.gameVM().showClassificationBadges();
    // With Shift the key must not count as plain B, so the badges stay as they were.
    w.key(Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(w.session.gameVM().showClassificationBadges(), badges);
    w.key(Qt::Key_B);
    EXPECT_NE(w.session.gameVM().showClassificationBadges(), badges);
}

TEST(GameKeyboard, ForkChooserAndTextField) {
    Window w;
    w.settings.setValue(GameKeyCommands::forkPromptKey, true);
    // The root has two moves, so with the prompt on Right opens a choice and leaves the root
    // current. Down then moves the selection from e4 at index 0 to d4 at index 1, and Return plays
    // it.
    w.key(Qt::Key_Right);
    ASSERT_TRUE(w.keyboard->commands().forkChoice());
    EXPECT_EQ(w.current(), w.session.document().root());
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.session.gameVM().designatedVariationNode(), w.d4);
    ForkChoicePickerView* picker = &w.board->forkCard();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->choices(), (std::vector{w.e4, w.d4}));
    EXPECT_EQ(picker->selectedIndex(), 1);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.current(), w.d4);
    EXPECT_FALSE(picker->isVisible());

    // A text field keeps its keys, even inside the area.
    auto* inner = new QLineEdit(w.area);
    inner->show();
    inner->setFocus();
    // Taken by the game, Left would go back from d4 and Escape would end the preview; both must
    // still be as they were.
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.current(), w.d4);
    EXPECT_TRUE(w.session.gameVM().ghostMode());
}

} // namespace
} // namespace corvane
