/*
 * Exercises a table of games built from a view, a model and a caller-supplied Contents value, by
 * feeding it updates and mouse input and checking what comes out. Most tests start from a Fixture,
 * which shows a loaded table and plays the caller: it holds the Contents, passes them in through
 * set(), and stores the selection the table reports. Data therefore goes down by setContents and
 * comes back by selectedIDsChanged, while the model's reset signal is counted to tell a real
 * reload from a cheap update. Tests change f.contents first and then call f.set(); without that
 * call the table does not see the change.
 */
#include "app/tables/NativeGameTable.h"
#include "app/tables/ClosureMenuItem.h"
#include "app/tables/RowMenuTableView.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int rowHeight = 20;
// Distance from the top of one row to the top of the next, so row n starts at y = n * rowPitch
// while the table is scrolled to the top.
constexpr int rowPitch = rowHeight + GameRowDelegate::rowSpacing;

// Makes a new object on every call, so two games can share an id and still differ in content.
DisplayableGamePtr game(const QString& id, const QString& white = QStringLiteral("Blanc")) {
    OnlineGame g;
    g.id = id;
    g.white = white;
    g.black = QStringLiteral("Noir");
    return std::make_shared<DisplayableOnlineGame>(g);
}

// Row i gets the id "g<i>", which lets tests name rows by id: games(3) gives g0, g1, g2.
std::vector<DisplayableGamePtr> games(int count) {
    std::vector<DisplayableGamePtr> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(game(QStringLiteral("g%1").arg(i)));
    return rows;
}

// Reads the view's selection model, not table.selectedIDs(). The two can differ, because the
// caller's set may hold ids that have no row.
QSet<QString> selectedInTable(const NativeGameTable& table) {
    QSet<QString> ids;
    for (const QModelIndex& index : table.view()->selectionModel()->selectedRows())
        ids.insert(index.data(GameTableModel::idRole).toString());
    return ids;
}

// A shown table of `count` rows, its model checked on every change.
struct Fixture {
    // Declared before the spies because members are built in declaration order and both spies
    // connect to the table or its model.
    NativeGameTable table{QStringLiteral("gameTable")};
    QSignalSpy resets{table.model(), &QAbstractItemModel::modelReset};
    QSignalSpy written{&table, &NativeGameTable::selectedIDsChanged};
    NativeGameTable::Contents contents;

    // The spies are in place before the first load, and that load's reset is cleared at the end,
    // so tests count from zero. The connected lambda captures this, so the fixture has to stay
    // where it was built.
    explicit Fixture(int count = 10) {
        // Checks the model's consistency on its signals and aborts the run on a violation. The
        // table is its parent and deletes it.
        new QAbstractItemModelTester(table.model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     &table);
        table.setRowHeight(rowHeight);
        // Ten row pitches high, to give the default ten rows room for clicks at their centres
        // without scrolling.
        table.resize(300, 10 * rowPitch);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
        contents.items = games(count);
        contents.revision = 1;
        // The caller's binding: it keeps what the user selects.
        QObject::connect(&table, &NativeGameTable::selectedIDsChanged,
                         [this](const QSet<QString>& ids) { contents.selectedIDs = ids; });
        set();
        QApplication::processEvents();
        resets.clear();
    }
    void set() { table.setContents(contents); }
    // Viewport coordinates for an unscrolled table: row 3 gives y = 3 * rowPitch + 10.
    QPoint rowCentre(int row) const { return {50, row * rowPitch + rowHeight / 2}; }
    void rightClick(QPoint at) {
        QWidget* viewport = table.view()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        // The context-menu event is built and sent by hand between press and release. sendEvent
        // delivers it synchronously, so the menu state can be checked as soon as rightClick
        // returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    // As a display sends it: a click, then a press followed by the double-click.
    void doubleClick(QPoint at) {
        QWidget* viewport = table.view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST(NativeGameTable, ViewHasOneColumnNoHeaderAndRowsTwoPixelsApart) {
    Fixture f(3);
    RowMenuTableView* view = f.table.view();
    EXPECT_EQ(view->objectName(), QStringLiteral("gameTable"));
    EXPECT_EQ(static_cast<QAbstractItemModel*>(f.table.model())->columnCount(), 1);
    EXPECT_FALSE(view->horizontalHeader()->isVisible());
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_FALSE(view->showGrid());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->visualRect(f.table.model()->index(1, 0)).top(), rowPitch);
    // Three rows with their gaps take up y from 0 to 3 * rowPitch - 1, so this point lies past the
    // last one.
    EXPECT_EQ(view->rowAt(3 * rowPitch + 1), -1);
}

TEST(NativeGameTable, FirstContentsLoadUnlessEmptyWithTheSmallestRevision) {
    NativeGameTable table;
    QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
    table.setContents({});
    EXPECT_EQ(resets.count(), 0);
    NativeGameTable::Contents contents;
    // The revision keeps the same default as in the empty call before, so the new rows alone must
    // cause the load.
    contents.items = games(2);
    table.setContents(contents);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table.model()->rowCount(), 2);
}

TEST(NativeGameTable, UnchangedUpdateDoesNotReloadButReappliesTheSelection) {
    Fixture f;
    // The same ids with new content: no reload, the model answers from the new items.
    f.contents.items[2] = game(QStringLiteral("g2"), QStringLiteral("Nouveau"));
    // "absent" matches no row: the view can select two ids while the caller's set keeps three.
    f.contents.selectedIDs = {QStringLiteral("g2"), QStringLiteral("g5"), QStringLiteral("absent")};
    f.set();
    EXPECT_EQ(f.resets.count(), 0);
    EXPECT_EQ(f.table.model()->itemAt(2)->white(), QStringLiteral("Nouveau"));
    EXPECT_EQ(selectedInTable(f.table), (QSet<QString>{"g2", "g5"}));
    EXPECT_EQ(f.written.count(), 0) << "the table's own selection is not written back";
    EXPECT_EQ(f.table.selectedIDs().size(), 3) << "ids without a row are left in the caller's set";

    // The user changes it behind the caller's back; the next update puts the caller's back.
    QTest::mouseClick(f.table.view()->viewport(), Qt::LeftButton, {}, f.rowCentre(7));
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g7"});
    // The fixture's connection has already replaced contents.selectedIDs with {g7}, so this update
    // applies g7 again and not the earlier three ids.
    f.set();
    EXPECT_EQ(f.resets.count(), 0);
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g7"}) << "the click was written to the caller's set";
    f.contents.selectedIDs = {QStringLiteral("g1")};
    f.set();
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g1"});
}

TEST(NativeGameTable, ReloadTriggers) {
    struct Case {
        const char* name;
        std::function<void(NativeGameTable::Contents&)> change;
        bool reloads;
    };
    const std::vector<Case> cases{
        {"nothing changes", [](auto&) {}, false},
        {"reorder", [](auto& c) { std::swap(c.items[0], c.items[3]); }, true},
        {"one row less", [](auto& c) { c.items.pop_back(); }, true},
        {"table revision", [](auto& c) { ++c.revision; }, true},
        {"shown row's revision added", [](auto& c) { c.rowRevisions.insert("g4", 1); }, true},
        {"unshown id's revision added", [](auto& c) { c.rowRevisions.insert("elsewhere", 1); }, false},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps one change from adding to the next.
        Fixture f;
        c.change(f.contents);
        f.set();
        EXPECT_EQ(f.resets.count(), c.reloads ? 1 : 0) << c.name;
    }

    Fixture f;
    f.contents.rowRevisions = {{"g4", 1}, {"elsewhere", 1}};
    f.set();
    // Adding g4's revision reloads the table, so that reset is dropped before the sequence starts.
    f.resets.clear();
    // Order matters here, as each entry is compared with the one before it. For example g4 going
    // from 1 to 2 reloads, and repeating 2 does not.
    const std::vector<std::pair<QHash<QString, qint64>, bool>> revisions{
        {{{"g4", 1}, {"elsewhere", 2}}, false}, // an unshown id changes
        {{{"g4", 2}, {"elsewhere", 2}}, true},  // a shown row changes
        {{{"g4", 2}, {"elsewhere", 2}}, false}, // the same again
        {{{"elsewhere", 2}}, true},             // a shown row's entry removed
        {{}, false},                            // an unshown id's entry removed
    };
    for (const auto& [rowRevisions, reloads] : revisions) {
        f.contents.rowRevisions = rowRevisions;
        f.set();
        EXPECT_EQ(f.resets.count(), reloads ? 1 : 0) << rowRevisions.keys().join(',').toStdString();
        f.resets.clear();
    }
}

TEST(NativeGameTable, SelectionFollowsItsRowsAcrossAReorder) {
    Fixture f;
    f.contents.selectedIDs = {QStringLiteral("g1"), QStringLiteral("g2")};
    f.set();
    // Row i moves to row 9 - i, so g1 ends at row 8 and g2 at row 7.
    std::reverse(f.contents.items.begin(), f.contents.items.end());
    f.set();
    EXPECT_EQ(f.resets.count(), 1);
    EXPECT_EQ(selectedInTable(f.table), (QSet<QString>{"g1", "g2"}));
    QList<int> rows;
    for (const QModelIndex& index : f.table.view()->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows() promises no order, so the rows are sorted before comparing.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{7, 8}));
    // A model reset clears the view's selection. Restoring it must not be reported as if the user
    // had made a choice.
    EXPECT_EQ(f.written.count(), 0);
}

TEST(NativeGameTable, ReloadKeepsTheScrollOffsetWhenScrolledDown) {
    Fixture f(200);
    QScrollBar* bar = f.table.view()->verticalScrollBar();
    // Also shows that the bar counts pixels: counted in rows, 200 rows could not give a maximum
    // above 500.
    ASSERT_GT(bar->maximum(), 500);
    bar->setValue(437);
    ++f.contents.revision;
    f.set();
    EXPECT_EQ(f.resets.count(), 1);
    EXPECT_EQ(bar->value(), 437);
    // Integer division gives the row that crosses the viewport's top edge at this offset.
    EXPECT_EQ(f.table.view()->rowAt(0), 437 / rowPitch);

    bar->setValue(0);
    ++f.contents.revision;
    f.set();
    EXPECT_EQ(bar->value(), 0) << "a table at the top stays at the top";
}

TEST(NativeGameTable, UserSelectionIsWrittenOnce) {
    Fixture f;
    QWidget* viewport = f.table.view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.rowCentre(2));
    ASSERT_EQ(f.written.count(), 1);
    EXPECT_EQ(f.written.at(0).at(0).value<QSet<QString>>(), QSet<QString>{"g2"});
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, f.rowCentre(4));
    ASSERT_EQ(f.written.count(), 2);
    EXPECT_EQ(f.written.at(1).at(0).value<QSet<QString>>(), (QSet<QString>{"g2", "g4"}));
    EXPECT_EQ(f.table.selectedIDs(), (QSet<QString>{"g2", "g4"}));
    // Clicking the only selected row again changes nothing to write.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.rowCentre(4));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.rowCentre(4));
    // The first of these clicks narrows {g2, g4} to {g4}, which is the third write. The second
    // leaves {g4} as it is, so the count stays at 3.
    EXPECT_EQ(f.written.count(), 3);
}

TEST(NativeGameTable, RightClickSelectsTheRowUnlessItIsPartOfTheSelection) {
    Fixture f;
    std::vector<QString> asked;
    // Returning null opens no menu, so the test can record which row was asked about without
    // having a popup to close.
    f.table.setMenuProvider([&asked](const DisplayableGame& game) {
        asked.push_back(game.idString());
        return nullptr;
    });
    f.contents.selectedIDs = {QStringLiteral("g1"), QStringLiteral("g2")};
    f.set();

    f.rightClick(f.rowCentre(2));
    EXPECT_EQ(selectedInTable(f.table), (QSet<QString>{"g1", "g2"}));
    EXPECT_EQ(f.written.count(), 0);

    f.rightClick(f.rowCentre(5));
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g5"});
    ASSERT_EQ(f.written.count(), 1);
    EXPECT_EQ(f.table.selectedIDs(), QSet<QString>{"g5"});

    // Makes the table taller than its ten rows, so that a click at 15 * rowPitch still lands in
    // the viewport but on no row.
    f.table.resize(300, 20 * rowPitch);
    f.rightClick({50, 15 * rowPitch});
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g5"}) << "below the last row";
    EXPECT_EQ(asked, (std::vector<QString>{"g2", "g5"})) << "no menu asked below the last row";
    EXPECT_EQ(f.table.view()->openMenu(), nullptr);
}

TEST(NativeGameTable, UpdatesWhileARowMenuIsOpenAreAppliedOnceAfterItCloses) {
    Fixture f;
    bool chosen = false;
    f.table.setMenuProvider([&chosen](const DisplayableGame&) {
        auto* menu = new QMenu;
        menu->addAction(new ClosureMenuItem(
            QStringLiteral("Ouvrir"), [&chosen] { chosen = true; }, menu));
        return menu;
    });
    f.rightClick(f.rowCentre(3));
    // The QPointer turns null when the menu is deleted, which is how the test later sees that the
    // closed menu is gone.
    QPointer<QMenu> menu = f.table.view()->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(f.table.view()->contextMenuOpen());

    // Three updates take the rows from ten to seven, g0 to g6. The clicked g3 survives, so its
    // selection can be checked after the delayed reload.
    for (int step = 0; step < 3; ++step) {
        ++f.contents.revision;
        f.contents.items.pop_back();
        f.set();
    }
    EXPECT_EQ(f.resets.count(), 0);
    EXPECT_EQ(f.table.model()->rowCount(), 10) << "the rows under the menu stay";

    QSignalSpy closed(f.table.view(), &RowMenuTableView::contextMenuClosed);
    // Runs inside the event loop that closed.wait() starts. Triggering an action from code does
    // not close its menu, so hide() follows, and using the menu as context cancels the timer if
    // the menu is deleted first.
    QTimer::singleShot(10, menu, [menu] { menu->actions().front()->trigger(), menu->hide(); });
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(f.table.view()->contextMenuOpen());
    EXPECT_EQ(f.resets.count(), 1);
    EXPECT_EQ(f.table.model()->rowCount(), 7);
    EXPECT_EQ(selectedInTable(f.table), QSet<QString>{"g3"});
    ASSERT_TRUE(test::waitUntil([&] { return !menu; }));

    // A menu closed with nothing waiting refreshes nothing.
    f.rightClick(f.rowCentre(1));
    QPointer<QMenu> second = f.table.view()->openMenu();
    ASSERT_TRUE(second);
    QTimer::singleShot(10, second, [second] { second->hide(); });
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_EQ(f.resets.count(), 1);
}

TEST(NativeGameTable, DoubleClickReportsTheRowAndNothingBelowTheLast) {
    Fixture f(3);
    std::vector<QString> ids;
    QObject::connect(&f.table, &NativeGameTable::gameDoubleClicked,
                     [&ids](const DisplayableGame& game) { ids.push_back(game.idString()); });
    f.doubleClick(f.rowCentre(1));
    // With three rows, y = 6 * rowPitch is empty space, so only the double-click on g1 is
    // reported.
    f.doubleClick({50, 6 * rowPitch});
    EXPECT_EQ(ids, std::vector<QString>{"g1"});
}

TEST(NativeGameTable, DragCarriesTheCallersItemAndOnlyCopies) {
    Fixture f(4);
    GameTableModel* model = f.table.model();
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled) << "no pasteboard item: no drag";
    EXPECT_EQ(model->mimeData({model->index(0, 0)}), nullptr);

    f.table.setPasteboardItem([](const std::vector<DisplayableGamePtr>& rows) {
        auto data = std::make_unique<QMimeData>();
        QStringList ids;
        for (const DisplayableGamePtr& row : rows)
            ids << row->idString();
        data->setText(ids.join(','));
        return data;
    });
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(model->supportedDragActions(), Qt::CopyAction);
    EXPECT_EQ(f.table.view()->dragDropMode(), QAbstractItemView::DragOnly);
    // Row 3 is passed twice and ahead of row 1, yet the text is "g1,g3": the rows reach the
    // callback in table order and without duplicates. The caller owns the returned data, hence the
    // unique_ptr.
    std::unique_ptr<QMimeData> data(
        model->mimeData({model->index(3, 0), model->index(1, 0), model->index(3, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("g1,g3"));
}

TEST(NativeGameTable, RowPainterDrawsEachRowInsideItsGap) {
    Fixture f(3);
    std::vector<QRect> painted;
    f.table.setRowPainter(
        [&painted](QPainter& painter, const QStyleOptionViewItem& option, const DisplayableGame&) {
            painted.push_back(option.rect);
            painter.fillRect(option.rect, Qt::red);
        });
    const QImage image = f.table.view()->viewport()->grab().toImage();
    // At least three, not exactly three, because the view may paint a row more than once.
    ASSERT_GE(painted.size(), 3u);
    EXPECT_EQ(painted.front().height(), rowHeight);
    // Row 0 fills y from 0 to 19, the gap begins at 20 and row 1 begins at rowPitch. These image
    // coordinates equal widget coordinates at a device pixel ratio of 1.
    EXPECT_EQ(image.pixelColor(10, rowHeight - 1), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(10, rowHeight), QColor(Qt::red)) << "the gap stays clear";
    EXPECT_EQ(image.pixelColor(10, rowPitch), QColor(Qt::red));
}
