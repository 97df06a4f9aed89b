#pragma once

#include "app/board/BoardInputs.h"
#include "app/look/AdaptiveColor.h"
#include "core/model/NotationStyle.h"
#include "core/session/TrainingController.h"
#include "core/studies/StudyAnalysisStore.h"

#include <QString>

#include <optional>

namespace corvane {

// What the training screen shows for a state of its controller, decided
// without widgets so that every choice can be checked on its own.
namespace TrainingScreenModel {

// The right-hand panel.
enum class Panel { setup, drill, summary };
Panel panelFor(const TrainingController& controller);

// The drill board while a session runs, wired to the controller; else the
// dimmed start position, turned to the trained side, that answers nothing.
bool boardIsLive(const TrainingController& controller);
BoardInputs boardInputsFor(TrainingController& controller);
inline constexpr double dimmedBoardOpacity = 0.3;

// The one panel of the bottom bar, by priority.
enum class BottomPanel { none, reviewBar, lineEnd, feedback };
BottomPanel bottomPanelFor(bool reviewing, bool lineEnded, bool hasFeedback);
BottomPanel bottomPanelFor(const TrainingController& controller);

// The header's progress, only while a session runs.
struct Counters {
    QString progress;
    QString score;
    friend bool operator==(const Counters&, const Counters&) = default;
};
std::optional<Counters> countersFor(const TrainingController& controller);

struct Banner {
    AdaptiveColor tint;
    QString symbol;
    QString headline;
    // The long headlines wrap in a smaller font.
    bool wrapsHeadline = false;
    // Empty: no comment line.
    QString comment;
    bool showsRetryHint = false;
    bool showsReplayHint = false;
};
Banner bannerFor(const TrainingController::Feedback& feedback, NotationStyle::Style style);
inline const QString retryHint =
    QStringLiteral("Réessayez librement — le bouton Indice peut vous aider, jusqu'à révéler.");
inline const QString replayHint =
    QStringLiteral("Jouez ce coup pour continuer — il est surligné sur l'échiquier.");

struct LineEnd {
    AdaptiveColor tint;
    QString symbol;
    QString subtitle;
    QString mainButton;
};
LineEnd lineEndFor(const TrainingController::LineTransition& transition);
// The line just drilled can be stepped through only when it has moves.
bool canReviewLine(const TrainingController& controller);

// The set-up panel's rows.
struct Setup {
    enum class Kind { exercise, study, folder };
    // What stands under the prompt's warning.
    enum class PromptAction { none, progress, analyseButton };
    Kind kind = Kind::study;
    // The scope picker and the option that keeps condemned lines.
    bool analysisOptionsEnabled = false;
    bool showsPrompt = false;
    PromptAction promptAction = PromptAction::none;
    QString progressText;
};
// `analysingThisDocument`: the analysis store runs for the drilled document;
// `canAnalyse`: pressing the button would start an analysis.
Setup setupFor(bool isExerciseSession, bool isFolderDrill, bool hasCurrentAnalysis,
               bool analysingThisDocument, const StudyAnalysisStore::Phase& phase, bool canAnalyse);
Setup setupFor(const TrainingController& controller);

QString progressText(const StudyAnalysisStore::Phase& phase);
QString scopeLabel(TrainingScope scope);
QString scopeExplanation(TrainingScope scope);
QString colorText(chess::Color color);

} // namespace TrainingScreenModel

} // namespace corvane
