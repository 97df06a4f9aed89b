/*
 * Exercises the table part of the games browser in a real window: its rows and footer, preview
 * pane, search row, context menu, drag data, opening of games, keyboard focus and empty state.
 * Tests open the browser first, then add library games to the state and online games to the view
 * model, which the table merges. Some changes reach the table through the event loop, so those
 * tests wait for a row count or a revision before they check anything. Clicks and keys are sent to
 * the actual widgets, and the results are read from the browser, the library or the open sessions.
 */
#include "app/browser/GamesTableSection.h"
#include "GamesBrowserWindow.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/EmptyStateView.h"
#include "app/browser/GamePreviewPane.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "app/widgets/BrowserDivider.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "core/gamelibrary/LibraryGameDragPayload.h"
#include "core/model/GameDocument.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

const QString& shots = test::screenshots;

const QStringList whites{"Marie Lefèvre", "Paul Girard", "Chloé Martin", "Denis Roux", "Inès Faure"};
const QStringList blacks{"Hugo Blanc", "Léa Morel", "Lucas Petit", "Emma Garnier", "Noé Fontaine"};

// The players are picked at different offsets, and the date moves on a day per game: game 3 is
// Denis Roux against Hugo Blanc on 4 January. Over 25 games each name comes up five times, and the
// dates end on 25 January.
LibraryGame libraryGame(int i) {
    return test::browserGame(QStringLiteral("partie/%1").arg(i), whites[i % 5], blacks[(i + 2) % 5], 1 + i);
}

// The account kestrel42 plays White in odd games and Black in even ones, so it appears in every
// online game. Their dates start on 1 February, after all 25 library games.
OnlineGameEntry onlineGame(int i, OnlinePlatform platform) {
    OnlineGame game;
    game.id = QStringLiteral("en-ligne-%1").arg(i);
    game.platform = platform;
    game.white = i % 2 ? QStringLiteral("kestrel42") : QStringLiteral("Rival%1").arg(i);
    game.black = i % 2 ? QStringLiteral("Rival%1").arg(i) : QStringLiteral("kestrel42");
    game.result = QStringLiteral("1-0");
    game.endDate = QDateTime(QDate(2024, 2, 1 + i), QTime(12, 0), QTimeZone::utc());
    game.url =
        QUrl((platform == OnlinePlatform::lichess ? QStringLiteral("https://lichess.org/")
                                                  : QStringLiteral("https://www.chess.com/game/live/")) +
             game.id);
    game.pgn = QStringLiteral("1. d4 d5 2. c4 e6 *");
    return {game, QStringLiteral("kestrel42")};
}

std::shared_ptr<GameDocument> document(const QString& source) {
    auto made = std::make_shared<GameDocument>(chess::Position::standard(), GameTags{});
    made->setSourceIdentifier(source);
    return made;
}

// Opening is left to each test instead of SetUp. The helpers go through the section to the view on
// every call and need an open browser.
class GamesTableSectionTest : public test::GamesBrowserWindowTest {
  protected:
    void open() { openBrowser(QSize(1280, 800)); }
    RowMenuTableView* tableView() { return section->table().view()->table()->view(); }
    int rows() { return tableView()->model()->rowCount(); }
    // The rectangle of the first column's cell, in viewport coordinates, which is what the
    // simulated clicks need.
    QRect rowRect(int row) { return tableView()->visualRect(tableView()->model()->index(row, 0)); }
    // The library's 25 games, five online ones.
    QList<LibraryGame> fillThirty() {
        QList<LibraryGame> made;
        for (int i = 0; i < 25; ++i)
            made << libraryGame(i);
        // The stored games are returned in place of those built here, so that tests use the ids
        // the library holds.
        const QList<LibraryGame> added = state.gameLibrary().addGames(made);
        QList<OnlineGameEntry> online;
        // Three online games come from lichess and two from chess.com, which brings the table to
        // 30 rows.
        for (int i = 0; i < 5; ++i)
            online << onlineGame(i, i < 3 ? OnlinePlatform::lichess : OnlinePlatform::chesscom);
        games->vm().setOnlineGames(online);
        return added;
    }
};

TEST_F(GamesTableSectionTest, ThirtyGamesOfTheLibraryAndOnlineWithTheirSourcesAndAnalyses) {
    open();
    const QList<LibraryGame> added = fillThirty();
    ASSERT_EQ(added.size(), 25);
    // Watches the model for broken rules for as long as the test runs. In this mode it logs a
    // warning instead of failing the test.
    QAbstractItemModelTester tester(tableView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // The result of the wait is not used: if time runs out, the assertion that follows fails and
    // shows the actual number of rows.
    test::waitUntil([&] { return rows() == 30; });
    ASSERT_EQ(rows(), 30);
    EXPECT_EQ(tableView()->objectName(), "corvane.browser.games.table");
    EXPECT_EQ(games->tableFooter()->countLabel()->text(), "30 parties");

    // Analyses: one running, two waiting, one stored in part, one with its accuracy.
    // The newest games, at the top of the table.
    const qint64 before = section->table().revision();
    // The queue gets the addresses of the games and the scan below gets their ids, the two ways in
    // which a row finds its analysis. The first document runs while the other two wait.
    batchQueue.enqueueAll({document(added[24].url->toString()), document(added[23].url->toString()),
                           document(added[22].url->toString())},
                          false);
    LibraryAnalysisStatus::KnownKeysScan scan;
    scan.working.partial.insert(added[21].id(), {12, 40});
    scan.working.analyzed.insert(added[20].id());
    scan.working.accuracy.insert(added[20].id(), {42, 42});
    status.publishKnownKeys(scan);
    // The revision was read before the changes; a different value shows that the table has taken
    // them in.
    ASSERT_TRUE(test::waitUntil([&] { return section->table().revision() != before; }));

    // The content column, top to bottom; the search row above the header.
    EXPECT_LT(section->searchField()->mapTo(games, QPoint()).y(),
              section->table().header()->mapTo(games, QPoint()).y());
    EXPECT_LT(section->table().header()->mapTo(games, QPoint()).y(), tableView()->mapTo(games, QPoint()).y());

    // One row selected: the preview pane at the right, 250 to 300 wide.
    EXPECT_FALSE(section->preview().isVisible());
    // Selecting exactly one row is what brings up the preview.
    QTest::mouseClick(tableView()->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    ASSERT_TRUE(test::waitUntil([&] { return section->preview().isVisible(); }));
    EXPECT_EQ(games->selectedIDs().size(), 1);
    EXPECT_GE(section->preview().width(), 250);
    EXPECT_LE(section->preview().width(), 300);
    EXPECT_GT(section->preview().mapTo(games, QPoint()).x(), tableView()->mapTo(games, QPoint()).x());
    // Lets the layout settle after the pane has appeared, before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(shots + "/games-table-thirty.png"));

    // Switched off, or with two rows, no preview.
    Settings::shared().setValue(QLatin1String(GamePreviewPane::visibleKey), false);
    // The pane follows the setting straight away, so nothing is waited for. Switching it back on
    // restores the pane because the single selection is still there.
    EXPECT_FALSE(section->preview().isVisible());
    Settings::shared().setValue(QLatin1String(GamePreviewPane::visibleKey), true);
    EXPECT_TRUE(section->preview().isVisible());
    // Ctrl adds the second row to the first; with two games selected there is no single one to
    // preview.
    QTest::mouseClick(tableView()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(1).center());
    EXPECT_EQ(games->selectedIDs().size(), 2);
    EXPECT_FALSE(section->preview().isVisible());
}

TEST_F(GamesTableSectionTest, TheSearchRowNarrowsTheRowsAndItsButtonEmptiesIt) {
    open();
    fillThirty();
    test::waitUntil([&] { return rows() == 30; });
    ASSERT_EQ(rows(), 30);
    QLineEdit* field = section->searchField();
    EXPECT_EQ(field->placeholderText(), "Rechercher (joueur, ouverture)…");
    QToolButton* clear = section->clearSearchButton();
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(field, QStringLiteral("chlo"));
    EXPECT_EQ(games->vm().searchText(), "chlo");
    // Only Chloé Martin matches, in lower case and cut before the accent. She is White in games 2,
    // 7, 12, 17 and 22, hence five rows.
    EXPECT_EQ(rows(), 5);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->accessibleName(), "Effacer la recherche");
    EXPECT_GE(clear->width(), 24);
    EXPECT_GE(clear->height(), 24);
    // One click has to empty the field and the model's search together, hide the button and bring
    // back all 30 rows.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(games->vm().searchText(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(rows(), 30);

    // The model's search shows in the field too.
    games->vm().setSearchText(QStringLiteral("kestrel42"));
    EXPECT_EQ(field->text(), "kestrel42");
    // All five online games have this player on one side, and no library game does.
    EXPECT_EQ(rows(), 5);
}

TEST_F(GamesTableSectionTest, RowsOpenOnDoubleClickAskTheirMenuAndCarryTheirIdsInADrag) {
    open();
    const QList<LibraryGame> added = fillThirty();
    test::waitUntil([&] { return rows() == 30; });
    ASSERT_EQ(rows(), 30);
    QStringList asked;
    // Records which row asked for a menu and returns a new one on each call.
    games->setRowMenuProvider([&asked](const UnifiedGameItem& item) {
        asked << item.id();
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Ouvrir"));
        return menu;
    });
    const QPoint at = rowRect(3).center();
    // The event takes the position twice, in viewport and in screen coordinates. It is sent by
    // hand, as the test does not go through a real right click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tableView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tableView()->viewport(), &event);
    ASSERT_EQ(asked.size(), 1);
    const auto* model = section->table().view()->table()->model();
    EXPECT_EQ(asked[0], model->itemAt(3)->idString());
    // The menu appears after the event has been handled, and its pointer clears some time after
    // closing, so both are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return tableView()->openMenu(); }));
    tableView()->openMenu()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !tableView()->openMenu(); }));

    // A library row and an online one dragged together.
    int libraryRow = -1, onlineRow = -1;
    for (int r = 0; r < rows(); ++r) {
        // The conditional chooses which variable to assign, so after the loop each holds the last
        // row of its kind. If either kind were absent, its -1 would fail the assertions below.
        const auto& item = static_cast<const UnifiedGameItem&>(*model->itemAt(r));
        (item.isLocal() ? libraryRow : onlineRow) = r;
    }
    ASSERT_GE(libraryRow, 0);
    ASSERT_GE(onlineRow, 0);
    // The indexes are passed directly, with no selection made, to check the drag data of a mixed
    // pair on its own.
    std::unique_ptr<QMimeData> data(
        tableView()->model()->mimeData({model->index(libraryRow, 0), model->index(onlineRow, 0)}));
    ASSERT_TRUE(data);
    const auto payload = LibraryGameDragPayload::fromMimeData(data.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->gameIDs.size(), 1);
    // Library games travel by their library id and online games by their own, in two separate
    // lists.
    EXPECT_EQ(payload->onlineIDs.size(), 1);

    // A double-click opens the library game in a session.
    const std::size_t sessions = state.sessionsStore().sessions().size();
    // Its first click selects and may scroll the row into view: the double-click lands where it went.
    QTest::mouseClick(tableView()->viewport(), Qt::LeftButton, {}, rowRect(libraryRow).center());
    // The selection has to settle first, because the row's position is computed again for the
    // double-click.
    ASSERT_TRUE(test::waitUntil([&] { return games->selectedIDs().size() == 1; }));
    QTest::mouseDClick(tableView()->viewport(), Qt::LeftButton, {}, rowRect(libraryRow).center());
    test::waitUntil([&] { return state.sessionsStore().sessions().size() == sessions + 1; });
    ASSERT_EQ(state.sessionsStore().sessions().size(), sessions + 1);
}

TEST_F(GamesTableSectionTest, TabLeavesTheTableForItsSelectionBarAndTheDeleteKeysKeepEverything) {
    open();
    QList<LibraryGame> made;
    for (int i = 0; i < 3; ++i)
        made << libraryGame(i);
    state.gameLibrary().addGames(made);
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 3; }));
    window->activateWindow();
    // Keyboard focus is only reported for an active window, so the focus checks below depend on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    tableView()->setFocus(Qt::TabFocusReason);
    // The arrow key selects a row, and the selection in turn brings up the batch bar.
    QTest::keyClick(tableView(), Qt::Key_Down);
    ASSERT_EQ(games->selectedIDs().size(), 1);
    // A copy, compared later to show that neither the delete keys nor moving the focus changes the
    // selection.
    const QSet<QString> chosen = games->selectedIDs();
    ASSERT_TRUE(games->batchBar());
    // Found by its object name. The variable hides the fixture's open function for the rest of
    // this test.
    QWidget* open = games->batchBar()->findChild<QWidget*>("corvane.batchActions.open");
    ASSERT_TRUE(open);

    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        // Neither key may remove a row, delete a game, change the selection or move the focus.
        QTest::keyClick(tableView(), key);
        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(state.gameLibrary().games().size(), 3);
        EXPECT_EQ(games->selectedIDs(), chosen);
        EXPECT_EQ(QApplication::focusWidget(), tableView());
    }

    // The next stop after the rows is the bar that acts on them; Shift+Tab comes back, then leaves upwards.
    QTest::keyClick(tableView(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), open);
    QTest::keyClick(open, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), tableView());
    QTest::keyClick(tableView(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), tableView());
    // Focus must leave the table entirely, not just move to a widget inside it.
    EXPECT_FALSE(tableView()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(games->selectedIDs(), chosen) << "leaving the rows keeps their selection";

    // Two rows, the bar made again: Tab from the rows goes along it from left to right, also in
    // the place of a position search, whose banner is made after the rows.
    const auto tabsAlongTheBar = [&] {
        // Expects one row to be selected already: Shift+Down extends that to two, which the next
        // line checks.
        tableView()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tableView(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(games->selectedIDs().size(), 2);
        QList<QWidget*> along;
        // Only controls that Tab can reach are kept: visible, enabled and accepting Tab focus.
        for (QWidget* control : games->batchBar()->findChildren<QWidget*>())
            if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
                along << control;
        // Sorted by screen position, so the expected order is what the user sees and not the order
        // in which the widgets were made.
        std::sort(along.begin(), along.end(), [](QWidget* a, QWidget* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        ASSERT_GE(along.size(), 3);
        QList<QWidget*> reached;
        QTest::keyClick(tableView(), Qt::Key_Tab);
        for (int tab = 0; tab < along.size(); ++tab) {
            // The focused widget is noted before the next Tab. The first Tab has already entered
            // the bar, so as many rounds as there are controls cover it from end to end.
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(reached, along);
    };
    tabsAlongTheBar();
    // The position after 1. e4, which all three games reach with 1. e4 e5, so the search still
    // shows three rows.
    navigator->setPendingPositionSearch(
        PositionQuery(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    ASSERT_TRUE(test::waitUntil([&] { return games->positionResult() && rows() == 3; }));
    {
        SCOPED_TRACE("position search");
        tableView()->setFocus(Qt::TabFocusReason);
        // Selects a single row in the new place first, the state from which the helper extends to
        // two.
        QTest::keyClick(tableView(), Qt::Key_Down);
        tabsAlongTheBar();
    }
    tableView()->setFocus(Qt::TabFocusReason);
    // Without Shift the arrow reduces the two selected rows to one, leaving a single game to open.
    QTest::keyClick(tableView(), Qt::Key_Up);
    ASSERT_EQ(games->selectedIDs().size(), 1);
    // The bar is made again when the selection changes, so the pointer found earlier must not be
    // reused.
    open = games->batchBar()->findChild<QWidget*>("corvane.batchActions.open");

    // "Ouvrir" pressed from the keyboard opens the chosen game.
    open->setFocus(Qt::TabFocusReason);
    QTest::keyClick(open, Qt::Key_Return);
    // The session opens after the key press has returned. It is closed at the end so that none is
    // left when the window is taken down.
    ASSERT_TRUE(test::waitUntil([&] { return state.sessionsStore().focusedSession() != nullptr; }));
    state.closeAllSessions();
}

TEST_F(GamesTableSectionTest, AnEmptyPlaceWhileLoadingKeepsTheEmptyTable) {
    open();
    games->setPlace(BrowserPlace::online());
    // An account is connected but no online game has been given, so the place is empty because of
    // its content and not for want of an account.
    accounts->addAccount(OnlinePlatform::lichess, QStringLiteral("kestrel42"));
    // While loading, an empty list may still fill up: the table stays and the empty message is
    // held back. Once loading ends, the two swap at once, with no wait.
    games->vm().setIsLoading(true);
    EXPECT_TRUE(tableView()->isVisible());
    EXPECT_FALSE(games->emptyStateView()->isVisible());
    games->vm().setIsLoading(false);
    EXPECT_FALSE(tableView()->isVisible());
    EXPECT_TRUE(games->emptyStateView()->isVisible());
    // The header remains even when the empty message takes the place of the rows.
    EXPECT_TRUE(section->table().header()->isVisible());
}

} // namespace
} // namespace corvane
