#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/widgets/PaintedItem.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QString>

namespace corvane {

// "gagnant", "mieux", "égal", "moins bien", "perdant".
QString studyLineOutcomeLabel(StudyLineOutcome outcome);
QColor studyLineOutcomeColor(StudyLineOutcome outcome, ColorScheme scheme);

namespace StudyBadges {

// Losses from this many points on are shown as costly.
inline constexpr double lossThreshold = 15.0;

// The evaluation's short text, "Mat" or "Pat" where the line is over, "—"
// when it has neither centipawns nor a mate.
QString evaluationText(const EvalPOV& eval);
// The loss rounded half away from zero.
QString lossInWords(double loss);

// The warning after a study-side move that loses ground.
PaintedItem moveLossMark(const StudyMoveVerdict& verdict, double textScale, ColorScheme scheme);
// The evaluation badge at the end of a study line.
PaintedItem lineBadge(const StudyLineVerdict& verdict, chess::Color studyColor, bool isStale,
                      double textScale, ColorScheme scheme);
// The fixed-width evaluation pill that ends a study line row.
PaintedItem evalPill(const EvalPOV& eval, StudyLineOutcome outcome, chess::Color studyColor, bool isComplete,
                     bool isStale, double textScale, ColorScheme scheme);

} // namespace StudyBadges

} // namespace corvane
