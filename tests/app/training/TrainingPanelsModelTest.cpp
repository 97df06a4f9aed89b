/*
 * Pins the French texts, symbols, colours and button states that the training side panels derive
 * from plain figures, verdicts and report items. Most tests hand values straight to a model
 * function and compare the returned row, card or status, so no drill is started. Two of them need
 * real moves and read a study from movetext first: one runs the tree analysis over it, the other
 * takes a line's last node for the report. The tests share no state, and the strings are compared
 * in full, so a change of wording in the model has to be matched here.
 */
#include "app/training/TrainingPanelsModel.h"
#include "app/look/Palette.h"
#include "app/movelist/StudyBadges.h"
#include "app/training/TrainingFixtures.h"
#include "core/studies/StudyTreeFixtures.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace TrainingPanelsModel;
using State = TrainingSession::State;

// Compares the light and the dark variant, so two colours that agree in a single scheme still
// count as different.
bool sameColor(AdaptiveColor a, AdaptiveColor b) {
    return a.light == b.light && a.dark == b.dark;
}

// Runs each share through wholePercent and then percentText. The two need opposite care: 99.9 has
// to stay at 99, so that rounding can't announce a perfect score, yet 29 out of 50 has to read 58
// although the double product falls just under it, where a bare cast would give 57.
TEST(TrainingPanelsModel, PercentagesAreTruncated) {
    const std::pair<double, const char*> cases[] = {
        {100, "100 %"},
        {99.9, "99 %"},
        {66.67, "66 %"},
        {66.5, "66 %"},
        {0, "0 %"},
        // Shares of counts as a session computes them: 93.5, and 58 that comes out a hair below.
        {29.0 / 31.0 * 100, "93 %"},
        {29.0 / 50.0 * 100, "58 %"}};
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(percentText(TrainingSession::wholePercent(percent)), text) << percent;
}

// The trained colour shows in the text while the user is to move, and the skipping flag separates
// the two texts for the opponent's turn: a move passed over because it is known, or a reply being
// waited for. The hint button is enabled in the userToMove rows and disabled in the others, so a
// hint can't be asked for while the line moves by itself.
TEST(TrainingPanelsModel, TheStatusAndHintButtonFollowTheSessionState) {
    struct Case {
        State state;
        chess::Color trained;
        bool skipping;
        QString symbol, text;
        bool hint;
    } cases[] = {
        {State::userToMove, chess::Color::white, false, "hand.point.up.left.fill", "À vous de jouer (Blancs)",
         true},
        {State::userToMove, chess::Color::black, false, "hand.point.up.left.fill", "À vous de jouer (Noirs)",
         true},
        {State::opponentToMove, chess::Color::white, true, "ellipsis", "Déjà su — on passe", false},
        {State::opponentToMove, chess::Color::white, false, "ellipsis", "Coup adverse…", false},
        {State::lineCompleted, chess::Color::white, false, "ellipsis", "Ligne terminée !", false},
        {State::finished, chess::Color::white, false, "ellipsis", "Terminé.", false},
    };
    for (const Case& c : cases) {
        const Status status = statusFor(c.state, c.trained, c.skipping);
        EXPECT_EQ(status.symbol, c.symbol);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(hintEnabled(c.state), c.hint) << c.text.toStdString();
    }
    // The label depends on how many hints were already given: the first offer at 0, the same
    // wording for 1 and 2, and the reveal at 3. Both edges of the middle range are checked, so
    // shifting a threshold by one fails here.
    EXPECT_EQ(hintButtonText(0), "Indice");
    EXPECT_EQ(hintButtonText(1), "Plus d'indice");
    EXPECT_EQ(hintButtonText(2), "Plus d'indice");
    EXPECT_EQ(hintButtonText(3), "Révéler");
}

// The percentage is an argument, not worked out from the counts beside it, so 0 / 0 can stand next
// to 100 % with no division by zero.
TEST(TrainingPanelsModel, ProgressRowsAtTheStartOfADrill) {
    EXPECT_EQ(progressRows(false, 1, 7, 0, 0, 100),
              (std::vector<Row>{{"Ligne", "1 / 7"}, {"Coups corrects", "0 / 0"}, {"Précision", "100 %"}}));
    // In an exercise session the first row changes its label. The 77 passed in is 7 correct out of
    // 9, or 77.8, cut down to a whole number.
    EXPECT_EQ(progressRows(true, 3, 10, 7, 9, 77).front(), (Row{"Exercice", "3 / 10"}));
    EXPECT_EQ(lineProgressText(7, 7), "7 / 7");
}

// Walks through the three sources of the card in order: a verdict, then the engine's text, then
// nothing at all. The engine score is passed along with the first verdict to prove that the
// verdict wins when both exist.
TEST(TrainingPanelsModel, TheOutcomeCardShowsTheVerdictElseTheEngineScore) {
    StudyLineVerdict verdict;
    // The first value is a score in hundredths of a pawn, so 120 reads +1.2; the second is the
    // mate count, left unset here. Black is the trained side, yet the sign is not turned round:
    // the card prints the verdict's score as it stands and names the point of view separately.
    verdict.finalEval = {120.0, std::nullopt};
    verdict.outcome = StudyLineOutcome::better;
    // The punishment notice starts at a loss of exactly 15. The second verdict uses 14.9 to show
    // that anything just below leaves it out.
    verdict.worstOpponentLoss = 15;
    auto card = outcomeCardFor(verdict, QStringLiteral("+3.0"), chess::Color::black);
    // The assertion stops the test if no card came back, because the lines after it dereference
    // the optional.
    ASSERT_TRUE(card && card->isVerdict);
    EXPECT_TRUE(sameColor(card->color, Palette::success));
    EXPECT_EQ(card->colorOpacity, 0.75);
    EXPECT_EQ(card->evalText, "+1.2");
    EXPECT_EQ(card->outcomeText, "(mieux)");
    EXPECT_EQ(card->pointOfView, "Point de vue : Noirs");
    EXPECT_TRUE(card->showsPunishment);

    verdict.worstOpponentLoss = 14.9;
    verdict.finalEval = {};
    verdict.outcome = StudyLineOutcome::losing;
    card = outcomeCardFor(verdict, std::nullopt, chess::Color::white);
    EXPECT_FALSE(card->showsPunishment);
    EXPECT_EQ(card->evalText, "—") << "a verdict without a score";
    EXPECT_TRUE(sameColor(card->color, Palette::danger));

    // Without a verdict the engine's text is copied unchanged and the card is marked as not being
    // a verdict. With neither source there is no card, which is an empty optional and not a card
    // with a dash.
    card = outcomeCardFor(std::nullopt, QStringLiteral("-0.4"), chess::Color::white);
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVerdict);
    EXPECT_EQ(card->evalText, "-0.4");
    EXPECT_FALSE(outcomeCardFor(std::nullopt, std::nullopt, chess::Color::white));
}

TEST(TrainingPanelsModel, AMateOrStalemateOnTheBoardOutranksTheVerdictsScore) {
    using Result = TrainingController::LineEndResult;
    // The study's analysis may score a mated position as a mate still to come.
    StudyLineVerdict verdict;
    // No score, and a mate count of -1 for the same final position. If this value were read, the
    // card would show a mate in one instead of the mate already on the board.
    verdict.finalEval = {std::nullopt, -1};
    verdict.outcome = StudyLineOutcome::losing;
    verdict.worstOpponentLoss = 20;
    struct Case {
        Result result;
        const char* text;
        const char* outcome;
        AdaptiveColor color;
    };
    // The result alone picks the text, the word in brackets and the colour. The verdict says
    // losing in each round, so the winning and drawn rows would fail if its outcome leaked
    // through.
    for (const Case& end : {Case{Result::traineeMates, "Mat", "(gagnant)", Palette::success},
                            Case{Result::traineeIsMated, "Mat", "(perdant)", Palette::danger},
                            Case{Result::stalemate, "Pat", "(nulle)", Palette::textTertiary}}) {
        SCOPED_TRACE(end.text);
        // Each result is tried with a study verdict and without one. The engine text is passed
        // both times and has to lose as well, and the card counts as a verdict even when the study
        // gave none.
        for (const std::optional<StudyLineVerdict>& study :
             {std::optional(verdict), std::optional<StudyLineVerdict>()}) {
            const auto card = outcomeCardFor(study, QStringLiteral("-M1"), chess::Color::white, end.result);
            ASSERT_TRUE(card && card->isVerdict);
            EXPECT_EQ(card->evalText, end.text);
            EXPECT_EQ(card->outcomeText, end.outcome);
            EXPECT_TRUE(sameColor(card->color, end.color));
            // The warning comes from the verdict's loss of 20, above the limit of 15, and not from
            // the result on the board. It therefore stays when a verdict is given and is absent
            // otherwise.
            EXPECT_EQ(card->showsPunishment, study.has_value()) << "the study's warning stays";
        }
    }
}

// Before the line is played, its box and the move list's badge read the
// result the line ends in, as the end of the drill does, not a mate to come.
TEST(TrainingPanelsModel, ALineThatEndsInMateOrStalemateReadsItsResultFromItsStart) {
    // The same mating line is read for White and for Black, so the outcome has to turn with the
    // trained side while the text stays the same.
    struct Case {
        const char* name;
        QString moves;
        QString fen;
        QStringList path;
        chess::Color trained;
        const char* text;
        const char* outcome;
    };
    const QString foolsMate = QStringLiteral("1. f3 e5 2. g4 Qh4# *");
    const QStringList mated{"f3", "e5", "g4", "Qh4#"};
    // After Qf7 the black king on h8 is not in check, but g8, g7 and h7 are all covered, so Black
    // has no move.
    const QString stalemate = QStringLiteral("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    for (const Case& c : {Case{"mated", foolsMate, {}, mated, chess::Color::white, "Mat", "(perdant)"},
                          Case{"mating", foolsMate, {}, mated, chess::Color::black, "Mat", "(gagnant)"},
                          Case{"stalemate",
                               QStringLiteral("1. Qf7 *"),
                               stalemate,
                               {"Qf7"},
                               chess::Color::white,
                               "Pat",
                               "(égal)"}}) {
        SCOPED_TRACE(c.name);
        const auto study = test::studyOf(c.moves, c.fen);
        // Nothing is entered in this table, so the analysis finds no engine score and has to take
        // the result from the final position itself.
        test::EvalTable table;
        const auto analysis = StudyTreeAnalyzer::analyze(*study->root(), c.trained, 13, table.lookup());
        const auto verdict = analysis.lineVerdict(*test::nodeAt(*study, c.path));
        ASSERT_TRUE(verdict);
        // No line-end result is passed here, unlike in the previous test, so the text must come
        // from the verdict. This is also why a stalemate reads as equal and not as drawn.
        const auto card = outcomeCardFor(verdict, std::nullopt, c.trained);
        ASSERT_TRUE(card && card->isVerdict);
        EXPECT_EQ(card->evalText, c.text);
        EXPECT_EQ(card->outcomeText, c.outcome);
        // The badge is built from the same verdict as the card and puts the result in its last
        // part, so both places have to agree.
        const PaintedItem badge = StudyBadges::lineBadge(*verdict, c.trained, false, 1, ColorScheme::light);
        EXPECT_EQ(badge.parts.back().text, c.text);
        EXPECT_TRUE(badge.tooltip.startsWith(QStringLiteral("Fin de ligne : ") + c.text))
            << badge.tooltip.toStdString();
    }
}

// The card needs its first flag and a title; without either one there is no card. The file name is
// optional and its absence does not hide the card.
TEST(TrainingPanelsModel, TheStudyCardShowsOnlyInAFolderDrillOrExerciseSessionWithATitle) {
    EXPECT_EQ(studyCardFor(true, false, QStringLiteral("Najdorf"), chess::Color::black,
                           QStringLiteral("najdorf.pgn")),
              (StudyCard{"ÉTUDE EN COURS", "Najdorf", "Noirs", QStringLiteral("najdorf.pgn")}));
    EXPECT_EQ(studyCardFor(true, false, QStringLiteral("Najdorf"), chess::Color::white, std::nullopt),
              (StudyCard{"ÉTUDE EN COURS", "Najdorf", "Blancs", std::nullopt}));
    // An exercise session names the exercise on the board, not a study.
    EXPECT_EQ(studyCardFor(true, true, QStringLiteral("01 — Fourchette"), chess::Color::white, std::nullopt),
              (StudyCard{"EXERCICE EN COURS", "01 — Fourchette", "Blancs", std::nullopt}));
    EXPECT_FALSE(studyCardFor(false, false, QStringLiteral("Najdorf"), chess::Color::white, std::nullopt));
    EXPECT_FALSE(studyCardFor(true, false, std::nullopt, chess::Color::white, std::nullopt));
}

// When the pointer slides from one chip to the next, the exit of the first can arrive after the
// entry of the second. Leaving therefore clears the preview just when the id is the current one:
// after entering a then b, leaving a keeps b open, and leaving b closes it.
TEST(TrainingPanelsModel, ALateExitLeavesTheNextChipsPreviewOpen) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    PreviewHover hover;
    hover.enter(a);
    hover.enter(b);
    hover.leave(a);
    EXPECT_EQ(hover.current(), b);
    hover.leave(b);
    EXPECT_FALSE(hover.current());
}

// Both ends of a 14-move line are checked: step 0 can't go back and step 14 can't go forward. The
// next-line button depends on the third figure, present at 3 and gone at 1.
TEST(TrainingPanelsModel, TheReviewBarsButtonsFollowTheStep) {
    const ReviewBar start = reviewBarFor(0, 14, 3);
    EXPECT_EQ(start.stepText, "Coup 0 / 14");
    EXPECT_FALSE(start.canStepBack);
    EXPECT_TRUE(start.canStepForward && start.showsNextLine);
    const ReviewBar end = reviewBarFor(14, 14, 1);
    EXPECT_TRUE(end.canStepBack);
    EXPECT_FALSE(end.canStepForward || end.showsNextLine);
    EXPECT_EQ(keyTooltip("Reculer d'un coup", ShortcutBinding("left", 1)), "Reculer d'un coup (Maj+←)");
}

// The kind of session changes the wording of the first and last rows, not their order. 8 correct
// out of 12 is 66.67, given here already cut to 66.
TEST(TrainingPanelsModel, TheSummaryLabelsFollowTheKindOfSession) {
    EXPECT_EQ(summaryRows(true, 10, 12, 8, 66, 3), (std::vector<Row>{{"Exercices", "10"},
                                                                     {"Coups joués", "12"},
                                                                     {"Correct", "8"},
                                                                     {"Précision", "66 %"},
                                                                     {"À revoir", "3"}}));
    // A drill that ended before a move was played still gets its rows, with 100 % in the fourth
    // one.
    const auto lines = summaryRows(false, 2, 0, 0, 100, 0);
    EXPECT_EQ(lines.front().label, "Lignes");
    EXPECT_EQ(lines.back(), (Row{"Lignes à revoir", "0"}));
    EXPECT_EQ(lines[3].value, "100 %");
}

// A replay button needs two things at once: an exercise session and an item with an id. The symbol
// is independent of both and follows the last two flags, failed and revealed.
TEST(TrainingPanelsModel, ReplayButtonsExistOnlyForExercisesWithAFile) {
    const TrainingSession::ReportItem withFile{0, QUuid::createUuid(), "A", true, true};
    const TrainingSession::ReportItem without{1, std::nullopt, "B", true, false};
    EXPECT_EQ(reportRowFor(withFile, true).symbol, "lightbulb.fill") << "failed and revealed shows the bulb";
    EXPECT_TRUE(reportRowFor(withFile, true).replayButton);
    EXPECT_FALSE(reportRowFor(withFile, false).replayButton);
    EXPECT_FALSE(reportRowFor(without, true).replayButton);
    EXPECT_EQ(reportRowFor(without, true).symbol, "xmark.circle.fill");
    // One item that can be replayed is enough to offer the whole replay, even when another has no
    // id.
    EXPECT_TRUE(offersReplayAll({without, withFile}, true));
    EXPECT_FALSE(offersReplayAll({withFile}, false));
    EXPECT_FALSE(offersReplayAll({without}, true));
}

// The row lists the moves from the start of the study to the item's node. Without a style argument
// the piece letters are French, so Nf3 becomes Cf3 and Bb5 becomes Fb5.
TEST(TrainingPanelsModel, AReviewedLineIsNamedByItsStudyAndTheMovesThatLeadToIt) {
    const auto study = test::trainingStudy("1. e4 e5 2. Nf3 Nc6 3. Bb5 *");
    // Starts from a position with Black to move, so the first move must be numbered with an
    // ellipsis and the white move after it takes number 2.
    const auto fromBlack =
        test::trainingStudy("1... c5 2. Nf3 *", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const TrainingSession::ReportItem line{0,     QUuid::createUuid(),     "Repertoire", true,
                                           false, study->mainLine().back()};
    EXPECT_EQ(reportRowFor(line, false).title, "Repertoire");
    EXPECT_EQ(reportRowFor(line, false).moves, "1.e4 e5 2.Cf3 Cc6 3.Fb5");
    EXPECT_EQ(reportRowFor(line, false, NotationStyle::Style::english).moves, "1.e4 e5 2.Nf3 Nc6 3.Bb5");
    EXPECT_EQ(
        reportRowFor({1, std::nullopt, "Sicilienne", true, false, fromBlack->mainLine().back()}, false).moves,
        "1…c5 2.Cf3");
    // An exercise is found by its title: its line is its solution.
    EXPECT_TRUE(reportRowFor(line, true).moves.isEmpty());
}

} // namespace
} // namespace corvane
