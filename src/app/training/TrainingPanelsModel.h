#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/model/NotationStyle.h"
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

// A whole percentage as the panels write it: the number, then " %".
QString percentText(int percent);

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
// "n / total", n being the session's line on the board.
QString lineProgressText(int lineNumber, int totalLines);
std::vector<Row> progressRows(bool exerciseSession, int lineNumber, int totalLines, int cardsCorrect,
                              int cardsSeen, int accuracyPercent);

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

// The card naming the study a folder drill is in, or the exercise of an
// exercise session; none elsewhere.
struct StudyCard {
    // "ÉTUDE EN COURS" or "EXERCICE EN COURS".
    QString caption;
    QString title;
    QString badge;
    std::optional<QString> fileName;
    friend bool operator==(const StudyCard&, const StudyCard&) = default;
};
std::optional<StudyCard> studyCardFor(bool hasSources, bool exerciseSession,
                                      const std::optional<QString>& title, chess::Color trained,
                                      const std::optional<QString>& fileName);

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
                             int accuracyPercent, int toReview);
struct ReportRow {
    QString symbol;
    AdaptiveColor tint;
    // A drilled line is named by its study and the moves that lead to it, so
    // that it can be found there; an exercise by its title alone.
    QString title;
    QString moves;
    bool replayButton = false;
};
ReportRow reportRowFor(const TrainingSession::ReportItem& item, bool exerciseSession,
                       NotationStyle::Style style = NotationStyle::Style::french);
bool offersReplayAll(const std::vector<TrainingSession::ReportItem>& report, bool exerciseSession);

} // namespace TrainingPanelsModel

} // namespace corvane
