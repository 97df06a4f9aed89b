#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyTreeAnalysis.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace corvane {

class BatchSearching;
class EvaluationCaching;
class GameDocument;

// One engine analysis started by the store; cancelling it ends the run
// before its next search.
class StudyAnalysisTask {
  public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token token() const { return stop_.get_token(); }

  private:
    std::stop_source stop_;
};

// The application's memory of study analyses: per open study document the
// last analysis and the tree version it was made for, so that views tell a
// current analysis from a stale one. Runs the engine analysis of one study at
// a time, with its progress and toasts, and refreshes an analysis silently
// from the evaluation cache. On the main thread; nothing is kept on disk.
class StudyAnalysisStore : public QObject {
    Q_OBJECT

  public:
    struct Entry {
        // Held weakly: an entry never keeps its document alive.
        QPointer<GameDocument> document;
        StudyTreeAnalysis analysis;
        // The document's structure version when the analysis began.
        qint64 structureVersion = 0;
    };

    class Phase {
      public:
        static Phase idle() { return Phase(); }
        static Phase running(int done, int total) { return Phase(std::pair(done, total)); }
        bool isRunning() const { return progress_.has_value(); }
        int done() const { return progress_ ? progress_->first : 0; }
        int total() const { return progress_ ? progress_->second : 0; }
        friend bool operator==(const Phase&, const Phase&) = default;

      private:
        Phase() = default;
        explicit Phase(std::pair<int, int> progress) : progress_(progress) {}
        std::optional<std::pair<int, int>> progress_;
    };

    static constexpr int analysisDepth = 13;

    // `engine` (the application's 512 MB batch driver) must outlive the store.
    explicit StudyAnalysisStore(BatchSearching& engine, QObject* parent = nullptr);
    // Shuts down.
    ~StudyAnalysisStore() override;

    // The application's store while it lives, else one over the shared batch driver made on first use.
    static StudyAnalysisStore& shared();
    static void installShared(StudyAnalysisStore* instance);

    // Cancels the run, waits for the lanes' jobs to end and refuses later
    // work; results still on their way are dropped. Idempotent.
    void shutdown();

    const QHash<QString, Entry>& entries() const { return entries_; }
    const std::optional<QString>& runningKey() const { return runningKey_; }
    const Phase& phase() const { return phase_; }
    const std::shared_ptr<StudyAnalysisTask>& task() const { return task_; }

    // The file's path, or "mem-" and the document object's identity for a
    // document without a file.
    static QString storageKey(const GameDocument& document);
    // The entry under the document's key, only when it belongs to this very,
    // still living, document object.
    std::optional<Entry> entry(const GameDocument& document) const;
    // The entry's analysis when the tree's shape has not changed since; else none.
    std::optional<StudyTreeAnalysis> currentAnalysis(const GameDocument& document) const;
    // The entry's analysis when the tree's shape has changed since; else none.
    std::optional<StudyTreeAnalysis> staleAnalysis(const GameDocument& document) const;

    // The study's colour, else the one its main line prepares, else White.
    static chess::Color studyColor(const GameDocument& document, const std::optional<StudyEntry>& study);

    // Replaces the run in progress with an engine analysis of the document's
    // branches, at depth 13; returns at once. A result is stored even when the
    // tree changed meanwhile (it then shows as stale). Failures end as toasts.
    void start(GameDocument& document, const std::optional<StudyEntry>& study, bool fresh);
    void cancel();
    // Refreshes the document's analysis from the cache alone, unless an engine
    // analysis of it is under way; an empty result, or one for a tree changed
    // meanwhile, keeps the existing entry. `done` (may be empty) runs on the
    // main thread once it is over.
    void run(GameDocument& document, const std::optional<StudyEntry>& study, EvaluationCaching& cache,
             std::function<void()> done = {});

  signals:
    void entriesChanged();
    void runningKeyChanged();
    void phaseChanged();
    void taskChanged();

  private:
    void setRunningKey(std::optional<QString> key);
    void setPhase(Phase phase);
    void setTask(std::shared_ptr<StudyAnalysisTask> task);
    void storeEntry(const QString& key, Entry entry);

    BatchSearching& engine_;
    QHash<QString, Entry> entries_;
    std::optional<QString> runningKey_;
    Phase phase_ = Phase::idle();
    std::shared_ptr<StudyAnalysisTask> task_;
    bool shutDown_ = false;

    // The engine's waits on one, the cache's on the other, so that a silent
    // refresh never queues behind a long engine run.
    SerialExecutor engineLane_{"study-analysis"};
    SerialExecutor cacheLane_{"study-cache"};
};

} // namespace corvane
