#include "GamesBrowserWindow.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/state/DroppedFiles.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "core/util/ToastSink.h"
#include "support/FileDrops.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A library game played on `played` and added on `added` (days of January 2024).
LibraryGame game(const QString& white, int played, int added) {
    LibraryGame made = test::browserGame(white, white, QStringLiteral("Noir"), played);
    made.addedAt = QDateTime(QDate(2024, 1, added), QTime(9, 0), QTimeZone::utc());
    return made;
}

class GamesBrowserListTest : public test::GamesBrowserWindowTest {
  protected:
    void open() { openBrowser(QSize(1280, 800)); }
    RowMenuTableView* tableView() { return section->table().view()->table()->view(); }
    int rows() { return tableView()->model()->rowCount(); }
    // The White players of the rows the view draws, top to bottom.
    QStringList shownWhites() {
        QStringList whites;
        QApplication::processEvents();
        const auto* model = section->table().view()->table()->model();
        for (int y = 1; y < tableView()->viewport()->height(); ++y) {
            const QModelIndex index = tableView()->indexAt(QPoint(20, y));
            if (!index.isValid())
                continue;
            const auto& item = static_cast<const UnifiedGameItem&>(*model->itemAt(index.row()));
            if (whites.isEmpty() || whites.back() != item.libraryGame()->white)
                whites << item.libraryGame()->white;
        }
        return whites;
    }
    // The toolbar's "Vue" menu as it opens now.
    QAction* viewEntry(const QString& title) {
        auto* button = games->findChild<QToolButton*>(QStringLiteral("corvane.browser.viewMenu"));
        EXPECT_TRUE(button);
        if (!button)
            return nullptr;
        emit button->menu()->aboutToShow();
        for (QAction* action : button->menu()->actions())
            if (action->text() == title)
                return action;
        ADD_FAILURE() << "no entry " << title.toStdString();
        return nullptr;
    }
    void clickHeader(LibraryQuery::SortKey key) {
        GameTableHeader* header = section->table().header();
        for (const GameTableHeader::Title& title : header->titles())
            if (title.key == key) {
                QTest::mouseClick(header, Qt::LeftButton, {}, title.rect.center());
                return;
            }
        ADD_FAILURE() << "no column for the key";
    }
    std::optional<GameTableHeader::Title> activeColumn() {
        for (const GameTableHeader::Title& title : section->table().header()->titles())
            if (title.active)
                return title;
        return std::nullopt;
    }
};

// Dates: Denis 4, Chloé 3, alice 2, Bruno 1; added: Bruno 4, Denis 3, alice 2, Chloé 1.
TEST_F(GamesBrowserListTest, EachSortEntryAndAHeaderClickReorderTheRowsShown) {
    open();
    state.gameLibrary().addGames(
        {game("Bruno", 1, 4), game("alice", 2, 2), game("Chloé", 3, 1), game("Denis", 4, 3)});
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 4; }));
    QAbstractItemModelTester tester(tableView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const QStringList byDate{"Denis", "Chloé", "alice", "Bruno"};
    const QStringList byPlayer{"alice", "Bruno", "Chloé", "Denis"};
    EXPECT_EQ(shownWhites(), byDate);

    viewEntry("Joueur (A→Z)")->trigger();
    EXPECT_EQ(shownWhites(), byPlayer);
    viewEntry("Récemment ajoutées")->trigger();
    EXPECT_EQ(shownWhites(), (QStringList{"Bruno", "Denis", "alice", "Chloé"}));
    EXPECT_FALSE(activeColumn());

    // A column overrides the browser's order, first descending, and the header says which.
    clickHeader(LibraryQuery::SortKey::white);
    EXPECT_EQ(shownWhites(), (QStringList{"Denis", "Chloé", "Bruno", "alice"}));
    ASSERT_TRUE(activeColumn());
    EXPECT_EQ(activeColumn()->key, LibraryQuery::SortKey::white);
    EXPECT_FALSE(activeColumn()->chevronUp);
    clickHeader(LibraryQuery::SortKey::white);
    EXPECT_EQ(shownWhites(), byPlayer);
    EXPECT_TRUE(activeColumn()->chevronUp);

    // Any entry of the menu, even the one ticked, brings the browser's order back.
    viewEntry("Récemment ajoutées")->trigger();
    EXPECT_EQ(shownWhites(), (QStringList{"Bruno", "Denis", "alice", "Chloé"}));
    EXPECT_FALSE(activeColumn());
    viewEntry("Date de la partie")->trigger();
    EXPECT_EQ(shownWhites(), byDate);
}

// The pass at launch classifies many games; the open browser merges its list
// again once per batch the pass hands over, not once per game, and the
// openings show in the rows.
TEST_F(GamesBrowserListTest, TheOpeningPassReachesTheOpenTableInOneMerge) {
    QList<LibraryGame> unclassified;
    for (int i = 0; i < 120; ++i)
        unclassified << game(QStringLiteral("Joueur %1").arg(i), 1 + i % 28, 1 + i % 28);
    GameLibrary& library = state.gameLibrary();
    library.setGames(unclassified);
    open();
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 120; }));
    const qint64 merges = games->vm().buildCount();

    library.setReclassifyDelay(std::chrono::milliseconds(0));
    QSignalSpy finished(&library, &GameLibrary::reclassificationFinished);
    library.reclassifyOpenings(library.games());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(finished[0][0].toInt(), 120);
    EXPECT_LE(games->vm().buildCount() - merges, 2);
    const auto* model = section->table().view()->table()->model();
    const auto& shown = static_cast<const UnifiedGameItem&>(*model->itemAt(0));
    EXPECT_EQ(shown.libraryGame()->ecoCode, "C20");
    EXPECT_TRUE(shown.libraryGame()->ecoFamily);
}

TEST_F(GamesBrowserListTest, ANewFilterOrOrderShowsTheListFromItsFirstRow) {
    open();
    QList<LibraryGame> many;
    for (int i = 0; i < 60; ++i)
        many << game(QStringLiteral("Joueur %1").arg(i, 2, 10, QLatin1Char('0')), 1 + i % 28, 1 + i % 28);
    state.gameLibrary().addGames(many);
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 60; }));
    QScrollBar* scroll = tableView()->verticalScrollBar();
    const auto scrolledDown = [&] {
        QApplication::processEvents();
        scroll->setValue(scroll->maximum() / 2 + 7);
        return scroll->value() > 0;
    };
    const auto atFirstRow = [&] {
        QApplication::processEvents();
        return scroll->value() == 0 && tableView()->indexAt(QPoint(20, 1)).row() == 0;
    };

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a search that keeps every row", [&] { QTest::keyClicks(section->searchField(), "noir"); }},
        {"a column order", [&] { clickHeader(LibraryQuery::SortKey::white); }},
        {"an entry of the sort menu", [&] { viewEntry("Joueur (A→Z)")->trigger(); }},
        {"an analysis filter", [&] { games->setAnalysisFilterID(QStringLiteral("notAnalyzed")); }},
        {"another place", [&] { games->setPlace(BrowserPlace::libraryRoot()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scrolledDown());
        change();
        EXPECT_TRUE(atFirstRow());
    }

    // A change of the games themselves keeps the rows where the user left them.
    ASSERT_TRUE(scrolledDown());
    const int kept = scroll->value();
    state.gameLibrary().addGames({game(QStringLiteral("Zoé"), 1, 1)});
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 61; }));
    QApplication::processEvents();
    EXPECT_EQ(scroll->value(), kept);
}

// "Supprimer" from a row's menu (the Menu key or a right click): the list, the
// count and the sidebar follow. The menu holds the rows still while it is
// open; a change of the library made meanwhile shows once it closes.
TEST_F(GamesBrowserListTest, ADeletionFromTheRowMenuLeavesTheListTheCountAndTheSidebar) {
    state.gameLibrary().addGames(
        {game("Bruno", 1, 1), game("alice", 2, 2), game("Chloé", 3, 3), game("Denis", 4, 4)});
    open();
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 4; }));
    ASSERT_TRUE(games->sidebar());
    EXPECT_EQ(games->sidebar()->inputs().rootCount, 4);
    const auto openMenu = [&](int row, QContextMenuEvent::Reason reason) -> QMenu* {
        const QPoint at = tableView()->visualRect(tableView()->model()->index(row, 0)).center();
        QContextMenuEvent request(reason, at, tableView()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tableView()->viewport(), &request);
        if (!test::waitUntil([&] { return tableView()->openMenu() && tableView()->openMenu()->isVisible(); }))
            return nullptr;
        return tableView()->openMenu();
    };
    const auto pickDelete = [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->text() == u"Supprimer")
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_FALSE(tableView()->contextMenuOpen());
    };

    QMenu* menu = openMenu(1, QContextMenuEvent::Keyboard);
    ASSERT_TRUE(menu);
    pickDelete(menu);
    EXPECT_EQ(state.gameLibrary().games().size(), 3);
    EXPECT_EQ(shownWhites(), (QStringList{"Denis", "alice", "Bruno"}));
    EXPECT_EQ(games->tableFooter()->countLabel()->text(), "3 parties");
    EXPECT_EQ(games->sidebar()->inputs().rootCount, 3);

    menu = openMenu(2, QContextMenuEvent::Mouse);
    ASSERT_TRUE(menu);
    state.gameLibrary().addGames({game("Emma", 5, 5)});
    EXPECT_EQ(shownWhites(), (QStringList{"Denis", "alice", "Bruno"})) << "held while the menu is open";
    pickDelete(menu);
    EXPECT_EQ(shownWhites(), (QStringList{"Emma", "Denis", "alice"}));
    EXPECT_EQ(games->tableFooter()->countLabel()->text(), "3 parties");
    EXPECT_EQ(games->sidebar()->inputs().rootCount, 3);
}

// A file manager's drop on the browser: the games open after the drop event,
// other files are refused in French, a read failure shows on this window.
TEST_F(GamesBrowserListTest, FilesDroppedFromAFileManagerOpenAfterTheDrop) {
    open();
    QStringList toasted;
    toastSink().install(
        [&](const QString& message, ToastLevel, const QString&, double) { toasted << message; });
    const QString pgn = test::writeTextFile(folder.filePath("une.PGN"),
                                            "[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 *\n");
    const QString text = test::writeTextFile(folder.filePath("notes.txt"), "Ceci n'est pas une partie.");
    const QString broken = test::writeTextFile(folder.filePath("abime.pgn"), "Ceci n'est pas une partie.");
    QDir(folder.path()).mkpath(QStringLiteral("Parties"));

    // Dropped over the table: the drop goes up to the browser. A remote link
    // beside the file is no dropped file: neither opened nor refused.
    const QUrl remote(QStringLiteral("https://example.org/une.pgn"));
    EXPECT_TRUE(test::dropFiles(tableView()->viewport(), {remote, QUrl::fromLocalFile(pgn)}));
    EXPECT_TRUE(state.sessionsStore().sessions().empty()) << "nothing opens inside the drop event";
    EXPECT_FALSE(state.fileImport().isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return !state.sessionsStore().sessions().empty(); }, 60000));
    EXPECT_EQ(state.sessionsStore().sessions().front()->document().tags().white, "Alpha");
    ASSERT_TRUE(test::waitUntil([&] { return rows() == 1; }));
    const QString refusal = QString::fromUtf8(DroppedFiles::notPGNMessage);
    EXPECT_FALSE(toasted.contains(refusal)) << toasted.join(u'|').toStdString();
    EXPECT_FALSE(test::dropFiles(section, {remote})) << "a link alone is not taken";

    EXPECT_TRUE(test::dropFiles(section, {QUrl::fromLocalFile(text)}));
    ASSERT_TRUE(test::waitUntil([&] { return toasted.contains(refusal); })) << "the text file, refused";
    EXPECT_EQ(toasted.count(refusal), 1);

    // The games window has the keyboard elsewhere, as when the file manager is in front.
    QApplication::setActiveWindow(nullptr);
    // A folder's URL may end with its slash: the folder is still named.
    EXPECT_TRUE(test::dropFiles(section, {QUrl::fromLocalFile(folder.filePath("Parties") + u'/')}));
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->errorAlerts().isEmpty(); }));
    QMessageBox* alert = navigator->errorAlerts().front();
    EXPECT_EQ(alert->text(),
              "« Parties » est un dossier : un dossier ne peut pas être ouvert ici, seulement un "
              "fichier PGN.");
    EXPECT_EQ(alert->parentWidget()->window(), window);
    alert->close();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->errorAlerts().isEmpty(); }));

    EXPECT_TRUE(test::dropFiles(section, {QUrl::fromLocalFile(broken)}));
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->errorAlerts().isEmpty(); }, 60000));
    EXPECT_EQ(navigator->errorAlerts().front()->parentWidget()->window(), window);
    navigator->errorAlerts().front()->close();
    toastSink().reset();
}

} // namespace
} // namespace corvane
