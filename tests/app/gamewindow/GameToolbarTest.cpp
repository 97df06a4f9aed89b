/*
 * Tests the toolbar above the board, the two player bars and the evaluation bar, through a real
 * panel attached to an application state. The fixture opens a game, fills the toolbar slots with
 * controls of known width and shows the panel; the tests then resize it, click buttons, trigger
 * menu entries or send keys. Effects are read back from the session, the store of sessions, the
 * toasts, the clipboard and two recorders, one for position searches and one for hub clicks. The
 * player bar tests at the end call static helpers with tables of inputs and expected texts, and
 * need no game.
 */
#include "app/board/BoardView.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/gamewindow/BoardCenterPanel.h"
#include "app/gamewindow/GameDetailToolbar.h"
#include "app/gamewindow/PlayerInfoBar.h"
#include "app/inspector/VerticalEvalBarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Separators are written as "|", so that comparing two lists checks the grouping of a menu as well
// as its entries.
QStringList actionTexts(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

// A stand-in for a control another feature puts in a slot.
QWidget* fakeControl(const char* name, int width) {
    // The fixed width makes the control's share of the row known: the explorer control of 28
    // pixels has to account for exactly 28 in the toolbar's ideal width.
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(width, 24);
    return button;
}

// A game panel on one application state with its own shortcuts, toasts and
// position search; each test opens the game it needs.
class ToolbarTest : public ::testing::Test {
  protected:
    // The search service is replaced by a recorder: each FEN asked for is added to the searches
    // list, where a test can compare it.
    void SetUp() override {
        state.setServices({.settings = &Settings::shared(),
                           .shortcuts = &shortcuts,
                           .toasts = &toasts,
                           .tooltips = &tooltips,
                           .openPositionSearch = [this](const QString& fen) { searches << fen; }});
    }
    // The panel goes first because it refers to a session that closeAllSessions() ends. The
    // sheet's presenter is reached through a static call and outlives the test, so a handler
    // installed by one test, which may capture that test's locals, has to be dropped here.
    void TearDown() override {
        panel.reset();
        PositionBuilderSheet::presenter().reset();
        state.closeAllSessions();
        QApplication::processEvents();
    }
    // Opening again replaces the panel, but the earlier session stays in the store. Tests that
    // loop over cases rely on this: each turn gets a new panel on the newly focused game, and a
    // panel reference taken before the call is dangling after it.
    GameSession& open(std::shared_ptr<GameDocument> document) {
        GameSession* session = state.openDocument(std::move(document));
        panel = std::make_unique<BoardCenterPanel>(*session, nullptr, [this] { ++hubCalls; });
        panel->setTooltips(&tooltips);
        panel->setAppState(state);
        GameDetailToolbar& bar = panel->toolbar();
        bar.setSlotWidget(GameDetailToolbar::Slot::analysis, fakeControl("analysis", 120));
        bar.setSlotWidget(GameDetailToolbar::Slot::previewMenu, fakeControl("preview", 140));
        bar.setSlotWidget(GameDetailToolbar::Slot::explorerToggle, fakeControl("explorer", 28));
        bar.setSlotWidget(GameDetailToolbar::Slot::inspectorToggle, fakeControl("inspector", 28));
        panel->resize(900, 800);
        panel->show();
        // Widths and hidden states are read right after this returns, so the panel has to be on
        // screen and laid out by then.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *session;
    }
    GameSession& openPGN(const QString& pgn) { return open(PGNDocumentImporter::parse(pgn)); }
    // The file has to lie in the store's own folder, and the store has to be reloaded, before the
    // entry can be looked up by its path. The Type tag marks the game as a study.
    StudyEntry writeStudy(const QString& name) {
        const QString path = QDir(state.studiesStore().folder()).filePath(name + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Event \"" + name + "\"]\n[Type \"Study\"]\n\n1. e4 e5 *\n").toUtf8());
        file.close();
        state.studiesStore().reload();
        return state.studiesStore().entryForFile(path);
    }
    GameDetailToolbar& toolbar() { return panel->toolbar(); }
    // The panel at a width that gives the toolbar exactly `width`.
    void setToolbarWidth(int width) {
        // This works because the toolbar spans the whole panel; the check at the end fails if a
        // margin, or a minimum width of the panel, keeps it from getting the width asked for.
        panel->resize(width, panel->height());
        QApplication::processEvents();
        EXPECT_EQ(toolbar().width(), width);
    }
    // The controls shown, in row order.
    QStringList shownNames() {
        QStringList out;
        for (QWidget* w : toolbar().rowWidgets()) {
            // Asks whether the control itself was hidden, which does not depend on the state of
            // its parents. A slot is reported under the name of the widget inside it, so a shown
            // slot must contain one: the result of findChild() is used unchecked.
            if (w->isHidden())
                continue;
            QString name = w->objectName();
            if (name.startsWith("corvane.toolbar.slot"))
                name = w->findChild<QWidget*>()->objectName();
            out << name;
        }
        return out;
    }

    // The scoped settings and the data folder come before the state, so the state is built, and
    // later destroyed, while both are in force. The temporary directory precedes the data folder
    // that lies in it. Keep this order when adding members.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    ShortcutsStore shortcuts;
    ToastCenter toasts;
    AppTooltips tooltips{Settings::shared()};
    AppState state;
    std::unique_ptr<BoardCenterPanel> panel;
    QStringList searches;
    int hubCalls = 0;
};

// The three widths are asked of the toolbar instead of being written down, as they depend on fonts
// and style. The test then walks down through the thresholds one pixel at a time and compares the
// shown controls and the overflow menu at each density.
TEST_F(ToolbarTest, DensitiesFoldTheDisplayControlsThenTheStudyAndSetUpButtons) {
    std::shared_ptr<GameDocument> study = GameDocument::newStudy(QStringLiteral("Hors du magasin"));
    open(study);
    GameDetailToolbar& bar = toolbar();
    const int full = bar.idealWidth(ToolbarDensity::full);
    const int reduced = bar.idealWidth(ToolbarDensity::reduced);
    const int compact = bar.idealWidth(ToolbarDensity::compact);
    // The steps below need strict order: one pixel under the full width must still hold the
    // reduced row, and one under the reduced width must not.
    ASSERT_GT(full, reduced);
    ASSERT_GT(reduced, compact);

    setToolbarWidth(full);
    EXPECT_EQ(bar.density(), ToolbarDensity::full);
    EXPECT_EQ(shownNames(),
              QStringList({"corvane.hub", "corvane.toolbar.training", "corvane.toolbar.snapshots",
                           "corvane.toolbar.positionSetup", "corvane.toolbar.divider", "analysis",
                           "corvane.toolbar.divider", "preview", "corvane.toolbar.opening",
                           "corvane.toolbar.displayToggles", "corvane.toolbar.divider",
                           "corvane.toolbar.sound", "corvane.toolbar.flip", "explorer", "inspector"}));
    // A study the studies store does not list: training offered, snapshots not.
    EXPECT_TRUE(bar.trainingButton().isEnabled());
    EXPECT_FALSE(bar.snapshotsButton().isEnabled());

    // One pixel short of the full row, the display toggles, the sound, flip and explorer controls
    // and the divider between them give way to the overflow button. The inspector control stays
    // last in the row.
    setToolbarWidth(full - 1);
    EXPECT_EQ(bar.density(), ToolbarDensity::reduced);
    EXPECT_EQ(shownNames(),
              QStringList({"corvane.hub", "corvane.toolbar.training", "corvane.toolbar.snapshots",
                           "corvane.toolbar.positionSetup", "corvane.toolbar.divider", "analysis",
                           "corvane.toolbar.divider", "preview", "corvane.toolbar.opening",
                           "corvane.toolbar.overflow", "inspector"}));
    QMenu reducedMenu;
    bar.fillOverflowMenu(reducedMenu);
    // The display toggles form the first group and the other folded controls the second; the
    // compact menu repeats this list and adds to it.
    const QStringList folded = {"Flèches", "Badges de classification", "→ construit la ligne suivie", "|",
                                "Son",     "Retourner l'échiquier",    "Explorateur d'ouvertures"};
    EXPECT_EQ(actionTexts(reducedMenu), folded);

    setToolbarWidth(reduced - 1);
    EXPECT_EQ(bar.density(), ToolbarDensity::compact);
    EXPECT_EQ(shownNames(),
              QStringList({"corvane.hub", "corvane.toolbar.divider", "analysis", "corvane.toolbar.divider",
                           "preview", "corvane.toolbar.opening", "corvane.toolbar.overflow", "inspector"}));
    QMenu compactMenu;
    // In the compact row the set-up, training and snapshots buttons are folded too, as a third
    // group after the same entries.
    bar.fillOverflowMenu(compactMenu);
    EXPECT_EQ(actionTexts(compactMenu),
              folded + QStringList({"|", "Configurer la position", "S'entraîner", "Instantanés de l'étude"}));

    // Narrower than the compact row: still compact, nothing else goes.
    EXPECT_EQ(GameDetailToolbar::densityFor(compact / 2, {full, reduced, compact}), ToolbarDensity::compact);
    // The list holds the ideal widths from full to compact. A width equal to an ideal one still
    // gets that density, so the bound is inclusive.
    EXPECT_EQ(GameDetailToolbar::densityFor(reduced, {full, reduced, compact}), ToolbarDensity::reduced);
    // Growing again brings the full row back: the density depends on the width alone, not on the
    // one it had before.
    setToolbarWidth(full + 200);
    EXPECT_EQ(bar.density(), ToolbarDensity::full);

    // An empty slot takes no room.
    const int before = bar.idealWidth(ToolbarDensity::full);
    bar.setSlotWidget(GameDetailToolbar::Slot::explorerToggle, nullptr);
    // The slot gives back both the 28 pixels of its control and the gap beside it.
    EXPECT_EQ(bar.idealWidth(ToolbarDensity::full), before - 28 - GameDetailToolbar::spacing);
    // The opening indicator counts its fixed share, whatever its own hint.
    const int shorter = before - 28 - GameDetailToolbar::spacing;
    bar.setSlotWidget(GameDetailToolbar::Slot::openingIndicator, nullptr);
    EXPECT_EQ(bar.idealWidth(ToolbarDensity::full),
              shorter - GameDetailToolbar::openingIndicatorWidth - GameDetailToolbar::spacing);
    // The control is 300 wide, yet the ideal width returns to the earlier value: the fixed share
    // is counted, so the row does not change density with the length of an opening's name.
    bar.setSlotWidget(GameDetailToolbar::Slot::openingIndicator, fakeControl("opening", 300));
    EXPECT_EQ(bar.idealWidth(ToolbarDensity::full), shorter);
}

TEST_F(ToolbarTest, APlainGameNeverShowsTrainingOrSnapshots) {
    openPGN("1. e4 e5 *");
    GameDetailToolbar& bar = toolbar();
    for (ToolbarDensity d : {ToolbarDensity::full, ToolbarDensity::reduced, ToolbarDensity::compact}) {
        // Full and reduced are reached at their exact ideal widths, compact from one pixel under
        // the reduced one.
        setToolbarWidth(d == ToolbarDensity::compact ? bar.idealWidth(ToolbarDensity::reduced) - 1
                                                     : bar.idealWidth(d));
        EXPECT_EQ(bar.density(), d);
        EXPECT_TRUE(bar.trainingButton().isHidden());
        EXPECT_TRUE(bar.snapshotsButton().isHidden());
    }
    // The loop ends in the compact row, the density at which a study's menu offers training, so
    // this is where a wrong entry would show.
    QMenu menu;
    bar.fillOverflowMenu(menu);
    EXPECT_FALSE(actionTexts(menu).contains("S'entraîner"));
}

TEST_F(ToolbarTest, AStudyOfTheStoreOpensItsSnapshots) {
    const StudyEntry entry = writeStudy(QStringLiteral("Sicilienne"));
    // Parsed through the store, the document can be matched to its entry, unlike the study made in
    // memory in the densities test; that is what enables the snapshots button.
    open(state.studiesStore().parseStudyFile(entry));
    GameDetailToolbar& bar = toolbar();
    EXPECT_TRUE(bar.snapshotsButton().isEnabled());
    bar.snapshotsButton().click();
    ASSERT_TRUE(state.studySnapshotsEntry());
    EXPECT_EQ(state.studySnapshotsEntry()->id, entry.id);

    // Another game in focus: the snapshots are not this window's to open.
    state.openDocument(GameDocument::newCasualGame());
    EXPECT_FALSE(bar.snapshotsButton().isEnabled());
}

TEST_F(ToolbarTest, HubButtonFlipAndTooltipsInTheLinuxForm) {
    GameSession& session = openPGN("1. e4 e5 *");
    GameDetailToolbar& bar = toolbar();
    // The address is compared, so it is the hub button itself that has to come first and not just
    // one that looks like it.
    EXPECT_EQ(bar.rowWidgets().front(), &bar.hubButton());
    bar.hubButton().click();
    EXPECT_EQ(hubCalls, 1);
    bar.flipButton().click();
    EXPECT_TRUE(session.gameVM().isBoardFlipped());

    EXPECT_EQ(appTooltipText(&bar.hubButton()), "Fermer la partie et revenir à l'accueil");
    EXPECT_EQ(appTooltipText(&bar.flipButton()), "Retourner l'échiquier (Ctrl+F)");
    EXPECT_EQ(appTooltipText(&bar.snapshotsButton()), "Instantanés de l'étude (Ctrl+Méta+I)");
    // Goes through the tooltips of all widgets in the toolbar, since a Mac modifier sign could
    // come in with any shortcut text.
    for (QWidget* w : bar.findChildren<QWidget*>())
        EXPECT_FALSE(appTooltipText(w).contains(QRegularExpression("[⌘⌥⌃⇧]")))
            << appTooltipText(w).toStdString();

    // Without a closure the hub button is there and does nothing.
    GameSession* other = state.openDocument(GameDocument::newCasualGame());
    // An empty function is passed as the hub action. The counter belongs to the panel's own
    // closure and must stay at 1, the value left by the click above.
    GameDetailToolbar lone(*other, {});
    EXPECT_FALSE(lone.hubButton().isHidden());
    lone.hubButton().click();
    EXPECT_EQ(hubCalls, 1);

    // The application's own hub button takes the first place.
    QAbstractButton* made = nullptr;
    lone.setServices(
        {.makeHubButton = [&made](std::function<void()> action, const QString&, QWidget* parent) {
            // The factory connects the action itself and records the button it made, so the test
            // can tell by address that the toolbar put this very one in the row.
            made = new QToolButton(parent);
            QObject::connect(made, &QAbstractButton::clicked, [action] { action(); });
            return made;
        }});
    EXPECT_EQ(&lone.hubButton(), made);
    EXPECT_EQ(lone.rowWidgets().front(), made);
}

// Follows one shortcut through three bindings: the default, a user's key and an empty one. The
// shortcut is asked for anew after each change and not kept in a variable, since the toolbar may
// drop the object, as it does for the last binding.
TEST_F(ToolbarTest, PreviewShortcutFollowsTheUserBinding) {
    GameSession& session = openPGN("1. e4 e5 *");
    GameDetailToolbar& bar = toolbar();
    ASSERT_TRUE(bar.previewShortcut());
    EXPECT_EQ(bar.previewShortcut()->key(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G));

    shortcuts.setBinding(ShortcutBinding(QStringLiteral("g"), Qt::KeyboardModifiers(Qt::ControlModifier)),
                         ShortcutAction::toggleGhost);
    ASSERT_TRUE(bar.previewShortcut());
    EXPECT_EQ(bar.previewShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_G));
    // With a line chosen, the key steps into its preview.
    GameViewModel& vm = session.gameVM();
    // Pressing the key works as a switch: the first press enters the line at step 0, its first
    // move, and the second goes back to -1, where no step is shown.
    vm.setGhostLineIndex(0);
    // A window shortcut fires only in the active window, so a key sent before activation would be
    // lost.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QTest::keyClick(panel.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(vm.ghostStepIndex(), 0);
    QTest::keyClick(panel.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(vm.ghostStepIndex(), -1);

    // A binding without a key gives no shortcut at all.
    shortcuts.setBinding(ShortcutBinding(QString(), 0), ShortcutAction::toggleGhost);
    EXPECT_EQ(bar.previewShortcut(), nullptr);
    QTest::keyClick(panel.get(), Qt::Key_G, Qt::ControlModifier);
    // Modifiers alone make no key sequence: Ctrl without a key must come out empty. A named key
    // such as "left" is translated to its Qt key instead of being read as text.
    EXPECT_TRUE(
        GameDetailToolbar::keySequence(ShortcutBinding(QString(), Qt::KeyboardModifiers(Qt::ControlModifier)))
            .isEmpty());
    EXPECT_EQ(GameDetailToolbar::keySequence(
                  ShortcutBinding(QStringLiteral("left"), Qt::KeyboardModifiers(Qt::ShiftModifier))),
              QKeySequence(Qt::SHIFT | Qt::Key_Left));
}

// The sheet itself is not shown. A handler installed in its presenter keeps the request the button
// makes, and the test then calls the request's two callbacks as the sheet would after an edit.
TEST_F(ToolbarTest, PositionSetUpOpensANewGameOrASearch) {
    GameSession& session = openPGN("[Event \"Originale\"]\n\n1. e4 e5 2. Nf3 *");
    GameDetailToolbar& bar = toolbar();
    // Until the sheet exists the button cannot open it.
    EXPECT_FALSE(bar.positionButton().isEnabled());

    std::optional<PositionBuilderRequest> request;
    // The handler writes to a local of this test and is removed in TearDown(); nothing may open
    // the sheet in between.
    PositionBuilderSheet::presenter().install([&request](const PositionBuilderRequest& r) { request = r; });
    // Shown again, the toolbar sees the sheet.
    setToolbarWidth(bar.idealWidth(ToolbarDensity::full));
    ASSERT_TRUE(bar.positionButton().isEnabled());
    bar.positionButton().click();
    ASSERT_TRUE(request);
    const std::string originalFEN = session.document().currentPosition().fen();
    EXPECT_EQ(request->start.fen(), originalFEN);
    EXPECT_EQ(request->searchButtonTitle, "Rechercher cette position");

    // Two kings and one white pawn: a legal position that the opened game does not contain, so a
    // match can come from the edit alone.
    const chess::Position edited = *chess::Position::fromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    ASSERT_TRUE(request->onSearch);
    request->onSearch(edited);
    EXPECT_EQ(searches, QStringList({QString::fromStdString(edited.fen())}));

    const std::size_t before = state.sessionsStore().sessions().size();
    // Applying opens one more session and gives it the focus, instead of changing the game the
    // position was taken from.
    request->onApply(edited);
    ASSERT_EQ(state.sessionsStore().sessions().size(), before + 1);
    GameSession* opened = state.sessionsStore().focusedSession();
    ASSERT_NE(opened, &session);
    // A PGN game that does not begin from the usual position carries SetUp "1" and the FEN of its
    // start; without them a reader would replay its moves from the wrong board. The date is PGN's
    // form for an unknown one.
    const GameTags& tags = opened->document().tags();
    EXPECT_EQ(tags.event, "Position personnalisée");
    EXPECT_EQ(tags.other.value("SetUp"), "1");
    EXPECT_EQ(tags.other.value("FEN"), QString::fromStdString(edited.fen()));
    EXPECT_EQ(tags.date, "????.??.??");
    // The game it came from is as it was.
    EXPECT_EQ(session.document().tags().event, "Originale");
    EXPECT_EQ(session.document().currentPosition().fen(), originalFEN);
    // Three half-moves, e4 e5 Nf3, as in the opened text.
    EXPECT_EQ(session.document().mainLine().size(), 3u);
}

TEST_F(ToolbarTest, PlayerBarsFollowTheBoardSideTheResultAndTheTags) {
    // The clock comments are chosen to differ: White has 4:50 and then 4:30 left, Black has 4:41
    // after d5 and no clock at all after Nf6. The White rating holds a question mark and the Black
    // one is absent.
    GameSession& session = openPGN("[White \"Carlsen\"]\n[Black \"Nepo\"]\n[WhiteElo \"2700?\"]\n"
                                   "[Result \"1-0\"]\n[TimeControl \"300+2\"]\n[Termination \"White wins by "
                                   "resignation\"]\n\n1. e4 {[%clk 0:04:50]} d5 {[%clk 0:04:41]} 2. exd5 "
                                   "{[%clk 0:04:30]} Nf6 1-0");
    session.gameVM().goToEnd();
    // The bars are brought up to date by this call, which the tests repeat after each jump or flip
    // before reading them.
    panel->refresh();
    PlayerInfoBar& top = panel->topPlayerBar();
    PlayerInfoBar& bottom = panel->bottomPlayerBar();
    EXPECT_EQ(top.inputs().name, "Nepo");
    EXPECT_EQ(bottom.inputs().name, "Carlsen");
    EXPECT_LT(top.geometry().bottom(), panel->board().geometry().top());

    // Flipping swaps the players and not the bars: the top bar, which showed Black, now takes
    // White's name, result, clock and captures.
    session.gameVM().setBoardFlipped(true);
    panel->refresh();
    const PlayerInfoBar::Inputs& white = top.inputs();
    EXPECT_EQ(white.name, "Carlsen");
    EXPECT_TRUE(white.isWhite);
    EXPECT_EQ(white.outcome, PlayerOutcome::win);
    // 4:30 is 4 x 60 + 30 = 270 seconds, the clock White had after exd5.
    EXPECT_EQ(white.clockSource.seconds, 270.0);
    // exd5 took one black pawn, so White's bar holds one captured piece and a score of 1, shown as
    // a lead of 1.
    ASSERT_EQ(white.capturedPieces.size(), 1u);
    EXPECT_EQ(white.capturedPieces[0].color, chess::Color::black);
    EXPECT_EQ(white.capturedPieces[0].kind, chess::PieceKind::pawn);
    EXPECT_EQ(white.materialScore, 1);
    EXPECT_EQ(PlayerInfoBar::materialLead(white), 1);
    // Written as the tag has it, unparsed.
    EXPECT_EQ(PlayerInfoBar::eloText(white.elo), "(2700?)");
    EXPECT_EQ(white.outcomeDetail, "par abandon");

    const PlayerInfoBar::Inputs& black = bottom.inputs();
    EXPECT_EQ(black.outcome, PlayerOutcome::loss);
    // Black's last move has no clock, so the one before it counts: 4:41 is 281 seconds.
    EXPECT_EQ(black.clockSource.seconds, 281.0);
    EXPECT_TRUE(black.capturedPieces.empty());
    // A missing rating is shown as a question mark, and the side that is behind gets no lead
    // instead of a negative one.
    EXPECT_EQ(PlayerInfoBar::eloText(black.elo), "(?)");
    EXPECT_EQ(PlayerInfoBar::materialLead(black), std::nullopt);
    EXPECT_EQ(appTooltipText(&bottom.outcomeMark()), "Perdu — par abandon");

    // The start of the game: the base time, nothing taken.
    session.gameVM().goToStart();
    panel->refresh();
    // The base time is the part of "300+2" before the plus sign. The board is still flipped, so
    // the top bar is White's.
    EXPECT_EQ(top.inputs().clockSource.seconds, 300.0);
    EXPECT_TRUE(top.inputs().capturedPieces.empty());
}

TEST_F(ToolbarTest, OutcomesOfEachResult) {
    struct Case {
        const char* result;
        const char* termination;
        std::optional<PlayerOutcome> white, black;
        std::optional<QString> detail;
    };
    // An unfinished game has no outcome for either side, though its termination is still put into
    // words. "Normal" says nothing about how the game ended and gives no detail.
    const Case cases[] = {
        {"*", "White resigns", std::nullopt, std::nullopt, QStringLiteral("par abandon")},
        {"1/2-1/2", "Draw by agreement", PlayerOutcome::draw, PlayerOutcome::draw,
         QStringLiteral("par accord mutuel")},
        {"0-1", "Normal", PlayerOutcome::loss, PlayerOutcome::win, std::nullopt},
    };
    for (const Case& c : cases) {
        // arg() replaces both places of %1, so the tag and the end of the move text carry the same
        // result.
        GameSession& session = openPGN(QStringLiteral("[Result \"%1\"]\n[Termination \"%2\"]\n\n1. e4 %1")
                                           .arg(QLatin1String(c.result), QLatin1String(c.termination)));
        // The inputs are worked out by a static function from the session and a side, so both
        // players are checked without flipping the board.
        const auto white = BoardCenterPanel::playerBarInputs(session, true);
        const auto black = BoardCenterPanel::playerBarInputs(session, false);
        EXPECT_EQ(white.outcome, c.white) << c.result;
        EXPECT_EQ(black.outcome, c.black) << c.result;
        EXPECT_EQ(white.outcomeDetail, c.detail) << c.result;
        EXPECT_EQ(black.outcomeDetail, c.detail) << c.result;
        // No outcome, no mark.
        EXPECT_EQ(panel->bottomPlayerBar().outcomeMark().isHidden(), !c.white) << c.result;
    }
}

TEST_F(ToolbarTest, PlayerBarMenuSearchesThePositionAndCopiesTheGameAddress) {
    struct Case {
        const char* tags;
        bool copies;
    };
    // An address has to be a web address: an unknown site, a town and an ftp link give no entry.
    // In the last case the Site tag is a town, and the Link tag is used in its place.
    const Case cases[] = {
        {"[Site \"?\"]", false},
        {"[Site \"Paris\"]", false},
        {"[Site \"?\"]\n[Link \"ftp://example.org/1\"]", false},
        {"[Site \"https://lichess.org/abcd1234\"]", true},
        {"[Site \"Paris\"]\n[Link \"https://www.chess.com/game/live/1\"]", true},
    };
    for (const Case& c : cases) {
        GameSession& session = openPGN(QString::fromLatin1(c.tags) + "\n\n1. e4 *");
        QMenu menu;
        panel->fillPlayerBarMenu(menu);
        const QStringList expected = c.copies
                                         ? QStringList({"Rechercher cette position", "|", "Copier l'URL"})
                                         : QStringList({"Rechercher cette position"});
        EXPECT_EQ(actionTexts(menu), expected) << c.tags;
        if (!c.copies)
            continue;
        // Puts another text in the clipboard first, so that the address copied by an earlier case
        // cannot satisfy the checks.
        QApplication::clipboard()->setText(QStringLiteral("avant"));
        menu.actions().last()->trigger();
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith("http"));
        // The menu and the document have to agree on the address, whichever tag it was taken from.
        EXPECT_EQ(QApplication::clipboard()->text(), *session.document().gameURL());
        ASSERT_TRUE(toasts.current());
        EXPECT_EQ(toasts.current()->message, "URL copiée");
        EXPECT_EQ(toasts.current()->level, Toast::Level::success);
        EXPECT_EQ(toasts.current()->icon, "checkmark.circle.fill");
    }
    // The panel of the last case is still open and its session has the focus, so the recorded
    // search must hold that session's position once.
    searches.clear();
    QMenu menu;
    panel->fillPlayerBarMenu(menu);
    menu.actions().first()->trigger();
    EXPECT_EQ(searches, QStringList({QString::fromStdString(
                            state.sessionsStore().focusedSession()->document().currentPosition().fen())}));
}

TEST_F(ToolbarTest, WithoutLinesOrAnalysisTheEvalBarIsEvenAndSilent) {
    openPGN("1. e4 e5 2. Nf3 *");
    panel->refresh();
    // Having no evaluation is shown as an even bar without a text, so that it cannot be taken for
    // a computed score.
    EXPECT_EQ(panel->evalBar().winPercent(), 50);
    EXPECT_EQ(panel->evalBar().evalText(), std::nullopt);
}

TEST(PlayerInfoBar, ClockTexts) {
    struct Case {
        std::optional<double> seconds;
        const char* text;
    };
    // Below ten seconds tenths are shown, cut off and not rounded: 9.96 gives 0:09.9, where
    // rounding would give 10. From ten on whole seconds are cut the same way, 59.9 to 0:59.
    // Minutes run past the hour, 3725 = 62 x 60 + 5, and a negative time shows as zero.
    for (const Case& c : {Case{9.96, "0:09.9"}, Case{10.0, "0:10"}, Case{59.9, "0:59"}, Case{0.04, "0:00.0"},
                          Case{7.48, "0:07.4"}, Case{245, "4:05"}, Case{3725, "62:05"}, Case{-3, "0:00.0"},
                          Case{std::nullopt, "—:——"}})
        EXPECT_EQ(PlayerInfoBar::clockText(c.seconds), QString::fromUtf8(c.text)) << c.text;
}

TEST(PlayerInfoBar, LeadsRatingsColoursAndTooltips) {
    const chess::Piece pawn{chess::Color::black, chess::PieceKind::pawn};
    struct Case {
        bool white;
        int score;
        bool captures;
        std::optional<int> lead;
    };
    // The score is counted from White's side, so 2 is a lead of 2 for White and none for Black,
    // while -1 is a lead of 1 for Black. An even score, or a score without captured pieces, gives
    // no lead.
    for (const Case& c :
         {Case{true, 2, true, 2}, Case{false, 2, true, std::nullopt}, Case{false, -1, true, 1},
          Case{true, 0, true, std::nullopt}, Case{true, 3, false, std::nullopt}}) {
        PlayerInfoBar::Inputs in;
        in.isWhite = c.white;
        in.materialScore = c.score;
        if (c.captures)
            in.capturedPieces = {pawn};
        EXPECT_EQ(PlayerInfoBar::materialLead(in), c.lead) << c.white << " " << c.score;
    }
    EXPECT_EQ(PlayerInfoBar::eloText(QStringLiteral("1850")), "(1850)");
    EXPECT_EQ(PlayerInfoBar::eloText(QString()), "(?)");
    EXPECT_EQ(PlayerInfoBar::eloText(std::nullopt), "(?)");
    EXPECT_EQ(PlayerInfoBar::outcomeTooltip(PlayerOutcome::draw, QStringLiteral("par pat")),
              "Nulle — par pat");
    EXPECT_EQ(PlayerInfoBar::outcomeTooltip(PlayerOutcome::draw, std::nullopt), "Nulle");
    EXPECT_EQ(PlayerInfoBar::outcomeSymbol(PlayerOutcome::draw), "½");
    // Without a clock the captured pieces are drawn at 16, beside one at 13.
    EXPECT_EQ(PlayerInfoBar::capturedPieceSize(PlayerClockSource::fixed(std::nullopt)), 16);
    EXPECT_EQ(PlayerInfoBar::capturedPieceSize(PlayerClockSource::fixed(60)), 13);

    QWidget w;
    // Fixes the colour scheme on the widget, so the expected colours do not depend on the
    // desktop's theme.
    w.setProperty("corvane.colorScheme", int(ColorScheme::light));
    // With the flag set there are two thresholds: red below 10 seconds, amber from 10, and the
    // ordinary colour again at 30. Without the flag even 5 seconds keeps a muted colour, and an
    // absent time has a colour of its own.
    EXPECT_EQ(PlayerInfoBar::clockTextColor(true, 10.0, &w), QColor(0x96, 0x61, 0x16));
    EXPECT_EQ(PlayerInfoBar::clockTextColor(true, 9.9, &w), QColor(0xD2, 0x22, 0x22));
    EXPECT_EQ(PlayerInfoBar::clockTextColor(true, 30.0, &w), QColor(0x11, 0x11, 0x22));
    EXPECT_EQ(PlayerInfoBar::clockTextColor(false, 5.0, &w), QColor(0x6A, 0x6A, 0x7C));
    EXPECT_EQ(PlayerInfoBar::clockTextColor(true, std::nullopt, &w), QColor(0x8A, 0x8A, 0x9A));
}

} // namespace
} // namespace corvane
