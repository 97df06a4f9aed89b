/*
 * Drives the menu bar's actions as a user would, then reads the result back from the game
 * document, settings, clipboard, toasts or windows. An action is found by its object name, the
 * prefix "corvane.menu." plus a short id, and is triggered directly or reached through its key.
 * Two fixtures carry the tests: one puts a single bar on a plain QMainWindow, the other lets the
 * navigator create the windows and installs a bar on each. Both work on the process-wide settings
 * and shortcut stores, so each starts by clearing the shortcut bindings, and the key sequences
 * expected here are those of an empty binding list.
 */
#include "app/menus/GameMenus.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/hub/WelcomeModel.h"
#include "app/inspector/AnalysisInspectorView.h"
#include "app/menus/MenuBar.h"
#include "app/movelist/NotesPanelView.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesListHeader.h"
#include "app/studies/StudyImportSheet.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "chess/San.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

// Plays the moves one after another from the current node. Each string is parsed against the
// position reached so far, so {"e4", "e5"} works only because adding e4 makes it the current node
// before e5 is read. Every string must be a legal move there, as the parse result is dereferenced
// directly. Returns the last move's node, which tests keep as a handle for goTo.
MoveNode::Ptr play(GameDocument& doc, std::initializer_list<const char*> sans) {
    for (const char* san : sans)
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
    return doc.currentNode();
}

// Collects the URLs the application asks to open, so that no browser starts. QDesktopServices
// finds the receiving method by its name, which is why this has to be a QObject with open declared
// as a slot.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

// One window's bar, and sessions the test opens.
struct Bar {
    // Declaration order matters here: members are destroyed in reverse, so the window and its
    // actions go before the navigator and the state that the bar was installed with, and the
    // scoped settings go last.
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator{state};
    QMainWindow window;
    std::vector<std::pair<QString, double>> toasts;

    Bar() {
        // The store outlives each test and one test rebinds a key, so leftovers are dropped before
        // the bar is built.
        ShortcutsStore::shared().setBindings({});
        state.setServices({.settings = &Settings::shared(), .shortcuts = &ShortcutsStore::shared()});
        MenuBar::install(&window, state, navigator);
        toastSink().install([this](const QString& message, ToastLevel, const QString&, double seconds) {
            toasts.emplace_back(message, seconds);
        });
    }
    // The sink's callback holds this object's address and writes to toasts, so it has to be
    // removed before the members go.
    ~Bar() { toastSink().reset(); }
    GameSession& open() {
        // The local pointer ends with this call; the returned reference relies on the share handed
        // to the store.
        auto session = std::make_shared<GameSession>(GameDocument::newCasualGame());
        state.sessionsStore().add(session);
        return *session;
    }
    // Searches the window's whole object tree: "copyFEN" looks for "corvane.menu.copyFEN". The
    // result is null when nothing has that name, and callers use it without a check, so a renamed
    // id shows up as a crash rather than a failed expectation.
    QAction* item(const char* id) const {
        return window.findChild<QAction*>(QStringLiteral("corvane.menu.") + QLatin1String(id));
    }
    QStringList titles(const char* menu) const {
        QStringList list;
        // Separators become a dash so that one list comparison covers wording, order and grouping.
        // A submenu counts as its single title, without its contents.
        for (QAction* a :
             window.findChild<QMenu*>(QStringLiteral("corvane.menu.") + QLatin1String(menu))->actions())
            list << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return list;
    }
};

TEST(GameMenus, PartieFollowsTheCurrentMove) {
    Bar bar;
    // No session has been opened yet, so there is no position to copy.
    EXPECT_FALSE(bar.item("copyFEN")->isEnabled());
    GameSession& session = bar.open();
    GameDocument& doc = session.document();
    EXPECT_EQ(bar.titles("game"), (QStringList{"S'entraîner sur cette étude",
                                               "—",
                                               "Retourner l'échiquier",
                                               "—",
                                               "Supprimer le coup",
                                               "Supprimer la variante",
                                               "—",
                                               "Promouvoir en ligne principale",
                                               "Promouvoir la variante",
                                               "—",
                                               "Modifier le commentaire…",
                                               "Aller aux notes",
                                               "Annotation",
                                               "—",
                                               "Conserver la variante",
                                               "Abandonner l'aperçu",
                                               "—",
                                               "Copier le PGN",
                                               "Copier la FEN de la position",
                                               "—",
                                               "Instantanés de l'étude…"}));
    // The new game has no move, so whatever needs one is off, while the FEN of the starting
    // position can already be copied.
    for (const char* id : {"deleteMove", "editComment", "annotationMenu", "deleteVariation", "keepPreview"})
        EXPECT_FALSE(bar.item(id)->isEnabled()) << id;
    EXPECT_TRUE(bar.item("copyFEN")->isEnabled());
    EXPECT_EQ(bar.item("deleteMove")->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(bar.item("deleteVariation")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Shift+Backspace"), QKeySequence("Shift+Del")}));
    EXPECT_EQ(bar.item("promoteVariation")->shortcut(), QKeySequence("Ctrl+Shift+Up"));
    EXPECT_EQ(bar.item("studySnapshots")->shortcut(), QKeySequence("Ctrl+Meta+I"));

    bar.item("copyFEN")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(bar.toasts.size(), 1u);
    EXPECT_EQ(bar.toasts[0], std::make_pair(QStringLiteral("FEN copiée dans le presse-papier"), 3.0));

    // 1.e4 e5 2.Nf3 Nc6 (2...d6 3.d4 exd4 4.Nxd4 Nf6): 4 nodes go at once, 5 ask.
    const auto nf3 = play(doc, {"e4", "e5", "Nf3"});
    play(doc, {"Nc6"});
    // Stepping back to 2.Nf3 makes d6 a second reply beside Nc6, hence the start of a variation
    // instead of a continuation.
    doc.goTo(nf3);
    const auto d6 = play(doc, {"d6"});
    const auto exd4 = play(doc, {"d4", "exd4"});
    const auto nxd4 = play(doc, {"Nxd4"});
    play(doc, {"Nf6"});
    doc.goTo(d6);
    for (const char* id : {"deleteVariation", "promoteToMainLine", "promoteVariation", "deleteMove"})
        EXPECT_TRUE(bar.item(id)->isEnabled()) << id;
    bar.item("nag.blunder")->trigger();
    EXPECT_EQ(d6->nag(), NAG::blunder);
    bar.item("removeNAG")->trigger();
    EXPECT_FALSE(d6->nag());

    // The cursor is on d6, so the deletion would take d6, d4, exd4, Nxd4 and Nf6. Those five nodes
    // are enough to leave the tree untouched and record a pending deletion to confirm.
    bar.item("deleteMove")->trigger();
    ASSERT_TRUE(session.gameVM().pendingDeletion());
    EXPECT_EQ(session.gameVM().pendingDeletion()->count, 5);
    session.gameVM().cancelPendingDeletion();
    // exd4 is the third move of the variation and has only three nodes from itself onward. Getting
    // d6 and a count of 5 shows that the command climbs to where the line branches off.
    doc.goTo(exd4);
    bar.item("deleteVariation")->trigger(); // counted from the line's first move
    ASSERT_TRUE(session.gameVM().pendingDeletion());
    EXPECT_EQ(session.gameVM().pendingDeletion()->node, d6);
    EXPECT_EQ(session.gameVM().pendingDeletion()->count, 5);
    session.gameVM().cancelPendingDeletion();
    doc.goTo(nxd4);
    // Only Nxd4 and Nf6 are concerned, two nodes, so they go without confirmation and exd4 is left
    // with no reply.
    bar.item("deleteMove")->trigger();
    EXPECT_FALSE(session.gameVM().pendingDeletion());
    EXPECT_EQ(exd4->children().size(), 0u);
}

// The application's windows as the shell makes them, each with its own bar.
struct Windows {
    test::ScopedSettings settings;
    AppState state;
    AppNavigator navigator{state};

    Windows() {
        ShortcutsStore::shared().setBindings({});
        state.setServices({.settings = &Settings::shared(), .shortcuts = &ShortcutsStore::shared()});
        // The navigator's quit hook does nothing here, so closing windows cannot end the test
        // process through it.
        navigator.quitApplication = [] {};
        // Connected before any window exists: a window created earlier would never get a bar, and
        // looking up its items would give null.
        QObject::connect(&navigator, &AppNavigator::windowCreated,
                         [this](AppWindow* window) { MenuBar::install(window, state, navigator); });
    }
    // Runs while the navigator and the state are both still alive, since members are destroyed
    // only after this body.
    ~Windows() { state.closeAllSessions(); }
    GameSession& open() { return *state.openDocument(GameDocument::newCasualGame()); }
    // Each window's bar uses the same ids, so the window passed in decides which copy of the
    // action is found.
    static QAction* item(QWidget* window, const char* id) {
        return window->findChild<QAction*>(QStringLiteral("corvane.menu.") + QLatin1String(id));
    }
};

TEST(GameMenus, UndoAndRedoActOnTheirOwnWindowsGameOnly) {
    Windows app;
    AppWindow* main = app.navigator.ensureMainWindow();
    EXPECT_EQ(Windows::item(main, "undo")->text(), "Annuler");
    EXPECT_EQ(Windows::item(main, "redo")->text(), "Rétablir");
    EXPECT_FALSE(Windows::item(main, "undo")->isEnabled());
    EXPECT_EQ(Windows::item(main, "redo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));

    GameSession& first = app.open();
    play(first.document(), {"e4", "e5"});
    GameSession& second = app.open();
    play(second.document(), {"d4"});
    AppWindow* firstWindow = app.navigator.sessionWindow(first.id());
    AppWindow* secondWindow = app.navigator.sessionWindow(second.id());
    // The focus stays on the first game for the rest of the test, so an undo that followed the
    // focus instead of the window would change the wrong document.
    app.state.sessionsStore().setFocusedSessionID(first.id());
    // The cursor is on e5, the last move played. A single node is deleted without confirmation,
    // which gives the undo item its specific label at once.
    Windows::item(firstWindow, "deleteMove")->trigger();
    EXPECT_EQ(Windows::item(firstWindow, "undo")->text(), "Annuler la suppression du coup");
    Windows::item(firstWindow, "undo")->trigger();
    EXPECT_EQ(Windows::item(firstWindow, "redo")->text(), "Rétablir la suppression du coup");
    EXPECT_EQ(first.document().mainLine().size(), 2u);

    // A window's undo takes its own game back, whichever game has the focus.
    Windows::item(secondWindow, "undo")->trigger();
    EXPECT_TRUE(second.document().mainLine().empty());
    EXPECT_EQ(first.document().mainLine().size(), 2u);

    // The main window has no game: its undo reaches none behind it.
    first.document().setComment(QStringLiteral("gardé"), first.document().mainLine()[1]);
    // Both games have something to lose: the first could have its new comment undone, the second
    // could have d4 redone. The unchanged comment and the empty main line below show that neither
    // was reached.
    Windows::item(main, "undo")->trigger();
    Windows::item(main, "redo")->trigger();
    EXPECT_EQ(first.document().mainLine()[1]->comment(), "gardé");
    EXPECT_TRUE(second.document().mainLine().empty());
    EXPECT_FALSE(Windows::item(main, "undo")->isEnabled());
    EXPECT_EQ(Windows::item(main, "undo")->text(), "Annuler");
}

// In a game window, from the keyboard: both keys that erase delete as the
// items do, and the notes of the current move are one command away.
TEST(GameMenus, TheEraseKeysAndTheNotesCommandActInTheGameWindow) {
    Windows app;
    // Stored before the game window is created, so that the panel starts collapsed and the notes
    // command has to open it.
    Settings::shared().setValue(NotesPanelView::collapsedKey, true);
    GameSession& session =
        *app.state.openDocument(PGNDocumentImporter::parse("1. e4 e5 2. Nf3 (2. Bc4 Nf6) 2... Nc6 *"));
    GameDocument& doc = session.document();
    AppWindow* window = app.navigator.sessionWindow(session.id());
    window->activateWindow();
    // Key events lead to shortcuts only in the active window, so nothing is typed before this
    // holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const MoveNode::Ptr e5 = doc.mainLine()[1];
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        // Child 1 of e5 is 2.Bc4 and its child 0 is Nf6, so the cursor is inside the variation.
        // Deleting the variation removes Bc4 as well and leaves e5 with Nf3 alone.
        doc.goTo(e5->children()[1]->children()[0]);
        QTest::keyClick(window, key, Qt::ShiftModifier);
        EXPECT_EQ(e5->children().size(), 1u) << "Maj+" << QKeySequence(key).toString().toStdString();
        // Puts the variation back for the second key. The assertion matters because the next round
        // indexes children()[1] again.
        doc.undoManager().undo();
        ASSERT_EQ(e5->children().size(), 2u);
    }
    // Index 3 is 2...Nc6, the last of the four main line moves, so deleting it leaves three.
    doc.goTo(doc.mainLine()[3]);
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_EQ(doc.mainLine().size(), 3u);

    QAction* notes = Windows::item(window, "focusNotes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->shortcut(), QKeySequence("Ctrl+Alt+N"));
    // The key goes to the window rather than to the action, which tests the shortcut's routing as
    // well as the command. Focus may arrive later, hence the wait below.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    auto* detail = window->findChild<GameDetailView*>();
    ASSERT_TRUE(detail);
    NotesPanelView& panel = detail->inspector().notesPanel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.editor().hasFocus(); }));
    EXPECT_FALSE(panel.isCollapsed()) << "a collapsed panel opens for it";
    QTest::keyClicks(&panel.editor(), QStringLiteral("Note au clavier"));
    QTest::keyClick(&panel.editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(doc.currentNode()->comment(), QStringLiteral("Note au clavier"));

    // Tab from the board walks the preview's zones, then goes on to the move list and the notes.
    session.analysisVM().setEnrichmentLines(std::vector<EngineLine>{{{"Nc6"}, 20, std::nullopt}});
    doc.goTo(doc.mainLine()[1]);
    detail->boardArea().setFocus();
    QSet<QString> zones;
    // Tab is pressed until the notes editor has the focus, six times at most so that a broken
    // focus chain fails instead of looping forever.
    for (int i = 0; i < 6 && !panel.editor().hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A zone is recorded only while the focus is on the board area or inside it; stops in the
        // move list do not count. A missing zone is recorded as an empty string, which would make
        // the comparison with "tree" fail.
        if (detail->boardArea().isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == &detail->boardArea())
            zones << session.gameVM().ghostZone().value_or(QString());
    }
    EXPECT_TRUE(panel.editor().hasFocus());
    EXPECT_EQ(zones, QSet<QString>{"tree"}) << "from the engine's zone to the tree's, then off the board";
}

// A study import asked from any window: its sheet sits on that window, which
// stays in front, rather than on a main window brought up for it.
TEST(GameMenus, AStudyImportShowsOverTheWindowThatAsked) {
    QTemporaryDir folder;
    const QString path = folder.filePath("etude.pgn");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Event \"Repertoire: Italienne\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 *\n");
    // Closing flushes the text to disk before an import opens the same path.
    file.close();
    // A failed ASSERT leaves only this lambda, not the test. The test then stops further down,
    // where no visible sheet is found.
    const auto clickVerb = [](AppWindow* hub) {
        auto* verb = hub->findChild<QAbstractButton*>("corvane.welcome.verb.importStudyFile");
        ASSERT_TRUE(verb);
        QTest::mouseClick(verb, Qt::LeftButton);
    };
    const auto studiesHeaderItem = [](AppWindow* main) {
        auto* header = main->findChild<MyStudiesListHeader*>();
        ASSERT_TRUE(header);
        for (QMenu* menu : header->findChildren<QMenu*>()) {
            // Emitting the signal runs what the menu does on opening without popping it up, so
            // items filled in at that moment are there to be read.
            emit menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (action->text() == "Depuis un fichier PGN…")
                    return action->trigger();
        }
        ADD_FAILURE() << "no import item";
    };
    enum class From { hubVerb, hubMenu, gamesMenu, studiesHeader, gameMenu, gameLichess };
    const std::pair<const char*, From> cases[] = {
        {"the hub's verb", From::hubVerb},
        {"the hub's menu", From::hubMenu},
        {"the games browser's menu", From::gamesMenu},
        {"Mes études' import menu", From::studiesHeader},
        {"a game window's menu", From::gameMenu},
        {"a game window's Lichess item", From::gameLichess},
    };
    for (const auto& [name, from] : cases) {
        SCOPED_TRACE(name);
        // Each case gets its own state and windows, so a sheet or window from one case cannot
        // satisfy the next.
        Windows app;
        Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
        // Takes the place of the file dialog, which would otherwise wait for a user, and answers
        // with the file written above.
        app.state.panels().openPGN = [path] { return std::optional(path); };
        AppWindow* asker = nullptr;
        switch (from) {
        case From::hubVerb:
        case From::hubMenu:
            app.navigator.showHub();
            asker = app.navigator.panel();
            break;
        case From::gamesMenu:
        case From::studiesHeader:
            app.navigator.openMainWindow(MainWindowMode::browser(
                from == From::gamesMenu ? BrowserZone::allGames : BrowserZone::myStudies));
            asker = app.navigator.mainWindow();
            break;
        case From::gameMenu:
        case From::gameLichess:
            // A main window is opened beside the game window on purpose: a sheet attached to it
            // instead of to the asker is caught by the parent check.
            app.navigator.ensureMainWindow();
            asker = app.navigator.sessionWindow(app.open().id());
            break;
        }
        ASSERT_TRUE(asker);
        // The geometry compared below is that of real window frames, so the asker has to be on
        // screen before the import starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(asker));
        switch (from) {
        case From::hubVerb:
            clickVerb(asker);
            break;
        case From::studiesHeader:
            studiesHeaderItem(asker);
            break;
        case From::gameLichess:
            Windows::item(asker, "importLichessStudy")->trigger();
            break;
        // The hub, the games browser and the game window share this branch: the same menu item,
        // triggered from three kinds of window.
        default:
            Windows::item(asker, "importStudies")->trigger();
        }
        StudyImportSheet* sheet = nullptr;
        // Searching all top-level widgets rather than the asker's children also finds a sheet
        // attached to the wrong window, which then fails on its parent instead of seeming absent.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<StudyImportSheet*>(window); shown && shown->isVisible())
                sheet = shown;
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->parentWidget());
        EXPECT_EQ(sheet->parentWidget()->window(), asker);
        EXPECT_TRUE(asker->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Centred on it and inside the screen, give or take the sheet's own frame.
        QRect expected(QPoint(), sheet->frameGeometry().size());
        expected.moveCenter(asker->frameGeometry().center());
        const QRect area = asker->screen()->availableGeometry();
        // QRect's right edge is left + width - 1. On a screen from 0 with width 1000, a 400-wide
        // sheet may start at 999 - 400 = 599 at most, so a wanted left of 700 becomes 599. The
        // clamp needs a sheet smaller than the available area, or its bounds would cross.
        expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() - expected.width()));
        expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() - expected.height()));
        // The Manhattan length adds both offsets: 5 across and 3 down passes, 5 and 4 does not.
        EXPECT_LE((sheet->frameGeometry().topLeft() - expected.topLeft()).manhattanLength(), 8)
            << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " for " << expected.x()
            << "," << expected.y();
        sheet->reject();
        // Deletions requested with deleteLater wait for the event loop, which this test does not
        // return to, so they are delivered by hand before the state is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(app.state.ui().showImportLichessStudy());
        EXPECT_FALSE(app.state.ui().studyFileImportPreview());
    }
}

TEST(GameMenus, PresentationAndView) {
    Bar bar;
    const auto scale = [] { return Settings::shared().number(GameMenus::textScaleKey, 0); };
    // 1.07 lies between two steps, which tells moving to the neighbouring step from adding a fixed
    // amount: up gives 1.15, down gives 1.0. At 1.3 there is no higher step and the value stays.
    Settings::shared().setValue(GameMenus::textScaleKey, 1.07);
    bar.item("textBigger")->trigger();
    EXPECT_DOUBLE_EQ(scale(), 1.15);
    Settings::shared().setValue(GameMenus::textScaleKey, 1.07);
    bar.item("textSmaller")->trigger();
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    Settings::shared().setValue(GameMenus::textScaleKey, 1.3);
    bar.item("textBigger")->trigger();
    EXPECT_DOUBLE_EQ(scale(), 1.3);
    // The check mark allows a small difference: 1.005 still ticks the first step, while 1.02 ticks
    // none of the three.
    Settings::shared().setValue(GameMenus::textScaleKey, 1.005);
    EXPECT_TRUE(bar.item("textScale.0")->isChecked());
    Settings::shared().setValue(GameMenus::textScaleKey, 1.02);
    for (const char* id : {"textScale.0", "textScale.1", "textScale.2"})
        EXPECT_FALSE(bar.item(id)->isChecked()) << id;

    // A stored theme that matches none of these items leaves them all unticked, with no fallback
    // to one of them.
    Settings::shared().setValue("tessalt.board.theme", "mahogany");
    for (const char* id : {"theme.brown", "theme.walnut", "theme.slate"})
        EXPECT_FALSE(bar.item(id)->isChecked()) << id;
    bar.item("theme.oak")->trigger();
    EXPECT_EQ(Settings::shared().string("tessalt.board.theme"), "oak");
    EXPECT_TRUE(bar.item("theme.oak")->isChecked());

    EXPECT_EQ(bar.item("toggleInspector")->text(), "Masquer le panneau d'analyse");
    bar.item("toggleInspector")->trigger(); // no session: nothing
    GameSession& session = bar.open();
    // One trigger takes the new session's panel from shown to hidden, so the earlier trigger
    // without a session left nothing behind. The label then names the opposite action.
    bar.item("toggleInspector")->trigger();
    EXPECT_FALSE(session.showInspector());
    EXPECT_EQ(bar.item("toggleInspector")->text(), "Afficher le panneau d'analyse");
    bar.item("toggleExplorer")->trigger();
    EXPECT_EQ(bar.item("toggleExplorer")->text(), "Afficher l'explorateur");
    EXPECT_EQ(bar.item("toggleExplorer")->shortcut(), QKeySequence("Ctrl+Alt+E"));
}

TEST(GameMenus, MistakeJumpsAndAnalysis) {
    Bar bar;
    EXPECT_EQ(bar.item("nextMistake")->shortcut(), QKeySequence("Ctrl+Right"));
    EXPECT_EQ(bar.item("previousMistake")->shortcut(), QKeySequence("Ctrl+Left"));
    // The action is already installed, so its new key shows that the bar follows changes in the
    // store; clearing the bindings afterwards removes the custom key.
    ShortcutsStore::shared().setBinding(ShortcutBinding("n", 2), ShortcutAction::jumpNextMistake);
    EXPECT_EQ(bar.item("nextMistake")->shortcut(), QKeySequence("Alt+N"));
    ShortcutsStore::shared().setBindings({});

    GameSession& session = bar.open();
    GameDocument& doc = session.document();
    const auto e4 = play(doc, {"e4"});
    const auto e5 = play(doc, {"e5"});
    const auto nf3 = play(doc, {"Nf3"});
    // Going back to e4 makes c5 a variation beside e5, while the main line stays e4 e5 Nf3.
    doc.goTo(e4);
    const auto c5 = play(doc, {"c5"});
    // A blunder glyph is a target without analysis; an engine blunder marked good is not.
    doc.setNAG(NAG::good, e5);
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    session.analysisVM().setAnnotation(e5->id(), blunder);
    doc.setNAG(NAG::blunder, nf3);
    // The search restarts at the main line because c5 is not on it. It passes e5, where the user's
    // good glyph outweighs the engine's blunder, and stops on Nf3.
    session.gameVM().goToNode(c5);
    bar.item("nextMistake")->trigger(); // from a variation: from the main line's start
    EXPECT_EQ(doc.currentNode(), nf3);
    // Nf3 is the only target, so with nothing further on, or before it, the cursor stays where it
    // is instead of wrapping or moving to an end.
    bar.item("nextMistake")->trigger();
    EXPECT_EQ(doc.currentNode(), nf3);
    bar.item("previousMistake")->trigger();
    EXPECT_EQ(doc.currentNode(), nf3);

    EXPECT_FALSE(Settings::shared().boolean(GameMenus::arrowPlaysLineKey, false));
    bar.item("arrowPlaysLine")->trigger();
    EXPECT_TRUE(Settings::shared().boolean(GameMenus::arrowPlaysLineKey, false));
    EXPECT_TRUE(bar.item("arrowPlaysLine")->isChecked());
    EXPECT_EQ(bar.item("analyzeGame")->shortcut(), QKeySequence("Ctrl+Shift+A"));
    EXPECT_TRUE(bar.item("searchPosition")->isEnabled()) << "a focused session";
}

TEST(GameMenus, WindowAndHelp) {
    Bar bar;
    EXPECT_EQ(bar.titles("help"), (QStringList{"Exporter un diagnostic…", "Contacter le support…", "—",
                                               "Visite guidée…", "Raccourcis clavier…", "—",
                                               "À propos de Corvane", "Rechercher des mises à jour…"}));
    EXPECT_TRUE(bar.item("shortcuts")->shortcuts().contains(QKeySequence("Ctrl+?")));
    bar.item("shortcuts")->trigger();
    EXPECT_TRUE(bar.state.ui().showKeyboardShortcuts());

    UrlCatcher catcher;
    // The handler covers only https and names the slot as a string. It is removed right after the
    // trigger, because the catcher is a local that must not stay registered once the test ends.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    bar.item("contactSupport")->trigger();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_TRUE(catcher.urls[0].path().endsWith("/contact"));
    // The contact page lives on the site the About window and the reports name.
    EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("corvane.fr"));
    EXPECT_TRUE(catcher.urls[0].query().contains("type=bug"));

    bar.item("showHub")->trigger();
    AppWindow* hub = bar.navigator.panel();
    ASSERT_TRUE(hub);
    // Asking again brings back the same panel: the pointer must not change.
    bar.item("showHub")->trigger();
    EXPECT_EQ(bar.navigator.panel(), hub);
}

TEST(GameMenus, TrainingIsOfferedForAStudy) {
    Bar bar;
    EXPECT_FALSE(bar.item("trainStudy")->isEnabled());
    bar.open();
    EXPECT_FALSE(bar.item("trainStudy")->isEnabled()) << "not a study";
    auto study = std::make_shared<GameSession>(GameDocument::newStudy("Ma ligne"));
    // The casual game is still open; adding the study is enough for the item to apply to the study
    // and become enabled.
    bar.state.sessionsStore().add(study);
    ASSERT_TRUE(bar.item("trainStudy")->isEnabled());
    bar.item("trainStudy")->trigger();
    ASSERT_TRUE(study->training());
    EXPECT_EQ(study->training()->title(), "Ma ligne");
    study->training()->quit();
    EXPECT_FALSE(study->training());
}

TEST(GameMenus, PositionSearchItems) {
    Bar bar;
    EXPECT_FALSE(bar.item("searchPosition")->isEnabled());
    EXPECT_FALSE(bar.item("returnToPositionSearch")->isEnabled());
    GameSession& session = bar.open();
    play(session.document(), {"e4", "e5"});
    ASSERT_TRUE(bar.item("searchPosition")->isEnabled());
    bar.item("searchPosition")->trigger();
    // Taken from the node after 1.e4 e5, so a search that used the starting position would not
    // match.
    const QString fen = QString::fromStdString(session.document().currentNode()->position().fen());
    // The browser, once shown, takes the pending search over as the active one.
    const std::optional<PositionQuery> searched = bar.navigator.pendingPositionSearch()
                                                      ? bar.navigator.pendingPositionSearch()
                                                      : bar.navigator.activePositionSearch();
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->fen, fen);

    // Only the active search is changed here, with no menu opened, so the item has to follow the
    // navigator by itself, both when a search is set and when it is cleared.
    bar.navigator.setActivePositionSearch(PositionQuery(fen));
    EXPECT_TRUE(bar.item("returnToPositionSearch")->isEnabled());
    bar.navigator.setActivePositionSearch(std::nullopt);
    EXPECT_FALSE(bar.item("returnToPositionSearch")->isEnabled());
}

} // namespace
} // namespace corvane

#include "GameMenusTest.moc"
