/*
 * Drives the StudyTable widget with real events over PGN files written to the store's folder.
 * Files go through the store into the browser model and from there into rows; painting a row
 * starts the task that counts its moves and variations, and the result comes back through the
 * model's cache. The tests follow that path, then the gestures on rows: context menus, drags,
 * double clicks and delete keys. A test calls make() first, since the table doesn't exist before
 * it, and show() when it needs a window on screen. Several tests also save screenshots in both
 * colour schemes.
 */
#include "app/studies/StudyTable.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "app/tables/GameTableModel.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = MyStudiesBrowserModel;
// Joined to the path while compiling, so CORVANE_BINARY_DIR has to be defined as a string literal.
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// The study table alone over a store of `count` studies, the first ones with
// variations; deletions are asked of a runner that records and refuses.
class StudyTableTest : public testing::Test {
  protected:
    // Leaves the store empty and the table unbuilt, because each test chooses its number of
    // studies through make().
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        QDir().mkpath(shots);
        StudiesStore& store = state.studiesStore();
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
    }
    void TearDown() override {
        // The table goes first, so that no widget is still reading studies when pending events run
        // and the folder is removed.
        table.reset();
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
        QLocale::setDefault(QLocale::c());
    }
    // Moves repeat every three studies and the colour header every four, so the two vary
    // independently: study 5 has the third set of moves and Black, study 6 the first set and
    // White. Numbers are padded to two digits, which keeps title order equal to number order below
    // 100.
    void make(int count) {
        StudiesStore& store = state.studiesStore();
        const char* lines[] = {"1. e4 c5 2. Nf3 d6 3. d4 *", "1. e4 c5 (1... e5 2. Nf3) 2. Nf3 *",
                               "1. d4 (1. c4 e5) (1. Nf3 d5) d5 2. c4 *"};
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writeFileAtomically(
                QDir(store.folder()).filePath(QString("Étude %1.pgn").arg(i, 2, 10, QChar('0'))),
                QString("[Event \"Étude %1\"]\n%2\n%3\n")
                    .arg(i, 2, 10, QChar('0'))
                    .arg(i % 4 == 1   ? "[StudyColor \"Black\"]"
                         : i % 4 == 2 ? "[StudyColor \"White\"]"
                                      : "")
                    .arg(lines[i % 3])
                    .toUtf8()));
        store.reload();
        folder = store.createFolder("Ouvertures", std::nullopt).id;
        // Loops over a copy, because moving a study changes the store's own list during the loop.
        // With 4 or 6 studies only "Étude 03" ends in 3 and enters the folder; with 60 there are
        // six such studies.
        for (const StudyEntry& entry : QList<StudyEntry>(store.entries()))
            if (entry.title.endsWith('3'))
                store.moveStudy(folder, entry.id);
        model.setSortKey("title");
        model.setAlertRunner([this](const Model::AlertRequest& request) {
            alerts << request.message;
            return Model::AlertAnswer{};
        });
        // Built last, once the files are loaded, the folder filled and the sort key set, so the
        // first rows are already the final ones.
        table = std::make_unique<StudyTable>(state, model, actions);
        // Checks the model's consistency at each change and aborts on the first breach. It is
        // owned by the table, so it is deleted with it.
        new QAbstractItemModelTester(table->table()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal, table.get());
        // The height is about eight rows, which limits how many are painted and therefore how many
        // counting tasks start.
        table->resize(640, 8 * pitch());
    }
    void show() {
        table->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    }
    RowMenuTableView* view() const { return table->table()->view(); }
    static int pitch() { return StudyTable::rowHeight() + 2; }
    // In viewport coordinates, as the mouse helpers expect. The row must be scrolled into view, or
    // the point falls outside the viewport.
    QPoint rowCentre(int row) const { return view()->visualRect(view()->model()->index(row, 0)).center(); }
    QUuid idAt(int row) const { return table->studyAt(row).value_or(StudyEntry{}).id; }
    // The accessible text ends with the counts, or with "Chargement…" until they are known, so its
    // ending tells the state of a row without looking at pixels.
    QString rowText(int row) const {
        return view()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    // A press sent by QTest to a widget doesn't bring a context menu event with it, so one is sent
    // by hand between press and release. The menu is left open for the test to inspect;
    // closeMenu() ends it.
    void rightClick(QPoint at) {
        QWidget* viewport = view()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    // Empty when no menu is open, so a missing menu shows up as a failed comparison rather than a
    // crash.
    QStringList menuTitles() const {
        QStringList out;
        if (QMenu* menu = view()->openMenu())
            for (QAction* action : menu->actions())
                out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
    void closeMenu() {
        QPointer<QMenu> menu = view()->openMenu();
        if (!menu)
            return;
        // Listens before hiding, since the signal may come during hide() itself or later from the
        // event loop. The check below accepts either: a count of 1 at once, or a successful wait.
        QSignalSpy closed(view(), &RowMenuTableView::contextMenuClosed);
        menu->hide();
        EXPECT_TRUE(closed.count() == 1 || closed.wait());
    }
    // Goes straight to the view, so the result doesn't depend on which widget has the keyboard
    // focus.
    bool sendKey(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view(), &press);
        return press.isAccepted();
    }
    // Rendering paints the visible rows even when the table isn't shown, which is enough to start
    // their tasks. The table is left in the dark scheme afterwards.
    void grabBoth(const QString& name) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            table->setProperty("corvane.colorScheme", int(scheme));
            table->setPalette(paletteFor(scheme));
            EXPECT_TRUE(table->grab().save(shots + "/" + name +
                                           (scheme == ColorScheme::light ? "-light" : "-dark") + ".png"));
        }
    }

    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    Model model{state.studiesStore(), state.settings(), state.studiesStore().drillState()};
    MyStudiesBrowserActions actions{state, model};
    // Null until make() has run; view() and the row helpers go through it.
    std::unique_ptr<StudyTable> table;
    QStringList alerts;
    QUuid folder;
};

TEST_F(StudyTableTest, ShownRowsLoadTheirCountsAndTheScrollStays) {
    make(60);
    ASSERT_EQ(table->table()->model()->rowCount(), 60);
    EXPECT_EQ(view()->objectName(), "corvane.browser.studies.table");
    EXPECT_TRUE(rowText(0).endsWith("Chargement…")) << rowText(0).toStdString();
    // Painting the first page starts its rows' tasks; the grab shows them loading.
    grabBoth("study-table-loading");
    EXPECT_GT(table->pendingTasks(), 0);
    // About eight rows fit, so 12 leaves room for partly visible ones while staying far from the
    // 60 that would mean tasks for the whole list.
    EXPECT_LT(table->pendingTasks(), 12) << "only the rows on screen";
    const StudyEntry first = *table->studyAt(0);

    // Scrolled away before they ran: those tasks are dropped.
    view()->scrollTo(view()->model()->index(30, 0), QAbstractItemView::PositionAtTop);
    const int scrolled = view()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // The window appears already scrolled, so the first page isn't painted again and its dropped
    // tasks have no reason to restart.
    show();
    ASSERT_EQ(view()->verticalScrollBar()->value(), scrolled);
    const StudyEntry thirty = *table->studyAt(30);
    ASSERT_TRUE(test::waitUntil([&] { return model.cachedMetadata(thirty).isFreshFor(thirty); }));
    // The cache can be filled before the rows take up the result, so the text needs a wait of its
    // own.
    ASSERT_TRUE(test::waitUntil([&] {
        return !rowText(30).endsWith("Chargement…") && !rowText(31).endsWith("Chargement…") &&
               !rowText(32).endsWith("Chargement…");
    }));
    EXPECT_EQ(view()->verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(model.cachedMetadata(first).isFreshFor(first)) << "its task was dropped";

    // The counts' text stays the row's name with tooltips off.
    Settings::shared().setValue(QString::fromLatin1(AppTooltip::enabledKey), false);
    // In the order of the three sets of moves in make(). A move here is one side's turn: "1. e4 c5
    // 2. Nf3 d6 3. d4" counts 5. Moves inside brackets aren't counted; each bracket adds one
    // variation.
    const QStringList expected{"5 coups · 0 variante", "3 coups · 1 variante", "3 coups · 2 variantes"};
    for (int row = 30; row < 33; ++row) {
        // The title gives the study's number, so the check doesn't assume that row and number
        // agree. "Étude " is 6 characters: "Étude 31" gives 31, and 31 % 3 = 1 expects "3 coups ·
        // 1 variante".
        const int index = table->studyAt(row)->title.mid(6).toInt();
        EXPECT_TRUE(rowText(row).endsWith(expected[index % 3])) << rowText(row).toStdString();
    }
    EXPECT_EQ(view()->verticalScrollBar()->value(), scrolled);
    grabBoth("study-table-loaded");
}

TEST_F(StudyTableTest, RightClickPicksTheMenuAndItsActionsRunOnceItHasClosed) {
    make(6);
    show();
    model.setSelectedStudyIDs({idAt(0), idAt(1)});
    rightClick(rowCentre(3));
    EXPECT_EQ(model.selectedStudyIDs(), QSet<QUuid>{idAt(3)}) << "the clicked row alone";
    EXPECT_EQ(model.listSelection(), QSet<QUuid>{idAt(3)});
    EXPECT_EQ(menuTitles().value(0), "Ouvrir");
    closeMenu();

    model.setSelectedStudyIDs({idAt(0), idAt(1), idAt(2)});
    // Row 1 belongs to the selection, so the click keeps all three studies and brings the multiple
    // menu.
    rightClick(rowCentre(1));
    EXPECT_EQ(model.selectedStudyIDs().size(), 3);
    EXPECT_EQ(menuTitles(), (QStringList{"3 études sélectionnées", "—", "Déplacer la sélection vers", "—",
                                         "Exporter la sélection (3)…", "Créer un paquet…", "—",
                                         "Supprimer la sélection (3)"}));
    // A guarded pointer, since the menu is the view's and may be deleted once closed.
    QPointer<QMenu> menu = view()->openMenu();
    ASSERT_TRUE(menu);
    grabBoth("study-table-multi");
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        menu->setPalette(paletteFor(scheme));
        EXPECT_TRUE(menu->grab().save(shots + "/study-table-multi-menu-" +
                                      (scheme == ColorScheme::light ? "light" : "dark") + ".png"));
    }
    menu->actions().back()->trigger();
    EXPECT_TRUE(alerts.isEmpty()) << "not while the menu is handling the click";
    closeMenu();
    // The action runs from the event loop after closing. The result of the wait is ignored on
    // purpose: the assertion below then prints the actual alerts if it timed out.
    test::waitUntil([&] { return alerts == QStringList{"Supprimer 3 études ?"}; });
    ASSERT_EQ(alerts, QStringList{"Supprimer 3 études ?"});

    // Below the last row: no menu, the selection kept.
    table->resize(640, 12 * pitch());
    rightClick({100, 10 * pitch()});
    EXPECT_EQ(view()->openMenu(), nullptr);
    EXPECT_EQ(model.selectedStudyIDs().size(), 3);
}

TEST_F(StudyTableTest, DragsDoubleClicksAndDeleteKeys) {
    make(6);
    show();
    // Given out of order: the dragged text must follow the rows as shown, 0, 2, 4, not the order
    // in which they were picked.
    const QModelIndexList rows{view()->model()->index(4, 0), view()->model()->index(0, 0),
                               view()->model()->index(2, 0)};
    // The caller owns what mimeData() returns.
    std::unique_ptr<QMimeData> data(view()->model()->mimeData(rows));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), (QStringList{idAt(0).toString(QUuid::WithoutBraces).toUpper(),
                                         idAt(2).toString(QUuid::WithoutBraces).toUpper(),
                                         idAt(4).toString(QUuid::WithoutBraces).toUpper()})
                                .join('\n'));

    const auto sessions = state.sessionsStore().sessions().size();
    // Sends the whole sequence to the viewport: a full click, a second press, the double click,
    // then the release. Delivery is immediate, so the number of sessions can be read right after.
    const auto doubleClick = [&](int row) {
        QWidget* viewport = view()->viewport();
        const QPoint at = rowCentre(row);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    };
    doubleClick(2);
    EXPECT_EQ(state.sessionsStore().sessions().size(), sessions + 1);
    doubleClick(2);
    EXPECT_EQ(state.sessionsStore().sessions().size(), sessions + 1) << "the focused session shows that file";

    model.setSelectedStudyIDs({});
    // With nothing selected the keys are still consumed, but no question is asked.
    EXPECT_TRUE(sendKey(Qt::Key_Backspace));
    EXPECT_TRUE(sendKey(Qt::Key_Delete));
    EXPECT_TRUE(alerts.isEmpty());
    model.setSelectedStudyIDs({idAt(1), idAt(3)});
    // The refusal keeps both the studies and the selection, so the second key asks the same
    // question again.
    sendKey(Qt::Key_Backspace);
    sendKey(Qt::Key_Delete);
    EXPECT_EQ(alerts, (QStringList{"Supprimer 2 études ?", "Supprimer 2 études ?"}));
    EXPECT_EQ(state.studiesStore().entries().size(), 6) << "refused";
}

TEST_F(StudyTableTest, TheEmptyStateFollowsThePlaceWhateverTheSearch) {
    make(4);
    // Built once over the model and never told of the changes below, so its new texts prove that
    // it follows the selected folder by itself.
    StudyListEmptyState empty(model);
    EXPECT_EQ(empty.titleLabel()->text(), "Aucune étude");
    model.setSelectedFolder(Model::SelectedFolder::folder(folder));
    EXPECT_EQ(table->table()->model()->rowCount(), 1);
    // The search hides the folder's only study, yet the text still speaks of the folder and not of
    // the search.
    model.setSearchText("zzz");
    EXPECT_EQ(table->table()->model()->rowCount(), 0);
    EXPECT_EQ(empty.titleLabel()->text(), "Dossier vide");
    // Three of the four studies are outside the folder; the search text still set is what leaves
    // no row to show.
    model.setSelectedFolder(Model::SelectedFolder::orphan());
    EXPECT_EQ(empty.titleLabel()->text(), "Aucune étude orpheline") << "orphans exist, none matches";
    EXPECT_EQ(empty.messageLabel()->text(), "Toutes vos études sont déjà rangées dans un dossier.");
    empty.resize(640, 300);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        empty.setProperty("corvane.colorScheme", int(scheme));
        empty.setPalette(paletteFor(scheme));
        EXPECT_TRUE(empty.grab().save(shots + "/study-table-empty-" +
                                      (scheme == ColorScheme::light ? "light" : "dark") + ".png"));
    }
}

} // namespace
} // namespace corvane
