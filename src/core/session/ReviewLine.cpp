#include "core/session/ReviewLine.h"

#include "core/analysis/EvalFormat.h"
#include "core/model/MoveClassification.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameSession.h"
#include "core/session/GameViewModel.h"
#include "core/shortcuts/ShortcutsStore.h"

namespace corvane::ReviewLine {

namespace {

// Only the French style is converted; another style shows the stored SAN as it is.
QString shown(const QString& san, NotationStyle::Style style) {
    return style == NotationStyle::Style::french ? localizedSAN(san) : san;
}

QString bindingText(const ShortcutsStore* shortcuts, ShortcutAction action) {
    return ShortcutsStore::effectiveBinding(shortcuts, action).displayString();
}

} // namespace

std::optional<ReviewInfo> info(const AnalysisViewModel& analysis, const GameViewModel& vm,
                               const MoveNode& node, NotationStyle::Style style) {
    const std::optional<MoveAnnotation> annotation = analysis.annotation(node);
    if (!annotation || !MoveClassificationInfo::isError(annotation->classification) ||
        annotation->bestLines.empty())
        return std::nullopt;
    const EngineLine& line = annotation->bestLines.front();
    if (line.moves.isEmpty())
        return std::nullopt;
    ReviewInfo info;
    info.bestSAN = shown(line.moves.front(), style);
    // Starts at 1 because move 0 is already bestSAN, while bestLineMoves below keeps the whole
    // line unconverted.
    for (qsizetype i = 1; i < line.moves.size(); ++i)
        info.continuation.append(shown(line.moves[i], style));
    info.evalText = EvalFormat::lineLabel(line.evalCentipawns, line.evalMate);
    // Win percentage before minus after: 62.0 falling to 48.5 gives 13.5.
    info.drop = annotation->winPercentBefore - annotation->winPercentAfter;
    info.bestLineMoves = line.moves;
    info.activeStepIndex = activeStep(vm);
    info.isSelectedLine = vm.ghostMode() && vm.ghostLineIndex() == 0;
    return info;
}

int activeStep(const GameViewModel& vm) {
    return vm.ghostMode() && vm.ghostLineIndex() == 0 ? vm.ghostStepIndex() : -1;
}

void enter(GameViewModel& vm, int step) {
    // Ghost mode comes first, then the line, then the step within it; each setter is skipped when
    // its value already holds.
    if (!vm.ghostMode())
        vm.setGhostSource(GhostSource::engine());
    if (vm.ghostLineIndex() != 0)
        vm.setGhostLineIndex(0);
    // Steps count from 1 and ghost indices from 0: step 3 gives index 2, and step 0 or less is
    // held at 0.
    const int index = std::max(step - 1, 0);
    if (vm.ghostStepIndex() != index)
        vm.setGhostStepIndex(index);
}

std::optional<QString> lossText(double drop) {
    // Written as a negation so that NaN also gives no text. A drop of exactly 0.5 gives none, and
    // 12.34 reads "perte −12.3%".
    if (!(drop > 0.5))
        return std::nullopt;
    return QStringLiteral("perte \u2212") + QString::number(drop, 'f', 1) + QLatin1Char('%');
}

QString hint(const ShortcutsStore* shortcuts) {
    return bindingText(shortcuts, ShortcutAction::ghostStepForward) +
           QStringLiteral(" dérouler · Échap quitter");
}

void jumpToMistake(GameSession& session, bool forward) {
    GameDocument& document = session.document();
    // The search starts from the current node but runs over the main line.
    if (const MoveNode::Ptr node =
            session.analysisVM().nextMistakeNode(document.currentNode(), document.mainLine(), forward))
        session.gameVM().goToNode(node);
}

QString mistakeTooltip(bool forward, const ShortcutsStore* shortcuts) {
    return (forward ? QStringLiteral("Faute suivante (") : QStringLiteral("Faute précédente (")) +
           bindingText(shortcuts,
                       forward ? ShortcutAction::jumpNextMistake : ShortcutAction::jumpPrevMistake) +
           QLatin1Char(')');
}

} // namespace corvane::ReviewLine
