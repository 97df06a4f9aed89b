#pragma once

#include "core/model/MoveNode.h"
#include "core/studies/TrainingSession.h"

#include "chess/Piece.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class RepertoirePerformance;
class StudyAnalysisStore;

// One training on the training board, hung on the game session that shows
// it: the set-up choices, the running session and the ways out. The creator
// decides what quitting, finishing and replaying do. Main thread only; the
// observable members notify only when their value changes.
class TrainingController : public QObject {
    Q_OBJECT
  public:
    using TrainingSource = TrainingSession::TrainingSource;

    // Fixed at creation.
    struct Setup {
        std::shared_ptr<GameDocument> document;
        std::optional<QUuid> studyID;
        TrainingMode mode = TrainingMode::all;
        // Where a single-document drill begins.
        std::optional<QUuid> startNodeID;
        // One per study of a folder drill or exercise session; none for one document.
        std::optional<std::vector<TrainingSource>> sources;
        std::optional<QString> customTitle;
        bool isExerciseSession = false;
        // Where cached study verdicts and drill statistics come from; without
        // them the drill runs without verdicts, on the shared statistics.
        StudyAnalysisStore* analyses = nullptr;
        RepertoirePerformance* performance = nullptr;
        std::function<void()> onQuit;
        std::function<void(TrainingSession&)> onFinish;
        std::function<void(const QList<QUuid>&)> onReplayFailed;
    };

    explicit TrainingController(Setup setup, QObject* parent = nullptr);
    ~TrainingController() override;

    GameDocument& document() const { return *setup_.document; }
    const std::shared_ptr<GameDocument>& sharedDocument() const { return setup_.document; }
    const std::optional<QUuid>& studyID() const { return setup_.studyID; }
    TrainingMode mode() const { return setup_.mode; }
    const std::optional<QUuid>& startNodeID() const { return setup_.startNodeID; }
    const std::optional<std::vector<TrainingSource>>& sources() const { return setup_.sources; }
    const std::optional<QString>& customTitle() const { return setup_.customTitle; }
    bool isExerciseSession() const { return setup_.isExerciseSession; }

    // None while the set-up is shown.
    TrainingSession* session() const { return session_.get(); }
    bool finishReported() const { return finishReported_; }
    // The side a single-document drill trains; White until set.
    chess::Color chosenColor() const { return chosenColor_; }
    void setChosenColor(chess::Color color);
    TrainingScope scope() const { return scope_; }
    void setScope(TrainingScope scope);
    bool includesUnsoundLines() const { return includesUnsoundLines_; }
    void setIncludesUnsoundLines(bool include);
    bool shufflesLines() const { return shufflesLines_; }
    void setShufflesLines(bool shuffle);
    int hintLevel() const { return hintLevel_; }
    bool showTree() const { return showTree_; }
    void setShowTree(bool show);
    // Moves of the current line shown by its review; none when not reviewing.
    const std::optional<int>& lineReviewStep() const { return lineReviewStep_; }
    void setLineReviewStep(std::optional<int> step);

    // Builds the session from the set-up choices; when nothing is left to
    // train, nothing changes.
    void start();
    // The node the board shows: the reviewed step of the current line while
    // a line is reviewed, else the last move played; none without a session.
    MoveNode::Ptr currentBoardNode() const;
    // The custom title, else the document's Event, else its title.
    QString title() const;

    // Leaving the training: pending work stops, then the creator's quit action.
    void quit();
    // Calls onFinish once per finished session.
    void reportFinishIfNeeded();
    // The given exercises, else those of the session's report; nothing
    // without a replay action, a session or anything to replay.
    void replayFailed(const std::optional<QList<QUuid>>& ids = std::nullopt);

  signals:
    void sessionChanged();
    void chosenColorChanged();
    void optionsChanged();
    void lineReviewStepChanged();

  private:
    Setup setup_;
    std::unique_ptr<TrainingSession> session_;
    bool finishReported_ = false;
    chess::Color chosenColor_ = chess::Color::white;
    TrainingScope scope_ = TrainingScope::everything;
    bool includesUnsoundLines_ = false;
    bool shufflesLines_ = false;
    int hintLevel_ = 0;
    bool showTree_ = false;
    std::optional<int> lineReviewStep_;
};

} // namespace corvane
