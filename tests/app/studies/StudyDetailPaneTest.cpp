/*
 * Drives the detail pane of the studies browser inside a real main window, over four files written
 * to the store's folder. Each test opens the browser with open(), then usually calls select(),
 * which picks a study and waits until the pane is at full width and its main line is loaded. From
 * there it reads labels, chips, buttons and board inputs, or clicks and checks the model, the
 * sessions and the UI state. Drill results live apart from the files, so they are wiped before and
 * after each test.
 */
#include "app/studies/StudyDetailPane.h"

#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserView.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/MainWindowRoot.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = MyStudiesBrowserModel;
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// Knights going out and back, `plies` half-moves.
QString knightShuffle(int plies) {
    // Four plies bring the knights home, so the cycle can be repeated or cut anywhere and stay
    // legal. White's plies are the even indexes and carry the move number: 6 gives "1. Nf3 Nf6 2.
    // Ng1 Ng8 3. Nf3 Nf6".
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString text;
    for (int ply = 0; ply < plies; ++ply)
        text += (ply % 2 == 0 ? QString::number(ply / 2 + 1) + ". " : QString()) + cycle[ply % 4] + " ";
    return text.trimmed();
}

// The studies zone over studies of 6, 30 (Black) and 100 (White) plies, and one of none.
class StudyDetailPaneTest : public testing::Test {
  protected:
    void SetUp() override {
        // Texts on the pane depend on the default locale; TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        navigator->quitApplication = [] {};
        QDir().mkpath(shots);
        StudiesStore& store = state.studiesStore();
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        write("Six", knightShuffle(6));
        write("Trente", knightShuffle(30), "[StudyColor \"Black\"]\n");
        write("Cent", knightShuffle(100), "[StudyColor \"White\"]\n");
        // Its move text is the bare result mark, so the file reads as a game without a single
        // move.
        write("Vide", "");
        store.reload();
        // Comes after the reload because it walks the store's entries, which must be loaded to
        // give their ids.
        forgetDrills();
    }
    // The navigator and its windows go first, so that no view watches the store while its drill
    // states and files are being removed.
    void TearDown() override {
        navigator.reset();
        QApplication::processEvents();
        forgetDrills();
        QDir(state.studiesStore().folder()).removeRecursively();
        QLocale::setDefault(QLocale::c());
    }
    void write(const QString& name, const QString& moves, const QString& headers = {}) {
        // A failed assertion returns from this helper alone, but it is fatal during SetUp, and the
        // test body is then not run.
        ASSERT_TRUE(
            writeFileAtomically(QDir(state.studiesStore().folder()).filePath(name + ".pgn"),
                                ("[Event \"" + name + "\"]\n" + headers + "\n" + moves + " *\n").toUtf8()));
    }
    // The drill states outlive the store, and the studies keep their ids from one test to the next.
    void forgetDrills() {
        for (const StudyEntry& entry : state.studiesStore().entries())
            state.studiesStore().drillState().deleteState(entry.id);
    }
    // An unknown title records a failure and gives an empty entry, so the test goes on and fails
    // where the entry is used.
    StudyEntry entryOf(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // May be called again within a test to come back to the studies zone. The result is null when
    // the window shows other content.
    MyStudiesBrowserView* open() {
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        auto* window = navigator->mainWindow();
        window->resize(1200, 800);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* root = qobject_cast<MainWindowRoot*>(window->centralWidget());
        return root ? qobject_cast<MyStudiesBrowserView*>(root->content()) : nullptr;
    }
    // Selects the study and waits for its main line.
    StudyDetailPane* select(MyStudiesBrowserView* view, const QString& title, bool withMoves = true) {
        view->model().setSelectedStudyIDs({entryOf(title).id});
        StudyDetailPane* pane = view->detailPane()->findChild<StudyDetailPane*>();
        // Three things settle separately: the width of the pane, the move count, which is an
        // ellipsis until computed, and the chips. A study without moves gets no chips, so its
        // caller passes false for withMoves, or the wait would run out.
        EXPECT_TRUE(test::waitUntil([&] {
            return view->detailPane()->width() == MyStudiesBrowserView::detailWidth &&
                   pane->rowValue("Coups (mainline)") != "…" && (!withMoves || !pane->chips().empty());
        }));
        return pane;
    }
    // A chip's highlight is recognised by the text 0.22 in its style sheet, so changing that value
    // in the pane means changing it here.
    static bool highlighted(const QPushButton* chip) { return chip->styleSheet().contains("0.22"); }

    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

TEST_F(StudyDetailPaneTest, ASixPlyLineEndsOnItsLastMove) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    StudyDetailPane* pane = select(view, "Six");
    ASSERT_TRUE(pane);
    // Six plies are fewer than the default of ten, so the preview starts at the end: the last chip
    // is current, and both forward buttons are off.
    ASSERT_EQ(pane->chips().size(), 6u);
    EXPECT_EQ(pane->plyLabel()->text(), pane->chips().back()->text());
    EXPECT_FALSE(pane->nextButton()->isEnabled());
    EXPECT_FALSE(pane->endButton()->isEnabled());
    EXPECT_TRUE(pane->startButton()->isEnabled());
    EXPECT_TRUE(highlighted(pane->chips().back()));
    EXPECT_FALSE(highlighted(pane->chips().front()));
    EXPECT_EQ(pane->colorLabel()->text(), "Couleur non définie");
    EXPECT_EQ(pane->rowValue("Dossier"), "—");
    EXPECT_EQ(pane->rowValue("Drills"), "0");
    EXPECT_EQ(pane->rowValue("Réussite"), "—");
    EXPECT_EQ(pane->rowValue("Coups (mainline)"), "6");

    // The sixth move, g8 to f6, is marked: the mark tints the corner of f6.
    const MiniBoardInputs& inputs = pane->board()->inputs();
    ASSERT_TRUE(inputs.lastMove);
    // Squares count from a1 = 0 along the ranks: g8 is 7 * 8 + 6 = 62 and f6 is 5 * 8 + 5 = 45.
    EXPECT_EQ(*inputs.lastMove, std::pair(chess::Square(62), chess::Square(45)));
    const QImage picture = pane->board()->grab().toImage();
    const double cell = pane->board()->width() / 8.0;
    // The sample lies 0.4 of a cell up and left of the centre, still inside the square but near
    // its corner, where the knight standing on f6 does not cover the tint. Square 43 is d6, which
    // stays empty in this line.
    const QPointF corner =
        MiniBoardView::squareCenter(45, false, pane->board()->width()) - QPointF(cell * 0.4, cell * 0.4);
    const QPointF plain =
        MiniBoardView::squareCenter(43, false, pane->board()->width()) - QPointF(cell * 0.4, cell * 0.4);
    EXPECT_NE(picture.pixelColor(corner.toPoint()), picture.pixelColor(plain.toPoint()))
        << "f6 and d6, both dark, differ only by the mark";
}

// The step buttons' symbols read on the pane in both schemes, the disabled
// ones of a line shown at its end too.
TEST_F(StudyDetailPaneTest, TheStepButtonsReadInBothSchemes) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    select(view, "Six");
    // Standing at the end of the line gives both kinds of button at once: next and end are
    // disabled, start and previous are enabled. The disabled ones go through disabledFaults, the
    // enabled ones through the contrast of their symbols.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QString where = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        takeColorScheme(view->window(), scheme);
        QApplication::processEvents();
        StudyDetailPane* pane = view->detailPane()->findChild<StudyDetailPane*>();
        ASSERT_TRUE(pane && pane->endButton());
        ASSERT_FALSE(pane->endButton()->isEnabled());
        ASSERT_FALSE(pane->nextButton()->isEnabled());
        EXPECT_TRUE(pane->grab().save(shots + "/my-studies-detail-steps-" + where + ".png"));
        for (const std::string& fault : test::disabledFaults(*pane, where))
            ADD_FAILURE() << fault;
        for (QToolButton* step : {pane->startButton(), pane->previousButton()})
            EXPECT_GE(test::symbolContrast(*pane, *step), 3.0)
                << where.toStdString() << " " << step->objectName().toStdString();
    }
}

TEST_F(StudyDetailPaneTest, ABlackThirtyPlyLineStepsFromItsDefault) {
    // A theme name that does not exist is stored before the window opens; the board must fall back
    // to brown.
    Settings::shared().setValue(QString(Model::boardThemeSetting), QStringLiteral("bogus"));
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    StudyDetailPane* pane = select(view, "Trente");
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->colorLabel()->text(), "Noirs");
    EXPECT_TRUE(pane->board()->inputs().flipped);
    EXPECT_EQ(pane->board()->inputs().boardTheme, BoardTheme::brown);
    // Index 9 is the tenth ply, the default for a line longer than ten.
    EXPECT_TRUE(highlighted(pane->chips()[9]));
    EXPECT_TRUE(view->grab().save(shots + "/my-studies-detail.png"));
    view->window()->setProperty("corvane.colorScheme", int(ColorScheme::light));
    view->window()->setPalette(paletteFor(ColorScheme::light));
    QApplication::processEvents();
    EXPECT_TRUE(pane->findChild<QWidget*>("corvane.myStudies.detail.content")
                    ->grab()
                    .save(shots + "/my-studies-detail-content-light.png"));

    // At ply 0 there is no last move to mark, and the board shows the standard starting position.
    QTest::mouseClick(pane->startButton(), Qt::LeftButton);
    EXPECT_EQ(pane->plyLabel()->text(), "Départ");
    EXPECT_FALSE(pane->board()->inputs().lastMove);
    EXPECT_EQ(pane->board()->inputs().position.fen(), chess::Position::standard().fen());
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The key goes to the browser view, not to the pane, so this also covers the view passing the
    // step on to the model: from 0 to 1.
    QApplication::sendEvent(view, &right);
    EXPECT_EQ(view->model().previewPly(), 1);
    EXPECT_EQ(pane->plyLabel()->text(), pane->chips().front()->text());

    // Another study and back: the preview starts again from its default.
    select(view, "Cent");
    pane = select(view, "Trente");
    // No chosen ply is not the same as ply 10: the model must have forgotten the earlier step, and
    // the label then falls back to the tenth move.
    EXPECT_EQ(view->model().previewPly(), std::nullopt);
    EXPECT_EQ(pane->plyLabel()->text(), pane->chips()[9]->text());
}

TEST_F(StudyDetailPaneTest, ALongLineShowsEightyChipsAndGoesOn) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    StudyDetailPane* pane = select(view, "Cent");
    ASSERT_TRUE(pane);
    // The line has 100 plies but the preview stops at 80. The extra label and the tooltip of the
    // end button tell the user that the game goes on.
    EXPECT_EQ(pane->chips().size(), 80u);
    ASSERT_TRUE(pane->moreLabel());
    EXPECT_EQ(appTooltipText(pane->endButton()), "Fin de l'aperçu (la ligne continue au-delà)");
    EXPECT_EQ(pane->colorLabel()->text(), "Blancs");

    StudyDetailPane* empty = select(view, "Vide", false);
    // Without moves there is nothing to step through, so the bar, the chips and their heading are
    // not built at all.
    EXPECT_FALSE(empty->navigationBar());
    EXPECT_TRUE(empty->chips().empty());
    EXPECT_FALSE(empty->firstMovesLabel());
}

TEST_F(StudyDetailPaneTest, CountsWaitForTheMetadataAndDrillsAreRead) {
    StudyEntry six = entryOf("Six");
    RepertoirePerformance& drills = state.studiesStore().drillState();
    // Three answers under distinct keys, two of them right: 3 drills and 2/3 success. They are
    // recorded before the window opens, so the pane has to read them from the store.
    drills.recordHit("a", six.id);
    drills.recordHit("b", six.id);
    drills.recordMiss("c", six.id);
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    view->model().setSelectedStudyIDs({six.id});
    StudyDetailPane* pane = view->detailPane()->findChild<StudyDetailPane*>();
    ASSERT_TRUE(pane);
    // Read straight after the selection, before the event loop runs again. Waiting here would let
    // the metadata arrive and hide the pending state.
    EXPECT_EQ(pane->rowValue("Coups (mainline)"), "…");
    EXPECT_EQ(pane->rowValue("Variantes"), "…");
    EXPECT_FALSE(pane->board());
    EXPECT_TRUE(test::waitUntil([&] { return pane->rowValue("Coups (mainline)") == "6"; }));
    EXPECT_TRUE(pane->board());
    EXPECT_EQ(pane->rowValue("Drills"), "3");
    EXPECT_EQ(pane->rowValue("Réussite"), "66%") << "truncated, as the drill's summary reads it";

    auto* strip = view->summaryStripSlot()->findChild<StudiesSummaryStrip*>();
    ASSERT_TRUE(strip);
    strip->refresh();
    // The strip covers the whole store, not the selection: four studies, no folder. Six is the one
    // drilled study, so its 66% is also the mean.
    EXPECT_EQ(strip->cells(),
              (QList<std::pair<QString, QString>>{
                  {"4", "ÉTUDES"}, {"0", "DOSSIERS"}, {"3", "DRILLS CUMULÉS"}, {"66%", "MAÎTRISE MOYENNE"}}));

    // A drill finished elsewhere while the browser is open shows at once, not at the next launch.
    drills.recordHit("d", six.id);
    // No refresh() this time: the new hit has to reach the strip and the pane by itself. Three
    // right of four is 75%.
    EXPECT_TRUE(test::waitUntil([&] { return strip->cells().value(2).first == "4"; }));
    EXPECT_EQ(strip->cells().value(3).first, "75%");
    EXPECT_EQ(pane->rowValue("Drills"), "4");
    EXPECT_EQ(pane->rowValue("Réussite"), "75%");
}

TEST_F(StudyDetailPaneTest, CommandsOpenAndDrillTheStudy) {
    MyStudiesBrowserView* view = open();
    ASSERT_TRUE(view);
    StudyDetailPane* pane = select(view, "Six");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->statisticsButton()->isEnabled());
    pane->statisticsButton()->click();
    EXPECT_TRUE(state.ui().showRepertoireStats());
    EXPECT_EQ(state.ui().repertoireStatsEntry(), std::optional<StudyEntry>(entryOf("Six")));
    // Lowered again so that the statistics sheet is not left up during the next commands.
    state.ui().setShowRepertoireStats(false);
    const auto before = state.sessionsStore().sessions().size();
    pane->openButton()->click();
    EXPECT_EQ(state.sessionsStore().sessions().size(), before + 1);

    navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
    // The view and the pane are fetched anew after a command that opens a session, and the earlier
    // pointers are not used again.
    view = open();
    pane = select(view, "Trente");
    pane->drillButton()->click();
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->training());

    // An unreadable file: the application's error, nothing from the pane.
    view = open();
    pane = select(view, "Cent");
    // The file is removed after the selection has loaded it and without a reload, so the entry is
    // still listed and the button still works. The drill then has to read the file again, and that
    // is what fails.
    ASSERT_TRUE(QFile::remove(entryOf("Cent").fileURL));
    pane->drillButton()->click();
    EXPECT_TRUE(state.ui().errorMessage().has_value());
}

} // namespace
} // namespace corvane
