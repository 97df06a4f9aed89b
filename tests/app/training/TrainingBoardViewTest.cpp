/*
 * Drives a whole training screen with simulated clicks and keys, then reads back what its board,
 * panels and bottom bar show. A test builds a Screen, opens a controller on a study or a folder
 * through it, and plays moves; the controller's delayed work waits in a hand-run clock, so the
 * test decides when a reply is played. As the session goes from set-up to drill to summary, the
 * right panel and the bottom bar change with the controller's state. Screen::open has to come
 * before the helpers that use the view.
 */
#include "app/training/TrainingBoardView.h"
#include "app/board/BoardView.h"
#include "app/look/Appearance.h"
#include "app/look/SegmentedPicker.h"
#include "app/state/AppState.h"
#include "app/training/TrainingDrillPanel.h"
#include "app/training/TrainingFixtures.h"
#include "app/training/TrainingMovePreview.h"
#include "app/training/TrainingReviewBar.h"
#include "app/training/TrainingSetupPanel.h"
#include "app/training/TrainingSummaryPanel.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/NotationStyle.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/ScriptedBatchEngine.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyAnalysisStore.h"
#include "support/Legibility.h"
#include "support/QtMainThread.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Panel = TrainingScreenModel::Panel;

// A training screen over an application state of its own, its controller's
// waits run by hand and its dismiss monitor counted.
struct Screen {
    // The order of these members matters, since they are built from top to bottom and destroyed
    // the other way. The settings and the data folder are replaced before the AppState is made,
    // and the temporary folder comes before the two members that take their paths from it.
    test::ScopedQtMainThread mainThread;
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    RepertoirePerformance performance{dir.filePath("drills")};
    test::TrainingClock clock;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    GameSession* session = nullptr;
    std::shared_ptr<TrainingController> controller;
    std::unique_ptr<TrainingBoardView> view;
    int monitorsRemoved = 0;
    int quits = 0;
    // Declared after the state, so destroyed before it would be; the state is given its address,
    // and the destructor's body drops the state while this store is still alive.
    ShortcutsStore shortcuts;

    Screen() {
        state->setServices({.settings = &Settings::shared(), .shortcuts = &shortcuts});
        // The monitor is a bare token whose deleter does the counting: monitorsRemoved grows when
        // the last shared_ptr to it is released. The handler is not kept, so nothing here ever
        // calls it, and a test dismisses a verdict by a click on the banner or through the
        // controller.
        TrainingController::dismissMonitorInstaller().install([this](TrainingController::DismissHandler) {
            return std::shared_ptr<void>(new int(0), [this](void* token) {
                delete static_cast<int*>(token);
                ++monitorsRemoved;
            });
        });
    }
    // The order is deliberate. The view goes first because it was built on the session and the
    // state; the library is then flushed and its deferred saves awaited while the temporary data
    // folder is still in place. Queued events are delivered before the members go, and the
    // installer is reset last because its callback points to this Screen.
    ~Screen() {
        view.reset();
        controller.reset();
        state->closeAllSessions();
        state->gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        state.reset();
        QApplication::processEvents();
        TrainingController::dismissMonitorInstaller().reset();
    }

    // Fills in the performance store and the quit counter, replacing whatever the given setup had
    // there. The controller joins the session before the view is built, since the view receives
    // only the session and the state and stays empty for a session without training. The wait for
    // an active window is there for the keys and the focus that the tests rely on.
    TrainingController& open(TrainingController::Setup setup) {
        session = state->openDocument(setup.document);
        EXPECT_TRUE(session);
        setup.performance = &performance;
        setup.onQuit = [this] { ++quits; };
        controller = std::make_shared<TrainingController>(std::move(setup), clock.services());
        session->setTraining(controller);
        view = std::make_unique<TrainingBoardView>(*session, *state);
        WindowAppearance::attach(view.get(), &Settings::shared());
        // Checks of wrapped texts and banner widths are made at this size; another one could
        // change where lines break.
        view->resize(1040, 720);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *controller;
    }

    TrainingSetupPanel& setup() const { return *view->setupPanel(); }
    void pressReturn() const { QTest::keyClick(view.get(), Qt::Key_Return); }
    // Plays a move as two clicks, then runs the clock, so the opponent's reply is already on the
    // board on return. In "1. e4 e5 2. Nf3", play("e2", "e4") also brings e5, and play("g1", "f3")
    // can follow at once. A test that wants to look at a correct move's verdict clicks the squares
    // itself, because running the clock clears it.
    void play(const char* from, const char* to) const {
        BoardView& board = *view->board();
        QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq(from)).toPoint());
        QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq(to)).toPoint());
        clock.runPending();
    }
    // Gives null when no child has both this name and this type, so a test asserts on the result
    // before using it where absence is a possible outcome.
    template <class T> T* find(const char* name) const { return view->findChild<T*>(QLatin1String(name)); }
    bool visible(const char* name) const {
        auto* widget = find<QWidget>(name);
        return widget && widget->isVisible();
    }
    // Lists the labels first and the buttons after them, whatever their places on the panel, so an
    // expected list has to follow that grouping. Hidden widgets are left out, and so are labels
    // without text; a visible button without text would still add an empty string.
    QStringList visibleTexts() const {
        QStringList texts;
        for (QLabel* label : view->setupPanel()->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        for (QAbstractButton* button : view->setupPanel()->findChildren<QAbstractButton*>())
            if (button->isVisible())
                texts << button->text();
        return texts;
    }
    // Saves one picture for each scheme. The layout is activated and the events are processed
    // after the setting changes, so the picture shows the new scheme and not a half-applied one.
    // The loop ends on "dark" and does not put the earlier value back, so whatever a test checks
    // after a grab is seen in the dark scheme.
    void grab(const QString& name) const {
        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        for (const char* appearance : {"light", "dark"}) {
            Settings::shared().setValue(Appearance::settingKey, QString::fromLatin1(appearance));
            view->layout()->activate();
            QApplication::processEvents();
            EXPECT_TRUE(view->grab().save(shots + "/training-" + name + "-" + appearance + ".png"));
        }
    }
};

// The view is built by hand here, because Screen::open would give the session a controller.
TEST(TrainingBoardView, ASessionWithoutTrainingShowsAnEmptyView) {
    Screen screen;
    GameSession* session = screen.state->openDocument(test::trainingStudy("1. e4 *"));
    ASSERT_TRUE(session);
    TrainingBoardView view(*session, *screen.state);
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
    EXPECT_FALSE(view.controller());
}

// The visible texts are compared as a whole list, so a colour row, a scope button or an analysis
// prompt showing up in an exercise's set-up would fail the test. The second argument of
// folderSetupFor is what makes this an exercise session and not a folder drill.
TEST(TrainingBoardView, AnExerciseSetUpOffersOnlyItsExplanationAndReturnStartsIt) {
    Screen screen;
    TrainingController& c = screen.open(
        test::folderSetupFor({test::trainingStudy("1. Qd4 *", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1")}, true));
    EXPECT_EQ(
        screen.visibleTexts(),
        (QStringList{"Exercice",
                     "Trouvez le meilleur coup à chaque position. Un coup faux est signalé — à vous de "
                     "chercher ; le bouton Indice peut aider, jusqu'à révéler. Les positions ratées vous "
                     "seront reproposées.",
                     "Commencer"}));
    EXPECT_EQ(appTooltipText(screen.setup().startButton()), "Démarrer (Entrée)");
    screen.pressReturn();
    ASSERT_TRUE(c.session());
    EXPECT_EQ(screen.view->rightPanel(), screen.view->drillPanelSlot());
    EXPECT_EQ(screen.view->countersLabel()->text(), "Exercice 1 / 1");
    EXPECT_TRUE(screen.view->countersLabel()->isVisible());
}

// Locked does not mean hidden: the scope names are expected among the visible texts although the
// repertoire button is disabled. The colour row and the analyse button, on the other hand, must
// not be visible at all.
TEST(TrainingBoardView, AFolderDrillHasNoColourRowNorAnalyseButtonAndLocksTheAnalysisOptions) {
    Screen screen;
    screen.open(test::folderSetupFor({test::trainingStudy("1. e4 e5 *"), test::trainingStudy("1. d4 d5 *")}));
    const QStringList texts = screen.visibleTexts();
    EXPECT_TRUE(texts.contains("Réviser tout le dossier"));
    for (const char* scope : {"Théorie", "Punitions", "Tout"})
        EXPECT_TRUE(texts.contains(scope)) << scope;
    EXPECT_FALSE(screen.visible("corvane.training.setup.colorRow"));
    EXPECT_FALSE(screen.visible("corvane.training.setup.analyse"));
    EXPECT_TRUE(screen.visible("corvane.training.setup.prompt"));
    EXPECT_FALSE(screen.setup().scopeButton(TrainingScope::repertoire)->isEnabled());
    EXPECT_FALSE(screen.setup().unsoundBox()->isEnabled());
    EXPECT_TRUE(screen.setup().shuffleBox()->isEnabled());
    EXPECT_TRUE(screen.setup().scopeButton(TrainingScope::everything)->isChecked());
}

TEST(TrainingBoardView, TheStudySetUpWritesItsChoicesIntoTheControllerAndFollowsTheAnalysis) {
    Screen screen;
    test::ScriptedBatchEngine batch;
    StudyAnalysisStore analyses(batch);
    auto study = test::trainingStudy("1. e4 e5 2. Nf3 *");
    TrainingController::Setup setup = test::setupFor(study);
    // The store has to be in the setup before open, which moves the setup into the controller.
    setup.analyses = &analyses;
    TrainingController& c = screen.open(std::move(setup));
    TrainingSetupPanel& panel = screen.setup();
    auto* color = screen.find<QLabel>("corvane.training.setup.color");
    EXPECT_EQ(color->text(), "Vous jouez les Blancs");
    EXPECT_FALSE(screen.view->board()->inputs().flipped);

    QSignalSpy colorChanges(&c, &TrainingController::chosenColorChanged);
    QMenu* menu = panel.colorButton()->menu();
    // The menu's second entry is Black, as the label and the turned board confirm below. It is
    // triggered twice to show that choosing the colour already chosen sends no signal.
    menu->actions().at(1)->trigger();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(colorChanges.count(), 1) << "choosing Black twice changes once";
    EXPECT_EQ(color->text(), "Vous jouez les Noirs");
    EXPECT_TRUE(screen.view->board()->inputs().flipped) << "the dimmed board turns to Black";

    QTest::mouseClick(panel.shuffleBox(), Qt::LeftButton);
    EXPECT_TRUE(c.shufflesLines());

    ASSERT_TRUE(screen.visible("corvane.training.setup.analyse"));
    QTest::mouseClick(panel.analyseButton(), Qt::LeftButton);
    // The first report may already be in: the wording before it is the model's.
    EXPECT_TRUE(panel.progressLabel()->text().startsWith("Analyse des branches"))
        << panel.progressLabel()->text().toStdString();
    EXPECT_TRUE(panel.progressLabel()->isVisible());
    EXPECT_FALSE(panel.analyseButton()->isVisible());
    // The store can hold the analysis before its report reaches the panel.
    QAbstractButton* punishments = panel.scopeButton(TrainingScope::punishments);
    ASSERT_TRUE(test::waitUntil([&] { return c.hasCurrentAnalysis() && punishments->isEnabled(); }));
    EXPECT_FALSE(screen.visible("corvane.training.setup.prompt"));
    QTest::mouseClick(punishments, Qt::LeftButton);
    EXPECT_EQ(c.scope(), TrainingScope::punishments);
    EXPECT_EQ(panel.explanationLabel()->text(),
              "Uniquement les lignes où l'adversaire se trompe : vous vous entraînez à punir.");

    // An edit of the study makes its analysis stale.
    study->addMoves({"Nc6"}, study->root()->children().front()->children().front()->children().front());
    // The edit added Nc6 after 1. e4 e5 2. Nf3, three steps down from the root. No event is
    // processed between that edit and these checks, so the panel has to follow the change directly
    // and not on a later pass of the event loop.
    EXPECT_TRUE(screen.visible("corvane.training.setup.prompt"));
    EXPECT_FALSE(punishments->isEnabled());
}

// Before its analysis a study's scopes cannot be chosen, yet in both schemes
// they read and the chosen one shows.
TEST(TrainingBoardView, TheLockedScopesOfAStudyNotYetAnalysedStillRead) {
    test::ScopedAppStyle style;
    Screen screen;
    screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    auto* scopes = screen.find<SegmentedPicker>("corvane.training.setup.scope");
    ASSERT_TRUE(scopes);
    // This is the premise of the test: were the scopes enabled, the checks on disabled texts below
    // would prove little.
    ASSERT_FALSE(screen.setup().scopeButton(TrainingScope::repertoire)->isEnabled());
    for (const char* scheme : {"light", "dark"}) {
        Settings::shared().setValue(Appearance::settingKey, scheme);
        QApplication::processEvents();
        for (const std::string& fault : test::segmentFaults(*scopes, scheme))
            ADD_FAILURE() << fault;
        for (const std::string& fault : test::disabledFaults(screen.setup(), scheme))
            ADD_FAILURE() << fault;
        // White's disc has an edge darker than the panel around it.
        auto* disc = screen.find<QLabel>("corvane.training.setup.colorDisc");
        ASSERT_TRUE(disc);
        const QImage shot = screen.setup().grab().toImage();
        const QPoint centre = disc->mapTo(&screen.setup(), disc->rect().center());
        int darkest = 255;
        // Reads eleven pixels along the disc's middle row, from 5 left of its centre to 5 right,
        // and keeps the darkest. The ground is sampled 8 pixels to the left, outside the disc.
        // With a ground of lightness 240, the darkest pixel has to be 200 or less.
        for (int x = centre.x() - 5; x <= centre.x() + 5; ++x)
            darkest = std::min(darkest, shot.pixelColor(x, centre.y()).lightness());
        const int ground = shot.pixelColor(centre.x() - 8, centre.y()).lightness();
        // The contrast of the edge is required in the light scheme only; in the dark one the
        // samples are taken but not judged.
        if (std::string(scheme) == "light") {
            EXPECT_GE(ground - darkest, 40);
        }
    }
}

// With no move to ask for, the start button leaves everything as it was: no session is created,
// the set-up keeps the right side, and neither the bottom bar nor the counters appear.
TEST(TrainingBoardView, AStudyWithoutMovesStaysOnTheSetUp) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("*")));
    QTest::mouseClick(screen.setup().startButton(), Qt::LeftButton);
    EXPECT_FALSE(c.session());
    EXPECT_EQ(screen.view->rightPanel(), static_cast<QWidget*>(&screen.setup()));
    EXPECT_FALSE(screen.view->bottomPanel());
    EXPECT_FALSE(screen.view->countersLabel()->isVisible());
}

// The dimming is a graphics effect that stays on the board and is switched on or off. This test
// expects it enabled before the start, and the wrong-move test expects the same effect to be there
// but disabled during the drill.
TEST(TrainingBoardView, BeforeTheStartTheDimmedBoardIgnoresClicks) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 *")));
    screen.play("e2", "e4");
    EXPECT_FALSE(c.selectedSquare());
    EXPECT_EQ(screen.view->board()->inputs().position, chess::Position::standard());
    auto* effect = screen.view->board()->graphicsEffect();
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->isEnabled());
}

TEST(TrainingBoardView, AWrongMoveShowsTheBannerAndAClickOnItDismissesIt) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 Nc6 *")));
    screen.pressReturn();
    ASSERT_TRUE(c.session());
    EXPECT_EQ(screen.view->countersLabel()->text(), "Ligne 1 / 1");
    EXPECT_EQ(screen.view->scoreLabel()->text(), "0/0");
    EXPECT_FALSE(screen.view->board()->graphicsEffect()->isEnabled()) << "the live board is not dimmed";

    // d4 is not the study's move, so the attempt counts and the score goes from 0/0 to 0/1. play
    // also runs the clock, which shows that the verdict on a wrong move does not clear by itself:
    // it waits for the player.
    screen.play("d2", "d4");
    ASSERT_EQ(screen.view->bottomPanel(), screen.view->feedbackBanner());
    EXPECT_EQ(screen.view->feedbackBanner()->headline()->text(), "Raté — cherche encore");
    EXPECT_TRUE(screen.visible("corvane.training.feedback.retry"));
    EXPECT_EQ(screen.view->scoreLabel()->text(), "0/1");
    screen.grab("wrong-move");

    screen.pressReturn();
    EXPECT_TRUE(c.feedback()) << "Return does nothing while the banner shows";
    // The dismiss monitor lives as long as the verdict does. The click on the banner ends both,
    // and the count of 1 shows that the controller really let go of its token.
    ASSERT_TRUE(c.hasFeedbackDismissMonitor());
    QTest::mouseClick(screen.view->feedbackBanner(), Qt::LeftButton);
    EXPECT_FALSE(c.feedback());
    EXPECT_FALSE(c.hasFeedbackDismissMonitor());
    EXPECT_EQ(screen.monitorsRemoved, 1);
    EXPECT_FALSE(screen.view->bottomPanel());
}

// Whether the label shows every line of its text: whole inside its parents,
// the bottom bar's 96 points among them, unless a scroll area holds it.
bool shownWhole(const QLabel& label) {
    // heightForWidth is the height the wrapped text needs at the label's present width; a label
    // lower than that cuts off lines.
    if (label.height() < label.heightForWidth(label.width()))
        return false;
    QWidget* bar = label.window()->findChild<QWidget*>(QStringLiteral("corvane.training.bottomBar"));
    const QRect inBar(label.mapTo(bar, QPoint(0, 0)), label.size());
    return bar && bar->rect().contains(inBar);
}

// Takes one banner through three verdicts in a row: a comment of two lines, a long sentence
// without the main move being found, and a comment too long for the card. The same labels serve
// each time, so the test also catches a size left over from the verdict before.
TEST(TrainingBoardView, TheVerdictShowsItsCommentAndSentenceWholeOrScrollsTheComment) {
    Screen screen;
    const QString twoLines = "Début classique, très joué au plus haut niveau depuis des siècles";
    const QString sixLines = QString("Une longue note sur cette position, qui en dit bien plus que la case "
                                     "ne peut en montrer d'un coup. ")
                                 .repeated(3);
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy(
        "1. e4 {" + twoLines + "} e5 2. Nf3 {" + sixLines + "} (2. Bc4 Bc5) Nc6 3. Bb5 *")));
    c.start();
    // Returns true so that it can stand inside an assertion. As the right side of &&, it lets the
    // layout settle only once the condition on its left holds.
    const auto settled = [] {
        QApplication::processEvents();
        return true;
    };
    // The move alone: the verdict's clearing and the reply wait for the test.
    const auto move = [&](const char* from, const char* to) {
        BoardView& board = *screen.view->board();
        QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq(from)).toPoint());
        QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq(to)).toPoint());
    };
    move("e2", "e4");
    ASSERT_TRUE(c.feedback() && c.feedback()->correct);
    auto* comment = screen.find<QLabel>("corvane.training.feedback.comment");
    ASSERT_TRUE(comment && settled());
    EXPECT_EQ(comment->text(), twoLines);
    const int oneLine = comment->fontMetrics().horizontalAdvance(twoLines);
    // Together these bounds ensure exactly two lines. The text is wider than one line, and at
    // least 60 pixels short of two, which leaves room for the blank that word wrapping makes at
    // the end of the first line. Were the maximum 300, the text would have to measure between 300
    // and 540.
    ASSERT_GT(oneLine, FeedbackBanner::maxCommentWidth) << "a comment of two lines";
    ASSERT_LT(oneLine, 2 * FeedbackBanner::maxCommentWidth - 60) << "a comment of two lines";
    EXPECT_EQ(comment->heightForWidth(comment->width()), 2 * comment->fontMetrics().lineSpacing())
        << "two lines at the banner's width, not a narrow column";
    EXPECT_TRUE(shownWhole(*comment));
    // The geometry check looks at the bottom bar only, while the visible region is clipped by
    // every parent, so this also catches a comment partly hidden inside the banner.
    EXPECT_EQ(comment->visibleRegion().boundingRect().height(), comment->height()) << "nothing of it hidden";
    screen.grab("comment");

    // A move the study has as a branch: its sentence whole, wrapped at the banner's width.
    screen.clock.runPending();
    // Running the clock has cleared the first verdict and played e5. Bc4 is the study's second
    // choice at move 2, written as a variation, so the verdict is an alternative and not a miss.
    move("f1", "c4");
    ASSERT_TRUE(c.feedback() && c.feedback()->alternative);
    QLabel* headline = screen.view->feedbackBanner()->headline();
    ASSERT_TRUE(settled());
    EXPECT_EQ(headline->text(), "Fc4 est dans l'étude — analysez les branches pour savoir ce qu'il vaut");
    EXPECT_GT(headline->width(), 300) << "not a narrow column";
    EXPECT_TRUE(shownWhole(*headline));
    screen.grab("alternative");

    // A comment longer than the card scrolls: all of it is there to read, the card stays in the bar.
    screen.clock.runPending();
    // The alternative did not move the line forward: once its verdict is dismissed, 2. Nf3 is
    // still the move to find.
    c.dismissFeedback();
    move("g1", "f3");
    ASSERT_TRUE(c.feedback() && c.feedback()->correct && settled());
    EXPECT_EQ(headline->text(), "Correct !");
    EXPECT_LT(headline->width(), 150) << "the last sentence's size does not stay";
    // repeated(3) leaves a space at the end of the text, and the comment read back from the study
    // does not have it.
    EXPECT_EQ(comment->text(), sixLines.trimmed());
    EXPECT_GE(comment->height(), comment->heightForWidth(comment->width()));
    // A scroll area puts its widget inside its viewport, so the label's parent is the viewport and
    // the scroll area is one step further up. The label keeps its full height there, and the
    // overflow shows as a scroll bar with a maximum above 0.
    auto* scroll = qobject_cast<QScrollArea*>(comment->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    QWidget* bar = screen.find<QWidget>("corvane.training.bottomBar");
    EXPECT_TRUE(bar->rect().contains(QRect(screen.view->feedbackBanner()->mapTo(bar, QPoint(0, 0)),
                                           screen.view->feedbackBanner()->size())));
}

// Three hints in a row end in a verdict that holds the expected move. The notation setting then
// changes with no new verdict in between, so the banner has to rewrite the sentence it already
// shows, from Cf3 to Nf3.
TEST(TrainingBoardView, TheRevealedMoveIsWrittenInTheUsersNotation) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. Nf3 d5 *")));
    c.start();
    for (int i = 0; i < 3; ++i)
        c.requestHint();
    ASSERT_TRUE(c.feedback() && c.feedback()->expectedSAN);
    EXPECT_EQ(screen.view->feedbackBanner()->headline()->text(), "Attendu : Cf3");
    Settings::shared().setValue(NotationStyle::settingsKey, QStringLiteral("english"));
    EXPECT_EQ(screen.view->feedbackBanner()->headline()->text(), "Attendu : Nf3");
    EXPECT_TRUE(screen.visible("corvane.training.feedback.replay"));
}

// The clock plays e5 between the two moves, so g1 to f3 ends the only line with a score of 2/2.
// From there the bottom bar passes from the line-end card to the review bar and back, and only a
// Return pressed on the card finishes the session.
TEST(TrainingBoardView, TheLastLineEndsOnItsCardAndReturnShowsTheSummary) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    screen.pressReturn();
    screen.play("e2", "e4");
    screen.play("g1", "f3");
    ASSERT_TRUE(c.lineTransition());
    ASSERT_EQ(screen.view->bottomPanel(), screen.view->lineEndCard());
    LineEndCard& card = *screen.view->lineEndCard();
    EXPECT_EQ(card.subtitle()->text(), "C'était la dernière.");
    EXPECT_EQ(card.mainButton()->text(), "Voir le bilan");
    EXPECT_TRUE(card.reviewButton()->isEnabled());
    EXPECT_EQ(appTooltipText(card.mainButton()), "Entrée");
    EXPECT_EQ(screen.view->scoreLabel()->text(), "2/2");
    screen.grab("line-end");

    // A review on top of the card takes the bar.
    QTest::mouseClick(card.reviewButton(), Qt::LeftButton);
    EXPECT_EQ(screen.view->bottomPanel(), static_cast<QWidget*>(screen.view->reviewBar()));
    screen.pressReturn();
    EXPECT_FALSE(c.session()->isFinished()) << "Return does nothing during the review";
    c.endLineReview();
    ASSERT_EQ(screen.view->bottomPanel(), screen.view->lineEndCard());

    screen.pressReturn();
    ASSERT_TRUE(c.session() && c.session()->isFinished());
    EXPECT_EQ(screen.view->rightPanel(), screen.view->summarySlot());
    EXPECT_FALSE(screen.view->countersLabel()->isVisible());
    EXPECT_TRUE(screen.view->board()->graphicsEffect()->isEnabled());
    // The finished board is more than dimmed: it has no tap callback left, so a click on it has
    // nothing to reach.
    EXPECT_FALSE(screen.view->board()->inputs().onSquareTapped);
}

// The player takes Black so that White's e4 is the opponent's move and waits in the clock. Hiding
// the view cancels that task and showing it creates one again. Running the clock must then play
// the move once: a cursor at 1 shows that the cancelled task did not play as well.
TEST(TrainingBoardView, HidingTheScreenStopsTheControllersWorkAndShowingItResumes) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 *")));
    c.setChosenColor(chess::Color::black);
    c.start();
    ASSERT_TRUE(c.opponentMoveTask()) << "White's first move waits";
    screen.view->hide();
    EXPECT_FALSE(c.opponentMoveTask());
    screen.view->show();
    EXPECT_TRUE(c.opponentMoveTask());
    screen.clock.runPending();
    EXPECT_EQ(c.session()->cursor(), 1);
}

// A Qt message handler is a plain function that cannot capture anything, so the list it fills is
// reached through this pointer. While it is null the handler drops what it receives.
QStringList* qtWarnings = nullptr;
// Keeps warnings only and does not pass anything on to the handler it replaces, so other messages
// are silent while it is installed.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && qtWarnings)
        qtWarnings->append(message);
}

// Its wrapped texts, empty until the set-up fills them, take no negative
// size, nor does a verdict without a comment.
TEST(TrainingBoardView, EverySetUpAndVerdictIsBuiltWithoutASizeWarning) {
    for (const bool exercise : {false, true}) {
        Screen screen;
        QStringList warnings;
        qtWarnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        TrainingController& c = screen.open(
            exercise ? test::folderSetupFor(
                           {test::trainingStudy("1. Qd4 *", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1")}, true)
                     : test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
        if (!exercise) {
            // A move the study has, without a comment: its verdict shows no comment line.
            c.start();
            BoardView& board = *screen.view->board();
            // The squares are clicked directly because play would run the clock, which clears a
            // correct move's verdict before its banner could be laid out.
            QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq("e2")).toPoint());
            QTest::mouseClick(&board, Qt::LeftButton, {}, board.squareCenter(test::sq("e4")).toPoint());
            EXPECT_TRUE(c.feedback() && c.feedback()->correct);
            EXPECT_TRUE(screen.view->feedbackBanner()->isVisible());
            QApplication::processEvents();
        }
        // The earlier handler comes back before the pointer is cleared and before the list goes
        // out of scope, so no later message, including one sent while the Screen is taken down,
        // can reach a list that is gone.
        qInstallMessageHandler(previous);
        qtWarnings = nullptr;
        for (const QString& warning : warnings)
            EXPECT_FALSE(warning.contains("Negative sizes")) << exercise << " " << warning.toStdString();
    }
}

TEST(TrainingBoardView, TheSetUpIsGrabbedInBothAppearances) {
    Screen screen;
    screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *", {}, "Sicilienne Najdorf")));
    screen.grab("setup");
    EXPECT_EQ(screen.find<QLabel>("corvane.trainingBoard.title")->text(), "Sicilienne Najdorf");
}

// Runs one check on two kinds of session with three items each: a study whose first move has three
// replies, giving three lines, and a folder of three exercises of one move. The header and the
// drill panel's first value have to agree on the count each time.
TEST(TrainingBoardView, TheHeaderCountsTheLineOnTheBoardUntilTheNextOneStarts) {
    struct Case {
        const char* what;
        TrainingController::Setup setup;
        QString word;
    };
    Case cases[] = {
        {"a drill of three lines",
         test::setupFor(test::trainingStudy("1. e4 e5 (1... c5) (1... e6) 2. Nf3 *")), "Ligne"},
        {"an exercise session of three",
         test::folderSetupFor(
             {test::trainingStudy("1. e4 *"), test::trainingStudy("1. d4 *"), test::trainingStudy("1. c4 *")},
             true),
         "Exercice"},
    };
    // The cases are not const because open takes the setup by move.
    for (Case& c : cases) {
        Screen screen;
        TrainingController& controller = screen.open(std::move(c.setup));
        controller.start();
        const auto counted = [&](int n) {
            const QString progress = QStringLiteral("%1 / 3").arg(n);
            return screen.view->countersLabel()->text() == c.word + " " + progress &&
                   screen.view->drillPanel()->progressValue(0)->text() == progress;
        };
        EXPECT_TRUE(counted(1)) << c.what;
        screen.play("e2", "e4");
        // The exercise "1. e4 *" is over after one move, while the drill's line goes on with 2.
        // Nf3 and needs a second one.
        if (!controller.lineTransition())
            screen.play("g1", "f3");
        ASSERT_TRUE(controller.lineTransition()) << c.what;
        // The first line's end is on the board: the count stays on it.
        EXPECT_TRUE(counted(1)) << c.what << ": " << screen.view->countersLabel()->text().toStdString();
        controller.continueAfterLineEnd();
        EXPECT_TRUE(counted(2)) << c.what;
    }
}

// Follows the drill panel from an empty move list to the first two moves. Before the first attempt
// the score reads 0 / 0 and the third value is already 100 %, so the case of no attempts has a
// display of its own.
TEST(TrainingBoardView, TheDrillPanelCountsTheLineAndListsThePlayedMoves) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 Nc6 *")));
    screen.pressReturn();
    TrainingDrillPanel& panel = *screen.view->drillPanel();
    QTest::mouseClick(panel.movesSwitch(), Qt::LeftButton);
    ASSERT_TRUE(c.showTree());
    EXPECT_EQ(panel.movesSwitch()->text(), "Masquer les coups joués");
    EXPECT_TRUE(panel.noMovesLabel()->isVisible());
    EXPECT_EQ(panel.noMovesLabel()->text(), "(aucun coup joué)");
    EXPECT_EQ(panel.progressValue(0)->text(), "1 / 1");
    EXPECT_EQ(panel.progressValue(1)->text(), "0 / 0");
    EXPECT_EQ(panel.progressValue(2)->text(), "100 %");
    EXPECT_EQ(panel.statusLabel()->text(), "À vous de jouer (Blancs)");
    EXPECT_FALSE(panel.studyCard()->isVisible()) << "no study card in a single-study drill";

    QStringList hints;
    for (int i = 0; i < 3; ++i) {
        // The text is read before the click, so the list holds what the button offered at each
        // request. The fourth wording, after the last click, is checked separately.
        hints << panel.hintButton()->text();
        QTest::mouseClick(panel.hintButton(), Qt::LeftButton);
    }
    EXPECT_EQ(hints, (QStringList{"Indice", "Plus d'indice", "Plus d'indice"}));
    EXPECT_EQ(panel.hintButton()->text(), "Révéler");
    c.dismissFeedback();

    screen.play("e2", "e4");
    // One call to play gives two chips, the player's e4 and the reply e5 played by the clock; the
    // second is the current step.
    ASSERT_EQ(panel.chips().size(), 2u);
    EXPECT_EQ(panel.chips()[0]->text(), "1.e4");
    EXPECT_TRUE(panel.chips()[1]->isCurrentStep());
    screen.grab("drill");

    // Entering the second chip before the first one's exit arrives keeps the second preview.
    const QUuid first = c.session()->currentLine()[0]->id(), second = c.session()->currentLine()[1]->id();
    panel.chipHoverChanged(first, true);
    panel.chipHoverChanged(second, true);
    // When the pointer moves from chip to chip, the exit of the old one can arrive after the entry
    // of the new one. An exit must therefore close the preview only if it comes from the chip
    // being shown, as the late exit of the first chip tests here.
    panel.chipHoverChanged(first, false);
    ASSERT_TRUE(panel.preview()->isVisible());
    EXPECT_EQ(panel.preview()->content().nodeID, second);
    panel.chipHoverChanged(second, false);
    EXPECT_FALSE(panel.preview()->isVisible());
}

TEST(TrainingBoardView, AFolderDrillNamesTheStudyInProgress) {
    Screen screen;
    TrainingController::Setup setup =
        test::folderSetupFor({test::trainingStudy("1. e4 e5 *"), test::trainingStudy("1. d4 d5 *")});
    (*setup.sources)[0].title = QStringLiteral("Ouverture ouverte");
    (*setup.sources)[0].trainedColor = chess::Color::black;
    // The title and the colour were set on the first source because the drill starts with that
    // one; both have to be in place before the setup is moved into the controller.
    screen.open(std::move(setup)).start();
    TrainingDrillPanel& panel = *screen.view->drillPanel();
    ASSERT_TRUE(panel.studyCard()->isVisible());
    EXPECT_EQ(screen.find<QLabel>("corvane.training.drill.studyTitle")->text(), "Ouverture ouverte");
    EXPECT_EQ(screen.find<QLabel>("corvane.training.drill.studyBadge")->text(), "Noirs");
    EXPECT_FALSE(screen.find<QLabel>("corvane.training.drill.studyFile")->isVisible()) << "no file name";
}

TEST(TrainingBoardView, TheReviewBarFollowsTheUsersKeys) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    screen.pressReturn();
    screen.play("e2", "e4");
    screen.play("g1", "f3");
    QTest::mouseClick(screen.view->lineEndCard()->reviewButton(), Qt::LeftButton);
    TrainingReviewBar& bar = *screen.view->reviewBar();
    ASSERT_TRUE(bar.isVisible());
    // The line has three half-moves, e4, e5 and Nf3, and the review starts before the first of
    // them, at step 0.
    EXPECT_EQ(bar.stepLabel()->text(), "Coup 0 / 3");
    EXPECT_EQ(appTooltipText(bar.backButton()), "Reculer d'un coup (Maj+←)");
    EXPECT_FALSE(bar.nextLineButton()->isVisible()) << "no engine lines";

    QTest::keyClick(screen.view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(screen.view.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(c.lineReviewStep(), 2);
    EXPECT_EQ(bar.stepLabel()->text(), "Coup 2 / 3");
    QTest::keyClick(screen.view.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(c.lineReviewStep(), 1);
    screen.grab("review");

    // The binding changes while the bar is on screen. The tooltip has to name the new key straight
    // away, Shift and Left must stop working, and B has to take the step from 1 to 0.
    screen.shortcuts.setBinding(ShortcutBinding("b", 0), ShortcutAction::ghostStepBack);
    EXPECT_EQ(appTooltipText(bar.backButton()), "Reculer d'un coup (B)");
    QTest::keyClick(screen.view.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(c.lineReviewStep(), 1) << "the old key no longer steps back";
    QTest::keyClick(screen.view.get(), Qt::Key_B);
    EXPECT_EQ(c.lineReviewStep(), 0);

    QTest::keyClick(screen.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(c.lineReviewStep());
    EXPECT_EQ(screen.view->bottomPanel(), screen.view->lineEndCard());
}

TEST(TrainingBoardView, TabLeavesTheReviewBarWhileThereIsNoSecondEngineLine) {
    Screen screen;
    // This single line is what the engine will answer. It is put in place before the screen opens,
    // and so before the end of the line asks for an analysis.
    screen.clock.answer->push_back(EngineLine{{"Nc6"}, 30, std::nullopt});
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    screen.pressReturn();
    screen.play("e2", "e4");
    screen.play("g1", "f3");
    ASSERT_TRUE(test::waitUntil([&] { return c.endOfLineAnalysis().has_value(); }));
    QTest::mouseClick(screen.view->lineEndCard()->reviewButton(), Qt::LeftButton);
    TrainingReviewBar& bar = *screen.view->reviewBar();
    ASSERT_TRUE(bar.isVisible());
    ASSERT_FALSE(bar.nextLineButton()->isVisible()) << "one engine line";
    bar.forwardButton()->setFocus();
    ASSERT_TRUE(bar.forwardButton()->hasFocus());
    // The key goes to the widget that has the focus, as a typed one would. With a single engine
    // line there is nothing for Tab to switch to, so it has to move the focus and leave the review
    // on the drilled line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(bar.forwardButton()->hasFocus()) << "focus moves on";
    EXPECT_EQ(c.reviewTrack(), TrainingController::ReviewTrack::drilled());
}

// Covers the three ways a line can end the game: the player is mated, gives mate, or gives
// stalemate. In the first case the list holds only White's two moves, because the mating Qh4 is
// the opponent's reply, played by the clock. The result follows from the position alone, so no
// engine job may be queued.
TEST(TrainingBoardView, ALineEndingInMateOrStalemateShowsItsResultWithoutTheEngine) {
    struct Case {
        const char* name;
        TrainingController::Setup setup;
        std::vector<std::pair<const char*, const char*>> moves;
        QString result;
        QString outcome;
    };
    const Case cases[] = {
        {"study-mated",
         test::setupFor(test::trainingStudy("1. f3 e5 2. g4 Qh4# *")),
         {{"f2", "f3"}, {"g2", "g4"}},
         "Mat",
         "(perdant)"},
        {"exercise-mate",
         test::folderSetupFor(
             {test::trainingStudy("4. Qxf7# *",
                                  "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4")},
             true),
         {{"h5", "f7"}},
         "Mat",
         "(gagnant)"},
        {"exercise-stalemate",
         test::folderSetupFor({test::trainingStudy("1. Qb6 *", "k7/8/2K5/8/8/8/8/1Q6 w - - 0 1")}, true),
         {{"b1", "b6"}},
         "Pat",
         "(nulle)"},
    };
    for (const Case& line : cases) {
        SCOPED_TRACE(line.name);
        Screen screen;
        TrainingController& c = screen.open(line.setup);
        screen.pressReturn();
        for (const auto& [from, to] : line.moves)
            screen.play(from, to);
        ASSERT_TRUE(c.lineTransition());
        QApplication::processEvents();
        QStringList outcome;
        for (QLabel* label : screen.find<QWidget>("corvane.training.drill.outcome")->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                outcome << label->text();
        // Only the first three visible texts are compared; the block may show more after them.
        EXPECT_EQ(outcome.mid(0, 3), (QStringList{"Cette ligne mène à", line.result, line.outcome}));
        EXPECT_TRUE(screen.clock.jobs->empty()) << "no engine job";
        EXPECT_FALSE(c.endOfLineTask());
        EXPECT_FALSE(screen.visible("corvane.training.drill.engine")) << "no search to wait for";
        for (QLabel* label : screen.view->findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text().startsWith("Analyse en cours"));
        // Resuming is tested as well because it restarts waiting work, as it does for an
        // opponent's move, and a finished game must not gain a search that way.
        c.resume();
        EXPECT_TRUE(screen.clock.jobs->empty()) << "coming back starts none either";
        screen.grab(QString::fromLatin1(line.name));
    }
}

TEST(TrainingBoardView, AnExerciseFromAPositionShowsItBeforeTheStart) {
    const QString fen = "rnbqkb1r/ppp2ppp/3p1n2/4p3/3PP3/3B4/PPP2PPP/RNBQK1NR w KQkq e6 0 4";
    Screen screen;
    TrainingController& c =
        screen.open(test::folderSetupFor({test::trainingStudy("4. Nf3 *", fen, "Centre")}, true));
    EXPECT_EQ(screen.view->board()->inputs().position, *chess::Position::fromFen(fen.toStdString()));
    screen.grab("exercise-setup");
    screen.pressReturn();
    ASSERT_TRUE(c.session());
    // Going back to the set-up must bring back the exercise's own position, not the standard one
    // and not the last one reached.
    c.resetToSetup();
    EXPECT_EQ(screen.view->board()->inputs().position, *chess::Position::fromFen(fen.toStdString()));

    // A Black exercise is set up from Black's side.
    Screen black;
    TrainingController::Setup setup = test::folderSetupFor(
        {test::trainingStudy("1... Nc6 *", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")},
        true);
    (*setup.sources)[0].trainedColor = chess::Color::black;
    black.open(std::move(setup));
    EXPECT_TRUE(black.view->board()->inputs().flipped);
}

TEST(TrainingBoardView, TheSummaryRestartsWithTheChoicesKeptAndControlEscapeQuitsEverywhere) {
    Screen screen;
    TrainingController& c = screen.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    c.setShufflesLines(true);
    // The quit callback only counts, so the screen stays open and the same test can quit again
    // from the drill and from the summary.
    QTest::keyClick(screen.view.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(screen.quits, 1) << "from the set-up";
    EXPECT_EQ(appTooltipText(screen.view->quitButton()), "Quitter (Échap)");
    screen.pressReturn();
    QTest::keyClick(screen.view.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(screen.quits, 2) << "from the drill";
    // One wrong move is enough to mark the line as missed, which is why it is played again and why
    // the summary has one line to review.
    screen.play("d2", "d4");
    c.dismissFeedback();
    // The missed line comes back once before the end.
    for (int round = 0; round < 2; ++round) {
        screen.play("e2", "e4");
        screen.play("g1", "f3");
        screen.pressReturn();
    }
    ASSERT_TRUE(c.session() && c.session()->isFinished());
    TrainingSummaryPanel& summary = *screen.view->summaryPanel();
    const QStringList labels = {summary.figureLabel(0)->text(), summary.figureLabel(4)->text()};
    EXPECT_EQ(labels, (QStringList{"Lignes", "Lignes à revoir"}));
    EXPECT_EQ(summary.figureValue(4)->text(), "1");
    EXPECT_TRUE(summary.reviewBlock()->isVisible());
    EXPECT_FALSE(summary.replayAllButton()->isVisible()) << "no replay outside exercise sessions";
    EXPECT_TRUE(summary.replayButtons().empty());
    // The line is named so that it can be found: its study, then the moves that lead to it.
    EXPECT_EQ(screen.find<QLabel>("corvane.training.summary.reviewTitle")->text(), "Étude");
    EXPECT_EQ(screen.find<QLabel>("corvane.training.summary.reviewMoves")->text(), "1.e4 e5 2.Cf3");
    screen.grab("summary");
    QTest::keyClick(screen.view.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(screen.quits, 3) << "from the summary";

    // Restarting goes back to the set-up and does not begin a new session at once. The shuffle
    // choice made before the first start must still be ticked there.
    QTest::mouseClick(summary.restartButton(), Qt::LeftButton);
    EXPECT_FALSE(c.session());
    EXPECT_EQ(screen.view->rightPanel(), static_cast<QWidget*>(&screen.setup()));
    EXPECT_TRUE(screen.setup().shuffleBox()->isChecked());
}

TEST(TrainingBoardView, TabWalksTheMissedExercisesBeforeTheSummarysButtons) {
    Screen screen;
    TrainingController& c =
        screen.open(test::folderSetupFor({test::trainingStudy("1. e4 *", {}, "Ouverture")}, true));
    screen.pressReturn();
    for (int level = 0; level < 3; ++level)
        c.requestHint();
    // The revealed exercise comes back once before the end.
    for (int round = 0; round < 3 && !c.session()->isFinished(); ++round) {
        screen.play("e2", "e4");
        screen.pressReturn();
    }
    ASSERT_TRUE(c.session() && c.session()->isFinished());
    TrainingSummaryPanel& summary = *screen.view->summaryPanel();
    ASSERT_EQ(summary.replayButtons().size(), 1u);
    ASSERT_TRUE(summary.replayAllButton()->isVisible());
    QPushButton* replay = summary.replayButtons().front();
    // The expected order leaves the summary panel at its end: after the panel's own buttons comes
    // the view's quit button.
    const std::vector<QWidget*> order = {replay, summary.replayAllButton(), summary.restartButton(),
                                         summary.closeButton(), screen.view->quitButton()};
    replay->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Each Tab goes to the widget that has the focus at that moment, so one wrong stop also
        // shifts the steps after it; the first step reported is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
    }
}

} // namespace
} // namespace corvane
