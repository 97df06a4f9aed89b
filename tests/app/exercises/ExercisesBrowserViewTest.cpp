/*
 * Opens the exercises browser over a study store filled by the test, drives it with real mouse and
 * key events, and checks the widgets, the settings and the store that result. Folders and
 * exercises are created before showBrowser(), so the screen starts from known rows; the toolbar
 * test also adds one afterwards to see the open screen follow. Settings::shared() is common ground
 * between the view, the tooltips and the checks. List rows are addressed by index, which works
 * because the list is sorted by title. Steps that finish through the event loop are waited for
 * before the next check.
 */
#include "app/exercises/ExercisesBrowserView.h"
#include "ExerciseFixture.h"
#include "app/board/MiniBoardView.h"
#include "app/exercises/ExerciseDelegates.h"
#include "app/exercises/ExerciseListModel.h"
#include "app/exercises/ExercisePreviewPane.h"
#include "app/exercises/ExercisesToolbar.h"
#include "app/exercises/LastSessionCard.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "core/session/TrainingController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace corvane {
namespace {

const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

class ExercisesBrowserViewTest : public test::ExerciseFixture {
  protected:
    // The screen gets plain pointers: the settings are shared, while the tooltips and the log
    // belong to the fixture. Views are local to the test bodies, so they are gone before the
    // fixture's members are.
    AppServices services() override {
        return {.settings = &Settings::shared(), .tooltips = &tooltips, .exerciseLog = &log};
    }
    // The toolbar follows the window's scheme in each grab.
    void grab(ExercisesBrowserView* view, const QString& name) {
        // The callback runs during the grabs with the name of a scheme. That name must be one
        // preferredColorScheme() knows, since its result is dereferenced here without a check.
        grabUnderEachAppearance(view, name, [&](const char* scheme) {
            EXPECT_EQ(colorSchemeOf(view->toolbar()), *preferredColorScheme(scheme));
        });
    }
    // Answers the next modal alert: the text typed, then the button of that title.
    void answerAlert(const QString& text, const QString& button) {
        // The zero timer fires from the event loop, and that is the alert's own loop while the
        // alert is up. Hence this helper must be called before the click that opens the alert, as
        // the click does not return until the alert is answered. The text and the title are
        // captured by copy because the lambda runs after the helper has returned.
        QTimer::singleShot(0, [=] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(alert);
            // An alert without a text field is fine too: only the button is then pressed.
            if (auto* field = alert->findChild<QLineEdit*>())
                field->setText(text);
            // Buttons are matched by their visible title, which must be exact: "Annuler" finds the
            // cancel button, another spelling would press nothing.
            for (QAbstractButton* candidate : alert->buttons())
                if (candidate->text() == button)
                    candidate->click();
        });
    }

    AppTooltips tooltips{Settings::shared()};
};

// The notice depends on the selected folder and not on the whole store: an exercise and a logged
// session exist, yet the empty folder shows the notice and hides the card.
TEST_F(ExercisesBrowserViewTest, AnEmptyFolderShowsTheNoticeAndNoCard) {
    store().createFolder("A vide", std::nullopt);
    const QUuid full = store().createFolder("B plein", std::nullopt).id;
    exercise("Ailleurs", full);
    // A session of 3 exercises at 100 % with an empty list of misses. It is what later gives the
    // card its seal symbol, no chip and no replay button.
    log.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "Lot", 3, 100, {}});
    auto view = showBrowser();
    ASSERT_TRUE(view->emptyNotice() && view->listArea());
    EXPECT_TRUE(view->emptyNotice()->isVisible());
    EXPECT_FALSE(view->lastSessionCard()->isVisible());
    EXPECT_EQ(view->emptyNotice()->findChild<QLabel*>("corvane.exercises.empty.title")->text(),
              "Aucun exercice");
    // Nothing was chosen yet, so the screen opened on the first row, "A vide", which sorts before
    // "B plein".
    EXPECT_EQ(view->folderList()->selectionModel()->currentIndex().row(), 0);
    grab(view.get(), "exercises-empty");

    // The other folder, chosen in the column: its list and the card.
    QTest::mouseClick(view->folderList()->viewport(), Qt::LeftButton, {},
                      view->folderList()->visualRect(view->folderList()->model()->index(1, 0)).center());
    EXPECT_EQ(view->model().selectedLot(), full);
    // The choice is also remembered in the settings, as the folder's id in upper case without
    // braces; a comparison with the default lower-case text of QUuid would fail.
    EXPECT_EQ(Settings::shared().string("exercices.lotSelectionne"),
              full.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(view->listArea()->isVisible());
    EXPECT_TRUE(view->lastSessionCard()->isVisible());
    EXPECT_EQ(view->lastSessionCard()->symbolName(), "checkmark.seal.fill");
    EXPECT_TRUE(view->lastSessionCard()->chips().isEmpty());
    EXPECT_FALSE(view->lastSessionCard()->replayButton());
}

// Follows one logged session from the card to a new training, and checks on the way that the
// preview goes with a selection of exactly one row.
TEST_F(ExercisesBrowserViewTest, TheCardShowsTheMissesAndTheListPreviewsOneExercise) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    const StudyEntry first = exercise("Fourchette en f7", lot);
    const StudyEntry second = exercise("Mat du couloir", lot, "1... Ra1# *", blackToMove);
    exercise("Clouage", lot, "*");
    // Two misses out of 10 exercises, told apart by their last field: true for the one whose
    // solution was shown, false for the other. The card must keep this order, since the chips are
    // checked by index.
    log.append({QUuid::createUuid(),
                QDateTime::currentDateTimeUtc(),
                "Tactiques",
                10,
                70,
                {{first.id, "Fourchette en f7", true}, {second.id, "Mat du couloir", false}}});
    auto view = showBrowser();
    LastSessionCard* card = view->lastSessionCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->summaryLabel()->text(), "Dernière séance — Tactiques, 10 exercices, 70 %");
    EXPECT_EQ(card->symbolName(), "graduationcap.fill");
    ASSERT_EQ(card->chips().size(), 2);
    EXPECT_TRUE(card->chips()[0]->miss().revealed);
    EXPECT_EQ(appTooltipText(card->chips()[0]), "Solution montrée — le retrouver dans son lot");
    EXPECT_FALSE(card->chips()[1]->miss().revealed);
    ASSERT_TRUE(card->replayButton());

    // One row selected: the preview; two: none.
    QListView* list = view->exerciseList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // Created second to last but sorted by title, the rows are "Clouage", "Fourchette en f7", "Mat
    // du couloir". Row 1 is therefore the first miss and row 2 the second one.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Clouage");
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view->selection(), QSet<QUuid>{first.id});
    EXPECT_TRUE(view->previewPane()->isVisible());
    EXPECT_TRUE(view->batchBar()) << "the selection bar follows the list";
    grab(view.get(), "exercises-browser");
    // Select without Clear adds row 2 to row 1, so two exercises are selected and the preview has
    // no single one to show.
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    EXPECT_FALSE(view->previewPane()->isVisible());

    // A chip selects its exercise; "Les rejouer" trains the misses.
    QTest::mouseClick(card->chips()[1], Qt::LeftButton);
    // Two rows were selected before the click; the chip replaces that selection instead of adding
    // to it, and the list shows the same single row.
    EXPECT_EQ(view->selection(), QSet<QUuid>{second.id});
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    QTest::mouseClick(card->replayButton(), Qt::LeftButton);
    // Checked with ASSERT because the next line goes through the session pointer.
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Exercices à revoir");
}

// Checks the button titles against the folder's content, then turns tooltips off under the open
// screen: the help texts go, the accessible names stay.
TEST_F(ExercisesBrowserViewTest, TheToolbarShowsItsCountsAndHelpOnlyWhileTooltipsAreOn) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    exercise("Un", lot);
    auto view = showBrowser();
    ExercisesToolbar* bar = view->toolbar();
    ASSERT_TRUE(bar);
    // "Un" is made with the fixture's default moves and so already has its solution: 0 to solve, 1
    // to train. The disabled button explains itself in its tooltip.
    EXPECT_EQ(bar->solveButton()->text(), "Résoudre (0)");
    EXPECT_FALSE(bar->solveButton()->isEnabled());
    EXPECT_EQ(bar->solveButton()->toolTip(), "Tous les exercices de ce lot ont déjà leur solution.");
    EXPECT_EQ(bar->reviewButton()->text(), "Révision à jour");
    EXPECT_EQ(bar->trainButton()->text(), "S'entraîner (1)");
    EXPECT_TRUE(bar->trainButton()->isEnabled());
    ASSERT_EQ(bar->importButton()->menu()->actions().size(), 2);
    EXPECT_EQ(bar->importButton()->menu()->actions()[0]->text(), "Depuis un fichier PGN…");
    EXPECT_EQ(bar->importButton()->menu()->actions()[1]->text(), "Depuis un dossier…");

    // The text "*" holds a result and no move, so this exercise lacks a solution. It is added
    // while the screen is open: the count must go from 0 to 1 without reopening it.
    exercise("Deux", lot, "*");
    EXPECT_EQ(bar->solveButton()->text(), "Résoudre (1)");
    EXPECT_TRUE(bar->solveButton()->isEnabled());

    // The pane is shown at first, so one click hides it; the button then offers the opposite
    // action in both its symbol and its tooltip.
    QTest::mouseClick(bar->previewButton(), Qt::LeftButton);
    EXPECT_EQ(bar->previewButton()->property("symbol").toString(),
              "rectangle.righthalf.inset.filled.arrow.right");
    EXPECT_EQ(bar->previewButton()->toolTip(), "Afficher l'aperçu");

    // Written to the settings only, with no call on the view, so the loop below proves that the
    // existing buttons react to the change.
    Settings::shared().setValue(AppTooltip::enabledKey, false);
    for (QWidget* control :
         std::initializer_list<QWidget*>{bar->importButton(), bar->newButton(), bar->solveButton(),
                                         bar->reviewButton(), bar->trainButton(), bar->previewButton()}) {
        EXPECT_TRUE(control->toolTip().isEmpty()) << control->objectName().toStdString();
        // A screen reader still needs a name when the tooltips are off, so the name must not be
        // taken from the tooltip.
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    QTest::mouseClick(bar->trainButton(), Qt::LeftButton);
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Tactiques");
}

TEST_F(ExercisesBrowserViewTest, CancellingTheTitleAlertCreatesNothing) {
    store().createFolder("Tactiques", std::nullopt);
    auto view = showBrowser();
    // Queued before the click, which stays inside the alert until it is answered. A title is typed
    // first, so the test shows that cancelling drops it rather than that an empty title is
    // refused.
    answerAlert("Ignoré", "Annuler");
    QTest::mouseClick(view->toolbar()->newButton(), Qt::LeftButton);
    EXPECT_TRUE(store().entries().isEmpty());
}

// Covers the preview of a position with Black to move, the remembered flip, and the opening of the
// rename field by F2.
TEST_F(ExercisesBrowserViewTest, ThePreviewShowsTheSideToMoveAtTheBottomUntilFlipped) {
    const QUuid lot = store().createFolder("Finales", std::nullopt).id;
    const QUuid sub = store().createFolder("Tours", lot).id;
    const StudyEntry black =
        exercise("Mat du couloir", lot, "1... Ra1# *", blackToMove, "[Theme \"mat en 1\"]\n");
    exercise("Sans coup", sub, "*");
    // Tours 1 and 2 are drilled with true and Tour 3 with false, so the subfolder holds mixed
    // drill states next to "Sans coup", which is never drilled.
    for (int i = 1; i <= 3; ++i)
        drill(exercise(QStringLiteral("Tour %1").arg(i), sub), i < 3);
    auto view = showBrowser();
    QListView* list = view->exerciseList();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    // Row 0 is the exercise of "Finales" itself, although its subfolder "Tours" holds four more.
    EXPECT_EQ(view->selection(), QSet<QUuid>{black.id});
    ExercisePreviewPane* pane = view->preview();
    // The board does not have to be there as soon as the row is selected, so its appearance is
    // waited for before the pane's texts are read.
    ASSERT_TRUE(test::waitUntil([&] { return pane->board()->isVisible(); }));
    EXPECT_FALSE(pane->placeholder()->isVisible());
    EXPECT_EQ(pane->titleLabel()->text(), "Mat du couloir");
    EXPECT_TRUE(pane->board()->inputs().flipped) << "Black to move at the bottom";
    EXPECT_EQ(pane->sideLabel()->text(), "Les Noirs jouent");
    // The folder column with its progress, the list with its capsules.
    grab(view.get(), "exercises-preview");

    QTest::mouseClick(pane->flipButton(), Qt::LeftButton);
    // The stored flag is relative to the side to move. For this Black position the board starts
    // flipped with the flag unset; after the click the flag is true and the board is no longer
    // flipped.
    EXPECT_FALSE(pane->board()->inputs().flipped);
    EXPECT_TRUE(Settings::shared().boolean("exercices.apercuRetourne", false));

    // F2 opens the rename field on the current row.
    list->setCurrentIndex(list->model()->index(0, 0));
    // The key event is sent to the list, and F2 acts on its current row, so both the row and the
    // focus are set first.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    auto* field = list->findChild<QLineEdit*>("corvane.exercises.renameField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), "Nouveau titre de l'exercice");
}

// Return commits, focus moving away commits once, Escape restores; through the keys.
TEST_F(ExercisesBrowserViewTest, InlineRenameCommitsOnceAndEscapeRestores) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    for (const char* title : {"Alpha", "Bravo", "Charlie"})
        exercise(title, lot);
    auto view = showBrowser();
    // Focus changes reach the widgets only in an active window, and the second part of this test
    // commits through a loss of focus.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QListView* list = view->exerciseList();
    // Sorted copies of the store's titles, so the checks do not depend on the order in which the
    // store keeps its entries.
    const auto titles = [&] {
        QStringList out;
        for (const StudyEntry& entry : store().entries())
            out << entry.title;
        out.sort();
        return out;
    };
    // Opens the field on the row titled `from` and types the new title without committing it; the
    // caller then chooses Return, a click elsewhere or Escape. The row is looked up by title each
    // time, because a rename can move it: "Alpha" is first, "Zoulou" last.
    const auto rename = [&](const QString& from, const QString& typed) {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString() == from)
                list->setCurrentIndex(list->model()->index(row, 0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        auto* field = list->findChild<QLineEdit*>("corvane.exercises.renameField");
        EXPECT_TRUE(field && field->isVisible());
        // ASSERT macros return void and cannot be used in a lambda that returns a value, so
        // failure is passed on as null and the callers assert on it.
        if (!field)
            return static_cast<QLineEdit*>(nullptr);
        EXPECT_EQ(field->text(), from);
        // The field opens with the old title in it; selecting it makes the typed text replace it
        // instead of joining it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        return field;
    };
    int changes = 0;
    QObject::connect(&store(), &StudiesStore::entriesChanged, [&] { ++changes; });

    QLineEdit* field = rename("Alpha", "Zoulou");
    ASSERT_TRUE(field);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        test::waitUntil([&] { return !list->findChild<QLineEdit*>("corvane.exercises.renameField"); }));
    EXPECT_EQ(titles(), (QStringList{"Bravo", "Charlie", "Zoulou"}));
    // A single rename may emit the signal more than once, so the first one is measured and serves
    // as the unit: if it gives 2, the second rename must bring the count to 4 and Escape must
    // leave it there.
    const int oneRename = changes;
    ASSERT_GT(oneRename, 0);

    // Focus goes to the folder column: one rename, whichever row the list now shows first.
    field = rename("Bravo", "Yankee");
    ASSERT_TRUE(field);
    // A click in another widget takes the focus from the field. No key is sent, so the commit can
    // come only from that loss of focus.
    QTest::mouseClick(view->folderList()->viewport(), Qt::LeftButton, {},
                      QPoint(10, view->folderList()->viewport()->height() - 5));
    ASSERT_TRUE(
        test::waitUntil([&] { return !list->findChild<QLineEdit*>("corvane.exercises.renameField"); }));
    EXPECT_EQ(titles(), (QStringList{"Charlie", "Yankee", "Zoulou"}));
    // Guards against a double commit, once for the lost focus and again when the field closes; the
    // titles alone would not reveal it.
    EXPECT_EQ(changes, 2 * oneRename) << "the store saw one rename";

    field = rename("Charlie", "Xylophone");
    ASSERT_TRUE(field);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(
        test::waitUntil([&] { return !list->findChild<QLineEdit*>("corvane.exercises.renameField"); }));
    EXPECT_EQ(titles(), (QStringList{"Charlie", "Yankee", "Zoulou"}));
    EXPECT_EQ(changes, 2 * oneRename);
    // The store never changed, so the row must show the old title again and not the typed
    // "Xylophone".
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Charlie");
}

// The screen goes with the rename field open and focused: the typed title is dropped, not
// written through a screen model that is already gone.
TEST_F(ExercisesBrowserViewTest, AViewClosedWhileRenamingCommitsNothing) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    exercise("Alpha", lot);
    auto view = showBrowser();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QListView* list = view->exerciseList();
    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    auto* field = list->findChild<QLineEdit*>("corvane.exercises.renameField");
    ASSERT_TRUE(field);
    // The field must really hold the focus: losing it is what commits a title in normal use, and
    // closing the view takes it away.
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, "Bravo");
    // Counting starts after the typing, so a change can come only from closing the view.
    int changes = 0;
    QObject::connect(&store(), &StudiesStore::entriesChanged, [&] { ++changes; });

    view.reset();
    // Objects released with deleteLater() wait for the event loop, which does not run here.
    // Sending these events now finishes the teardown, so a late commit would be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(store().entries().size(), 1);
    EXPECT_EQ(store().entries().first().title, "Alpha");
}

// Only the drill-state dot starts a drag: of the selection when the row is in it, else of the row.
TEST_F(ExercisesBrowserViewTest, ARowIsDraggedByItsDotOnly) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    for (const char* title : {"A", "B", "C", "D"})
        exercise(title, lot);
    auto view = showBrowser();
    auto* list = qobject_cast<ExerciseListView*>(view->exerciseList());
    ASSERT_TRUE(list);
    // One entry for each drag, holding the text of its data: the ids of the dragged exercises, one
    // on a line.
    QStringList dragged;
    QObject::connect(list, &ExerciseListView::dragStarting,
                     [&](const QMimeData* data) { dragged << data->text(); });
    // The id as the drag text writes it, in upper case without braces, read from the model so that
    // it follows the row.
    const auto idText = [&](int row) {
        return list->model()
            ->index(row, 0)
            .data(ExerciseListModel::idRole)
            .toUuid()
            .toString(QUuid::WithoutBraces)
            .toUpper();
    };
    // Press at `x` in the row, then move well past the drag distance.
    const auto pull = [&](int row, int x) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint from(rect.left() + x, rect.center().y());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        // Four moves, each one drag distance further down: with a distance of 10 pixels, 10, 20,
        // 30 and 40. The x never changes, so only the place of the press decides whether a drag
        // starts.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(list->viewport(), from + QPoint(0, step * QApplication::startDragDistance()));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            from + QPoint(0, 4 * QApplication::startDragDistance()));
    };
    // The grip's centre is asked from the delegate and made relative to the row's left edge, which
    // is the origin pull() adds back. Taken from row 0, it serves the other rows as well.
    const int dot = ExerciseRowDelegate::dotGrip(list->visualRect(list->model()->index(0, 0))).center().x() -
                    list->visualRect(list->model()->index(0, 0)).left();
    QItemSelection three;
    three.select(list->model()->index(0, 0), list->model()->index(2, 0));
    list->selectionModel()->select(three, QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(view->selection().size(), 3);

    pull(1, dot);
    ASSERT_EQ(dragged.size(), 1);
    QStringList lines = dragged.last().split('\n');
    QStringList selected{idText(0), idText(1), idText(2)};
    // Which rows are dragged matters here, not their order, so both lists are sorted before they
    // are compared.
    lines.sort();
    selected.sort();
    EXPECT_EQ(lines, selected) << "the whole selection";

    // Row 3 lies outside the selected rows 0 to 2, so its id must be the only text of the drag.
    pull(3, dot);
    ASSERT_EQ(dragged.size(), 2);
    EXPECT_EQ(dragged.last(), idText(3)) << "an unselected row goes alone";

    pull(0, list->visualRect(list->model()->index(0, 0)).width() / 2);
    EXPECT_EQ(dragged.size(), 2) << "the title drags nothing";
}

} // namespace
} // namespace corvane
