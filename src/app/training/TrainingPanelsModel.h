#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/session/TrainingController.h"
#include "core/shortcuts/ShortcutBinding.h"
#include "core/studies/StudyTreeAnalysis.h"
#include "core/studies/TrainingSession.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

// The texts, colours and buttons of the training screen's drill panel,
// review bar and summary, decided without widgets.
namespace TrainingPanelsModel {

// A percentage as the panels write it: truncated toward zero, then " %".
QString percentText(double percent);

// ---- Drill side panel ------------------------------------------------------

struct Status {
    QString symbol;
    AdaptiveColor tint;
    QString text;
};
Status statusFor(TrainingSession::State state, chess::Color trained, bool skippingKnownMove);
QString hintButtonText(int hintLevel);
bool hintEnabled(TrainingSession::State state);

struct Row {
    QString label;
    QString value;
    friend bool operator==(const Row&, const Row&) = default;
};
// "Ligne n / total": the line being trained, which stays the last one once every line is done.
QString lineProgressText(int linesCompleted, int totalLines);
std::vector<Row> progressRows(bool exerciseSession, int linesCompleted, int totalLines, int cardsCorrect,
                              int cardsSeen, double accuracyPercent);

// What the current line leads to: a mate or stalemate on the board, else
// the study's verdict, else the engine's score at the line's end.
struct OutcomeCard {
    bool isVerdict = false;
    AdaptiveColor color;
    // The verdict's colour is dimmed for a line that is only better.
    double colorOpacity = 1;
    QString evalText;
    // "(mieux)"; empty on the engine's card.
    QString outcomeText;
    QString pointOfView;
    bool showsPunishment = false;
};
std::optional<OutcomeCard> outcomeCardFor(const std::optional<StudyLineVerdict>& verdict,
                                          const std::optional<QString>& lineEndEval, chess::Color trained,
                                          std::optional<TrainingController::LineEndResult> result = {});
inline const QString punishmentText = QStringLiteral("L'adversaire s'y trompe — apprends à punir");

QString movesSwitchText(bool showTree);
QString movesSwitchSymbol(bool showTree);
inline const QString noMovesText = QStringLiteral("(aucun coup joué)");

// The card naming the study a folder drill is in; none elsewhere.
struct StudyCard {
    QString title;
    QString badge;
    std::optional<QString> fileName;
    friend bool operator==(const StudyCard&, const StudyCard&) = default;
};
std::optional<StudyCard> studyCardFor(bool folderDrill, const std::optional<QString>& title,
                                      chess::Color trained, const std::optional<QString>& fileName);

// Which played move's preview is open: a chip's late exit never closes the
// preview another chip has opened since.
class PreviewHover {
  public:
    const std::optional<QUuid>& current() const { return current_; }
    void enter(const QUuid& id) { current_ = id; }
    void leave(const QUuid& id) {
        if (current_ == id)
            current_.reset();
    }

  private:
    std::optional<QUuid> current_;
};

// ---- Review bar ------------------------------------------------------------

struct ReviewBar {
    QString stepText;
    bool canStepBack = false;
    bool canStepForward = false;
    bool showsNextLine = false;
};
ReviewBar reviewBarFor(int step, int moveCount, int engineLineCount);
// The button's help with the key that does the same.
QString keyTooltip(const QString& text, const ShortcutBinding& binding);

// ---- Summary ---------------------------------------------------------------

std::vector<Row> summaryRows(bool exerciseSession, int totalLines, int cardsSeen, int cardsCorrect,
                             double accuracyPercent, int toReview);
struct ReportRow {
    QString symbol;
    AdaptiveColor tint;
    bool replayButton = false;
};
ReportRow reportRowFor(const TrainingSession::ReportItem& item, bool exerciseSession);
bool offersReplayAll(const std::vector<TrainingSession::ReportItem>& report, bool exerciseSession);

} // namespace TrainingPanelsModel

} // namespace corvane
