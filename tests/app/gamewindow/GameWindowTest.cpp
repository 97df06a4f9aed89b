/*
 * Tests game windows as the application opens them: documents go into an application state, the
 * real navigator makes a window for each session, and the tests act through its view, its popovers
 * and its message boxes. They cover the title, focus, sounds, comment editing, file drops, the
 * questions asked on closing, the inspector's layout in narrow windows, and the order in which a
 * closed game's objects go. Much of the work is queued, so a test lets events run after an action
 * before it checks the result. A session may be freed by the close it asked for, so its id is
 * copied first. The last test saves to PGN files without any window.
 */
#include "app/board/BoardView.h"
#include "app/explorer/PositionExplorerView.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/gamewindow/GameKeyboard.h"
#include "app/gamewindow/MainView.h"
#include "app/gamewindow/StatusBarView.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/inspector/AnalysisPanelView.h"
#include "app/inspector/EvalTabView.h"
#include "app/look/Appearance.h"
#include "app/look/FocusMarks.h"
#include "app/look/Palette.h"
#include "app/movelist/CommentEditorPopover.h"
#include "app/movelist/MoveListScrollView.h"
#include "app/sound/SoundService.h"
#include "app/state/AppState.h"
#include "app/state/FileCommands.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/model/MoveClassification.h"
#include "core/openings/PolyglotBook.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/pgn/PGNWriteBack.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"
#include "core/session/GhostWiring.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "support/FileDrops.h"
#include "support/Legibility.h"
#include "support/PGNFixtures.h"
#include "support/TestSupport.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two whole games separated by a blank line. The saving tests change the second and check that the
// first keeps its text, so their expected strings depend on this exact layout.
const char* const twoGames = "[Event \"A\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"
                             "[Event \"B\"]\n[White \"Gamma\"]\n[Black \"Delta\"]\n\n1. d4 d5 *\n";

// Finds a button by its exact French label. It returns null when there is none, and callers click
// the result directly, so a renamed button stops the test at that point.
QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Handling one event can queue another, as a close that shows a question does, so one pass is not
// enough.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// One application state with the real navigator, so sessions open in real game windows.
class GameWindowTest : public ::testing::Test {
  protected:
    // The scoped settings come first, since the sound service and the application state are both
    // handed the shared settings. The effects the service plays are recorded in order, so the
    // sound tests can compare lists.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        soundService = std::make_unique<SoundService>(Settings::shared());
        QObject::connect(soundService.get(), &SoundService::played,
                         [this](SoundService::Effect e) { sounds.push_back(e); });
        state.setServices({.settings = &Settings::shared(), .sounds = soundService.get()});
        navigator = std::make_unique<AppNavigator>(state);
        // A test that closes its last window must not end the test program.
        navigator->quitApplication = [] {};
        // A desktop's screen, larger than the offscreen one, which would shrink the windows.
        navigator->availableArea = [](QPoint) { return QRect(0, 0, 1920, 1080); };
    }
    // The navigator goes first, while the state its windows read is still alive. The events this
    // leaves behind run before the scoped settings end, so nothing late is written outside them.
    void TearDown() override {
        navigator.reset();
        settle();
        settings.reset();
    }
    GameSession* open(const QString& pgn) { return state.openDocument(PGNDocumentImporter::parse(pgn)); }
    // Holds only while the session has its window: the window is looked up by session id and both
    // steps are used unchecked.
    MainView& view(GameSession* s) {
        auto* root =
            qobject_cast<SessionWindowRoot*>(navigator->sessionWindows().at(s->id())->centralWidget());
        return root->mainView();
    }
    // The view's content must be the game view at the time of the call. It is something else while
    // a training runs or once the session is gone, so the reference must not be kept across such a
    // change.
    GameDetailView& detail(GameSession* s) { return *qobject_cast<GameDetailView*>(view(s).content()); }

    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<SoundService> soundService;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    std::vector<SoundService::Effect> sounds;
};

TEST_F(GameWindowTest, TitleFollowsTheGameAndItsUnsavedState) {
    GameSession* s = open("[White \"Molinari\"]\n[Black \"Bordais\"]\n\n1. e4 e5 *\n");
    AppWindow* window = navigator->sessionWindows().at(s->id());
    const QString clean = s->document().title();
    EXPECT_EQ(window->windowTitle(), clean);
    // A played move makes the document dirty and the title gains a bullet; markClean() removes it
    // without any event being run in between.
    s->gameVM().playSAN("Nf3");
    EXPECT_EQ(window->windowTitle(), clean + QStringLiteral(" \u2022"));
    s->document().markClean();
    EXPECT_EQ(window->windowTitle(), clean);

    // A screen whose session is gone: an empty area and "Corvane".
    MainView orphan(state, QUuid::createUuid(), {});
    EXPECT_EQ(orphan.windowTitle(), "Corvane");
    // The class name is compared exactly, as a cast to QWidget would also accept the game view.
    EXPECT_EQ(orphan.content()->metaObject()->className(), QByteArray("QWidget"));
}

TEST_F(GameWindowTest, InspectorWidthRules) {
    // The second argument picks the least width: 300 is raised to 820 with it and to 340 without,
    // while 1000 is already enough and stays.
    EXPECT_EQ(GameDetailView::idealInspectorWidth(300, true), 820);
    EXPECT_EQ(GameDetailView::idealInspectorWidth(300, false), 340);
    EXPECT_EQ(GameDetailView::idealInspectorWidth(1000, true), 1000);
    struct Case {
        double stored, width;
        std::optional<int> stores;
    };
    // Widths are stored as the nearest multiple of 4, so that dragging does not write a setting
    // for each pixel: 513 becomes 512, and 514, half way, becomes 516. Nothing is stored when the
    // rounded value is already there, so 510, which rounds to 512, gives no value.
    for (const Case& c : {Case{940, 513, 512}, Case{512, 513, std::nullopt}, Case{512, 514, 516},
                          Case{512, 510, std::nullopt}, Case{512, 508, 508}})
        EXPECT_EQ(GameDetailView::widthToStore(c.width, c.stored), c.stores) << c.stored << " " << c.width;

    GameSession* s = open("1. e4 *");
    detail(s).trackInspectorWidth(513);
    EXPECT_EQ(Settings::shared().number(GameDetailView::inspectorWidthKey, 0), 512);
}

TEST_F(GameWindowTest, BoardTakesTheKeyboardButNeverFromATextField) {
    GameSession* s = open("1. e4 *");
    AppWindow* window = navigator->sessionWindows().at(s->id());
    window->show();
    QApplication::setActiveWindow(window);
    // The focus is not expected at once after the window is shown, so the test waits before
    // asking.
    QTest::qWait(300);
    EXPECT_TRUE(detail(s).keyboardFocused());

    auto* field = new QLineEdit(window->centralWidget());
    field->show();
    field->setFocus();
    detail(s).focusBoardKeyboard(10, 3, 20);
    // Gives a timed attempt the chance to take the focus away from the field; without the wait the
    // check could pass by looking too early.
    QTest::qWait(150);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(detail(s).keyboardFocused());
}

TEST_F(GameWindowTest, GhostLinesComeFromTheApplicationsStudiesLibraryAndBook) {
    const auto book = PolyglotBook::init(QStringLiteral("Book"), QStringLiteral("bin"));
    ASSERT_TRUE(book) << "Book.bin is missing from the resources (package gnuchess-book)";
    // The services are replaced as a whole, so the settings and sounds of SetUp() are given again
    // with the book. This has to come before the game is opened, as its view builds the wiring
    // from them.
    state.setServices({.settings = &Settings::shared(), .sounds = soundService.get(), .openingBook = book});
    GameSession* s = open("1. e4 *");
    GhostWiring& wiring = detail(s).ghostWiring();
    EXPECT_EQ(wiring.services().studies, &state.studiesStore());
    EXPECT_EQ(wiring.services().library, &state.gameLibrary());

    // The keyboard reads its lines through the wiring, which keeps the line in
    // the book's zone: past the tree line, on the book's first move.
    s->document().goToStart();
    GameViewModel& vm = s->gameVM();
    vm.setGhostSource(GhostSource::book());
    // The index starts at 0, so finding it on a book line further down shows that it was moved.
    ASSERT_EQ(vm.ghostLineIndex(), 0);
    GameKeyCommands& keys = detail(s).keyboard().commands();
    // The move is asked for before the index is used again, since this call is what brings the
    // index to the chosen source.
    const auto move = keys.activeGhostMove();
    ASSERT_TRUE(move);
    const GhostLines lines = keys.lines();
    // The index is used below without a further check, so it has to lie inside the list.
    ASSERT_LT(vm.ghostLineIndex(), int(lines.size()));
    EXPECT_EQ(lines[vm.ghostLineIndex()].source.kind(), GhostSource::Kind::book);
    EXPECT_EQ(lines[vm.ghostLineIndex()].line.moves.front(), *move);
}

TEST_F(GameWindowTest, MoveSoundsFollowTheStepTaken) {
    GameSession* s = open("1. e4 d5 2. exd5 Qxd5 3. Nc3 Qe5+ *");
    GameViewModel& vm = s->gameVM();
    vm.goToEnd();
    settle();
    // Drops the sounds of the jump to the end, which are not part of the test.
    sounds.clear();
    vm.goBack(); // takes back Qe5+: a check
    vm.goBack(); // takes back Nc3
    vm.goBack(); // takes back Qxd5: a capture
    vm.goForward();
    settle();
    using E = SoundService::Effect;
    // A step back sounds like the move it takes back, not like the one it arrives at. The last
    // step goes forward over Qxd5 again and is a capture once more.
    EXPECT_EQ(sounds, (std::vector<E>{E::check, E::move, E::capture, E::capture}));

    sounds.clear();
    vm.goToStart();
    settle();
    EXPECT_TRUE(sounds.empty()) << "the start has no move";

    // Two different reasons for silence: first live mode with sound on, then analysis mode with
    // sound turned off.
    vm.setMode(GameMode::live);
    vm.goForward();
    Settings::shared().setValue("tessalt.sound.enabled", false);
    vm.setMode(GameMode::analysis);
    vm.goForward();
    settle();
    EXPECT_TRUE(sounds.empty());
}

TEST_F(GameWindowTest, DeletionAlertAsksAndUndoes) {
    EXPECT_EQ(GameDetailView::deletionTitle(std::nullopt), "");
    GameSession* s =
        open("1. e4 e5 2. Nf3 (2. f4 exf4 3. Nf3 g5 4. h4 g4 5. Ne5) 2... Nc6 3. Bb5 a6 4. Ba4 Nf6 "
             "5. O-O Be7 6. Re1 b5 7. Bb3 O-O 8. c3 *");
    GameDocument& doc = s->document();
    GameViewModel& vm = s->gameVM();
    // The later counts rest on this: the main line has 15 half-moves, so deleting from its fourth,
    // 2... Nc6, removes the fourth to the fifteenth, which is 12.
    ASSERT_EQ(doc.mainLine().size(), 15u);
    auto nf3 = doc.mainLine()[2];
    ASSERT_EQ(nf3->parent()->children().size(), 2u);
    const auto f4 = nf3->parent()->children()[1];

    // Escape answers like "Annuler".
    vm.goToNode(doc.mainLine()[3]);
    vm.requestDeleteMove();
    ASSERT_TRUE(vm.pendingDeletion());
    EXPECT_EQ(vm.pendingDeletion()->count, 12);
    ASSERT_TRUE(detail(s).deletionAlert());
    QMessageBox* alert = detail(s).deletionAlert();
    EXPECT_EQ(alert->text(), "Supprimer 12 coups ?");
    EXPECT_EQ(alert->informativeText(), "Le sous-arbre sélectionné contient 12 coups et sera supprimé. Vous "
                                        "pouvez annuler cette action.");
    // The question is dismissed with the key, after which the request must be cleared as well as
    // the moves kept; a request left pending would stand in the way of the next one.
    QTest::keyClick(alert, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(vm.pendingDeletion());
    EXPECT_EQ(doc.mainLine().size(), 15u);

    // "Supprimer" on the variation removes it; undo brings it back.
    vm.goToNode(f4);
    vm.requestDeleteVariation();
    alert = detail(s).deletionAlert();
    ASSERT_TRUE(alert);
    // The variation from 2. f4 to 5. Ne5 has 7 half-moves.
    EXPECT_EQ(alert->informativeText(),
              GameDetailView::deletionMessage(GameViewModel::PendingDeletion::Kind::variation, 7));
    button(alert, "Supprimer")->click();
    settle();
    EXPECT_FALSE(vm.pendingDeletion());
    EXPECT_EQ(nf3->parent()->children().size(), 1u);
    // The whole deletion is one undo step.
    doc.undoManager().undo();
    EXPECT_EQ(nf3->parent()->children().size(), 2u);
}

TEST_F(GameWindowTest, CommentPopoverSavesDeletesAndCancels) {
    GameSession* s = open("1. e4 {Ouverture du pion roi} e5 *");
    GameDocument& doc = s->document();
    GameViewModel& vm = s->gameVM();
    const auto e4 = doc.mainLine()[0];
    const auto e5 = doc.mainLine()[1];

    // Without a comment: an empty editor, no "Supprimer"; a blank save adds nothing.
    vm.setCommentPopoverNode(e5);
    // The popover is fetched anew for each edit, because saving, cancelling or hiding it ends that
    // edit and the old pointer no longer stands for the open one.
    CommentEditorPopover* popover = detail(s).commentPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->editor().toPlainText().isEmpty());
    EXPECT_FALSE(popover->deleteButton());
    // Text made of spaces and line breaks counts as no comment, so the document must not become
    // dirty either.
    popover->editor().setPlainText("  \n ");
    popover->save();
    settle();
    EXPECT_FALSE(e5->comment());
    EXPECT_FALSE(vm.commentPopoverNode());
    EXPECT_FALSE(doc.isDirty());

    // The unchanged comment: no undo step.
    vm.setCommentPopoverNode(e4);
    popover = detail(s).commentPopover();
    ASSERT_TRUE(popover && popover->deleteButton());
    popover->save();
    settle();
    EXPECT_FALSE(doc.undoManager().canUndo());

    // Typed from the keyboard: Return starts a line, Tab goes on to the buttons,
    // Ctrl+Return saves what a later read of the file gives back.
    vm.setCommentPopoverNode(e5);
    popover = detail(s).commentPopover();
    popover->editor().setPlainText(" Symétrique");
    popover->editor().moveCursor(QTextCursor::End);
    QTest::keyClick(&popover->editor(), Qt::Key_Return);
    QTest::keyClick(&popover->editor(), Qt::Key_Tab);
    EXPECT_EQ(popover->editor().toPlainText(), " Symétrique\n");
    EXPECT_TRUE(qobject_cast<QPushButton*>(popover->focusWidget())) << "Tab reaches the buttons";
    // Sent to the editor although the focus has moved on, as the editor is what handles
    // Ctrl+Return.
    QTest::keyClick(&popover->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    // The space in front and the line break at the end are trimmed on saving, while the editor
    // showed them until then.
    EXPECT_EQ(e5->comment(), "Symétrique");
    EXPECT_TRUE(doc.isDirty());
    const QString exported = PGNExporter::exportGame(doc);
    // Written and read back, the comment must be the same, and writing the game a second time must
    // give the same text; otherwise each save would alter the file a little more.
    EXPECT_EQ(PGNDocumentImporter::parse(exported)->mainLine()[1]->comment(), e5->comment());
    EXPECT_EQ(PGNExporter::exportGame(*PGNDocumentImporter::parse(exported)), exported);

    // Escape cancels; "Supprimer" deletes.
    vm.setCommentPopoverNode(e4);
    popover = detail(s).commentPopover();
    popover->editor().setPlainText("autre");
    // The typed text is different from the comment, so keeping the old one proves that nothing was
    // saved.
    QTest::keyClick(&popover->editor(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(e4->comment(), "Ouverture du pion roi");
    EXPECT_FALSE(vm.commentPopoverNode());
    vm.setCommentPopoverNode(e4);
    detail(s).commentPopover()->deleteButton()->click();
    settle();
    EXPECT_FALSE(e4->comment());

    // Hidden by a click outside: nothing saved, the edit ends.
    vm.setCommentPopoverNode(e5);
    popover = detail(s).commentPopover();
    popover->editor().setPlainText("perdu");
    // Hiding is what a click outside does to a popup, so it is called directly.
    popover->hide();
    settle();
    EXPECT_FALSE(vm.commentPopoverNode());
    EXPECT_EQ(e5->comment(), "Symétrique");
}

// The editor opens with its caret after the comment, so what is typed adds to
// it; a button reached by Tab is ringed, which the default button is not.
TEST_F(GameWindowTest, TheCommentEditorTypesAfterTheCommentAndRingsTheFocusedButton) {
    // The ring is drawn by this object, so it has to live through the whole test.
    FocusMarks marks;
    for (const char* raw : {"light", "dark"}) {
        SCOPED_TRACE(raw);
        // Set before the game is opened, so that the window and its popover are built in this
        // scheme.
        Settings::shared().setValue(Appearance::settingKey, raw);
        GameSession* s = open("1. e4 {Ouverture du pion roi} e5 *");
        navigator->showSessionWindow(s->id());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator->sessionWindows().at(s->id())));
        s->gameVM().setCommentPopoverNode(s->document().mainLine()[0]);
        CommentEditorPopover* popover = detail(s).commentPopover();
        ASSERT_TRUE(popover);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        QTest::keyClicks(&popover->editor(), QStringLiteral(", bien vu"));
        EXPECT_EQ(popover->editor().toPlainText(), QStringLiteral("Ouverture du pion roi, bien vu"));

        QTest::keyClick(&popover->editor(), Qt::Key_Tab);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(focused);
        auto* save = popover->findChild<QPushButton*>(QStringLiteral("corvane.commentEditor.save"));
        // The comparison below needs two different buttons: the default one, without the focus,
        // and the one Tab arrived at.
        ASSERT_TRUE(save && save->isDefault() && focused != save);
        ASSERT_EQ(marks.markedWidget(), focused);
        // The band around each button, outside its own border: the ring shows
        // around the focused one, nothing around the default one.
        const QImage shot = popover->grab().toImage();
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(shot.save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/comment-editor-focus-%1.png").arg(raw)));
        const QColor ground = Palette::surfaceRaised.resolve(popover);
        // Measures two strips of 2 pixels, above and below the button, each leaving one pixel free
        // next to it. QRect::bottom() is the last row inside, so + 2 below matches - 3 above. The
        // result starts at 1, the contrast of a colour with itself.
        const auto band = [&](QPushButton* button) {
            const QRect r(button->mapTo(popover, QPoint(0, 0)), button->size());
            double best = 1;
            for (const QRect& side :
                 {QRect(r.left(), r.top() - 3, r.width(), 2), QRect(r.left(), r.bottom() + 2, r.width(), 2)})
                best = std::max(best, test::inkContrast(shot, side, ground));
            return best;
        };
        EXPECT_GE(band(focused), 3.0);
        EXPECT_LT(band(save), 1.5);
        // Escape has to close the popover from a button as well, not just from the editor.
        QTest::keyClick(focused, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(s->gameVM().commentPopoverNode());
        // Closes the game so that the next scheme starts with a new window, not one changed while
        // open.
        state.closeAllSessions();
        settle();
    }
}

TEST_F(GameWindowTest, HiddenShortcutTogglesArrowsAndLiveAnalysis) {
    GameSession* s = open("1. e4 *");
    GameViewModel& vm = s->gameVM();
    // Starts from the engine arrows to show what the second switch restores: automatic arrows, not
    // the mode that was set before.
    vm.setArrowMode(ArrowMode::engine);
    view(s).toggleArrowsAndLiveAnalysis();
    EXPECT_EQ(vm.arrowMode(), ArrowMode::none);
    EXPECT_FALSE(s->analysisVM().liveAnalysisEnabled());
    view(s).toggleArrowsAndLiveAnalysis();
    EXPECT_EQ(vm.arrowMode(), ArrowMode::automatic);
    EXPECT_TRUE(s->analysisVM().liveAnalysisEnabled());
    view(s).toggleArrowsAndLiveAnalysis();
    // The shortcut changes this session alone; nothing is written that would alter the arrows of
    // the next game.
    EXPECT_FALSE(Settings::shared().contains("board.arrowMode"));
}

TEST_F(GameWindowTest, DroppedFilesOpenTheirFirstGamesInOrder) {
    test::TempDir dir;
    test::writeTextFile(dir.filePath("one.pgn"), "[White \"Un\"]\n[Black \"X\"]\n\n1. e4 *\n");
    test::writeTextFile(dir.filePath("empty.pgn"), "");
    test::writeTextFile(dir.filePath("two.pgn"), twoGames);
    GameSession* s = open("1. d4 *");
    // The empty file stands between the two good ones, so the test also shows that a file that
    // fails does not stop those after it.
    view(s).importDroppedFiles({QUrl::fromLocalFile(dir.filePath("one.pgn")),
                                QUrl::fromLocalFile(dir.filePath("empty.pgn")),
                                QUrl::fromLocalFile(dir.filePath("two.pgn"))});
    // Three files read and filed take seconds under the sanitizers on a busy machine.
    ASSERT_TRUE(test::waitUntil([this] { return !state.fileImport().isRunning(); }, 120000));
    const auto& sessions = state.sessionsStore().sessions();
    // The game already open plus one for each readable file: from the file with two games only the
    // first, Alpha's, is opened.
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[1]->document().tags().white, "Un");
    EXPECT_EQ(sessions[2]->document().tags().white, "Alpha");
    EXPECT_EQ(state.ui().errorMessage(), "Fichier PGN vide");
    EXPECT_TRUE(state.ui().showError());
}

// As a file manager drops while it has the keyboard: the files are read after
// the drop event, and what fails is told on the game window that took them,
// not on the hub; a folder in a French sentence.
TEST_F(GameWindowTest, DropErrorsShowOnTheWindowThatTookTheDrop) {
    test::TempDir dir;
    const QString pgn =
        test::writeTextFile(dir.filePath("une.pgn"), "[White \"Un\"]\n[Black \"X\"]\n\n1. e4 *\n");
    const QString text = test::writeTextFile(dir.filePath("notes.txt"), "Ceci n'est pas une partie.\n");
    QDir(dir.path()).mkpath("Parties");
    GameSession* s = open("1. d4 *");
    AppWindow* window = navigator->sessionWindows().at(s->id());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(test::dropFiles(&view(s), {QUrl::fromLocalFile(pgn)}));
    EXPECT_EQ(state.sessionsStore().sessions().size(), 1u) << "no window opens inside the drop event";
    // The session appears only after the file has been read outside the drop event, so the test
    // waits for it instead of letting a few events run.
    ASSERT_TRUE(test::waitUntil([&] { return state.sessionsStore().sessions().size() == 2; }, 60000));
    EXPECT_EQ(state.sessionsStore().sessions()[1]->document().tags().white, "Un");
    navigator->showHub();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator->panel()));
    // The hub was shown last and no window is active now. An alert placed on the latest or the
    // active window would miss the one that took the drop.
    QApplication::setActiveWindow(nullptr);

    // Drops one file and waits for the alert it causes. It returns null when none comes in time,
    // so callers check the result before using it.
    const auto dropped = [&](const QString& path) -> QMessageBox* {
        EXPECT_TRUE(test::dropFiles(&view(s), {QUrl::fromLocalFile(path)}));
        EXPECT_FALSE(state.fileImport().isRunning()) << "nothing is read inside the drop event";
        if (!test::waitUntil([&] { return !navigator->errorAlerts().isEmpty(); }, 60000))
            return nullptr;
        return navigator->errorAlerts().front();
    };
    QMessageBox* alert = dropped(text);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget()->window(), window);
    EXPECT_TRUE(alert->text().startsWith("PGN invalide : Coup illisible"))
        << "the reader's reason, in French";
    alert->close();
    // The next drop takes the first alert in the list, so the old one has to be gone before that.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->errorAlerts().isEmpty(); }));

    alert = dropped(dir.filePath("Parties"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget()->window(), window);
    EXPECT_EQ(
        alert->text(),
        "« Parties » est un dossier : un dossier ne peut pas être ouvert ici, seulement un fichier PGN.");
    alert->close();
    // The two drops that failed opened nothing: still the first game and the one from une.pgn.
    EXPECT_EQ(state.sessionsStore().sessions().size(), 2u);
}

class CloseGuardTest : public GameWindowTest {
  protected:
    // The second game of a two-game file, modified.
    GameSession* openModifiedSecondGame() {
        // Each call writes the file afresh. The game is imported from it and not parsed from text,
        // so the document knows its file and its place there, which saving in place needs.
        test::writeTextFile(dir.filePath("two.pgn"), twoGames);
        auto games = PGNDocumentImporter::importFile(QUrl::fromLocalFile(dir.filePath("two.pgn")));
        GameSession* s = state.openDocument(games.at(1));
        // Goes to the end first, so that c4 continues the game as 2. c4 and does not start a
        // variation at the first move.
        s->gameVM().goToEnd();
        s->gameVM().playSAN("c4");
        return s;
    }
    // Closes the window as its close button would. A clean game is gone when this returns, and the
    // pointer passed in with it; a modified one has its question open.
    void requestClose(GameSession* s) {
        navigator->sessionWindows().at(s->id())->close();
        settle();
    }
    test::TempDir dir;
};

// Undone back to the state it was opened in, the game has nothing to save:
// no mark in the title, no question on closing.
TEST_F(CloseGuardTest, AGameUndoneToItsSavedStateClosesWithoutAsking) {
    GameSession* s = openModifiedSecondGame();
    // A second change on top of c4, so two undo steps lie between the game and its saved state.
    // The first undo takes back the comment and must leave the mark in the title.
    s->document().setComment(QStringLiteral("Le coup anglais"), s->document().currentNode());
    AppWindow* window = navigator->sessionWindows().at(s->id());
    const QString title = QStringLiteral("Gamma – Delta (two, partie 2)");
    EXPECT_EQ(window->windowTitle(), title + QStringLiteral(" \u2022"));
    UndoManager& undo = s->document().undoManager(); // what "Annuler" runs
    undo.undo();
    EXPECT_EQ(window->windowTitle(), title + QStringLiteral(" \u2022")) << "the move is still there";
    undo.undo();
    EXPECT_FALSE(s->document().isDirty());
    EXPECT_EQ(window->windowTitle(), title);

    // Copied before the request, since the session may be freed by it.
    const QUuid id = s->id();
    requestClose(s);
    EXPECT_FALSE(state.sessionsStore().session(id));
    EXPECT_FALSE(state.sessionsStore().pendingCloseSessionID());
}

TEST_F(CloseGuardTest, CancelKeepsTheGameAndCleanGamesCloseAtOnce) {
    GameSession* clean = open("1. e4 *");
    const QUuid cleanID = clean->id();
    requestClose(clean);
    EXPECT_FALSE(state.sessionsStore().session(cleanID));

    GameSession* s = openModifiedSecondGame();
    requestClose(s);
    QMessageBox* guard = view(s).closeGuard();
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->text(), "Modifications non enregistrées");
    QStringList texts;
    for (QAbstractButton* b : guard->buttons())
        texts << b->text();
    // The platform's style decides the order of the buttons, so the labels are sorted before they
    // are compared.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Annuler", "Enregistrer", "Ne pas enregistrer"}));
    button(guard, "Annuler")->click();
    settle();
    EXPECT_TRUE(state.sessionsStore().session(s->id()));
    EXPECT_TRUE(s->document().isDirty());
    // A pending request left behind would keep the store waiting for an answer that had already
    // been given.
    EXPECT_FALSE(state.sessionsStore().pendingCloseSessionID());

    // The game is still modified, so the question has to be asked again and not be skipped because
    // of the earlier answer.
    requestClose(s);
    const QUuid id = s->id();
    button(view(s).closeGuard(), "Ne pas enregistrer")->click();
    settle();
    EXPECT_FALSE(state.sessionsStore().session(id));
}

// The guard opens over a dark window in that window's colours, drawn so.
TEST_F(CloseGuardTest, GuardTakesItsWindowsPalette) {
    // Gives popups the look of the window they belong to, and has to exist before the question is
    // opened.
    PopupAppearance popups(&Settings::shared());
    GameSession* s = openModifiedSecondGame();
    requestClose(s);
    QMessageBox* guard = view(s).closeGuard();
    ASSERT_TRUE(guard);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guard));
    const QColor dark = Palette::background.resolve(ColorScheme::dark);
    EXPECT_EQ(guard->palette().color(QPalette::Window), dark);
    // A style may ignore the palette it is given, so a drawn pixel is compared too, taken near the
    // corner, away from the text and the buttons.
    const QImage image = guard->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), dark.rgb()) << "the guard's background is drawn dark";
    for (QAbstractButton* b : guard->buttons())
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), Palette::textTitle.resolve(ColorScheme::dark));
    button(guard, "Annuler")->click();
    settle();
}

TEST_F(CloseGuardTest, SaveWritesTheGameInPlaceAndCloses) {
    GameSession* s = openModifiedSecondGame();
    const QUuid id = s->id();
    requestClose(s);
    button(view(s).closeGuard(), "Enregistrer")->click();
    settle();
    EXPECT_FALSE(state.sessionsStore().session(id));
    const QString text = test::readTextFile(dir.filePath("two.pgn"));
    // The first game must come out exactly as it was written, with its blank line, while the
    // second ends with the added move.
    EXPECT_TRUE(
        text.startsWith("[Event \"A\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"));
    EXPECT_TRUE(text.endsWith("1. d4 d5 2. c4 *\n")) << text.toStdString();
}

// "Quitter" asks about each unsaved game in turn and quits once every answer
// has closed its game; "Annuler" keeps everything open and ends the request.
TEST_F(CloseGuardTest, QuitterAsksForEachUnsavedGameThenQuits) {
    GameSession* scratch = open("1. e4 *");
    scratch->gameVM().goToEnd();
    scratch->gameVM().playSAN("e5");
    GameSession* s = openModifiedSecondGame();
    // Both ids are kept, as each session is freed once its game has been answered for.
    const QUuid scratchID = scratch->id(), id = s->id();
    QSignalSpy quit(&state, &AppState::quitConfirmed);

    state.requestQuit();
    settle();
    // The question appears on the game that was opened first.
    ASSERT_TRUE(view(scratch).closeGuard());
    button(view(scratch).closeGuard(), "Annuler")->click();
    settle();
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(state.sessionsStore().session(scratchID));
    EXPECT_TRUE(state.sessionsStore().session(id));

    // A new request starts again from the first game, since the cancelled one left nothing behind.
    state.requestQuit();
    settle();
    button(view(scratch).closeGuard(), "Ne pas enregistrer")->click();
    settle();
    EXPECT_FALSE(state.sessionsStore().session(scratchID));
    EXPECT_EQ(quit.count(), 0) << "the second game has not answered yet";
    // The second question follows the first game's closing at its own time, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view(s).closeGuard() != nullptr; }));
    button(view(s).closeGuard(), "Enregistrer")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }));
    EXPECT_FALSE(state.sessionsStore().session(id));
    EXPECT_TRUE(test::readTextFile(dir.filePath("two.pgn")).endsWith("1. d4 d5 2. c4 *\n"));
}

TEST_F(CloseGuardTest, SaveOfAGameSomeoneRewroteKeepsItOpen) {
    GameSession* s = openModifiedSecondGame();
    // Changes the second game in the file behind the application's back. The text the session was
    // opened from is no longer there, so the save finds no game to replace.
    const QString rewritten = QString::fromUtf8(twoGames).replace("1. d4 d5 *", "1. d4 Nf6 *");
    test::writeTextFile(dir.filePath("two.pgn"), rewritten);
    requestClose(s);
    button(view(s).closeGuard(), "Enregistrer")->click();
    settle();
    // A failed save must stop the close, or the moves would be lost with the window. The other
    // program's text stays untouched, and the request to close is ended.
    EXPECT_TRUE(state.sessionsStore().session(s->id()));
    EXPECT_EQ(state.ui().errorMessage(), QString::fromUtf8(FileCommands::missingGameMessage));
    EXPECT_EQ(test::readTextFile(dir.filePath("two.pgn")), rewritten);
    EXPECT_FALSE(state.sessionsStore().pendingCloseSessionID());
}

TEST_F(CloseGuardTest, SavePanelProposesTheSafeNameAndCancelKeepsTheGame) {
    // The second name holds a slash, which cannot stand in a file name; it becomes an underscore,
    // as the spaces do.
    GameSession* s = open("[White \"Magnus Carlsen\"]\n[Black \"Fabiano/Caruana\"]\n\n1. e4 *");
    s->gameVM().goToEnd();
    s->gameVM().playSAN("e5");
    QString proposed;
    // An empty answer stands for a cancelled panel. The handler reads this variable by reference,
    // so giving it a path further down changes what the next panel returns.
    std::optional<QString> answer;
    state.panels().save = [&](const QString& title, const QString& name, const QString& extension) {
        EXPECT_EQ(title, "Enregistrer le PGN");
        EXPECT_EQ(extension, "pgn");
        proposed = name;
        return answer;
    };
    requestClose(s);
    button(view(s).closeGuard(), "Enregistrer")->click();
    settle();
    EXPECT_EQ(proposed, "Magnus_Carlsen_vs_Fabiano_Caruana.pgn");
    // Cancelling the file panel cancels the close as well: the game stays open and still unsaved.
    EXPECT_TRUE(state.sessionsStore().session(s->id()));
    EXPECT_TRUE(s->document().isDirty());

    answer = dir.filePath("new.pgn");
    const QUuid id = s->id();
    GameDocument* doc = &s->document();
    requestClose(s);
    button(view(s).closeGuard(), "Enregistrer")->click();
    settle();
    EXPECT_FALSE(state.sessionsStore().session(id));
    EXPECT_TRUE(test::readTextFile(dir.filePath("new.pgn")).contains("1. e4 e5"));
    Q_UNUSED(doc);
}

TEST_F(CloseGuardTest, ReturnToHubAsksFirstForUnsavedGames) {
    GameSession* s = openModifiedSecondGame();
    // The second game is clean. The question concerns the unsaved one, but the answer decides for
    // both: Escape keeps the two, closing ends the two.
    open("1. e4 *");
    view(s).returnToHub();
    QMessageBox* alert = view(s).returnToHubAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->informativeText(),
              "Revenir à l'accueil fermera les parties ouvertes sans enregistrer leurs modifications.");
    QTest::keyClick(alert, Qt::Key_Escape);
    settle();
    EXPECT_EQ(state.sessionsStore().sessions().size(), 2u);

    view(s).returnToHub();
    button(view(s).returnToHubAlert(), "Fermer sans enregistrer")->click();
    settle();
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    ASSERT_TRUE(navigator->panel());
    EXPECT_TRUE(navigator->panel()->isVisible());
}

TEST_F(GameWindowTest, TheInspectorListsTheMovesWithTheirVariationsAndAClickGoesToTheMove) {
    GameSession* s = open("[Opening \"Partie italienne\"]\n\n1. e4 e5 2. Nf3 (2. Bc4 Nf6) 2... Nc6 3. Bc4 *");
    MoveListScrollView* list = detail(s).inspector().moveList();
    ASSERT_TRUE(list);
    // Waits until the list is shown and also requires that opening a game builds it a single time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->rebuildCount() == 1; }, 10000));
    EXPECT_TRUE(list->headerRect());
    const auto& rows = list->rows();
    QStringList kinds;
    for (int i = 0; i < rows.rowCount(); ++i)
        kinds << rows.index(i).data(MoveListRows::kindRole).toString();
    // The three full moves give three pair rows, and the row of the variation follows the pair
    // whose White move it replaces.
    EXPECT_EQ(kinds, QStringList({"pair", "pair", "crossroads", "pair"}));

    // Goes from the root to e4, then e5, then its second child, the variation's bishop move.
    const auto bc4 = s->document().root()->children()[0]->children()[0]->children()[1];
    const auto cell = list->nodeRect(bc4->id());
    ASSERT_TRUE(cell);
    // The rectangle is in the coordinates of the viewport, so the click has to be sent there and
    // not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell->center());
    EXPECT_EQ(s->document().currentNode(), bc4);

    // The window as a player sees it, to be looked at in build/screenshots/.
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(view(s).grab().save(shots + QStringLiteral("/game-window-move-list.png")));
}

// An analysed game's "Éval" tab beside an open explorer, in a window no
// wider than a laptop's: every class count stays whole inside the panel.
TEST_F(GameWindowTest, TheEvalTabsCountsStayWholeBesideTheExplorer) {
    // Chooses the tab before the game is opened, so the panel starts on it.
    Settings::shared().setValue(QLatin1String(AnalysisTabInfo::settingsKey), QStringLiteral("eval"));
    GameSession* s = open("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 *");
    s->setAnalysisColumnVisible(true);
    s->setExplorerCollapsed(false);
    AnalysisViewModel& analysis = s->analysisVM();
    // The annotations below are keyed by node id, so the model's maps are built for this document
    // first.
    analysis.rebuildNodeMaps(s->document());
    AnalysisViewModel::Annotations annotations;
    // Starts with one value for the position before the first move, so the history is one longer
    // than the main line: 15 values for 14 half-moves.
    std::vector<double> history{0.2};
    int ply = 0;
    for (const MoveNode::Ptr& node : s->document().mainLine()) {
        MoveAnnotation a;
        // Every class on both sides, some with two digits.
        a.classification = GameClassificationBreakdown::displayOrder[std::size_t(ply / 2 % 11)];
        a.accuracy = 88.9;
        annotations.insert(node->id(), a);
        history.push_back(ply % 3 - 1.0);
        ++ply;
    }
    analysis.setAnnotations(annotations);
    analysis.setEvalHistory(history);
    analysis.bumpResultSourceVersion();

    // The moves column as wide as it goes leaves the analysis column its least.
    Settings::shared().setValue(QLatin1String(AnalysisInspectorView::movesColumnWidthKey), 2000.0);
    AppWindow* window = navigator->sessionWindows().at(s->id());
    for (const QSize size : {QSize(1280, 720), QSize(1100, 640)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        AnalysisPanelView& panel = detail(s).inspector().contentPanel();
        EvalTabView* tab = panel.evalTab();
        // The cell does not exist until the tab has been filled, so the wait asks for it as well
        // as for the tab being visible.
        ASSERT_TRUE(test::waitUntil([&] {
            return tab->isVisible() && tab->countCell(MoveClassification::blunder, chess::Color::black);
        }));
        settle();
        auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("corvane.analysisPanel.scroll"));
        ASSERT_TRUE(scroll);
        const QRect viewport = scroll->viewport()->rect();
        for (MoveClassification c : GameClassificationBreakdown::displayOrder)
            for (chess::Color side : {chess::Color::white, chess::Color::black}) {
                QWidget* cell = tab->countCell(c, side);
                ASSERT_TRUE(cell);
                // The cell's position is translated into the viewport's coordinates, so that a
                // cell pushed past the side of the scroll area shows up as a plain difference of
                // edges.
                const QRect inViewport(cell->mapTo(scroll->viewport(), QPoint(0, 0)), cell->size());
                EXPECT_GE(inViewport.left(), viewport.left())
                    << MoveClassificationInfo::rawValue(c).toStdString();
                EXPECT_LE(inViewport.right(), viewport.right())
                    << MoveClassificationInfo::rawValue(c).toStdString();
                const QString count = cell->property("text").toString();
                // A cell inside the viewport can still cut its own number, so the width of the
                // text is compared with the cell too.
                EXPECT_LE(cell->fontMetrics().horizontalAdvance(count), cell->width());
            }
        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(
            window->grab().save(shots + QStringLiteral("/game-window-eval-tab-%1.png").arg(size.width())));
        // Brings the lower part of the panel into view for the second picture.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        EXPECT_TRUE(
            panel.grab().save(shots + QStringLiteral("/game-window-eval-counts-%1.png").arg(size.width())));
    }
}

// An analysed game with moves, a variation and notes, the explorer open, at
// its start ("Aucun coup sélectionné"), in fresh windows down to the narrowest
// the game window allows, some with the board's split dragged to the
// inspector's least: every text of the inspector stays whole (wrapped when it
// must), nothing in it overlaps, and the board's squares stay inside the window.
TEST_F(GameWindowTest, NarrowWindowsKeepTheInspectorTextsWholeAndTheBoardInside) {
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    struct Case {
        QSize size;
        bool narrowest;
        const char* name;
    };
    // A size of 0 x 0 leaves the window at its minimum.
    for (const Case& c : {Case{{1100, 640}, true, "1100-narrowest"}, Case{{1100, 640}, false, "1100"},
                          Case{{1280, 720}, false, "1280"}, Case{{1400, 900}, false, "1400"},
                          Case{{0, 0}, true, "minimum"}}) {
        SCOPED_TRACE(c.name);
        // The turn before ends in the dark scheme and may have left widths behind, so each case
        // sets or removes the settings it depends on.
        Settings::shared().setValue(QLatin1String(Appearance::settingKey), QStringLiteral("light"));
        Settings::shared().remove(QLatin1String(GameDetailView::inspectorWidthKey));
        if (c.narrowest)
            Settings::shared().setValue(QLatin1String(AnalysisInspectorView::movesColumnWidthKey), 2000.0);
        else
            Settings::shared().remove(QLatin1String(AnalysisInspectorView::movesColumnWidthKey));
        // A second first move fills the Lignes tab's continuations header.
        GameSession* s = open("{Une partie ouverte.} 1. e4 {Le pion du roi.} (1. d4 d5) e5 2. Nf3 Nc6 "
                              "3. Bb5 a6 *");
        s->setAnalysisColumnVisible(true);
        s->setExplorerCollapsed(false);
        AnalysisViewModel& analysis = s->analysisVM();
        analysis.rebuildNodeMaps(s->document());
        AnalysisViewModel::Annotations annotations;
        for (const MoveNode::Ptr& node : s->document().mainLine()) {
            MoveAnnotation a;
            a.classification = MoveClassification::best;
            a.accuracy = 91.2;
            annotations.insert(node->id(), a);
        }
        analysis.setAnnotations(annotations);
        analysis.bumpResultSourceVersion();
        analysis.setEnrichmentDepth(18);
        // With no move selected the header shows its empty label, whose sentence is among the
        // texts that have to fit.
        s->gameVM().goToStart();
        AppWindow* window = navigator->sessionWindows().at(s->id());
        window->resize(c.size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        GameDetailView& game = detail(s);
        AnalysisInspectorView& inspector = game.inspector();
        settle();
        // Asks for the whole width for the board. The splitter does not shrink the inspector below
        // its minimum, so it ends exactly there.
        if (c.narrowest)
            game.split().setSizes({10000, 0});
        // The layout settles over several rounds of events, so the wait runs them itself. It also
        // checks that the case is the one intended: the inspector at its least width, or clearly
        // above it.
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return inspector.analysisColumn().isVisible() && inspector.explorer().isVisible() &&
                   inspector.headerPanel().emptyLabel()->isVisible() &&
                   (c.narrowest ? inspector.width() == inspector.minimumWidth()
                                : inspector.width() > inspector.minimumWidth());
        }));
        // The contents must not push the window wider than asked, except up to its own minimum.
        EXPECT_LE(window->width(), std::max(c.size.width(), window->minimumWidth()));

        // The part of a column that can be seen has to equal its whole rectangle, so nothing of it
        // is clipped by a parent.
        EXPECT_EQ(test::shownPart(inspector.analysisColumn()), inspector.analysisColumn().rect());
        EXPECT_EQ(test::shownPart(inspector.movesColumn()), inspector.movesColumn().rect());
        for (const std::string& fault : test::cutTexts(inspector))
            ADD_FAILURE() << fault;
        AnalysisTabBar* tabs = inspector.headerPanel().tabBar();
        for (AnalysisTab tab : AnalysisTabInfo::allCases) {
            QAbstractButton* button = tabs->button(tab);
            // A button narrower than its smallest hint would cut its label.
            EXPECT_LE(button->minimumSizeHint().width(), button->width()) << button->text().toStdString();
            EXPECT_EQ(test::shownPart(*button), button->rect());
        }

        BoardView& board = game.boardPanel().board();
        const QRect squares = board.boardRect().toAlignedRect();
        // Eight squares of at least 20 pixels: the board may shrink in a narrow window, but not
        // below 160.
        EXPECT_GE(squares.width(), 8 * 20);
        EXPECT_TRUE(test::shownPart(board).contains(squares)) << squares.x() << "," << squares.width();
        // The board can lie whole inside its own widget and still pass the window's edge, so the
        // squares are also checked in the window's coordinates.
        const QRect inWindow(board.mapTo(window, squares.topLeft()), squares.size());
        EXPECT_TRUE(window->rect().contains(inWindow));

        for (const char* scheme : {"light", "dark"}) {
            Settings::shared().setValue(QLatin1String(Appearance::settingKey), QString::fromLatin1(scheme));
            settle();
            EXPECT_TRUE(window->grab().save(
                shots + QStringLiteral("/game-window-narrow-%1-%2.png")
                            .arg(QString::fromLatin1(c.name), QString::fromLatin1(scheme))));
        }

        if (c.narrowest) {
            // Folded, the explorer keeps its whole header, the source under the title.
            s->setExplorerCollapsed(true);
            const ExplorerSourceButton& source = inspector.explorer().sourceButton();
            EXPECT_TRUE(test::waitUntil([&] {
                settle();
                return source.isVisible() && test::shownPart(source) == source.rect() &&
                       source.y() > inspector.explorer().collapseButton().geometry().bottom();
            }));
            EXPECT_TRUE(window->grab().save(
                shots +
                QStringLiteral("/game-window-narrow-%1-folded.png").arg(QString::fromLatin1(c.name))));
            s->setExplorerCollapsed(false);
            // Stepping through the game never moves the split: the column's
            // least holds whatever a position shows.
            const int least = inspector.leastWidth();
            // The main line has six half-moves, so the seventh step is asked for at the end of the
            // game, where the width must hold as well.
            for (int ply = 0; ply < 7; ++ply) {
                s->gameVM().goForward();
                settle();
                EXPECT_EQ(inspector.leastWidth(), least) << ply;
            }
        }
        state.closeSession(s->id());
        settle();
    }
}

// A closed game's view is deleted later, after its session: until then no
// setting or shortcut change reaches it, its views reading the freed session.
TEST_F(GameWindowTest, AClosedGamesViewHearsNoSettingsBeforeItGoes) {
    GameSession* s = open("1. e4 e5 2. Nf3 *");
    s->setAnalysisColumnVisible(true);
    // A guarded pointer: it turns null when the view is deleted, which lets the test prove that
    // the view still exists after its session has closed.
    const QPointer<QWidget> content(view(s).content());
    state.closeSession(s->id());
    ASSERT_TRUE(content);
    // What reached the freed session before (caught by the sanitizers).
    Settings::shared().setValue(QLatin1String(AnalysisInspectorView::movesColumnWidthKey), 300.0);
    Settings::shared().remove(QLatin1String(AnalysisInspectorView::movesColumnWidthKey));
    settle();
    // And in any build: nothing of the retired view is still connected.
    ASSERT_TRUE(content);
    QList<QObject*> retired = content->findChildren<QObject*>();
    retired.append(content.data());
    for (QObject* object : retired)
        EXPECT_FALSE(QObject::disconnect(&Settings::shared(), nullptr, object, nullptr))
            << object->metaObject()->className();
}

// Closing every game while one's live analysis delivers lines from the real
// engine: the analysis stops before the models go, and nothing the engine
// had sent reaches them, or the game view, afterwards.
TEST_F(GameWindowTest, ClosingAGameWhileItsLiveAnalysisDeliversLines) {
    GameSession* s = open("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *");
    AnalysisViewModel& analysis = s->analysisVM();
    QSignalSpy lines(&analysis, &AnalysisViewModel::enrichmentLinesChanged);
    // Deeper than any evaluation an earlier run stored: the engine answers, not the cache.
    analysis.setRequestedMaxDepth(40);
    analysis.setLiveAnalysis(true, s->document().currentNode());
    // Waits for several updates, so that the game is closed in the middle of a running delivery
    // and not before the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.count() >= 3; }, 60000));
    const QPointer<AnalysisViewModel> model(&analysis);

    state.closeAllSessions();
    // The model has to be gone as soon as the call returns, without any event being run; a later
    // deletion would leave time for queued lines to reach it.
    EXPECT_FALSE(model);
    EXPECT_TRUE(state.sessionsStore().sessions().empty());
    // The engine's search for that game ends with it; what it had sent is dropped.
    EXPECT_TRUE(QTest::qWaitFor([] { return !SharedEngineDrivers::interactive().runningJobID(); }, 10000));
    settle();
}

// A training moves the game on without the game view: once left, the view
// follows the position it shows, here a mate, and nothing of the search of
// the position the training started from stays, in the lines or the status bar.
TEST_F(GameWindowTest, LeavingATrainingOnAMateKeepsNoSearchOfThePositionBefore) {
    GameSession* s =
        open("[Event \"Berger\"]\n[Type \"Study\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# *\n");
    AnalysisViewModel& analysis = s->analysisVM();
    analysis.setRequestedMaxDepth(10);
    analysis.setLiveAnalysis(true, s->document().currentNode());
    // Waits for a finished depth, so that there really are lines to forget later on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return analysis.enrichmentDepth().value_or(0) >= 10; }, 60000));
    ASSERT_TRUE(analysis.enrichmentLines() && !analysis.enrichmentLines()->empty());

    TrainingController::Setup setup;
    // The training shares the session's document, so the moves made during it are still there when
    // the game view comes back.
    setup.document = s->sharedDocument();
    setup.mode = TrainingMode::inOrder;
    setup.onQuit = [s] { s->setTraining(nullptr); };
    s->setTraining(std::make_shared<TrainingController>(std::move(setup)));
    settle();
    // Deferred deletions are not run by processEvents() here, so they are sent by hand. The old
    // game view is then really gone while the position changes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Moves the document itself to the mate, as a training would, with no game view there to
    // follow it.
    s->document().goTo(s->document().mainLine().back());
    s->training()->quit();
    settle();

    ASSERT_TRUE(qobject_cast<GameDetailView*>(view(s).content()));
    // A mate leaves nothing to search, so empty lines and no depth are right here; a value would
    // have come from the position before. The status text falls back to the bare engine name.
    EXPECT_FALSE(analysis.enrichmentLines());
    EXPECT_FALSE(analysis.enrichmentDepth());
    EXPECT_EQ(StatusBarPresenter::engineStatusText(&analysis), QStringLiteral("Stockfish"));
    EXPECT_EQ(analysis.barReading(*s->document().currentNode()).text, QStringLiteral("Mat"));
}

TEST(PGNFileSave, OutcomesOfTheWriteBack) {
    test::TempDir dir;
    const QString path = dir.filePath("games.pgn");
    // Uses Windows line endings, to check that rewriting one game keeps those of the file.
    test::writeTextFile(path, QString::fromUtf8(twoGames).replace("\n", "\r\n"));
    auto games = PGNDocumentImporter::importFile(QUrl::fromLocalFile(path));
    GameDocument& second = *games.at(1);
    // The tags are copied, changed and set as a whole, which marks the game as different from its
    // text in the file.
    second.setTags([&] {
        GameTags t = second.tags();
        t.event = "B2";
        return t;
    }());
    EXPECT_EQ(saveGameToPGNFile(second, QUrl::fromLocalFile(path)), PGNSaveOutcome::replacedInContainer);
    const QString text = test::readTextFile(path);
    EXPECT_TRUE(text.startsWith("[Event \"A\"]\r\n"));
    EXPECT_TRUE(text.contains("[Event \"B2\"]\r\n"));
    // The rank counts from 0, so the second game of the file keeps rank 1.
    EXPECT_EQ(second.containerOrigin()->rank(), 1);
    // Saved again unchanged: found again at its new place.
    EXPECT_EQ(saveGameToPGNFile(second, QUrl::fromLocalFile(path)), PGNSaveOutcome::replacedInContainer);

    // Another target, or no file any more: the whole file.
    const QString other = dir.filePath("other.pgn");
    // The game came from another file, so there is nothing to replace here and the target is
    // written from scratch.
    EXPECT_EQ(saveGameToPGNFile(second, QUrl::fromLocalFile(other)), PGNSaveOutcome::wroteWholeFile);
    QFile::remove(path);
    const auto origin = second.containerOrigin();
    EXPECT_EQ(saveGameToPGNFile(second, QUrl::fromLocalFile(path)), PGNSaveOutcome::wroteWholeFile);
    // Writing a whole file leaves the remembered place as it was, even though the file now holds
    // this game alone.
    EXPECT_EQ(second.containerOrigin(), origin);
    // The first game is not brought back: the document knows its own text and not that of its
    // neighbours.
    EXPECT_TRUE(test::readTextFile(path).startsWith("[Event \"B2\"]"));
}

} // namespace
} // namespace corvane
