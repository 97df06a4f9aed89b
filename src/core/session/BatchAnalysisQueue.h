#pragma once

#include "core/analysisstore/AnalysisCache.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class BatchAnalysisWorker;

// The one list of games waiting for a whole-game analysis, the worker that
// analyses them one after another on the batch engine, and the per-game
// status that game lists show. The first pending game is the one being
// analysed; it stays in the list until its analysis has ended. Main thread
// only; nothing of it is saved.
class BatchAnalysisQueue : public QObject {
    Q_OBJECT
  public:
    using DocumentPtr = std::shared_ptr<GameDocument>;

    struct CompletedEntry {
        QUuid id;
        QString name;
        std::optional<double> averageAccuracy;
        bool success = false;
        // The stored analysis covers only part of the game.
        std::optional<AnalysisCache::PartialCoverage> partial;
        // The analysis ran but could not be stored: why, in French.
        std::optional<QString> saveFailure{};
        // What the messages call the game: its players, else its title (a
        // file's name would be the same for all the games of one file).
        QString spokenName{};
    };

    struct AccuracyPair {
        double white = 0;
        double black = 0;
        bool operator==(const AccuracyPair&) const = default;
    };

    struct RowState {
        enum class Kind { analyzing, queued, partial, analyzed, none };
        Kind kind = Kind::none;
        double progress = 0; // analyzing
        int position = 0;    // queued
        qint64 analyzed = 0; // partial
        qint64 expected = 0; // partial
        bool operator==(const RowState&) const = default;
    };

    struct GameOutcome {
        bool success = false;
        std::optional<QString> saveFailure;
        std::optional<double> averageAccuracy;
        std::optional<double> whiteAccuracy;
        std::optional<double> blackAccuracy;
    };

    // Where the worker's analyses run: a coordinator for each game's model,
    // and the engine start awaited before the first game.
    struct Engine {
        std::function<std::shared_ptr<AnalysisCoordinating>()> makeCoordinator;
        std::function<void(std::function<void()> done)> start;
    };

    // Intervals of the worker's polls of its model.
    static constexpr int runningPollMs = 250;
    static constexpr int idlePollMs = 120;
    // A model idle with neither a result nor an error gives up after this.
    static constexpr int idleGiveUpMs = 5000;

    explicit BatchAnalysisQueue(QObject* parent = nullptr);
    ~BatchAnalysisQueue() override;
    // The batch engine unless replaced.
    void setEngine(Engine engine);
    static Engine batchEngine();
    // Where the start and end of each game and of the queue are recorded; none by default.
    void setJournal(DiagnosticJournal* journal) { journal_ = journal; }
    DiagnosticJournal* journal() const { return journal_; }
    // Who files each analysed game and republishes the library's status; the
    // queue itself refreshes the rows.
    void setRunServices(AnalysisRunServices services);
    AnalysisRunServices runServices();

    const std::vector<DocumentPtr>& pending() const { return pending_; }
    QStringList pendingKeys() const;
    const std::vector<CompletedEntry>& completed() const { return completed_; }
    int total() const { return total_; }
    double currentProgress() const { return currentProgress_; }
    AnalysisViewModel* currentVM() const { return currentVM_.data(); }
    bool hasWorker() const;
    int workerGeneration() const { return workerGeneration_; }
    const QSet<QString>& forcedReanalysisKeys() const { return forcedReanalysisKeys_; }

    const QHash<QString, AnalysisCache::PartialCoverage>& partialBySourceID() const {
        return partialBySourceID_;
    }
    const QSet<QString>& analyzedSourceIDs() const { return analyzedSourceIDs_; }
    const QHash<QString, AccuracyPair>& accuracyBySourceID() const { return accuracyBySourceID_; }
    const QHash<QString, AnalysisCache::SpecialCounts>& specialCountsBySourceID() const {
        return specialCountsBySourceID_;
    }

    // One game, right behind the game being analysed (a waiting one moves
    // there). With `force` its stored analysis is discarded first.
    void enqueue(const DocumentPtr& document, bool force);
    // A selection, appended; documents already pending (the same objects) are skipped.
    void enqueueAll(const std::vector<DocumentPtr>& documents, bool force);
    // "Analyser la partie": a game neither analysed nor waiting is analysed
    // afresh; one already pending keeps its stored result and moves up.
    void requestAnalysis(const DocumentPtr& document);
    // Abandons the game being analysed and empties the queue; stored results stay.
    void cancelAll();

    // Where the game waits; none when it is not pending or is being analysed.
    std::optional<int> queuePosition(const GameDocument& document) const;
    std::optional<double> progressIfAnalyzing(const GameDocument& document) const;
    // The queue wins over the stored status, analysed over partial.
    RowState rowState(const QString& sourceID) const;
    void recordPartial(const QString& sourceID, qint64 analyzed, qint64 expected);
    // Re-reads one game's status from the analysis cache.
    void refreshStatus(const GameDocument& document);
    void forgetStatus(const QString& sourceID);
    // Zero and zero counts as none.
    void setSpecialCounts(const QString& sourceID, const std::optional<AnalysisCache::SpecialCounts>& counts);
    // Starts the worker when none runs.
    void ensureWorker();
    // Each id, in order, loses its partial coverage and counts as analysed.
    void markAnalyzed(const QStringList& sourceIDs);
    void setAccuracy(const QString& sourceID, const AccuracyPair& pair);

  signals:
    void pendingChanged();
    void completedChanged();
    void totalChanged();
    void currentProgressChanged();
    void currentVMChanged();
    // One of the per-source tables changed.
    void statusChanged();
    // A game's status was read again from its stored analysis.
    void statusRefreshed(const QString& cacheKey);

  private:
    friend class BatchAnalysisWorker;
    // Tests set the published state directly.
    friend struct BatchAnalysisQueueTesting;

    void enqueueMany(const std::vector<DocumentPtr>& documents);
    void markForced(const DocumentPtr& document);
    void refreshSourceStatus(const QString& source, const QString& key);
    void setTotal(int total);
    void setCurrentProgress(double progress);
    void setCurrentVM(AnalysisViewModel* vm);
    // A journal event carrying the queue's three counts.
    void recordCounts(DiagnosticJournal::Kind kind) const;
    // Once the games finished are let go: one message naming those whose
    // analysis could not be stored.
    void tellUnsavedGames() const;
    void record(DiagnosticJournal::Kind kind, const std::optional<QUuid>& operation,
                const DiagnosticJournal::Metrics& metrics) const;

    std::vector<DocumentPtr> pending_;
    std::vector<CompletedEntry> completed_;
    int total_ = 0;
    double currentProgress_ = 0;
    QPointer<AnalysisViewModel> currentVM_;
    QHash<QString, AnalysisCache::PartialCoverage> partialBySourceID_;
    QSet<QString> analyzedSourceIDs_;
    QHash<QString, AccuracyPair> accuracyBySourceID_;
    QHash<QString, AnalysisCache::SpecialCounts> specialCountsBySourceID_;
    QPointer<BatchAnalysisWorker> workerTask_;
    int workerGeneration_ = 0;
    QSet<QString> forcedReanalysisKeys_;
    Engine engine_;
    DiagnosticJournal* journal_ = nullptr;
    AnalysisRunServices runServices_;
};

} // namespace corvane
