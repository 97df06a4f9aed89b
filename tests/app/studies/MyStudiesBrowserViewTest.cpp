/*
 * Drives the real main window, opened through the navigator, over a studies store on disk, and
 * checks that the list, the detail pane and the empty state follow the view's browser model. SetUp
 * writes the PGN files and files some of them in folders. A test then calls open() to get the
 * view, changes the model or sends it key presses, and reads the widgets back. The pane and the
 * main line settle later than the call that starts them, so tests wait for them before checking.
 */
#include "app/studies/MyStudiesBrowserView.h"

#include "app/hub/HubButton.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Pictures go to the build tree. Nothing here compares them; the tests only check that saving
// worked.
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// The main window on the studies zone, over a store of six studies in two nested folders.
class MyStudiesScreenTest : public testing::Test {
  protected:
    // The services go into the state before the navigator is built on it, and the onboarding flag
    // is set before a window can open.
    void SetUp() override {
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        // A quit requested through this hook does nothing, so the test process keeps running.
        navigator->quitApplication = [] {};
        QDir().mkpath(shots);

        StudiesStore& store = state.studiesStore();
        // Files left by an earlier run would change the counts below, so the folder is emptied and
        // made again before writing.
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        const char* names[] = {"Najdorf", "Dragon", "Caro-Kann", "Française", "Gambit dame", "Italienne"};
        // The files are written behind the store's back, so it lists them only after reload().
        // File name and Event tag carry the same name, which the tests then use as the title.
        for (const char* name : names)
            ASSERT_TRUE(
                writeFileAtomically(QDir(store.folder()).filePath(QString(name) + ".pgn"),
                                    QString("[Event \"%1\"]\n\n1. e4 c5 2. Nf3 *\n").arg(name).toUtf8()));
        store.reload();
        // No parent puts "Ouvertures" at the root; its id then makes "Sicilienne" a sub-folder of
        // it.
        openings = store.createFolder("Ouvertures", std::nullopt).id;
        sicilian = store.createFolder("Sicilienne", openings).id;
        // The loop runs over its own copy of the list, since moveStudy changes the store
        // meanwhile. It leaves two studies in "Sicilienne", one directly in "Ouvertures" and three
        // at the root.
        const QList<StudyEntry> entries = store.entries();
        for (const StudyEntry& entry : entries) {
            if (entry.title == "Najdorf" || entry.title == "Dragon")
                store.moveStudy(sicilian, entry.id);
            else if (entry.title == "Caro-Kann")
                store.moveStudy(openings, entry.id);
        }
    }
    // The navigator goes first and pending events run while the state and its store still exist;
    // only then are the files removed.
    void TearDown() override {
        navigator.reset();
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
    }

    // Returns null when the window's content is not the studies view, so callers assert on the
    // result. The wait for exposure matters because isVisible() is false for a child of a window
    // not yet shown.
    MyStudiesBrowserView* open() {
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        auto* window = navigator->mainWindow();
        window->resize(1200, 700);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* root = qobject_cast<MainWindowRoot*>(window->centralWidget());
        return root ? qobject_cast<MyStudiesBrowserView*>(root->content()) : nullptr;
    }
    // An unknown title fails the test and gives a null id, so a misspelt name cannot pass as an
    // empty selection.
    QUuid idOf(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry.id;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // Delivers the key synchronously. Qt offers an ignored key press to the parent widgets up to
    // the window, so false means that none of them took it.
    static bool sendKey(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        return press.isAccepted();
    }

    // Members are destroyed in reverse order: the settings scope outlives the rest, and the toasts
    // and tooltips outlive the state that holds pointers to them.
    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    QUuid openings, sicilian;
};

// The pane shows for exactly one selected study. None, several, or a change of folder hide it,
// while a search does not.
TEST_F(MyStudiesScreenTest, TheZoneShowsTheFrameAndThePaneFollowsOneSelection) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    MyStudiesBrowserModel& model = view->model();
    EXPECT_EQ(view->sidebarColumn()->width(), MyStudiesBrowserView::sidebarWidth);
    EXPECT_TRUE(view->sidebarColumn()->findChild<HubButton*>()) << "the way back to the hub";
    EXPECT_EQ(model.filteredStudies().size(), 6);
    EXPECT_TRUE(view->listSlot()->isVisible());
    EXPECT_FALSE(view->detailPane()->isVisible());

    model.setSelectedStudyIDs({idOf("Najdorf")});
    // The pane does not reach its full width at once, so the picture waits for the final width.
    test::waitUntil([&] { return view->detailPane()->width() == MyStudiesBrowserView::detailWidth; });
    ASSERT_EQ(view->detailPane()->width(), MyStudiesBrowserView::detailWidth);
    EXPECT_TRUE(view->grab().save(shots + "/my-studies-frame.png"));
    QWidget* window = view->window();
    // Both the colour scheme property and the palette are switched, so that the second picture is
    // wholly light.
    window->setProperty("corvane.colorScheme", int(ColorScheme::light));
    window->setPalette(paletteFor(ColorScheme::light));
    EXPECT_TRUE(view->grab().save(shots + "/my-studies-frame-light.png"));
    model.setSelectedStudyIDs({idOf("Najdorf"), idOf("Dragon")});
    ASSERT_TRUE(test::waitUntil([&] { return !view->detailPane()->isVisible(); }));
    model.setSelectedStudyIDs({idOf("Dragon")});
    test::waitUntil([&] { return view->detailPane()->width() == MyStudiesBrowserView::detailWidth; });
    ASSERT_EQ(view->detailPane()->width(), MyStudiesBrowserView::detailWidth);

    // Typing keeps the selection and its pane, even for a study the search hides.
    model.setSearchText("zzz");
    // "zzz" matches no title, so the empty state takes the list's place while "Dragon" stays
    // selected.
    EXPECT_TRUE(view->emptyStateSlot()->isVisible());
    EXPECT_TRUE(view->showsDetailPane());
    model.setSearchText("");
    EXPECT_TRUE(view->listSlot()->isVisible());

    // A folder change empties the selection; the pane leaves.
    model.setSelectedFolder(MyStudiesBrowserModel::SelectedFolder::folder(sicilian));
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !view->detailPane()->isVisible(); }));
    EXPECT_EQ(model.filteredStudies().size(), 2);
    model.setSelectedFolder(MyStudiesBrowserModel::SelectedFolder::folder(openings));
    // "Caro-Kann" lies directly in "Ouvertures", and "Najdorf" and "Dragon" in its sub-folder: 1 +
    // 2 = 3.
    EXPECT_EQ(model.filteredStudies().size(), 3) << "with the sub-folder's studies";
}

// Arrow keys belong to the view only once a main line is loaded. Coming back to the zone resets
// folder and selection but keeps the sort.
TEST_F(MyStudiesScreenTest, ArrowsStepOnlyALoadedLineAndReturningStartsAfresh) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    MyStudiesBrowserModel& model = view->model();
    EXPECT_FALSE(sendKey(view, Qt::Key_Right)) << "no main line: passed on";
    EXPECT_FALSE(sendKey(view, Qt::Key_Left));

    const StudyEntry najdorf =
        *std::find_if(state.studiesStore().entries().cbegin(), state.studiesStore().entries().cend(),
                      [&](const StudyEntry& e) { return e.title == "Najdorf"; });
    model.loadMainLine(najdorf);
    // The line arrives after loadMainLine has returned, so a key sent before this wait could still
    // be passed on.
    ASSERT_TRUE(test::waitUntil([&] { return model.mainLine().has_value(); }));
    EXPECT_TRUE(sendKey(view, Qt::Key_Left));
    // 1. e4 c5 2. Nf3 is three plies. The preview starts at the end, on ply 3, and one step left
    // gives 2.
    EXPECT_EQ(model.previewPly(), 2);

    model.setSortKey("title");
    model.setSelectedFolder(MyStudiesBrowserModel::SelectedFolder::orphan());
    model.setSelectedStudyIDs({najdorf.id});
    // Going to another zone and back is what makes the view start afresh; the checks below
    // therefore read the model of `again`.
    navigator->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    MyStudiesBrowserView* again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->model().selectedFolder(), MyStudiesBrowserModel::SelectedFolder::all());
    EXPECT_TRUE(again->model().selectedStudyIDs().isEmpty());
    EXPECT_EQ(again->model().sortKey(), "title");
    // Sorted by title, "Caro-Kann" comes before "Dragon" and the other four, which shows that the
    // kept key really orders the list.
    EXPECT_EQ(again->model().filteredStudies().front().title, "Caro-Kann");
}

} // namespace
} // namespace corvane
