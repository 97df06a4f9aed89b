#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/online/OnlineGame.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class OnlineCacheKeyStore;

// Works out the analysis state, accuracy pair and special counts of listed
// online games from the analysis cache and publishes them into the batch
// queue's per-source tables, keyed by the online game's id. Keys derived from a
// game's PGN go to the key store so that a game is parsed once. Parsing and
// file reading run on a worker in slices of a few parses; only the publishing
// runs on the UI thread, so a month of games never holds the window. UI thread.
class OnlineAnalysisSummaries final : public QObject {
    Q_OBJECT

  public:
    // A slice of the work ends after this many PGN parses.
    static constexpr int parsesPerSlice = 10;

    struct Summary {
        QString id;
        std::optional<BatchAnalysisQueue::AccuracyPair> accuracy;
        std::optional<AnalysisCache::SpecialCounts> specialCounts;
    };

    struct PassReport {
        int parses = 0;
        // Times the pass handed the UI thread back between two slices.
        int yields = 0;
        int summaries = 0;
    };

    OnlineAnalysisSummaries(BatchAnalysisQueue* queue, OnlineCacheKeyStore* keys, QObject* parent = nullptr);
    ~OnlineAnalysisSummaries() override;

    // Starts a pass over a snapshot of the games. A pass is never cancelled: a
    // pass started while another runs goes on beside it, and the later writes win.
    void start(QList<OnlineGame> games);
    int runningPasses() const { return runningPasses_; }

    // The summary of one cache key whose analysis is complete: the index entry
    // when there is one, else the file. Any thread.
    static Summary summaryOf(const QString& id, const QString& key);
    // Publishes a pass's results: the ids marked analysed, then accuracies and counts.
    static void publish(BatchAnalysisQueue& queue, const std::vector<Summary>& results);

  signals:
    void passFinished(const corvane::OnlineAnalysisSummaries::PassReport& report);

  private:
    struct Pass;
    struct Worked;

    void runSlice(const std::shared_ptr<Pass>& pass);
    void takeSlice(const std::shared_ptr<Pass>& pass, std::vector<Worked> worked);
    void finish(const std::shared_ptr<Pass>& pass);

    QPointer<BatchAnalysisQueue> queue_;
    QPointer<OnlineCacheKeyStore> keys_;
    int runningPasses_ = 0;
    // Declared last: joined first, while what its jobs post back to is still whole.
    SerialExecutor worker_{"corvane.online.summaries"};
};

} // namespace corvane

Q_DECLARE_METATYPE(corvane::OnlineAnalysisSummaries::PassReport)
