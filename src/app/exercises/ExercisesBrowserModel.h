#pragma once

#include "app/exercises/ExerciseMenus.h"
#include "app/exercises/ExerciseRows.h"
#include "app/exercises/ExerciseSolvingRun.h"
#include "app/look/Alert.h"
#include "app/state/UIFlagsStore.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/StudyEntry.h"

#include "chess/Position.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace corvane {

class AppState;
class Settings;

// What the exercises browser shows and does, without a widget: the chosen
// folder and its memory, the selection, the listed exercises, the toolbar's
// counts, the last session and the actions the screen forwards. The counts
// and the list are computed when the store, the folder or the log change,
// never when the screen repaints. Main thread only.
class ExercisesBrowserModel : public QObject {
    Q_OBJECT
  public:
    static constexpr auto previewVisibleSetting = "exercices.apercuVisible";

    struct Counts {
        // Exercises of the folder with no move to find, or whose file does not read.
        int solvable = 0;
        // Due exercises of the whole store.
        int due = 0;
        // What a session of the folder would serve, at most 10.
        int session = 0;
        friend bool operator==(const Counts&, const Counts&) = default;
    };

    struct ToolbarState {
        QString solveTitle;
        bool solveEnabled = false;
        QString solveTooltip;
        QString reviewTitle;
        bool reviewEnabled = false;
        QString reviewTooltip;
        QString trainTitle;
        bool trainEnabled = false;
        QString trainTooltip;
        QString previewSymbol;
        QString previewTooltip;
    };
    static ToolbarState toolbarState(const Counts& counts, bool previewVisible);

    struct MissChip {
        QString title;
        QString symbol;
        QString tooltip;
        // Orange when the solution was shown, red when failed.
        bool revealed = false;
    };
    static MissChip missChip(const ExerciseMiss& miss);
    // "Dernière séance — Tactiques, 10 exercices, 70 %".
    static QString lastSessionSummary(const ExerciseSessionRecord& record);
    static QString lastSessionDate(const ExerciseSessionRecord& record);

    // The exercise's title, as typed; none when the question was cancelled.
    using TitlePrompt = std::function<std::optional<QString>()>;

    // Asked through the view; tests answer through their own runner.
    using AlertRequest = corvane::AlertRequest;
    using AlertAnswer = corvane::AlertAnswer;
    using AlertRunner = corvane::AlertRunner;

    // What a row shows beside its title.
    struct RowFacts {
        ExerciseRows::Drill drill = ExerciseRows::Drill::never;
        QString theme;
        bool hasSolution = false;
        friend bool operator==(const RowFacts&, const RowFacts&) = default;
    };

    struct Preview {
        QUuid id;
        chess::Position position;
    };
    static constexpr auto previewFlippedSetting = "exercices.apercuRetourne";

    ExercisesBrowserModel(AppState& state, ExerciseSessionLog* log, QObject* parent = nullptr);

    AppState& state() const { return state_; }
    Settings& settings() const;

    // None: the exercises in no folder, shown as "Hors lot".
    const std::optional<QUuid>& selectedLot() const { return selectedLot_; }
    // Stored as the folder memory once the memory has been applied; the selection empties.
    void setSelectedLot(const std::optional<QUuid>& lot);
    bool selectionRestored() const { return selectionRestored_; }
    // Reloads the store and the log, then applies the folder memory once.
    void browserDidAppear();
    void restoreSelectedLot();
    int unfiledExerciseCount() const;

    const QSet<QUuid>& selection() const { return selection_; }
    void setSelection(const QSet<QUuid>& ids);
    // The exercises of the chosen folder (with its sub-folders), in exercise order.
    const QList<StudyEntry>& shownExercises() const { return shown_; }
    // Exactly one selected id naming a shown exercise.
    std::optional<StudyEntry> previewedExercise() const;

    bool previewVisible() const;
    void togglePreview();

    RowFacts rowFacts(const QUuid& id) const { return facts_.value(id); }
    ExerciseRows::Progress folderProgress(const QUuid& folderID) const;

    // The last preview read: kept while other exercises are selected, so
    // selecting it again reads nothing.
    const std::optional<Preview>& preview() const { return preview_; }
    // Reads the previewed exercise's start on a later turn of the event loop,
    // unless it is the one kept or the selection moved on meanwhile.
    void loadPreview();
    int previewReads() const { return previewReads_; }
    bool previewFlipped() const;
    void togglePreviewFlipped();
    // Black to move shows Black at the bottom; the setting turns that round.
    bool boardFlipped(const chess::Position& position) const;
    QString boardThemeRaw() const;

    // Rename, reorder and drops of the rows and the folder column.
    void renameExercise(const QUuid& id, const QString& title);
    void reorderExercises(const QList<int>& sources, int destination);
    // Moves the exercises the text names; false when it names none of the
    // store or a line is no id. The selection empties.
    bool dropExercises(const QString& text, const std::optional<QUuid>& lot);
    void reorderRootFolders(const QList<int>& sources, int destination);
    void setAlertRunner(AlertRunner runner) { alertRunner_ = std::move(runner); }
    void promptNewFolder();
    void promptRenameFolder(const QUuid& folderID);
    void promptDeleteFolder(const QUuid& folderID);
    void exportFolder(const QUuid& folderID);
    void packFolder(const QUuid& folderID);

    const Counts& counts() const { return counts_; }
    ToolbarState toolbar() const { return toolbarState(counts_, previewVisible()); }
    void refreshCounts();

    ExerciseSessionLog* sessionLog() const { return log_; }
    std::optional<ExerciseSessionRecord> lastSession() const;
    void revealMissedExercise(const ExerciseMiss& miss);
    void replayMisses(const ExerciseSessionRecord& record);

    void startDailyReview();
    void startExerciseSession();
    // The lot imported is shown once its files are in.
    void importFromFile();
    void importFromFolder();
    // The import under way, as the toolbar shows it in place of its button.
    const std::optional<ExerciseImportProgress>& importing() const;
    // "Lecture de « Tactiques.pgn »… 1 200 parties", then "Import du lot « Tactiques »… 120 sur 500".
    static QString importingText(const ExerciseImportProgress& progress);
    // The position builder when one is installed, else the start position straight away.
    void newExercise(QWidget* sheetParent);
    void setTitlePrompt(TitlePrompt prompt) { titlePrompt_ = std::move(prompt); }
    void promptExerciseTitle(const chess::Position& position);

    // Row menus and the selection bar.
    QList<ExerciseMenus::Item> rowMenu(const QSet<QUuid>& ids);
    QList<ExerciseMenus::Item> selectionFolderMenu() const;
    void perform(const ExerciseMenus::Item& item);
    // Double-click or Return: trains from an exercise with a solution, else opens it.
    void rowPrimaryAction(const QSet<QUuid>& ids);
    // Asks, then deletes the shown exercises of the selection.
    void confirmDeleteSelection();
    void askExerciseTheme(const StudyEntry& entry);

    // The engine's run over exercises without a solution.
    const std::optional<ExerciseSolvingRun::Progress>& solving() const { return solver_.progress(); }
    // For tests: another engine, while no run is going.
    void setSolvingEngine(ExerciseSolvingRun::Engine engine);
    void startSolving(const QList<StudyEntry>& exercises);
    // The chosen folder's exercises that have none.
    void solveShownFolder();
    void solveOneExercise(const StudyEntry& entry);
    void stopSolving() { solver_.stop(); }

  signals:
    void selectedLotChanged();
    void selectionChanged();
    void shownExercisesChanged();
    void countsChanged();
    void previewVisibleChanged();
    void lastSessionChanged();
    void rowFactsChanged();
    void previewChanged();
    void previewFlippedChanged();
    void solvingChanged();
    void importingChanged();
    // An exercise's drill state changed: the counts and the lots' progress were read again.
    void drillStatesChanged();
    // The row shows its rename field.
    void renameRequested(const QUuid& id);

  private:
    // Every recorded answer comes here; one reading follows the answers of a turn.
    void followDrillState(const QUuid& studyID);
    void refreshShown();
    void refreshFacts();
    void refreshAll();
    std::optional<StudyEntry> shownExercise(const QUuid& id) const;
    std::vector<StudyEntry> shownAmong(const QList<QUuid>& ids) const;

    AppState& state_;
    QPointer<ExerciseSessionLog> log_;
    std::optional<QUuid> selectedLot_;
    bool selectionRestored_ = false;
    bool drillRefreshPending_ = false;
    QSet<QUuid> selection_;
    QList<StudyEntry> shown_;
    Counts counts_;
    TitlePrompt titlePrompt_;
    AlertRunner alertRunner_;
    QHash<QUuid, RowFacts> facts_;
    std::optional<Preview> preview_;
    int previewReads_ = 0;
    quint64 previewRequest_ = 0;
    ExerciseSolvingRun solver_;
};

} // namespace corvane
