/*
 * Turns session states, counts and verdicts into the French texts, colours and flags that the
 * training widgets display. The functions keep no state and touch no widget: the result depends on
 * the arguments, and an empty optional means that there is no card to show. The exerciseSession
 * flag switches the wording between exercises and study lines, and in the report it also decides
 * between moves and replay buttons.
 */
#include "app/training/TrainingPanelsModel.h"

#include "app/look/Palette.h"
#include "app/movelist/StudyBadges.h"
#include "core/analysis/EvalFormat.h"
#include "core/model/MoveLabels.h"

#include <algorithm>

namespace corvane::TrainingPanelsModel {

namespace {

QString sideName(chess::Color color) {
    return color == chess::Color::white ? QStringLiteral("Blancs") : QStringLiteral("Noirs");
}

// Winning and better share one colour here; outcomeCardFor() tells them apart by opacity. Losing
// leaves the switch and takes the danger colour at the end, which also gives every path a return
// value.
AdaptiveColor outcomeColor(StudyLineOutcome outcome) {
    switch (outcome) {
    case StudyLineOutcome::winning:
    case StudyLineOutcome::better:
        return Palette::success;
    case StudyLineOutcome::equal:
        return Palette::textTertiary;
    case StudyLineOutcome::worse:
        return Palette::warning;
    case StudyLineOutcome::losing:
        break;
    }
    return Palette::danger;
}

} // namespace

QString percentText(int percent) {
    return QString::number(percent) + QStringLiteral(" %");
}

// The trained side matters only on the user's turn, and skippingKnownMove only on the opponent's;
// the other states ignore both. The finished state takes the return after the switch.
Status statusFor(TrainingSession::State state, chess::Color trained, bool skippingKnownMove) {
    using State = TrainingSession::State;
    const QString waiting = QStringLiteral("ellipsis");
    switch (state) {
    case State::userToMove:
        return {QStringLiteral("hand.point.up.left.fill"), Palette::accent,
                QStringLiteral("À vous de jouer (%1)").arg(sideName(trained))};
    case State::opponentToMove:
        return {waiting, Palette::textTertiary,
                skippingKnownMove ? QStringLiteral("Déjà su — on passe") : QStringLiteral("Coup adverse…")};
    case State::lineCompleted:
        return {waiting, Palette::textTertiary, QStringLiteral("Ligne terminée !")};
    case State::finished:
        break;
    }
    return {waiting, Palette::textTertiary, QStringLiteral("Terminé.")};
}

// Level 0 or below offers a first hint, levels 1 and 2 offer more, and from level 3 on the button
// offers to reveal the move.
QString hintButtonText(int hintLevel) {
    if (hintLevel <= 0)
        return QStringLiteral("Indice");
    return hintLevel >= 3 ? QStringLiteral("Révéler") : QStringLiteral("Plus d'indice");
}

bool hintEnabled(TrainingSession::State state) {
    return state == TrainingSession::State::userToMove;
}

QString lineProgressText(int lineNumber, int totalLines) {
    // Chaining arg() is harmless with numbers, since a number put in for %1 cannot contain a
    // marker for the next call: 3 and 12 give "3 / 12".
    return QStringLiteral("%1 / %2").arg(lineNumber).arg(totalLines);
}

// The accuracy is taken as given and not worked out from the two card counts. The rows come in a
// fixed order, so a caller that goes by index finds the line at 0, the correct moves at 1 and the
// accuracy at 2.
std::vector<Row> progressRows(bool exerciseSession, int lineNumber, int totalLines, int cardsCorrect,
                              int cardsSeen, int accuracyPercent) {
    return {
        {exerciseSession ? QStringLiteral("Exercice") : QStringLiteral("Ligne"),
         lineProgressText(lineNumber, totalLines)},
        {QStringLiteral("Coups corrects"), QStringLiteral("%1 / %2").arg(cardsCorrect).arg(cardsSeen)},
        {QStringLiteral("Précision"), percentText(accuracyPercent)},
    };
}

// The sources are tried in order of strength: a finished game on the board, then the study's
// verdict, then the engine's score. With none of the three there is no card, even though the point
// of view has already been filled in.
std::optional<OutcomeCard> outcomeCardFor(const std::optional<StudyLineVerdict>& verdict,
                                          const std::optional<QString>& lineEndEval, chess::Color trained,
                                          std::optional<TrainingController::LineEndResult> result) {
    OutcomeCard card;
    card.pointOfView = QStringLiteral("Point de vue : ") + sideName(trained);
    if (result) {
        using Result = TrainingController::LineEndResult;
        card.isVerdict = true;
        // Both kinds of mate get the same text here; the colour and the outcome text below say
        // which side was mated.
        card.evalText = EvalFormat::text(*result == Result::stalemate ? EvalFormat::Finish::stalemate
                                                                      : EvalFormat::Finish::checkmate);
        // A stalemate has no StudyLineOutcome, so it stays empty here and takes the neutral colour
        // and "(nulle)" below.
        const std::optional<StudyLineOutcome> outcome =
            *result == Result::traineeMates     ? std::optional(StudyLineOutcome::winning)
            : *result == Result::traineeIsMated ? std::optional(StudyLineOutcome::losing)
                                                : std::nullopt;
        card.color = outcome ? outcomeColor(*outcome) : Palette::textTertiary;
        card.outcomeText = QStringLiteral("(") +
                           (outcome ? studyLineOutcomeLabel(*outcome) : QStringLiteral("nulle")) +
                           QStringLiteral(")");
        // The study's warning about the opponent's mistakes still holds.
        card.showsPunishment = verdict && verdict->worstOpponentLoss >= StudyLineVerdict::mistakeThreshold;
        return card;
    }
    if (verdict) {
        card.isVerdict = true;
        card.color = outcomeColor(verdict->outcome);
        // Better is drawn at 0.75 of the colour it shares with winning; the other outcomes keep
        // full opacity.
        card.colorOpacity = verdict->outcome == StudyLineOutcome::better ? 0.75 : 1;
        card.evalText = StudyBadges::evaluationText(verdict->finalEval);
        card.outcomeText =
            QStringLiteral("(") + studyLineOutcomeLabel(verdict->outcome) + QStringLiteral(")");
        // The threshold itself counts as a mistake, as it does in the branch for a finished game.
        card.showsPunishment = verdict->worstOpponentLoss >= StudyLineVerdict::mistakeThreshold;
        return card;
    }
    if (!lineEndEval)
        return std::nullopt;
    // The engine's score alone is no verdict: isVerdict and showsPunishment stay false and the
    // outcome text stays empty.
    card.color = Palette::textTitle;
    card.evalText = *lineEndEval;
    return card;
}

// The text names what a click will do, not the present state: while the moves are shown it offers
// to hide them.
QString movesSwitchText(bool showTree) {
    return showTree ? QStringLiteral("Masquer les coups joués") : QStringLiteral("Afficher les coups joués");
}

QString movesSwitchSymbol(bool showTree) {
    return showTree ? QStringLiteral("list.bullet.indent") : QStringLiteral("list.bullet");
}

// Both sources and a title are needed for a card. A missing file name does not prevent one; it is
// passed on as an empty optional.
std::optional<StudyCard> studyCardFor(bool hasSources, bool exerciseSession,
                                      const std::optional<QString>& title, chess::Color trained,
                                      const std::optional<QString>& fileName) {
    if (!hasSources || !title)
        return std::nullopt;
    return StudyCard{exerciseSession ? QStringLiteral("EXERCICE EN COURS") : QStringLiteral("ÉTUDE EN COURS"),
                     *title, sideName(trained), fileName};
}

// Step 0 is the position before the first move, so a line of 5 moves has steps 0 to 5. At step 0
// only forward is possible, at step 5 only back, and a line without moves allows neither. The
// next-line button needs at least two engine lines, as there is nothing to switch to with one.
ReviewBar reviewBarFor(int step, int moveCount, int engineLineCount) {
    return {QStringLiteral("Coup %1 / %2").arg(step).arg(moveCount), step >= 1, step < moveCount,
            engineLineCount >= 2};
}

QString keyTooltip(const QString& text, const ShortcutBinding& binding) {
    return text + QStringLiteral(" (") + binding.displayString() + QStringLiteral(")");
}

std::vector<Row> summaryRows(bool exerciseSession, int totalLines, int cardsSeen, int cardsCorrect,
                             int accuracyPercent, int toReview) {
    return {
        {exerciseSession ? QStringLiteral("Exercices") : QStringLiteral("Lignes"),
         QString::number(totalLines)},
        {QStringLiteral("Coups joués"), QString::number(cardsSeen)},
        {QStringLiteral("Correct"), QString::number(cardsCorrect)},
        {QStringLiteral("Précision"), percentText(accuracyPercent)},
        {exerciseSession ? QStringLiteral("À revoir") : QStringLiteral("Lignes à revoir"),
         QString::number(toReview)},
    };
}

// A revealed move gets the lightbulb in the warning colour, any other item the cross in the danger
// colour. The moves are filled in only outside an exercise session and when the item has a leaf;
// the replay button needs an exercise session and a study id.
ReportRow reportRowFor(const TrainingSession::ReportItem& item, bool exerciseSession,
                       NotationStyle::Style style) {
    ReportRow row;
    row.symbol = item.revealed ? QStringLiteral("lightbulb.fill") : QStringLiteral("xmark.circle.fill");
    row.tint = item.revealed ? Palette::warning : Palette::danger;
    row.title = item.title;
    if (!exerciseSession && item.leaf)
        row.moves = pathText(*item.leaf, style);
    row.replayButton = exerciseSession && item.studyID;
    return row;
}

// This is the same condition as the replay button in reportRowFor(), so the offer appears exactly
// when at least one row has its own button. An empty report gives false.
bool offersReplayAll(const std::vector<TrainingSession::ReportItem>& report, bool exerciseSession) {
    return exerciseSession &&
           std::any_of(report.begin(), report.end(),
                       [](const TrainingSession::ReportItem& item) { return item.studyID; });
}

} // namespace corvane::TrainingPanelsModel
