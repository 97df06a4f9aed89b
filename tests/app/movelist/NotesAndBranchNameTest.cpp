/*
 * Drives the notes panel and the branch name dialog as a user would, then reads back the game
 * document, the settings and the undo state. The notes fixture opens a real window on a short game
 * and routes the panel's commits into that document, so a test can tell a note saved by the panel
 * from one set directly. Much of it turns on when a draft is stored: on leaving the field,
 * changing move, collapsing, closing or destroying the window. The branch fixture builds the
 * inspector over a session and renames a side line from there. Both work on scoped settings and
 * begin each test with a new game.
 */
#include "app/inspector/AnalysisInspectorView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/movelist/BranchNameDialog.h"
#include "app/movelist/MoveListScrollView.h"
#include "app/movelist/NotesPanelView.h"
#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

namespace corvane {
namespace {

const QString collapsedKey = QStringLiteral("notesPanelCollapsed");
const QString heightKey = QStringLiteral("notesPanelHeight");

// Tells what the game looked like when asked to close, as a game window asks for unsaved changes.
class GameWindowStandIn : public QWidget {
  public:
    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override {
        // Runs before the base handler, so the callback sees the document as it stands when the
        // close request reaches the window, while the window is still showing.
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }
};

// A window holding a stand-in for the board, another text field and the panel.
class NotesPanelTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the settings scope has to exist
    // before anything reads a setting, and has to outlast the widgets below.
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    AppTooltips tooltips{settings};
    std::shared_ptr<GameDocument> doc = gameOf();
    // Needs doc to be declared above it. The indexes follow the order in which gameOf() adds the
    // moves, so 0 is e4, 1 is e5 and 2 is Nf3.
    MoveNode::Ptr e4 = doc->mainLine()[0], e5 = doc->mainLine()[1], nf3 = doc->mainLine()[2];
    // Owns the board, the text field and the panel as their Qt parent. It is declared after doc,
    // settings and tooltips, which the panel is given, so at teardown the panel goes before them.
    std::unique_ptr<GameWindowStandIn> window = std::make_unique<GameWindowStandIn>();
    QWidget* board = new QWidget(window.get());
    QLineEdit* otherField = new QLineEdit(window.get());
    NotesPanelView* panel = nullptr;
    // One entry per commit from the panel, with the move it was for; no text means the comment is
    // to be removed. Comments set straight on the document don't appear here.
    std::vector<std::pair<MoveNode::Ptr, std::optional<QString>>> commits;
    // Counts how often the panel said that editing ended. Ctrl+Return, Escape, collapsing and a
    // click on the board each count once; moving the focus to another field does not.
    int endings = 0;

    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5", "Nf3"}, doc->root());
        return doc;
    }
    void open() {
        doc->goTo(e4);
        panel = new NotesPanelView(*doc, settings, &tooltips, window.get());
        // Records the commit first, then stores it, so the document and the editor go through a
        // full round trip as they would in use.
        panel->setOnCommit([this](const MoveNode::Ptr& node, const std::optional<QString>& text) {
            commits.emplace_back(node, text);
            doc->setComment(text, node);
        });
        panel->setOnEndEditing([this] { ++endings; });
        auto* layout = new QVBoxLayout(window.get());
        board->setMinimumSize(200, 100);
        layout->addWidget(board);
        layout->addWidget(otherField);
        layout->addWidget(panel);
        window->resize(400, 500);
        window->show();
        window->activateWindow();
        // A widget has the keyboard focus only in the active window, so the focus checks in the
        // tests would fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void focusEditor() {
        // The click goes to the viewport because that is the child of a scrolling text editor that
        // receives mouse events.
        QTest::mouseClick(panel->editor().viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(test::waitUntil([&] { return panel->editor().hasFocus(); }));
    }
};

TEST_F(NotesPanelTest, HeightsFromTheStoredValueAndDrags) {
    // A stored 0 gives the default of 84; other values are held between 60 and 500, so 30 becomes
    // 60, 900 becomes 500 and 120 stays.
    for (const auto& [stored, shown] : {std::pair{0.0, 84.0}, {30.0, 60.0}, {900.0, 500.0}, {120.0, 120.0}})
        EXPECT_EQ(NotesPanelView::panelHeight(stored), shown) << stored;
    open();
    EXPECT_EQ(panel->editorArea().height(), 84);
    EXPECT_EQ(panel->positionLabel().text(), QStringLiteral("après e4"));
    // A negative distance makes the panel taller: 84 + 40 = 124, both stored and applied during
    // the drag, before dragEnded.
    emit panel->grip().dragChanged(-40);
    EXPECT_EQ(settings.number(heightKey, 0), 124);
    EXPECT_EQ(panel->editorArea().height(), 124);
    // Past a limit it is the limit that gets stored, not the raw sum, so the setting reads 500 and
    // then 60.
    emit panel->grip().dragChanged(-1000);
    EXPECT_EQ(settings.number(heightKey, 0), 500);
    emit panel->grip().dragChanged(1000);
    EXPECT_EQ(settings.number(heightKey, 0), 60);
    emit panel->grip().dragEnded();
    // A value written from outside the panel, below the minimum, is still shown as 60.
    settings.setValue(heightKey, 30.0);
    EXPECT_EQ(panel->editorArea().height(), 60);
}

TEST_F(NotesPanelTest, TypedNotesAreTrimmedAndStayWithTheirMove) {
    // Set directly, so the blanks stay: trimming belongs to the commit, not to the display. If
    // leaving the field compared trimmed text with stored text, merely focusing it would alter the
    // note.
    doc->setComment(QStringLiteral("  ouverture  "), e4);
    open();
    EXPECT_EQ(panel->editor().toPlainText(), QStringLiteral("  ouverture  "));
    // Focusing and leaving unchanged writes nothing.
    focusEditor();
    EXPECT_TRUE(panel->clickAwayMonitorInstalled());
    otherField->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !panel->editor().hasFocus(); }));
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(panel->clickAwayMonitorInstalled());

    doc->setComment(std::nullopt, e4);
    focusEditor();
    QTest::keyClicks(&panel->editor(), QStringLiteral("  note "));
    QTest::keyClick(&panel->editor(), Qt::Key_Return);
    EXPECT_TRUE(commits.empty()); // Return is a line break
    // The draft is still open here. It has to be committed to e4, the move it was typed for,
    // before the editor loads e5; "  note " and the line break after it are trimmed to "note".
    doc->goTo(e5);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].first, e4);
    EXPECT_EQ(e4->comment(), QStringLiteral("note"));
    EXPECT_FALSE(e5->comment());
    EXPECT_EQ(panel->editor().toPlainText(), QString());
    EXPECT_EQ(panel->positionLabel().text(), QStringLiteral("après e5"));

    // Blanks only remove the comment.
    doc->goTo(e4);
    focusEditor();
    panel->editor().selectAll();
    QTest::keyClicks(&panel->editor(), QStringLiteral("   "));
    // Three blanks replace the selected "note" and trim to nothing, which is committed as no
    // comment rather than as an empty string. This is the first ending counted: the earlier focus
    // change and move change added none.
    QTest::keyClick(&panel->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(panel->editor().hasFocus());
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(commits.back().second, std::nullopt);
    EXPECT_FALSE(e4->comment());
}

// Escape cancels here as in the comment editor: what was typed goes, the note
// stays as stored; the pane says so while it is edited.
TEST_F(NotesPanelTest, EscapeCancelsAsInTheCommentEditorAndThePaneSaysSo) {
    doc->setComment(QStringLiteral("gardée"), e4);
    open();
    EXPECT_FALSE(panel->keysHint().isVisible());
    focusEditor();
    EXPECT_TRUE(panel->keysHint().isVisible());
    EXPECT_TRUE(panel->keysHint().text().contains(QStringLiteral("Échap annule")));
    panel->editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&panel->editor(), QStringLiteral(" puis autre chose"));
    // The hint reads on the editor's ground in both schemes.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QString where = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        takeColorScheme(window.get(), scheme);
        // Lets the events queued by the scheme change run before the panel is grabbed.
        QApplication::processEvents();
        const QImage shot = panel->grab().toImage();
        QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(
            shot.save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/notes-editing-%1.png").arg(where)));
        // The picture is of the panel alone, so the hint's rectangle is mapped into the panel's
        // coordinates.
        const QRect hint(panel->keysHint().mapTo(panel, QPoint()), panel->keysHint().size());
        // Sampled four pixels left of the hint at mid-height, outside the label, so that no letter
        // is taken for the background.
        const QColor ground = shot.pixelColor(hint.left() - 4, hint.center().y());
        EXPECT_GE(test::inkContrast(shot, hint, ground), 4.5) << where.toStdString();
    }
    QTest::keyClick(&panel->editor(), Qt::Key_Escape);
    EXPECT_FALSE(panel->editor().hasFocus());
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(e4->comment(), QStringLiteral("gardée"));
    EXPECT_EQ(panel->editor().toPlainText(), QStringLiteral("gardée"));
    EXPECT_FALSE(panel->keysHint().isVisible());
    // Leaving for another move afterwards writes nothing either.
    doc->goTo(e5);
    EXPECT_TRUE(commits.empty());

    // A note never typed in: Escape leaves it empty.
    focusEditor();
    QTest::keyClicks(&panel->editor(), QStringLiteral("brouillon"));
    QTest::keyClick(&panel->editor(), Qt::Key_Escape);
    doc->goTo(e4);
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(e5->comment());
}

// Without the mouse: the command opens a collapsed panel on its editor, Tab
// leaves it for its button, Ctrl+Return ends the note at once.
TEST_F(NotesPanelTest, ANoteWrittenWithTheKeyboardAloneIsStoredAtOnceWithoutStrayCharacters) {
    // Set before open(), so that the panel is built collapsed and has to be expanded by the
    // command itself.
    settings.setValue(collapsedKey, true);
    open();
    panel->focusEditor();
    // The fallback is true, so only a stored false passes; a missing key would fail.
    EXPECT_FALSE(settings.boolean(collapsedKey, true));
    EXPECT_TRUE(panel->editorArea().isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return panel->editor().hasFocus(); }));

    QTest::keyClicks(&panel->editor(), QStringLiteral("Note au clavier"));
    // Tab moves the focus on instead of entering a character, and losing the focus commits the
    // note. The exact comparison below would show a stray tab.
    QTest::keyClick(&panel->editor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &panel->collapseButton());
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(e4->comment(), QStringLiteral("Note au clavier"));

    panel->focusEditor();
    ASSERT_TRUE(test::waitUntil([&] { return panel->editor().hasFocus(); }));
    // The new text must follow the stored note wherever the caret was left.
    panel->editor().moveCursor(QTextCursor::End);
    QTest::keyClick(&panel->editor(), Qt::Key_Return);
    QTest::keyClicks(&panel->editor(), QStringLiteral("suite"));
    QTest::keyClick(&panel->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(panel->editor().hasFocus());
    EXPECT_EQ(endings, 1);
    // The inner line break survives trimming, and Ctrl+Return adds none of its own.
    EXPECT_EQ(e4->comment(), QStringLiteral("Note au clavier\nsuite"));
    EXPECT_EQ(doc->currentNode(), e4) << "stored without going to another move";
}

TEST_F(NotesPanelTest, CollapsingWhileTypingStoresTheDraft) {
    open();
    focusEditor();
    panel->editor().insertPlainText(QStringLiteral("idée"));
    // The click both takes the user out of the editor and hides it, yet the draft must be stored
    // and the ending reported just once.
    QTest::mouseClick(&panel->collapseButton(), Qt::LeftButton);
    EXPECT_EQ(e4->comment(), QStringLiteral("idée"));
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(settings.boolean(collapsedKey, false));
    EXPECT_FALSE(panel->grip().isVisible());
    EXPECT_FALSE(panel->editorArea().isVisible());
    EXPECT_TRUE(panel->noteMark().isVisible());
    EXPECT_EQ(panel->collapseButton().symbol(), QStringLiteral("chevron.down"));
    EXPECT_EQ(appTooltipText(&panel->collapseButton()), QStringLiteral("Afficher les notes"));
    // The mark tells of a note hidden by the collapsed panel. It follows the current move, and e5
    // has no note.
    doc->goTo(e5);
    EXPECT_FALSE(panel->noteMark().isVisible());
    QTest::mouseClick(&panel->collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->editorArea().isVisible());
    EXPECT_EQ(appTooltipText(&panel->collapseButton()), QStringLiteral("Masquer les notes"));
}

TEST_F(NotesPanelTest, AClickAwayEndsEditingButNotAClickInAnotherField) {
    open();
    EXPECT_TRUE(panel->editor().showsPlaceholder());
    focusEditor();
    EXPECT_FALSE(panel->editor().showsPlaceholder());
    QTest::keyClicks(&panel->editor(), QStringLiteral("a"));
    // A plain QWidget takes no focus when clicked, so the editor would keep it; the panel has to
    // notice the click itself and end the editing.
    QTest::mouseClick(board, Qt::LeftButton);
    EXPECT_FALSE(panel->editor().hasFocus());
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(e4->comment(), QStringLiteral("a"));

    focusEditor();
    QTest::keyClicks(&panel->editor(), QStringLiteral("b"));
    // A line edit takes the focus by itself. The draft is stored through the focus loss, and the
    // ending count stays at 1 so that nothing pulls the focus back out of the field just clicked.
    QTest::mouseClick(otherField, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return otherField->hasFocus(); }));
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(e4->comment(), QStringLiteral("ab"));
}

TEST_F(NotesPanelTest, ClosingWhileTypingKeepsTheNote) {
    open();
    focusEditor();
    panel->editor().insertPlainText(QStringLiteral("à garder"));
    std::optional<QString> atClose;
    // Reads the note while the close is being handled. Storing it when the editor is hidden would
    // be too late, since the window hides after its close event.
    window->onClose = [&] { atClose = e4->comment(); };
    window->close();
    EXPECT_EQ(atClose, QStringLiteral("à garder"));

    // Destroyed without a close, still typing.
    window = std::make_unique<GameWindowStandIn>();
    board = new QWidget(window.get());
    otherField = new QLineEdit(window.get());
    open();
    doc->goTo(e5);
    focusEditor();
    panel->editor().insertPlainText(QStringLiteral("aussi"));
    // No close event is sent on this path, so the panel must commit while it is being destroyed.
    // Resetting inside the test keeps the document and the commit list alive for the callback.
    window.reset();
    EXPECT_EQ(e5->comment(), QStringLiteral("aussi"));
}

TEST_F(NotesPanelTest, ACommentRemovedElsewhereIsNotWrittenBack) {
    doc->setComment(QStringLiteral("à supprimer"), e4);
    open();
    // The editor isn't being edited, so it takes over the change at once. Focusing and leaving it
    // afterwards must not bring the old text back.
    doc->setComment(std::nullopt, e4); // the context menu's "Supprimer le commentaire"
    EXPECT_EQ(panel->editor().toPlainText(), QString());
    focusEditor();
    otherField->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return !panel->editor().hasFocus(); }));
    EXPECT_FALSE(e4->comment());
    EXPECT_TRUE(commits.empty());
}

// A note saved over the placeholder, from the comment editor here: what the
// screen shows of the editor is a whole repaint, with no line of the
// placeholder left under the note.
TEST_F(NotesPanelTest, ANoteSavedOverThePlaceholderLeavesNothingOfIt) {
    open();
    // Narrow enough for the placeholder to take two lines.
    window->resize(240, 500);
    ASSERT_TRUE(panel->editor().showsPlaceholder());
    // Crops a window picture to the editor's area. Both sources are brought to one pixel format so
    // that they can be compared directly.
    const auto editorPixels = [&](const QImage& windowImage) {
        const QRect area(panel->editorArea().mapTo(window.get(), QPoint()), panel->editorArea().size());
        return windowImage.convertToFormat(QImage::Format_RGB32).copy(area);
    };
    // Reads the pixels actually on the screen, whereas repainted renders the widgets afresh; a
    // difference between the two means something stale is still showing.
    const auto onScreen = [&] {
        return editorPixels(window->screen()->grabWindow(window->winId()).toImage());
    };
    const auto repainted = [&] { return editorPixels(window->grab().toImage()); };
    ASSERT_TRUE(test::waitUntil([&] { return onScreen() == repainted(); }));
    const QImage placeholder = onScreen();

    // The editor never gets the focus here, so no focus change can cause the repaint being tested.
    doc->setComment(QStringLiteral("Ouvre la diagonale"), e4);
    EXPECT_FALSE(panel->editor().showsPlaceholder());
    EXPECT_TRUE(test::waitUntil([&] { return onScreen() == repainted(); }, 3000));
    // Equal pictures alone could both still show the placeholder; this makes sure that the content
    // changed.
    EXPECT_NE(onScreen(), placeholder);
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    onScreen().save(QStringLiteral(CORVANE_BINARY_DIR "/screenshots/notes-after-save.png"));
}

class BranchNameTest : public ::testing::Test {
  protected:
    test::ScopedSettings scoped;
    Settings& settings = Settings::shared();
    GameSession session{gameOf()};
    // Refers to the document held by the session, so edits made here are the ones the inspector
    // sees.
    GameDocument& doc = session.document();
    MoveNode::Ptr d4;
    std::unique_ptr<AnalysisInspectorView> inspector;

    static std::shared_ptr<GameDocument> gameOf() {
        auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
        doc->addMoves({"e4", "e5"}, doc->root());
        return doc;
    }
    void SetUp() override {
        // Added at the root, beside e4, which makes it a side line with a branch to name.
        d4 = doc.addMoves({"d4"}, doc.root());
        // Clears what adding d4 left behind, so that a later undo entry or unsaved mark can only
        // come from the test's own actions.
        doc.undoManager().removeAllActions();
        doc.markClean();
        inspector = std::make_unique<AnalysisInspectorView>(session, settings, AnalysisInspectorInputs{});
        inspector->resize(900, 600);
        inspector->show();
    }
    BranchNameDialog& open(const MoveNode::Ptr& node) {
        inspector->beginBranchRename(node);
        EXPECT_TRUE(inspector->branchNameDialog());
        return *inspector->branchNameDialog();
    }
    void save(BranchNameDialog& dialog, const QString& text) {
        // Replaces the whole text, including a name filled in when the dialog opened.
        dialog.field().setText(text);
        QTest::mouseClick(&dialog.saveButton(), Qt::LeftButton);
    }
};

TEST_F(BranchNameTest, SavingTrimsTheEndsAndBlanksRemoveTheName) {
    BranchNameDialog& dialog = open(d4);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nom de la branche"));
    EXPECT_EQ(dialog.field().text(), QString());
    EXPECT_EQ(dialog.field().placeholderText(), QStringLiteral("ex. Attaque Fegatello"));
    EXPECT_EQ(dialog.field().accessibleName(), QStringLiteral("Nom de la branche"));
    EXPECT_TRUE(dialog.saveButton().isDefault());
    // Only the ends are trimmed; the two spaces between the words are kept.
    save(dialog, QStringLiteral("  Attaque  Fegatello  "));
    EXPECT_EQ(d4->name(), QStringLiteral("Attaque  Fegatello"));
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("le renommage de la branche"));

    BranchNameDialog& again = open(d4);
    EXPECT_EQ(again.field().text(), QStringLiteral("Attaque  Fegatello"));
    // Spaces and a tab count as blank, so the name is removed altogether, and the undo entry is
    // worded as a removal rather than a renaming.
    save(again, QStringLiteral(" \t "));
    EXPECT_FALSE(d4->name());
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("la suppression du nom de branche"));
}

TEST_F(BranchNameTest, AnUnchangedNameOrACancelChangesNothing) {
    doc.setBranchName(QStringLiteral("Gambit"), d4);
    doc.undoManager().removeAllActions();
    doc.markClean();
    // Saving the name already stored must neither add an undo step nor mark the game as changed.
    save(open(d4), QStringLiteral("Gambit"));
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_FALSE(doc.isDirty());

    BranchNameDialog& dialog = open(d4);
    dialog.field().setText(QStringLiteral("Autre"));
    QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d4->name(), QStringLiteral("Gambit"));

    BranchNameDialog& escaped = open(d4);
    escaped.field().setText(QStringLiteral("Autre"));
    // QDialog calls reject() for the Escape key, so this stands for leaving by keyboard.
    escaped.reject();
    EXPECT_EQ(d4->name(), QStringLiteral("Gambit"));
    EXPECT_FALSE(doc.undoManager().canUndo());
}

TEST_F(BranchNameTest, TheColumnFollowsTheSession) {
    MoveListScrollView& list = *inspector->moveList();
    doc.mutateTags([](GameTags& tags) { tags.other.insert(QStringLiteral("ECO"), QStringLiteral("C20")); });
    EXPECT_TRUE(list.headerRect());
    session.gameVM().setMode(GameMode::live);
    EXPECT_TRUE(list.rowContext().hideClassificationBadges);
    session.gameVM().setMode(GameMode::analysis);
    EXPECT_FALSE(list.rowContext().hideClassificationBadges);
    session.gameVM().setDesignatedVariation(d4);
    EXPECT_EQ(list.rowContext().highlightedNodeID, d4->id());
    // Sent as if the row had been clicked: the inspector moves the document to d4, and the notes
    // panel follows the document.
    emit list.moveTapped(d4);
    EXPECT_EQ(doc.currentNode(), d4);
    EXPECT_EQ(inspector->notesPanel().positionLabel().text(), QStringLiteral("après d4"));
}

} // namespace
} // namespace corvane
