/*
 * Exercises the snapshots of one study: creating, restoring and deleting them from the sheet, then
 * restoring while the study is open in a window. The first tests own the sheet directly and count
 * its callbacks, while the last two let the navigator present it from the application state.
 * Snapshot times come from a replaceable clock that reads a fixture member, so a test moves time
 * forward to give a later snapshot a later date. Restoring and deleting wait for a confirmation
 * box, which has to be answered before the outcome can be checked.
 */
#include "app/windows/sheets/StudySnapshotsSheet.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudySnapshotStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// One study in the data folder's "Studies"; snapshots are taken at the time the test sets.
class StudySnapshotsSheetTest : public ::testing::Test {
  protected:
    StudySnapshotsSheetTest() {
        // The clock reads the member at each call, so assigning to it is enough to change the time
        // of the next snapshot.
        StudySnapshotStore::clock().install([this] { return time; });
        const QString folder = dir.filePath("Studies");
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath("Najdorf.pgn"));
        // Constructors cannot use fatal assertions, so a failure to open is only recorded here.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Two full moves make four half-moves, which is the "4 coups" a row shows for a snapshot
        // of this file.
        file.write("[Event \"Najdorf\"]\n[Type \"Study\"]\n\n1. e4 c5 2. Nf3 d6 *\n");
        // Closed at once so that the content is on disk before a snapshot copies it.
        file.close();
        // The id is derived from the file name and not from the title.
        entry.id = StudiesStore::studyID("Najdorf.pgn");
        entry.title = "Najdorf";
        entry.fileURL = file.fileName();
    }
    // The installed clock captures this fixture, so it has to go before the fixture does.
    ~StudySnapshotsSheetTest() override { StudySnapshotStore::clock().reset(); }

    StudySnapshotsSheet& open() {
        // Assigning destroys the sheet of an earlier call. The counters are not reset.
        sheet = std::make_unique<StudySnapshotsSheet>(entry, &tooltips);
        sheet->setOnRestored([this] { ++restored; });
        // The callback only counts. Nothing here hides the sheet, which is why it can still be
        // visible after it asked to close.
        sheet->setOnClose([this] { ++closed; });
        sheet->show();
        return *sheet;
    }
    void create(const QString& label) {
        // Replaces the whole label, so text left by a failed creation does not mix with the new
        // one.
        sheet->labelField()->setText(label);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    }
    // Answers the confirmation open now with its destructive button, or cancels it.
    void answer(bool confirm) {
        QMessageBox* alert = sheet->confirmation();
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_TRUE(alert && alert->isVisible());
        QAbstractButton* button = nullptr;
        // Compares "is destructive" with the wanted answer: true picks the destructive button,
        // false picks one with another role.
        for (QAbstractButton* b : alert->buttons())
            if ((alert->buttonRole(b) == QMessageBox::DestructiveRole) == confirm)
                button = b;
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets the box close and its result take effect before the caller looks at the sheet.
        QApplication::processEvents();
    }
    QStringList titles() const {
        QStringList list;
        // Keeps the order of the rows on screen, so comparisons check the order as well as the
        // titles.
        for (StudySnapshotRow* row : sheet->rows())
            list.append(row->title()->text());
        return list;
    }

    test::ScopedSettings scoped;
    test::TempDir dir;
    // The data folder is the temporary directory itself, so the "Studies" folder made in the
    // constructor lies inside it. Both are declared before the sheet and outlive it.
    test::ScopedDataFolder dataFolder{dir.path()};
    Settings settings;
    AppTooltips tooltips{settings};
    // A fixed start makes the dates on the rows predictable.
    QDateTime time = QDateTime(QDate(2025, 3, 14), QTime(9, 30, 12));
    StudyEntry entry;
    std::unique_ptr<StudySnapshotsSheet> sheet;
    int restored = 0;
    int closed = 0;
};

TEST_F(StudySnapshotsSheetTest, EmptyStateThenAnUnlabelledRow) {
    open();
    EXPECT_EQ(sheet->size(), QSize(500, 480));
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studySnapshots.study")->text(), "Najdorf");
    ASSERT_TRUE(sheet->emptyState());
    EXPECT_TRUE(sheet->rows().isEmpty());
    QStringList texts;
    // The labels are gathered first because the test cares that the message is there, not which
    // label shows it.
    for (QLabel* label : sheet->emptyState()->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Aucun instantané pour cette étude"));
    EXPECT_EQ(sheet->labelField()->placeholderText(), "Étiquette (optionnel) — ex. avant refonte Najdorf");

    // A label of spaces only counts as none, so the row falls back on its generic title. The field
    // is emptied once the creation succeeds.
    create("   ");
    EXPECT_FALSE(sheet->emptyState());
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->rowDividers(), 0) << "the last row has no divider";
    StudySnapshotRow* row = sheet->rows()[0];
    EXPECT_EQ(row->title()->text(), "Instantané");
    EXPECT_EQ(row->date()->text(), StudySnapshotRow::dateText(time));
    EXPECT_EQ(row->moves()->text(), "4 coups");
    EXPECT_EQ(row->deleteButton()->accessibleName(), "Supprimer l'instantané");
    EXPECT_EQ(appTooltipText(row->deleteButton()), "Supprimer cet instantané");
    EXPECT_TRUE(sheet->labelField()->text().isEmpty());
}

TEST_F(StudySnapshotsSheetTest, DateTextFollowsTheLocale) {
    // A default-constructed locale is the current default, kept here because setting another one
    // affects the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(StudySnapshotRow::dateText(QDateTime(QDate(2024, 5, 3), QTime(7, 5))), "3 mai 2024 · 07:05");
    // Reached even when the check above fails, as that check is not fatal.
    QLocale::setDefault(saved);
}

TEST_F(StudySnapshotsSheetTest, RestoreConfirmedAddsTheAutomaticSnapshotAndStaysOpen) {
    open();
    create("avant refonte");
    // A minute later, so the automatic snapshot is newer than the one being restored and is listed
    // above it.
    time = time.addSecs(60);
    QTest::mouseClick(sheet->rows()[0]->restoreButton(), Qt::LeftButton);
    // The click only marks the restore as pending; nothing is restored until the box is answered.
    ASSERT_TRUE(sheet->pendingRestore());
    EXPECT_EQ(sheet->confirmation()->text(), "Restaurer cet instantané ?");
    answer(true);
    EXPECT_EQ(titles(), (QStringList{"auto · avant restauration", "avant refonte"}));
    // Dividers stand between rows, so two rows have one.
    EXPECT_EQ(sheet->rowDividers(), 1);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(sheet->pendingRestore());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(StudySnapshotsSheetTest, CancelledConfirmationsChangeNothing) {
    open();
    create("un");
    QTest::mouseClick(sheet->rows()[0]->restoreButton(), Qt::LeftButton);
    // Cancelling clears the pending restore without calling the restored callback, which the zero
    // count at the end confirms.
    answer(false);
    EXPECT_FALSE(sheet->pendingRestore());
    QTest::mouseClick(sheet->rows()[0]->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->pendingDelete());
    EXPECT_EQ(sheet->confirmation()->text(), "Supprimer cet instantané ?");
    answer(false);
    EXPECT_FALSE(sheet->pendingDelete());
    // The row survives the cancelled deletion, and no automatic snapshot was added by the
    // cancelled restore.
    EXPECT_EQ(titles(), QStringList{"un"});
    EXPECT_EQ(restored, 0);
}

TEST_F(StudySnapshotsSheetTest, CreationErrorSurvivesADeleteAndGoesWithTheNextCreation) {
    open();
    create("un");
    // The study's file gone, its copy fails.
    ASSERT_TRUE(QFile::rename(entry.fileURL, entry.fileURL + ".aside"));
    // The study file is out of the way, so the copy fails: no row is added, and the error appears.
    create("deux");
    ASSERT_TRUE(sheet->errorMessage());
    EXPECT_TRUE(sheet->errorMessage()->startsWith("Création impossible : "));
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->labelField()->text(), "deux") << "the label stays as typed";
    EXPECT_EQ(titles(), QStringList{"un"});

    // Deleting works on the snapshot alone, so it succeeds although the study file is missing.
    QTest::mouseClick(sheet->rows()[0]->deleteButton(), Qt::LeftButton);
    answer(true);
    EXPECT_TRUE(sheet->rows().isEmpty());
    EXPECT_TRUE(sheet->errorMessage()) << "a deletion leaves the error";

    // With the file back in place the next creation succeeds, and that is what clears the error.
    ASSERT_TRUE(QFile::rename(entry.fileURL + ".aside", entry.fileURL));
    create("deux");
    EXPECT_FALSE(sheet->errorMessage());
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(titles(), QStringList{"deux"});
}

TEST_F(StudySnapshotsSheetTest, ReturnInTheLabelNeverCreatesAndEscapeCloses) {
    open();
    sheet->activateWindow();
    // The keys below depend on focus, which a window must be active to give.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->labelField()->setFocus();
    QTest::keyClicks(sheet->labelField(), "essai");
    QTest::keyClick(sheet->labelField(), Qt::Key_Return);
    // The store is asked directly, so a snapshot made without a row would be noticed too.
    EXPECT_TRUE(StudySnapshotStore::listSnapshots(entry).isEmpty());
    EXPECT_EQ(closed, 1) << "Return is the default button's, Fermer";
    QTest::keyClick(sheet->labelField(), Qt::Key_Escape);
    // Return and Escape each ask to close once, hence two. The sheet remains visible because the
    // fixture's callback only counts.
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(sheet->isVisible());
}

// Confirms the restore of the row titled `title`.
void restoreRow(StudySnapshotsSheet& sheet, const QString& title) {
    // Takes the sheet as an argument because the tests below use one presented by the navigator,
    // not the fixture's own.
    for (StudySnapshotRow* row : sheet.rows())
        if (row->title()->text() == title)
            QTest::mouseClick(row->restoreButton(), Qt::LeftButton);
    // If no row has the title, nothing was clicked and no box is open, so the test fails here.
    QMessageBox* alert = sheet.confirmation();
    ASSERT_TRUE(alert);
    for (QAbstractButton* b : alert->buttons())
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole)
            QTest::mouseClick(b, Qt::LeftButton);
}

TEST_F(StudySnapshotsSheetTest, WithNoGameOfTheStudyTheMainWindowPresentsIt) {
    // Declared before the state that receives a pointer to it, so it is destroyed after that
    // state.
    ToastCenter toasts;
    AppState state;
    state.setServices({.settings = &settings, .toasts = &toasts, .tooltips = &tooltips});
    AppNavigator navigator{state};
    navigator.quitApplication = [] {};
    EXPECT_FALSE(navigator.studySnapshotsSheet());

    // Setting the entry is all it takes: the navigator reacts by presenting the sheet, over the
    // main window as no window holds this study.
    state.setStudySnapshotsEntry(entry);
    StudySnapshotsSheet* shown = navigator.studySnapshotsSheet();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->parentWidget(), navigator.mainWindow());
    shown->labelField()->setText("avant");
    QTest::mouseClick(shown->createButton(), Qt::LeftButton);
    // Moves the clock on so that the automatic snapshot of the restore is dated after "avant".
    time = time.addSecs(5);
    restoreRow(*shown, "avant");
    ASSERT_TRUE(toasts.current());
    // With no session to refresh, the message tells the user to reopen the study; the next test
    // expects a shorter one.
    EXPECT_EQ(toasts.current()->message, "Étude restaurée — ré-ouvrez-la pour voir l'état");
    EXPECT_EQ(toasts.current()->level, Toast::Level::success);
    EXPECT_EQ(toasts.current()->icon, "clock.arrow.circlepath");
    EXPECT_EQ(navigator.studySnapshotsSheet(), shown) << "the sheet stays open after a restore";

    QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
    // Closing clears the entry in the state, so the same study can be asked for again.
    EXPECT_FALSE(state.studySnapshotsEntry());
    EXPECT_FALSE(navigator.studySnapshotsSheet());
    state.closeAllSessions();
}

// The study open in its window, edited, then restored from its snapshots
// asked from that window: the window shows the restored study, and what it
// writes later is built on it, never on the content it held before.
TEST_F(StudySnapshotsSheetTest, ARestoreReachesTheOpenStudyAndALaterEditKeepsIt) {
    ToastCenter toasts;
    AppState state;
    state.setServices({.settings = &settings, .toasts = &toasts, .tooltips = &tooltips});
    AppNavigator navigator{state};
    navigator.quitApplication = [] {};
    // The main window is shown on purpose, so that the parent check below has two windows to tell
    // apart.
    navigator.ensureMainWindow()->show();
    // Taken before the study is opened and edited, so it holds the content written by the
    // constructor.
    StudySnapshotStore::createSnapshot(entry, QStringLiteral("avant"));
    time = time.addSecs(5);

    state.openStudy(entry);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    // The reference is kept across the restore: the checks below need the open document itself to
    // take the restored content.
    GameDocument& doc = session->document();
    AppWindow* window = navigator.sessionWindow(session->id());
    ASSERT_TRUE(window && window->isVisible());
    // Not yet written when the restore is asked for.
    doc.setComment(QStringLiteral("nouveau"), doc.mainLine()[3]);
    ASSERT_TRUE(doc.isDirty());

    state.showFocusedStudySnapshots();
    StudySnapshotsSheet* sheet = navigator.studySnapshotsSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), window) << "over the window that asked, not over the main window";
    restoreRow(*sheet, "avant");
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Étude restaurée");

    EXPECT_FALSE(doc.mainLine()[3]->comment()) << "the window shows the restored study";
    EXPECT_FALSE(doc.isDirty());
    // The undo history has to go with the old content, or undoing could bring back what the
    // restore replaced.
    EXPECT_FALSE(doc.undoManager().canUndo());
    // The edit the window held went into the automatic snapshot.
    const QList<StudySnapshot> snapshots = StudySnapshotStore::listSnapshots(entry);
    // One is "avant" and the other was made by the restore; the newest comes first.
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].label, "auto · avant restauration");
    QFile automatic(snapshots[0].fileURL);
    ASSERT_TRUE(automatic.open(QIODevice::ReadOnly));
    EXPECT_TRUE(automatic.readAll().contains("nouveau"));

    // The next edit is written by the window's own autosave, on the restored content.
    doc.setComment(QStringLiteral("après"), doc.mainLine()[1]);
    // An unreadable file gives an empty string, so the wait below simply tries again.
    const auto onDisk = [this] {
        QFile file(entry.fileURL);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(test::waitUntil([&] { return onDisk().contains(QStringLiteral("après")); }, 10000));
    const QString written = onDisk();
    // The removed comment must not return with the autosave, and the original moves must still be
    // there.
    EXPECT_FALSE(written.contains("nouveau")) << written.toStdString();
    EXPECT_TRUE(written.contains("2. Nf3 d6")) << written.toStdString();

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Closes the session while the state, the navigator and the temporary folder still exist.
    state.closeAllSessions();
}

} // namespace
} // namespace corvane
