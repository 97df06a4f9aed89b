/*
 * Checks how the training screen derives its panels, banner, counters and board inputs. The first
 * half passes plain values to the model functions and compares the result field by field. The
 * second half drives a real TrainingController through ControllerRig: open a setup, start it, drop
 * a piece, run the pending steps, then read the screen again. Replies and line ends are waits that
 * the test clock holds back, so nothing moves on until runPending is called. What the model
 * returns is a snapshot and has to be asked for again after each change.
 */
#include "app/training/TrainingScreenModel.h"
#include "app/look/Palette.h"
#include "app/training/TrainingFixtures.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace TrainingScreenModel;
using Feedback = TrainingController::Feedback;
using Phase = StudyAnalysisStore::Phase;

// Both schemes have to match, since a tint that is right in light mode alone would still be wrong
// on screen.
bool sameColor(AdaptiveColor a, AdaptiveColor b) {
    return a.light == b.light && a.dark == b.dark;
}

// Several conditions can hold at once but one panel is shown: reviewing comes before a line's end,
// which comes before feedback. The first row sets all three and the following ones drop the winner
// in turn.
TEST(TrainingScreenModel, TheBottomBarShowsOnePanelByPriority) {
    struct Case {
        bool reviewing, lineEnded, feedback;
        BottomPanel expected;
    } cases[] = {
        {true, true, true, BottomPanel::reviewBar},  {false, true, true, BottomPanel::lineEnd},
        {false, false, true, BottomPanel::feedback}, {true, false, false, BottomPanel::reviewBar},
        {false, false, false, BottomPanel::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bottomPanelFor(c.reviewing, c.lineEnded, c.feedback), c.expected)
            << c.reviewing << c.lineEnded << c.feedback;
}

// The cases follow the order of precedence: a shown solution, an alternative move, a correct move,
// an expected move to display, then a plain miss. The first row is also correct and carries an
// alternative, so it fails if either of those is looked at before the assistance.
TEST(TrainingScreenModel, TheBannerTakesItsLookFromTheFirstMatchingVerdict) {
    const Feedback::AlternativeInfo alternative{"Nc3", "Nf3", TrainingSession::AlternativeQuality::unjudged,
                                                true};
    // The feedback keeps its moves with English piece letters while the banner is asked for
    // French. The expected headline is therefore built from a copy with translated moves, and it
    // fails if the banner passes the originals on.
    Feedback::AlternativeInfo shown = alternative;
    shown.playedSAN = "Cc3";
    shown.studySAN = "Cf3";
    // In these cases the retry hint goes with a wrong move that may be tried again, and the replay
    // hint with one that requires replay. No case shows both.
    struct Case {
        const char* name;
        Feedback feedback;
        AdaptiveColor tint;
        QString symbol;
        QString headline;
        bool wraps, retry, replay;
    } cases[] = {
        {"assisted wins over all",
         {.correct = true, .assisted = true, .alternative = alternative},
         Palette::warning,
         "lightbulb.fill",
         "Solution montrée — l'exercice reste à revoir",
         true,
         false,
         false},
        {"assisted and wrong",
         {.correct = false, .assisted = true},
         Palette::warning,
         "lightbulb.fill",
         "Solution montrée — l'exercice reste à revoir",
         true,
         true,
         false},
        {"accepted alternative",
         {.correct = true, .alternative = alternative},
         Palette::accent,
         "arrow.triangle.branch",
         TrainingController::alternativeText(shown),
         true,
         false,
         false},
        {"refused alternative",
         {.correct = false, .alternative = alternative},
         Palette::warning,
         "arrow.triangle.branch",
         TrainingController::alternativeText(shown),
         true,
         true,
         false},
        {"correct",
         {.correct = true},
         Palette::success,
         "checkmark.circle.fill",
         "Correct !",
         false,
         false,
         false},
        {"revealed",
         {.correct = false, .expectedSAN = "Nf3", .requiresReplay = true},
         Palette::danger,
         "xmark.circle.fill",
         "Attendu : Cf3",
         false,
         false,
         true},
        {"wrong",
         {.correct = false},
         Palette::danger,
         "xmark.circle.fill",
         "Raté — cherche encore",
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The style is given explicitly, so the expected French letters don't depend on a default
        // or a user setting.
        const Banner banner = bannerFor(c.feedback, NotationStyle::Style::french);
        EXPECT_TRUE(sameColor(banner.tint, c.tint));
        EXPECT_EQ(banner.symbol, c.symbol);
        EXPECT_EQ(banner.headline, c.headline);
        EXPECT_EQ(banner.wrapsHeadline, c.wraps);
        EXPECT_EQ(banner.showsRetryHint, c.retry);
        EXPECT_EQ(banner.showsReplayHint, c.replay);
    }
}

// Each feedback is rendered in both notations from the same stored move, so translation has to
// happen when the banner is built and not when the move is recorded.
TEST(TrainingScreenModel, TheBannerWritesItsMovesInTheUsersNotationAndSkipsAnEmptyComment) {
    // The promotion piece is translated too, while the file letter, capture and check signs stay:
    // exd8=Q+ becomes exd8=D+. requiresReplay is not set here, so it is the expected move that
    // brings up this headline.
    const Feedback revealed{.correct = false, .expectedSAN = "exd8=Q+", .comment = QString()};
    EXPECT_EQ(bannerFor(revealed, NotationStyle::Style::french).headline, "Attendu : exd8=D+");
    EXPECT_EQ(bannerFor(revealed, NotationStyle::Style::english).headline, "Attendu : exd8=Q+");
    EXPECT_TRUE(bannerFor(revealed, NotationStyle::Style::french).comment.isEmpty());
    // Both moves of an alternative appear in the sentence, the one played and the study's own, and
    // each has to be translated.
    const Feedback::AlternativeInfo knight{"Nc3", "Nf3", TrainingSession::AlternativeQuality::playable, true};
    const Feedback alternative{.correct = true, .alternative = knight};
    EXPECT_EQ(bannerFor(alternative, NotationStyle::Style::french).headline,
              "Cc3 est jouable — Cf3 est un peu meilleur, on continue dessus");
    EXPECT_EQ(bannerFor(alternative, NotationStyle::Style::english).headline,
              "Nc3 est jouable — Nf3 est un peu meilleur, on continue dessus");
    const Feedback commented{.correct = true, .comment = "Le plan classique"};
    EXPECT_EQ(bannerFor(commented, NotationStyle::Style::french).comment, "Le plan classique");
}

// Two flags drive separate parts of the card. A retried line changes the tint and symbol, and the
// last line changes the button. The subtitle depends on both, and being last wins: with both flags
// set it says that this was the last one instead of promising that the line comes back.
TEST(TrainingScreenModel, TheLineEndCardSaysWhetherTheLineComesBackAndWhatFollows) {
    struct Case {
        bool retried, last;
        AdaptiveColor tint;
        QString symbol, subtitle, button;
    } cases[] = {
        {false, false, Palette::success, "flag.checkered.circle.fill", "Bien joué.", "Continuer"},
        {true, false, Palette::accent, "arrow.uturn.left.circle.fill",
         "Un coup manqué : elle vous sera reproposée.", "Continuer"},
        {true, true, Palette::accent, "arrow.uturn.left.circle.fill", "C'était la dernière.",
         "Voir le bilan"},
        {false, true, Palette::success, "flag.checkered.circle.fill", "C'était la dernière.",
         "Voir le bilan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.retried) + std::to_string(c.last));
        const LineEnd card = lineEndFor({c.retried, c.last});
        EXPECT_TRUE(sameColor(card.tint, c.tint));
        EXPECT_EQ(card.symbol, c.symbol);
        EXPECT_EQ(card.subtitle, c.subtitle);
        EXPECT_EQ(card.mainButton, c.button);
    }
}

// An exercise gets neither options nor a prompt. For studies and folders, an analysis enables the
// options and removes the prompt. Without one the prompt stays, and its action depends on the
// rest: a button for a single study that can be analysed, progress while running, and nothing for
// a folder or when no analyser is available.
TEST(TrainingScreenModel, TheSetUpRowsFollowTheKindOfDrillAndItsAnalysis) {
    using Kind = TrainingScreenModel::Setup::Kind;
    using Action = TrainingScreenModel::Setup::PromptAction;
    // The phase carries the counts and running is a separate flag. A run that has just started has
    // 0 of 0, and the text then leaves the count out instead of showing 0/0.
    struct Case {
        const char* name;
        bool exercise, folder, analysed, running;
        Phase phase;
        bool canAnalyse;
        Kind kind;
        bool enabled, prompt;
        Action action;
        QString progress;
    } cases[] = {
        {"exercise", true, false, false, false, Phase::idle(), true, Kind::exercise, false, false,
         Action::none, ""},
        {"study, nothing yet", false, false, false, false, Phase::idle(), true, Kind::study, false, true,
         Action::analyseButton, ""},
        {"study, analysed", false, false, true, false, Phase::idle(), true, Kind::study, true, false,
         Action::none, ""},
        {"study, no analyser", false, false, false, false, Phase::idle(), false, Kind::study, false, true,
         Action::none, ""},
        {"study, just started", false, false, false, true, Phase::running(0, 0), true, Kind::study, false,
         true, Action::progress, "Analyse des branches…"},
        {"study, running", false, false, false, true, Phase::running(12, 40), true, Kind::study, false, true,
         Action::progress, "Analyse des branches — 12/40"},
        {"folder, nothing yet", false, true, false, false, Phase::idle(), true, Kind::folder, false, true,
         Action::none, ""},
        {"folder, one analysed", false, true, true, false, Phase::idle(), true, Kind::folder, true, false,
         Action::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is the screen model's own function, reached through the using directive. The
        // fixture of the same name lives in the test namespace and has to be qualified, as the
        // controller tests below do.
        const TrainingScreenModel::Setup setup =
            setupFor(c.exercise, c.folder, c.analysed, c.running, c.phase, c.canAnalyse);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(setup.analysisOptionsEnabled, c.enabled);
        EXPECT_EQ(setup.showsPrompt, c.prompt);
        EXPECT_EQ(setup.promptAction, c.action);
        EXPECT_EQ(setup.progressText, c.progress);
    }
    // Asked for outside a run, the text falls back to the form without a count.
    EXPECT_EQ(progressText(Phase::idle()), "Analyse des branches…");
    EXPECT_EQ(
        scopeExplanation(TrainingScope::everything),
        "Théorie et punitions. Les lignes où votre camp joue un coup que l'étude condamne restent écartées.");
    EXPECT_EQ(scopeLabel(TrainingScope::punishments), "Punitions");
}

// Holds what a controller needs to live. The order of the members matters: performance is built
// from the directory, and the controller, which is given a pointer to performance, is declared
// last so that it is destroyed first.
struct ControllerRig {
    test::TempDir dir;
    RepertoirePerformance performance{dir.path()};
    test::TrainingClock clock;
    std::unique_ptr<TrainingController> controller;

    // The pointer has to be put into the setup before the setup is moved into the controller.
    // Calling this again destroys the previous controller, so a reference returned earlier must
    // not be used after that.
    TrainingController& open(TrainingController::Setup setup) {
        setup.performance = &performance;
        controller = std::make_unique<TrainingController>(std::move(setup), clock.services());
        return *controller;
    }
};

// Choosing Black before the start already turns the board, though no move can be made: the tap,
// drop and drag callbacks are left empty, which is how the board knows not to answer.
TEST(TrainingScreenModel, BeforeTheStartTheBoardIsTheDimmedStartTurnedToTheTrainedSideAndAnswersNothing) {
    ControllerRig rig;
    TrainingController& c = rig.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 *")));
    c.setChosenColor(chess::Color::black);
    EXPECT_EQ(panelFor(c), Panel::setup);
    EXPECT_FALSE(countersFor(c));
    const BoardInputs before = boardInputsFor(c);
    EXPECT_FALSE(boardIsLive(c));
    EXPECT_EQ(before.position, chess::Position::standard());
    EXPECT_TRUE(before.flipped);
    EXPECT_FALSE(before.onSquareTapped || before.onPieceDropped || before.onPieceDragStarted);
    EXPECT_EQ(before.navigationSequence, 0);
    EXPECT_EQ(before.labelSize, 16);
}

// The variation on move two makes this a study of two lines sharing their first moves, hence the 2
// in the counter.
TEST(TrainingScreenModel, WhileDrillingTheCountersAndBoardFollowTheSession) {
    ControllerRig rig;
    TrainingController& c = rig.open(test::setupFor(test::trainingStudy("1. e4 e5 2. Nf3 (2. Bc4) *")));
    c.start();
    ASSERT_EQ(panelFor(c), Panel::drill);
    EXPECT_EQ(countersFor(c), (Counters{"Ligne 1 / 2", "0/0"}));
    BoardInputs live = boardInputsFor(c);
    EXPECT_TRUE(boardIsLive(c));
    EXPECT_FALSE(live.flipped);
    ASSERT_TRUE(live.onPieceDropped);
    // The drop goes through the callback the board would call, not straight to the controller, so
    // the wiring is tested too. Black's reply is a scheduled step and is played when the pending
    // steps run.
    live.onPieceDropped(test::sq("e2"), test::sq("e4"));
    rig.clock.runPending();
    // The inputs read before the drop still describe the old position, so they are fetched again.
    // One correct move out of one is counted, as the reply is not the user's, while the navigation
    // sequence reaches 2 for the two moves made.
    live = boardInputsFor(c);
    EXPECT_EQ(countersFor(c), (Counters{"Ligne 1 / 2", "1/1"}));
    EXPECT_EQ(live.lastMoveFrom, test::sq("e7")) << "the opponent's reply";
    EXPECT_EQ(live.lastMoveTo, test::sq("e5"));
    EXPECT_EQ(live.navigationSequence, 2);
}

// The header counts the exercise on the board: its end still shows it, the
// next is counted once it starts.
TEST(TrainingScreenModel, AnExerciseSessionCountsExercisesAndTheCountersGoAtTheEnd) {
    // Each exercise has a single move, Qd4, so one drop finishes it. Three documents are used so
    // that the count passes through a first, a middle and a last exercise.
    ControllerRig rig;
    const QString fen = QStringLiteral("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    TrainingController& c = rig.open(
        test::folderSetupFor({test::trainingStudy("1. Qd4 *", fen), test::trainingStudy("1. Qd4 *", fen),
                              test::trainingStudy("1. Qd4 *", fen)},
                             true));
    c.start();
    for (const char* number : {"1", "2", "3"}) {
        const QString shown = QStringLiteral("Exercice ") + number + QStringLiteral(" / 3");
        EXPECT_EQ(countersFor(c)->progress, shown);
        c.handleDrop(test::sq("d1"), test::sq("d4"));
        // The end of the line is reached through the scheduled steps, so without this call there
        // would be no transition to look at.
        rig.clock.runPending();
        ASSERT_TRUE(c.lineTransition());
        EXPECT_EQ(countersFor(c)->progress, shown) << "the exercise just ended is still on the board";
        // The last transition is left in place so that it can be checked after the loop. For the
        // others, continuing starts the next exercise and moves the count on, for example from 1 /
        // 3 to 2 / 3.
        if (!c.lineTransition()->wasLast)
            c.continueAfterLineEnd();
    }
    EXPECT_TRUE(c.lineTransition()->wasLast);
    // The finished line can still be reviewed at this point, before continuing leads to the
    // summary.
    EXPECT_TRUE(canReviewLine(c));
    // Continuing after the last exercise ends the session: the summary replaces the drill, the
    // counters disappear and the board loses its callbacks again, as before the start.
    c.continueAfterLineEnd();
    EXPECT_EQ(panelFor(c), Panel::summary);
    EXPECT_FALSE(countersFor(c));
    EXPECT_FALSE(boardIsLive(c));
    EXPECT_FALSE(boardInputsFor(c).onSquareTapped);
}

} // namespace
} // namespace corvane
