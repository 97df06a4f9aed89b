#include "app/shell/InAppShortcutMonitor.h"
#include "app/state/AppState.h"
#include "app/windows/AppWindow.h"
#include "chess/San.h"
#include "core/session/GameSession.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A game of five moves whose second and fourth are blunders, in the store of
// a state of the test, and one ordinary window in front.
struct Monitored {
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder data{dir.filePath("Corvane")};
    AppState state;
    InAppShortcutMonitor monitor{[this] { return state.sessionsStore().focusedSession(); },
                                 ShortcutsStore::shared()};
    AppWindow window{AppWindow::Kind::ordinary};
    QWidget* board = new QWidget;
    std::vector<MoveNode::Ptr> moves;

    Monitored() {
        ShortcutsStore::shared().setBindings({});
        auto session = std::make_shared<GameSession>(GameDocument::newCasualGame());
        GameDocument& doc = session->document();
        for (const char* san : {"e4", "e5", "Nf3", "Nc6", "Bb5"}) {
            doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
            moves.push_back(doc.currentNode());
        }
        doc.setNAG(NAG::blunder, moves[1]);
        doc.setNAG(NAG::blunder, moves[3]);
        doc.goTo(doc.root());
        state.sessionsStore().add(session);
        monitor.install();
        board->setFocusPolicy(Qt::StrongFocus);
        window.setCentralWidget(board);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        board->setFocus();
    }
    ~Monitored() { ShortcutsStore::shared().setBindings({}); }
    GameDocument& doc() { return state.sessionsStore().focusedSession()->document(); }
};

TEST(InAppShortcutMonitor, CtrlArrowsJumpBetweenMistakesBeforeAnyMenuAndNeverWhileTyping) {
    Monitored m;
    // The menu's item for the same keys never runs: the jump happens once.
    int menuRuns = 0;
    QAction* menuItem = m.window.addAction(QStringLiteral("Faute suivante"));
    menuItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Right")));
    QObject::connect(menuItem, &QAction::triggered, [&menuRuns] { ++menuRuns; });

    QTest::keyClick(m.board, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(m.doc().currentNode(), m.moves[1]);
    QTest::keyClick(m.board, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(m.doc().currentNode(), m.moves[3]);
    // None further: the press is used all the same, and the position stays.
    QTest::keyClick(m.board, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(m.doc().currentNode(), m.moves[3]);
    QTest::keyClick(m.board, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(m.doc().currentNode(), m.moves[1]);
    EXPECT_EQ(menuRuns, 0);
    // Exact modifiers: Ctrl+Shift+Right is not the jump.
    EXPECT_FALSE(m.monitor.handle(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier));

    // A text field being typed in keeps the keys.
    auto* field = new QLineEdit(QStringLiteral("deux mots"), m.board);
    field->show();
    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(field->cursorPosition(), 0);
    EXPECT_EQ(m.doc().currentNode(), m.moves[1]);
}

TEST(InAppShortcutMonitor, OnlyCtrlBindingsOfAFocusedGameOutsidePanels) {
    Monitored m;
    // Bound without Ctrl, the jump is the game window's business.
    ShortcutsStore::shared().setBinding(ShortcutBinding("n", 0), ShortcutAction::jumpNextMistake);
    EXPECT_FALSE(m.monitor.handle(Qt::Key_N, Qt::NoModifier));
    EXPECT_EQ(m.doc().currentNode(), m.doc().root());

    // Both on Ctrl+J: the forward jump wins.
    ShortcutsStore::shared().setBinding(ShortcutBinding("j", 4), ShortcutAction::jumpNextMistake);
    ShortcutsStore::shared().setBinding(ShortcutBinding("j", 4), ShortcutAction::jumpPrevMistake);
    EXPECT_TRUE(m.monitor.handle(Qt::Key_J, Qt::ControlModifier));
    EXPECT_TRUE(m.monitor.handle(Qt::Key_J, Qt::ControlModifier));
    EXPECT_EQ(m.doc().currentNode(), m.moves[3]);
    ShortcutsStore::shared().setBindings({});

    // The hub, a panel, in front: the keys pass on.
    AppWindow hub(AppWindow::Kind::panel);
    hub.show();
    hub.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&hub));
    EXPECT_FALSE(m.monitor.handle(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(m.doc().currentNode(), m.moves[3]);
    hub.hide();
    m.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.window));

    // No game open: every press passes on.
    m.state.sessionsStore().removeAll();
    EXPECT_FALSE(m.monitor.handle(Qt::Key_Left, Qt::ControlModifier));
}

} // namespace
} // namespace corvane
