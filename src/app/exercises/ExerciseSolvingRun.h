#pragma once

#include "core/studies/ExerciseSolver.h"
#include "core/studies/StudyEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AnalysisCoordinating;
class StudiesStore;

// Has the engine solve exercises one after the other on the UI thread, with
// the progress the toolbar shows, a stop honoured between two exercises, and
// the toasts that report the run. One run at a time.
class ExerciseSolvingRun : public QObject {
    Q_OBJECT
  public:
    struct Progress {
        int done = 0;
        int total = 0;
        // A stop was asked: the search under way is ending.
        bool stopping = false;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    using Solve = std::function<void(const StudyEntry&, StudiesStore&, AnalysisCoordinating&,
                                     ExerciseSolver::Done, std::stop_token)>;
    // What a run needs of the engine; tests hand in their own.
    struct Engine {
        // One per run, shared by its exercises.
        std::function<std::shared_ptr<AnalysisCoordinating>()> makeCoordinator;
        Solve solve;
    };
    // The batch engine and the real solver.
    static Engine applicationEngine();

    ExerciseSolvingRun(StudiesStore& store, Engine engine, QObject* parent = nullptr);
    ~ExerciseSolvingRun() override;

    // Ignored while a run is going.
    void setEngine(Engine engine);

    // None while no run is going.
    const std::optional<Progress>& progress() const { return progress_; }
    bool isRunning() const { return progress_.has_value(); }
    // Dropped when the list is empty or a run is going.
    bool start(const QList<StudyEntry>& exercises);
    // Shown at once; the engine's search under way is stopped, its exercise
    // left unsolved, and the run ends with what it handled before.
    void stop();

    static QString solvedMessage(int solved);

  signals:
    void progressChanged();

  private:
    struct Run;
    void next();
    void finish();
    void setProgress(std::optional<Progress> progress);

    QPointer<StudiesStore> store_;
    Engine engine_;
    std::optional<Progress> progress_;
    std::unique_ptr<Run> run_;
};

} // namespace corvane
