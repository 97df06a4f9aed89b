#pragma once

#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/StudyEntry.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <optional>

class QMenu;

namespace corvane {

class AppTooltips;
class BatchAnalysisQueue;
class EvaluationCaching;
class GameDocument;
class GameSession;
class StudiesStore;

// The label of the toolbar's analysis button: what runs for this game, in
// its long form or its short one.
struct AnalyseBoutonLibelle {
    struct Etat {
        enum class Kind { file, attente, local, branches, repos };
        Kind kind = Kind::repos;
        // The whole percentage (file, local, branches) or the 1-based rank (attente).
        std::optional<int> value;

        static Etat file(int pourcent) { return {Kind::file, pourcent}; }
        static Etat attente(int rang) { return {Kind::attente, rang}; }
        static Etat local(int pourcent) { return {Kind::local, pourcent}; }
        static Etat branches(std::optional<int> pourcent) { return {Kind::branches, pourcent}; }
        static Etat repos() { return {}; }
        friend bool operator==(const Etat&, const Etat&) = default;
    };

    Etat etat;
    bool libelle = true;

    bool showsSpinner() const;
    // "cpu" at rest, "hourglass" while waiting; none beside a spinner.
    std::optional<QString> symbol() const;
    // What reads beside the spinner or symbol; empty for a symbol alone.
    QString text() const;
    // The same text at its widest, so the button keeps one width while the number moves.
    QString reservedText() const;
};

// What the analysis button shows is derived from these, read from the batch
// queue, the session's analysis and the study analysis store.
struct AnalysisButtonInputs {
    // The queue is analysing this game: its progress, 0 to 1.
    std::optional<double> progress;
    // This game waits at this index of the queue (1 and up).
    std::optional<int> position;
    // The session's own whole-game analysis is running.
    bool localRunning = false;
    double localProgress = 0;
    // The study analysis store runs this document's tree.
    bool branchRunning = false;
    StudyAnalysisStore::Phase branchPhase = StudyAnalysisStore::Phase::idle();
    bool hasAnnotations = false;
};

namespace GameDetailToolbarAnalysis {

AnalyseBoutonLibelle::Etat analysisEtat(const AnalysisButtonInputs& in);
QString analysisHelp(const AnalysisButtonInputs& in);
// Off while this game's analysis runs.
bool analysisEnabled(const AnalysisButtonInputs& in);
// A game not queued is analysed afresh, its stored result purged first.
bool primaryActionForces(const AnalysisButtonInputs& in);

} // namespace GameDetailToolbarAnalysis

// The toolbar's analysis button: a click queues the game, the menu adds the
// study's branch analysis. It follows the queue, the session and the store.
class AnalysisButton : public QToolButton {
    Q_OBJECT
  public:
    struct Services {
        QPointer<BatchAnalysisQueue> queue{};
        QPointer<StudyAnalysisStore> studyAnalysis{};
        QPointer<StudiesStore> studies{};
        QPointer<AppTooltips> tooltips{};
    };

    explicit AnalysisButton(GameSession& session, QWidget* parent = nullptr);

    void setServices(Services services);
    // The long label, else the short form.
    void setLibelle(bool libelle);

    AnalysisButtonInputs inputs() const;
    AnalyseBoutonLibelle label() const;
    // The studies store's entry for the document's file; none without one.
    std::optional<StudyEntry> studyEntry() const;

    void enqueueAnalysis(bool force);
    void runPrimaryAction();
    void startBranchAnalysis(bool force);
    void fillMenu(QMenu& menu);
    bool spinnerRunning() const { return spinner_.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The size with the long label or the short one, whichever is shown now.
    QSize sizeHintFor(bool libelle) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh();
    void updateSpinner();
    QSize contentSize(const AnalyseBoutonLibelle& label) const;

    GameSession& session_;
    QPointer<GameSession> alive_;
    Services services_;
    std::vector<QMetaObject::Connection> connections_;
    bool libelle_ = true;
    QTimer spinner_;
    int spinnerAngle_ = 0;
};

// Builds a study's tree analysis from the evaluation cache when the study is
// opened and whenever its file changes; other documents are left alone.
class StudyAnalysisWatcher : public QObject {
    Q_OBJECT
  public:
    StudyAnalysisWatcher(GameDocument& document, StudyAnalysisStore& store, StudiesStore* studies,
                         EvaluationCaching& cache, QObject* parent = nullptr);
    // The calls made to the store so far.
    int runs() const { return runs_; }

  private:
    void check();

    QPointer<GameDocument> document_;
    QPointer<StudyAnalysisStore> store_;
    QPointer<StudiesStore> studies_;
    EvaluationCaching& cache_;
    std::optional<QString> path_;
    bool first_ = true;
    int runs_ = 0;
};

} // namespace corvane
