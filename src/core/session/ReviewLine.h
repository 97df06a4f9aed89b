#pragma once

#include "core/model/MoveNode.h"
#include "core/model/NotationStyle.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class AnalysisViewModel;
class GameSession;
class GameViewModel;
class ShortcutsStore;

// The engine's recommendation for a move shown as a mistake: its first move,
// the rest of the line, its score, the winning chance the played move gave
// away, and where the ghost cursor stands on it.
struct ReviewInfo {
    QString bestSAN;          // in the shown notation
    QStringList continuation; // in the shown notation
    QString evalText;
    double drop = 0;           // percentage points
    QStringList bestLineMoves; // stored SAN, first move included
    int activeStepIndex = -1;  // -1 when the line is not the selected ghost line
    bool isSelectedLine = false;

    friend bool operator==(const ReviewInfo&, const ReviewInfo&) = default;
};

namespace ReviewLine {

// The recommendation of the node, or none unless it is shown as an
// inaccuracy, mistake, missed chance or blunder with a non-empty best line.
std::optional<ReviewInfo> info(const AnalysisViewModel& analysis, const GameViewModel& vm,
                               const MoveNode& node, NotationStyle::Style style);
// The ghost step on the review line (line 0), -1 when it is not selected.
int activeStep(const GameViewModel& vm);
// Step 1 is the best move, step 2 the first continuation move, and so on.
void enter(GameViewModel& vm, int step);
// "perte −0.5%" once more than half a point was lost.
std::optional<QString> lossText(double drop);
// How to walk the line and leave it, with the bound key.
QString hint(const ShortcutsStore* shortcuts);
// The nearest main-line mistake in that direction becomes current; none, nothing.
void jumpToMistake(GameSession& session, bool forward);
QString mistakeTooltip(bool forward, const ShortcutsStore* shortcuts);

} // namespace ReviewLine

} // namespace corvane
