/*
 * Turns the state of a training controller into plain values for the screen: which panel to show,
 * how the board is set up, and which texts, symbols and tints to use. The choice of panel comes
 * first, and the board and the counters build on it to know that a running session exists. Where a
 * choice depends on several facts, one overload reads them from the controller and another decides
 * from bare values. The board inputs also carry callbacks that lead back into the controller,
 * which is why that function takes it non-const.
 */
#include "app/training/TrainingScreenModel.h"

#include "app/look/Palette.h"
#include "app/training/TrainingPanelsModel.h"
#include "core/model/GameDocument.h"

#include <QPointer>

namespace corvane::TrainingScreenModel {

Panel panelFor(const TrainingController& controller) {
    const TrainingSession* session = controller.session();
    // The null test has to come first, since the next step dereferences the session. Drill
    // therefore implies a session that exists and is unfinished, and other functions here rely on
    // that.
    if (!session)
        return Panel::setup;
    return session->isFinished() ? Panel::summary : Panel::drill;
}

bool boardIsLive(const TrainingController& controller) {
    return panelFor(controller) == Panel::drill;
}

// Works in two stages: a board that is not live returns early with no handlers set, and a live one
// gets position, highlights, targets and callbacks. Past the early return the session pointer is
// known to be non-null, because a live board means the drill panel.
BoardInputs boardInputsFor(TrainingController& controller) {
    BoardInputs inputs;
    inputs.labelSize = 16;
    const TrainingSession* session = controller.session();
    // Covers both no session and a finished one. Without a session the position and colour come
    // from the set-up; after a finished session the position keeps its default and only the
    // orientation is taken from the session.
    if (!boardIsLive(controller)) {
        // Before the start, the position the first line begins from: an exercise's own.
        if (!session)
            inputs.position = controller.setupPosition();
        const chess::Color trained =
            session ? session->currentTrainedColor() : controller.setupTrainedColor();
        inputs.flipped = trained == chess::Color::black;
        return inputs;
    }
    // The displayed position, when there is one, takes precedence over the session's own. The
    // fallback is evaluated in either case, as an argument of value_or.
    inputs.position = controller.displayedPosition().value_or(session->currentPosition());
    inputs.flipped = session->currentTrainedColor() == chess::Color::black;
    // An explicit highlight wins over the last move played. With neither, or with a node that
    // carries no move, both squares keep their defaults.
    if (const auto highlighted = controller.highlightedMove()) {
        inputs.lastMoveFrom = highlighted->first;
        inputs.lastMoveTo = highlighted->second;
    } else if (const MoveNode::Ptr node = controller.lastPlayedNode()) {
        if (const std::optional<chess::Move> move = node->move()) {
            inputs.lastMoveFrom = move->from;
            inputs.lastMoveTo = move->to;
        }
    }
    // The callbacks are stored in the inputs and may be called after the controller is gone. Each
    // captures this weak pointer by value and then does nothing instead of calling into a dead
    // object.
    const QPointer<TrainingController> weak(&controller);
    // Wraps a member function of the controller in a guarded callback. The generic arguments let
    // one helper serve handlers with different parameter lists.
    const auto call = [weak](auto method) {
        return [weak, method](auto... args) {
            if (weak)
                (weak.data()->*method)(args...);
        };
    };
    const std::optional<int>& step = controller.lineReviewStep();
    // Tests whether a step is present, not its value: step 0 is still a review. In review the
    // taps, drags and drops go to the trial handlers, so they do not reach the handlers that
    // answer the drill.
    if (step) {
        inputs.legalMoveTargets = controller.probeTargets();
        inputs.selectedSquare = controller.probeSelectedSquare();
        inputs.onSquareTapped = call(&TrainingController::handleTrialSquareTap);
        inputs.onPieceDragStarted = call(&TrainingController::handleTrialDragStart);
        inputs.onPieceDropped = call(&TrainingController::handleTrialDrop);
    } else {
        inputs.legalMoveTargets = controller.legalTargets();
        inputs.selectedSquare = controller.selectedSquare();
        inputs.onSquareTapped = call(&TrainingController::handleSquareTap);
        inputs.onPieceDragStarted = call(&TrainingController::handleDragStart);
        inputs.onPieceDropped = call(&TrainingController::handleDrop);
    }
    if (const auto& pending = controller.pendingPromotion()) {
        inputs.promotionSquare = pending->move.to;
        // The picker's colour is the side to move on the board stored with the pending move, not
        // the trained colour, so it also fits trial moves made for the other side.
        inputs.promotionColor = pending->board.position().sideToMove();
    }
    inputs.onPromotionPick = call(&TrainingController::choosePromotion);
    inputs.onPromotionCancel = [weak] {
        if (weak)
            weak->setPendingPromotion(std::nullopt);
    };
    // Adds up progress in the line, the review step and the trial moves, so that one step in any
    // of them changes the number. With cursor 4, step 2 and one trial move it is 7; outside review
    // the step counts as 0.
    inputs.navigationSequence = session->cursor() + step.value_or(0) + controller.reviewProbeSANs().size();
    return inputs;
}

// The order of the tests is the priority. While the user reviews a line that has ended, both flags
// are true and the review bar wins; the line-end card returns once reviewing is false.
BottomPanel bottomPanelFor(bool reviewing, bool lineEnded, bool hasFeedback) {
    if (reviewing)
        return BottomPanel::reviewBar;
    if (lineEnded)
        return BottomPanel::lineEnd;
    if (hasFeedback)
        return BottomPanel::feedback;
    return BottomPanel::none;
}

BottomPanel bottomPanelFor(const TrainingController& controller) {
    return bottomPanelFor(controller.lineReviewStep().has_value(), controller.lineTransition().has_value(),
                          controller.feedback().has_value());
}

std::optional<Counters> countersFor(const TrainingController& controller) {
    if (panelFor(controller) != Panel::drill)
        return std::nullopt;
    // Safe to dereference because the drill panel implies a session. With 3 cards correct out of 5
    // seen, the score reads 3/5.
    const TrainingSession& session = *controller.session();
    const QString word =
        controller.isExerciseSession() ? QStringLiteral("Exercice") : QStringLiteral("Ligne");
    return Counters{word + QLatin1Char(' ') +
                        TrainingPanelsModel::lineProgressText(session.lineNumber(), session.totalLines()),
                    QStringLiteral("%1/%2").arg(session.cardsCorrect()).arg(session.cardsSeen())};
}

// The order of the branches matters, since several fields can be set together. Assistance comes
// first, so a shown solution is announced as such even when the move is correct. An alternative
// comes next and may be right or wrong, which its tint tells. Then come a plain correct move, a
// mistake with the expected move, and a mistake that gives nothing away.
Banner bannerFor(const TrainingController::Feedback& feedback, NotationStyle::Style style) {
    Banner banner;
    if (feedback.assisted) {
        banner.tint = Palette::warning;
        banner.symbol = QStringLiteral("lightbulb.fill");
        banner.headline = QStringLiteral("Solution montrée — l'exercice reste à revoir");
        banner.wrapsHeadline = true;
    } else if (feedback.alternative) {
        banner.tint = feedback.correct ? Palette::accent : Palette::warning;
        banner.symbol = QStringLiteral("arrow.triangle.branch");
        // The session keeps English letters; the sentence shows the user's notation.
        TrainingController::Feedback::AlternativeInfo shown = *feedback.alternative;
        if (style != NotationStyle::Style::english) {
            shown.playedSAN = localizedSAN(shown.playedSAN);
            shown.studySAN = localizedSAN(shown.studySAN);
        }
        banner.headline = TrainingController::alternativeText(shown);
        banner.wrapsHeadline = true;
    } else if (feedback.correct) {
        banner.tint = Palette::success;
        banner.symbol = QStringLiteral("checkmark.circle.fill");
        banner.headline = QStringLiteral("Correct !");
    } else if (feedback.expectedSAN) {
        banner.tint = Palette::danger;
        banner.symbol = QStringLiteral("xmark.circle.fill");
        const QString san = style == NotationStyle::Style::english ? *feedback.expectedSAN
                                                                   : localizedSAN(*feedback.expectedSAN);
        banner.headline = QStringLiteral("Attendu : ") + san;
    } else {
        banner.tint = Palette::danger;
        banner.symbol = QStringLiteral("xmark.circle.fill");
        banner.headline = QStringLiteral("Raté — cherche encore");
    }
    banner.comment = feedback.comment.value_or(QString());
    // Set outside the branches, so it also applies to a wrong alternative or an assisted answer.
    // Once the expected move is known, there is nothing left to search for and the hint stays off.
    banner.showsRetryHint = !feedback.correct && !feedback.expectedSAN;
    banner.showsReplayHint = feedback.requiresReplay;
    return banner;
}

// Tint and symbol depend on the retry alone, while the subtitle looks at the last line first. A
// last line that will be retried thus gets the retry arrow together with the subtitle for the last
// line.
LineEnd lineEndFor(const TrainingController::LineTransition& transition) {
    LineEnd card;
    card.tint = transition.willBeRetried ? Palette::accent : Palette::success;
    card.symbol = transition.willBeRetried ? QStringLiteral("arrow.uturn.left.circle.fill")
                                           : QStringLiteral("flag.checkered.circle.fill");
    if (transition.wasLast)
        card.subtitle = QStringLiteral("C'était la dernière.");
    else if (!transition.willBeRetried)
        card.subtitle = QStringLiteral("Bien joué.");
    else
        card.subtitle = QStringLiteral("Un coup manqué : elle vous sera reproposée.");
    card.mainButton = transition.wasLast ? QStringLiteral("Voir le bilan") : QStringLiteral("Continuer");
    return card;
}

bool canReviewLine(const TrainingController& controller) {
    const TrainingSession* session = controller.session();
    return session && !session->currentLine().empty();
}

// An exercise returns at once with the defaults: no prompt and the analysis options off. Otherwise
// the prompt and the options are opposites, both decided by whether a current analysis exists.
// Under the prompt a running analysis shows progress, and a single study that can be analysed gets
// the button. A folder that is not being analysed shows the warning with no action.
Setup setupFor(bool isExerciseSession, bool isFolderDrill, bool hasCurrentAnalysis,
               bool analysingThisDocument, const StudyAnalysisStore::Phase& phase, bool canAnalyse) {
    Setup setup;
    if (isExerciseSession) {
        setup.kind = Setup::Kind::exercise;
        return setup;
    }
    setup.kind = isFolderDrill ? Setup::Kind::folder : Setup::Kind::study;
    setup.analysisOptionsEnabled = hasCurrentAnalysis;
    setup.showsPrompt = !hasCurrentAnalysis;
    if (!setup.showsPrompt)
        return setup;
    if (analysingThisDocument) {
        setup.promptAction = Setup::PromptAction::progress;
        setup.progressText = progressText(phase);
    } else if (!isFolderDrill && canAnalyse) {
        setup.promptAction = Setup::PromptAction::analyseButton;
    }
    return setup;
}

Setup setupFor(const TrainingController& controller) {
    const StudyAnalysisStore* analyses = controller.analyses();
    // The key is compared so that an analysis running for another document does not show its
    // progress here. The order of the tests guards both dereferences.
    const bool analysing = analyses && analyses->runningKey() &&
                           *analyses->runningKey() == StudyAnalysisStore::storageKey(controller.document());
    return setupFor(controller.isExerciseSession(), controller.sources().has_value(),
                    controller.hasCurrentAnalysis(), analysing,
                    analyses ? analyses->phase() : StudyAnalysisStore::Phase::idle(), analyses != nullptr);
}

QString progressText(const StudyAnalysisStore::Phase& phase) {
    // Without a positive total the count is left out, which avoids a text such as 0/0. A running
    // phase with 3 done of 12 ends in 3/12.
    if (!phase.isRunning() || phase.total() < 1)
        return QStringLiteral("Analyse des branches…");
    return QStringLiteral("Analyse des branches — %1/%2").arg(phase.done()).arg(phase.total());
}

QString scopeLabel(TrainingScope scope) {
    switch (scope) {
    case TrainingScope::repertoire:
        return QStringLiteral("Théorie");
    case TrainingScope::punishments:
        return QStringLiteral("Punitions");
    // Leaves the switch for the shared return below, so the function has a result on every path.
    case TrainingScope::everything:
        break;
    }
    return QStringLiteral("Tout");
}

QString scopeExplanation(TrainingScope scope) {
    switch (scope) {
    case TrainingScope::repertoire:
        return QStringLiteral("La théorie que vous devez savoir par cœur. Les lignes qui ne vivent que d'une "
                              "erreur adverse sont mises de côté.");
    case TrainingScope::punishments:
        return QStringLiteral(
            "Uniquement les lignes où l'adversaire se trompe : vous vous entraînez à punir.");
    case TrainingScope::everything:
        break;
    }
    return QStringLiteral("Théorie et punitions. Les lignes où votre camp joue un coup que l'étude condamne "
                          "restent écartées.");
}

QString colorText(chess::Color color) {
    return color == chess::Color::white ? QStringLiteral("Vous jouez les Blancs")
                                        : QStringLiteral("Vous jouez les Noirs");
}

} // namespace corvane::TrainingScreenModel
