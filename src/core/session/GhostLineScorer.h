#pragma once

#include "chess/Position.h"
#include "concurrency/SerialExecutor.h"
#include "core/model/EngineLine.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <map>
#include <optional>

namespace corvane {

class EngineDriver;

// Engine scores for ghost lines that come without one (studies, folders,
// collections, the book, the tree): the evaluation of the position at the end
// of the line, searched once in the background and kept by that position's
// FEN. Shared by every window; callers ask each time they draw a line and are
// told through `scoresChanged` when a score arrives. Main thread only.
class GhostLineScorer : public QObject {
    Q_OBJECT
  public:
    struct Score {
        std::optional<double> cp;
        std::optional<int> mate;
        bool whiteToMove = true;
        friend bool operator==(const Score&, const Score&) = default;
    };

    static constexpr int searchDepth = 12;
    // Past this many scores the next one arriving empties the cache first.
    static constexpr qsizetype maxScores = 512;

    // Searches on `driver`, which outlives the scorer; `depth` is for tests.
    explicit GhostLineScorer(EngineDriver& driver, int depth = searchDepth, QObject* parent = nullptr);
    // Drops the search under way and joins its reader.
    ~GhostLineScorer() override;

    // The cached score of the line's end position; otherwise nothing, and the
    // position is queued unless it is already or the line does not play.
    std::optional<Score> score(const EngineLine& line, const chess::Position& start);
    const QHash<QString, Score>& scores() const { return scores_; }
    qsizetype pendingCount() const { return qsizetype(pending_.size()); }
    bool isRunning() const { return running_; }

    // The position at the end of the line's SAN moves; none when one does not play.
    static std::optional<chess::Position> positionAfter(const EngineLine& line, const chess::Position& start);

  signals:
    void scoresChanged();
    // The search of the position with this FEN was handed to the engine.
    void searchStarted(const QString& fen);

  private:
    void startNext();
    void evaluate(const QString& key, const chess::Position& position);
    void finish(const QString& key, const Score& score);

    EngineDriver& driver_;
    const int depth_;
    QHash<QString, Score> scores_;
    // Stays here while searched; only a finished search removes it.
    std::map<QString, chess::Position> pending_;
    bool running_ = false;
    // Reads the engine's updates off the main thread.
    SerialExecutor reader_{"ghost-scorer"};
};

} // namespace corvane
