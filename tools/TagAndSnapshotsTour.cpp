// Starts Corvane on a real display with a data folder of its own, shows the
// tag editor in its create and rename modes over the window in front, then
// writes a study, opens it and chooses "Instantanés de l'étude…" in its Game
// menu: the snapshots sheet is grabbed empty, and again with two snapshots.
// The pictures go to the folder given as argument, to be looked at. Exits
// with 1 when a check fails. Meant for a display server:
// xvfb-run -a build/tools/tag_and_snapshots_tour build/screenshots

#include "ToolSupport.h"
#include "app/browser/frame/TagColorSwatch.h"
#include "app/browser/sheets/TagEditorSheet.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "app/windows/sheets/StudySnapshotsSheet.h"
#include "core/session/GameSession.h"
#include "core/studies/StudySnapshotStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;

// Checks that no visible text is cut off, passing over hidden labels and those that show a
// picture. One pixel of tolerance is allowed: a label 200 wide passes if it needs 201 and fails at
// 202.
void labelsWhole(const QWidget* sheet, const char* what) {
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->pixmap().isNull())
            continue;
        // A wrapping label can always narrow its lines, so what counts is the height its text
        // needs at the present width.
        if (label->wordWrap())
            check(label->heightForWidth(label->width()) <= label->height() + 1, what);
        else
            check(label->sizeHint().width() <= label->width() + 1, what);
    }
}

// The hub's panel wins while it is visible; otherwise the main window is used. It is asked again
// for each editor, since the front window can change between steps.
QWidget* front(CorvaneApp& app) {
    if (QWidget* panel = app.navigator().panel(); panel && panel->isVisible())
        return panel;
    return app.navigator().mainWindow();
}

StudySnapshotsSheet* snapshotsSheet(CorvaneApp& app) {
    return app.navigator().studySnapshotsSheet();
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;
    // Two snapshots a minute apart.
    QDateTime stamp(QDate(2025, 3, 14), QTime(9, 30, 12));
    // The lambda holds stamp by reference, so moving stamp forward later also moves the clock the
    // store reads. It must be taken out before stamp goes out of scope.
    StudySnapshotStore::clock().install([&stamp] { return stamp; });

    std::unique_ptr<TagEditorSheet> editor;
    // Builds and shows an editor over the front window. The callbacks do nothing, as the tour only
    // looks at the sheet and never saves a tag.
    const auto present = [&](TagEditorSheet::Mode mode) {
        editor = std::make_unique<TagEditorSheet>(mode, app.appState().services().tooltips, front(app));
        editor->setOnCancel([] {});
        editor->setOnSave([](const QString&, TagColor) {});
        editor->show();
    };

    // The null test comes first because editor is empty until the first step has run, and again
    // between two editors.
    const auto editorShown = [&] { return editor && editor->isVisible(); };
    const auto sheetShown = [&] { return snapshotsSheet(app) && snapshotsSheet(app)->isVisible(); };
    // Each landed condition prepares the ground for the step after it, which is why the actions
    // use the editor, the session and the sheet without testing them again. Reordering steps
    // breaks that.
    std::vector<tools::Step> steps{
        {.act = [&] { present(TagEditorSheet::Mode::create()); },
         .landed = editorShown,
         .awaited = "the tag editor shows"},
        {.act =
             [&] {
                 // The grab comes first in the action, because the action ends by replacing this
                 // editor with the next one.
                 grab(QStringLiteral("tag-editor-create.png"));
                 check(editor->swatches().size() == 10, "ten swatches");
                 // The count is repeated because a failed check lets the run go on, and indexing a
                 // shorter list would read past its end.
                 check(editor->swatches().size() == 10 && editor->swatches()[0]->isSelected(),
                       "gray checked");
                 const auto chips = editor->suggestionChips();
                 // A last chip lower than the first means that the row has wrapped at least once.
                 check(chips.size() == 10 && chips.last()->y() > chips.first()->y(),
                       "the chips flow on several lines");
                 for (QAbstractButton* chip : chips)
                     check(chip->geometry().right() <= chip->parentWidget()->width(),
                           "chips inside the sheet");
                 check(editor->primaryButton()->isVisible() && editor->cancelButton()->isVisible(),
                       "the footer");
                 labelsWhole(editor.get(), "tag editor labels whole");
                 // The old editor is destroyed before the next is built; assigning alone would
                 // create the new sheet while the old one was still on screen.
                 editor.reset();
                 present(TagEditorSheet::Mode::renaming(QStringLiteral("Blitz"), TagColor::teal));
             },
         .landed = editorShown,
         .awaited = "the renaming tag editor shows"},
        {.act =
             [&] {
                 grab(QStringLiteral("tag-editor-rename.png"));
                 check(editor->primaryButton()->text() == QStringLiteral("Renommer"), "rename button");
                 // Teal is expected at index 5, the sixth swatch, so this depends on the order of
                 // the palette.
                 check(editor->swatches().size() == 10 && editor->swatches()[5]->isSelected(),
                       "teal checked");
                 labelsWhole(editor.get(), "rename labels whole");
                 editor.reset();
                 app.appState().createStudy(QStringLiteral("Sicilienne Najdorf"));
             },
         .landed =
             [&] {
                 // Every link is tested, since this may run before the study has a session, a
                 // window or an enabled menu item. All of them must be there before the next step.
                 GameSession* session = app.appState().sessionsStore().focusedSession();
                 AppWindow* window = session ? app.navigator().sessionWindow(session->id()) : nullptr;
                 QAction* item = tools::visibleMenuItem(QStringLiteral("corvane.menu.studySnapshots"));
                 return window && window->isVisible() && item && item->isEnabled();
             },
         .awaited = "the study opens in its window, \"Instantanés de l'étude…\" enabled"},
        {.act =
             [&] {
                 GameSession* session = app.appState().sessionsStore().focusedSession();
                 check(session->document().isStudy(), "the study is open");
                 QAction* item = tools::visibleMenuItem(QStringLiteral("corvane.menu.studySnapshots"));
                 check(item->isEnabled(), "\"Instantanés de l'étude…\" is in the Game menu and enabled");
                 item->trigger();
             },
         .landed = sheetShown,
         .awaited = "the study's window shows the snapshots sheet"},
        {.act =
             [&] {
                 GameSession* session = app.appState().sessionsStore().focusedSession();
                 // Compares with the window of the focused session, so a sheet attached to the hub
                 // or to another window fails.
                 check(snapshotsSheet(app)->parentWidget() == app.navigator().sessionWindow(session->id()),
                       "the sheet sits on the window that asked for it");
             }},
        {.act =
             [&] {
                 StudySnapshotsSheet* sheet = snapshotsSheet(app);
                 grab(QStringLiteral("study-snapshots-empty.png"));
                 check(sheet->emptyState() != nullptr, "the empty state");
                 labelsWhole(sheet, "empty state labels whole");
                 // The label is typed once, before the first snapshot; the second takes whatever
                 // the field holds by then.
                 sheet->labelField()->setText(QStringLiteral("avant refonte Najdorf"));
                 sheet->create();
                 // Moves the store's clock on by an hour, from 09:30:12 to 10:30:12, so the two
                 // snapshots carry different times.
                 stamp = stamp.addSecs(3600);
                 sheet->create();
             },
         .landed = [&] { return sheetShown() && snapshotsSheet(app)->rows().size() == 2; },
         .awaited = "the sheet lists the two snapshots"},
        {.act =
             [&] {
                 StudySnapshotsSheet* sheet = snapshotsSheet(app);
                 grab(QStringLiteral("study-snapshots.png"));
                 check(sheet->rows().size() == 2, "two rows");
                 // Dividers stand only between rows, so there is one fewer than there are rows.
                 check(sheet->rowDividers() == 1, "one divider between them");
                 for (StudySnapshotRow* row : sheet->rows()) {
                     check(!row->date()->text().isEmpty(), "a date on each row");
                     check(row->restoreButton()->isVisible() && row->deleteButton()->isVisible(),
                           "the row's buttons");
                 }
                 // The label is found by its object name, so renaming it in the sheet breaks this
                 // line.
                 check(sheet->findChild<QLabel*>(QStringLiteral("corvane.studySnapshots.study"))->text() ==
                           QStringLiteral("Sicilienne Najdorf"),
                       "the study's title");
                 labelsWhole(sheet, "snapshot labels whole");
                 // click() calls its handlers directly, so the entry can be tested on the next
                 // line without waiting.
                 sheet->closeButton()->click();
                 check(!app.appState().studySnapshotsEntry(), "Fermer clears the entry");
             }},
    };
    // The steps refer to local variables of main, which is fine because they are run here, before
    // any of those goes away.
    const int code = tools::runSteps(tour.qapp, steps);
    // The result is kept in code so that the clock can be put back first, while stamp, which the
    // installed lambda refers to, still exists.
    StudySnapshotStore::clock().reset();
    return code;
}
