/*
 * Keeps the state behind the exercise browser: the chosen folder, its sorted exercises, the
 * selection, the facts drawn on each row, the toolbar counts and the previewed position. Choosing
 * a folder or a change in the store rebuilds the shown list first, then the row facts, then the
 * counts. Facts and counts are compared with the old ones, so their signals go out only on a real
 * difference. User commands act through the application state or the store, with an explicit
 * refresh where their signals are not relied on. Dialogs come from injected runners, and a prompt
 * whose runner is not set does nothing.
 */
#include "app/exercises/ExercisesBrowserModel.h"

#include "app/board/PositionBuilderSheet.h"
#include "app/exercises/ExerciseLotMemory.h"
#include "app/state/AppState.h"
#include "app/state/ExerciseSessions.h"
#include "core/settings/Settings.h"
#include "core/studies/ExerciseImporter.h"
#include "core/studies/ExerciseReviewQueue.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/util/CountText.h"
#include "core/util/ToastSink.h"

#include "app/board/BoardTheme.h"
#include "app/state/PackFlow.h"
#include "core/model/GameDocument.h"

#include <QCollator>
#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace corvane {

// Depends on its arguments alone. A count of zero disables its button: with 4 solvable, 0 due and
// 9 in the session, the titles read "Résoudre (4)", "Révision à jour" and "S'entraîner (9)", and
// only the review button is disabled.
ExercisesBrowserModel::ToolbarState ExercisesBrowserModel::toolbarState(const Counts& counts,
                                                                        bool previewVisible) {
    ToolbarState state;
    state.solveTitle = QStringLiteral("Résoudre (%1)").arg(counts.solvable);
    state.solveEnabled = counts.solvable != 0;
    state.solveTooltip =
        counts.solvable > 0
            ? QStringLiteral(
                  "Fait chercher la solution par le moteur pour les exercices qui n'en ont pas encore.")
            : QStringLiteral("Tous les exercices de ce lot ont déjà leur solution.");
    state.reviewTitle =
        counts.due < 1 ? QStringLiteral("Révision à jour") : QStringLiteral("Réviser (%1)").arg(counts.due);
    state.reviewEnabled = counts.due != 0;
    state.reviewTooltip =
        counts.due > 0
            ? QStringLiteral(
                  "Les exercices échus aujourd'hui, tous lots confondus — les plus fragiles d'abord.")
            : QStringLiteral("Rien n'est à revoir aujourd'hui, tous lots confondus. Entraînez-vous sur un "
                             "lot en attendant la prochaine échéance.");
    state.trainTitle = QStringLiteral("S'entraîner (%1)").arg(counts.session);
    state.trainEnabled = counts.session != 0;
    state.trainTooltip =
        QStringLiteral("Une séance sert d'abord ce qui est à revoir, puis ce qui n'a jamais été tenté.");
    state.previewSymbol = previewVisible ? QStringLiteral("rectangle.righthalf.inset.filled")
                                         : QStringLiteral("rectangle.righthalf.inset.filled.arrow.right");
    state.previewTooltip =
        previewVisible ? QStringLiteral("Masquer l'aperçu") : QStringLiteral("Afficher l'aperçu");
    return state;
}

ExercisesBrowserModel::MissChip ExercisesBrowserModel::missChip(const ExerciseMiss& miss) {
    return {.title = miss.title,
            .symbol = miss.revealed ? QStringLiteral("lightbulb.fill") : QStringLiteral("xmark"),
            .tooltip = miss.revealed ? QStringLiteral("Solution montrée — le retrouver dans son lot")
                                     : QStringLiteral("Raté — le retrouver dans son lot"),
            .revealed = miss.revealed};
}

// The last percent sign has no digit after it, so arg leaves it in the text as the unit of the
// accuracy.
QString ExercisesBrowserModel::lastSessionSummary(const ExerciseSessionRecord& record) {
    return QStringLiteral("Dernière séance — %1, %2, %3 %")
        .arg(record.source, countText(record.size, u"exercice", u"exercices"))
        .arg(record.accuracy);
}

// The record's date is converted to local time before it is split, so a session run close to
// midnight shows the user's own day. The order of the day, month and year is fixed; the month name
// and the time format follow the locale.
QString ExercisesBrowserModel::lastSessionDate(const ExerciseSessionRecord& record) {
    const QLocale locale;
    const QDateTime local = record.date.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(" ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// The log may be null; lastSession then gives none. The closing refresh fills the list, facts and
// counts for the initial folder value, as the stored folder is only read when the browser first
// appears.
ExercisesBrowserModel::ExercisesBrowserModel(AppState& state, ExerciseSessionLog* log, QObject* parent)
    : QObject(parent), state_(state), log_(log),
      solver_(state.exercisesStore(), ExerciseSolvingRun::applicationEngine()) {
    connect(&solver_, &ExerciseSolvingRun::progressChanged, this, &ExercisesBrowserModel::solvingChanged);
    connect(&state_.ui(), &UIFlagsStore::exerciseImportProgressChanged, this,
            &ExercisesBrowserModel::importingChanged);
    StudiesStore& store = state_.exercisesStore();
    connect(&store, &StudiesStore::entriesChanged, this, &ExercisesBrowserModel::refreshAll);
    connect(&store, &StudiesStore::studyFoldersChanged, this, &ExercisesBrowserModel::refreshAll);
    connect(&store.drillState(), &RepertoirePerformance::stateChanged, this,
            &ExercisesBrowserModel::followDrillState);
    if (log_) {
        // A finished session changed the drill states as well.
        connect(log_, &ExerciseSessionLog::recordsChanged, this, [this] {
            refreshCounts();
            refreshFacts();
            emit lastSessionChanged();
        });
    }
    // Settings announces every key through one signal, so the two preview keys are picked out
    // here. The toggles emit nothing themselves and rely on this handler.
    connect(&settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(previewVisibleSetting))
            emit previewVisibleChanged();
        else if (key == QLatin1String(previewFlippedSetting))
            emit previewFlippedChanged();
    });
    refreshAll();
}

Settings& ExercisesBrowserModel::settings() const {
    return state_.settings();
}

// The folder is replaced before anything is refreshed, because the list and the counts are
// computed from it. The selection is emptied since its ids belong to the folder being left, and
// selectedLotChanged comes last, when its listeners can read a list and counts that already match
// the new folder.
void ExercisesBrowserModel::setSelectedLot(const std::optional<QUuid>& lot) {
    if (lot == selectedLot_)
        return;
    selectedLot_ = lot;
    // Before the restore, writing would overwrite the stored choice that restoreSelectedLot has
    // yet to read.
    if (selectionRestored_)
        settings().setValue(QString::fromLatin1(ExerciseLotMemory::settingKey),
                            ExerciseLotMemory::storedText(lot));
    setSelection({});
    refreshShown();
    refreshCounts();
    emit selectedLotChanged();
}

// Reloads the store and the log before restoring the folder, so that the stored choice is judged
// against the folders that exist now. This can be called at each appearance: the restore happens
// once, the recount whenever the restore did not already do it.
void ExercisesBrowserModel::browserDidAppear() {
    state_.exercisesStore().reload();
    if (log_)
        log_->reload();
    // Remembered to tell whether the restore changed the folder. When it chose the folder already
    // shown, setSelectedLot returned early and counted nothing, so the recount below is still
    // needed.
    const std::optional<QUuid> shownLot = selectedLot_;
    const bool restoring = !selectionRestored_;
    restoreSelectedLot();
    // Choosing the folder has just counted it.
    if (restoring && selectedLot_ != shownLot)
        return;
    // Sessions run away from the browser change the drill states it counts.
    refreshCounts();
    refreshFacts();
}

// Takes effect once in the model's life. The choice is made from the stored text, the root folders
// and the number of exercises outside any folder; a result of none stands for those unfiled
// exercises.
void ExercisesBrowserModel::restoreSelectedLot() {
    if (selectionRestored_)
        return;
    QList<QUuid> roots;
    for (const StudyFolder& folder : state_.exercisesStore().childFolders(std::nullopt))
        roots.append(folder.id);
    const QString stored = settings().string(QString::fromLatin1(ExerciseLotMemory::settingKey));
    const std::optional<QUuid> lot = ExerciseLotMemory::chosenLot(stored, roots, unfiledExerciseCount());
    // Set in the same step: a folder the fallback chooses is stored like any later choice.
    selectionRestored_ = true;
    setSelectedLot(lot);
}

int ExercisesBrowserModel::unfiledExerciseCount() const {
    const QList<StudyEntry>& entries = state_.exercisesStore().entries();
    return int(
        std::count_if(entries.cbegin(), entries.cend(), [](const StudyEntry& e) { return !e.folderID; }));
}

void ExercisesBrowserModel::setSelection(const QSet<QUuid>& ids) {
    if (ids == selection_)
        return;
    selection_ = ids;
    emit selectionChanged();
}

// Gives an exercise only when exactly one id is selected and that id is still in the shown list.
// An id left in the selection after its exercise disappeared from the list gives none.
std::optional<StudyEntry> ExercisesBrowserModel::previewedExercise() const {
    if (selection_.size() != 1)
        return std::nullopt;
    const QUuid id = *selection_.cbegin();
    for (const StudyEntry& entry : shown_)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

bool ExercisesBrowserModel::previewVisible() const {
    return settings().boolean(QString::fromLatin1(previewVisibleSetting), true);
}

// The setting defaults to visible, so the first toggle on a fresh profile stores false.
void ExercisesBrowserModel::togglePreview() {
    settings().setValue(QString::fromLatin1(previewVisibleSetting), !previewVisible());
}

// Folds the changes of one turn of the event loop into a single refresh: ten changed exercises set
// the pending flag once and cost one recount. Ids that are not in this store are ignored before
// the flag is set.
void ExercisesBrowserModel::followDrillState(const QUuid& studyID) {
    if (drillRefreshPending_)
        return;
    const QList<StudyEntry>& entries = state_.exercisesStore().entries();
    if (std::none_of(entries.cbegin(), entries.cend(), [&](const StudyEntry& e) { return e.id == studyID; }))
        return;
    drillRefreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        drillRefreshPending_ = false;
        refreshCounts();
        refreshFacts();
        // Sent even when the counts and facts came out equal, because folderProgress is computed
        // at each call and may still have changed.
        emit drillStatesChanged();
    });
}

// The facts are rebuilt before shownExercisesChanged, so a view that redraws its rows on that
// signal finds an entry for each of them. The signal is sent without comparing the lists, and
// other methods count on that after an order change.
void ExercisesBrowserModel::refreshShown() {
    std::vector<StudyEntry> shown = state_.exercisesInFolder(selectedLot_);
    sortExercisesByTitle(shown);
    shown_ = QList<StudyEntry>(shown.begin(), shown.end());
    refreshFacts();
    emit shownExercisesChanged();
}

void ExercisesBrowserModel::refreshFacts() {
    RepertoirePerformance& drills = state_.exercisesStore().drillState();
    // One instant for the whole pass, so that two rows are not judged due against different times.
    const QDateTime now = drills.now();
    QHash<QUuid, RowFacts> facts;
    // The const view keeps the loop from detaching the implicitly shared list, which would copy
    // it.
    for (const StudyEntry& entry : std::as_const(shown_)) {
        RowFacts& row = facts[entry.id];
        // An exercise counts as practised as soon as its drill state holds one position.
        row.drill = ExerciseRows::drill(!drills.drillState(entry.id).positions.isEmpty(),
                                        drills.dueCount(entry.id, now));
        row.theme = state_.exerciseTheme(entry).value_or(QString()).trimmed();
        row.hasSolution = state_.exerciseHasSolution(entry);
    }
    // Comparing whole tables spares the rows a redraw when a refresh was asked for but nothing
    // they show has changed.
    if (facts == facts_)
        return;
    facts_ = std::move(facts);
    emit rowFactsChanged();
}

// Counts the folder with its subfolders. An exercise never practised adds to the total only: of 12
// exercises with 3 practised and not due, 2 due and 7 untouched, the result is 3 of 12.
ExerciseRows::Progress ExercisesBrowserModel::folderProgress(const QUuid& folderID) const {
    RepertoirePerformance& drills = state_.exercisesStore().drillState();
    const QDateTime now = drills.now();
    ExerciseRows::Progress progress;
    for (const StudyEntry& entry : state_.exercisesStore().studiesInFolderTree(folderID)) {
        ++progress.total;
        if (ExerciseRows::drill(!drills.drillState(entry.id).positions.isEmpty(),
                                drills.dueCount(entry.id, now)) == ExerciseRows::Drill::upToDate)
            ++progress.upToDate;
    }
    return progress;
}

// Reads the start position of the one selected exercise, later and at most once per settled
// selection. If that exercise is already previewed, or none is, the call returns and leaves
// preview_ as it is.
void ExercisesBrowserModel::loadPreview() {
    const std::optional<StudyEntry> entry = previewedExercise();
    if (!entry || (preview_ && preview_->id == entry->id))
        return;
    // Numbers the requests so that only the latest may read. Three selections within one turn
    // queue three callbacks numbered 1 to 3; the first two find the counter at 3 and give up.
    const quint64 request = ++previewRequest_;
    // One turn of the loop first: quick selection changes read nothing.
    QTimer::singleShot(0, this, [this, request, id = entry->id] {
        // The number alone is not enough: clearing the selection does not raise the counter, so
        // the selection is looked up again and must still be the exercise asked for.
        const std::optional<StudyEntry> current = previewedExercise();
        if (request != previewRequest_ || !current || current->id != id)
            return;
        ++previewReads_;
        // A document that cannot be read clears the preview instead of leaving the previous
        // exercise's board under the new selection. The signal below goes out in both cases.
        try {
            const std::shared_ptr<GameDocument> document = state_.exercisesStore().document(*current);
            preview_ = Preview{id, document->root()->position()};
        } catch (const std::exception&) {
            preview_.reset();
        }
        emit previewChanged();
    });
}

bool ExercisesBrowserModel::previewFlipped() const {
    return settings().boolean(QString::fromLatin1(previewFlippedSetting), false);
}

void ExercisesBrowserModel::togglePreviewFlipped() {
    settings().setValue(QString::fromLatin1(previewFlippedSetting), !previewFlipped());
}

// The side to move sits at the bottom, and the user's flip reverses that. With Black to move and
// no flip the board is turned; with Black to move and the flip on, the two cancel out and White is
// at the bottom.
bool ExercisesBrowserModel::boardFlipped(const chess::Position& position) const {
    return (position.sideToMove() == chess::Color::black) != previewFlipped();
}

QString ExercisesBrowserModel::boardThemeRaw() const {
    return settings().string(QString::fromLatin1(BoardThemeInfo::settingsKey), QStringLiteral("brown"));
}

void ExercisesBrowserModel::renameExercise(const QUuid& id, const QString& title) {
    for (const StudyEntry& entry : state_.exercisesStore().entries())
        if (entry.id == id) {
            // A copy: the rename replaces the store's list under the loop.
            const StudyEntry renamed = entry;
            // The return right after this call is required: the loop's iterators belong to the
            // list that the rename replaces.
            state_.renameExercise(renamed, title);
            return;
        }
}

void ExercisesBrowserModel::reorderExercises(const QList<int>& sources, int destination) {
    std::vector<StudyEntry> shown = state_.exercisesInFolder(selectedLot_);
    sortExercisesByTitle(shown);
    QList<QUuid> ids;
    for (const StudyEntry& entry : shown)
        ids.append(entry.id);
    state_.exercisesStore().setStudyOrder(ExerciseRows::moved(ids, sources, destination));
    // The store keeps its list when only the index changed: nobody is told.
    refreshShown();
}

// False means only that no line of the text reads as an id. A drop whose ids are all unknown here
// is accepted but moves nothing, and it still clears the selection. The known ids are moved in the
// order of the text.
bool ExercisesBrowserModel::dropExercises(const QString& text, const std::optional<QUuid>& lot) {
    const std::optional<QList<QUuid>> ids = ExerciseRows::parsePayload(text);
    if (!ids)
        return false;
    // Only exercises of this store move: an id from elsewhere would file a stranger in the index.
    QSet<QUuid> known;
    for (const StudyEntry& entry : state_.exercisesStore().entries())
        known.insert(entry.id);
    QList<QUuid> moving;
    for (const QUuid& id : *ids)
        if (known.contains(id))
            moving.append(id);
    if (!moving.isEmpty()) {
        state_.moveExercises(moving, lot);
        refreshAll();
    }
    setSelection({});
    return true;
}

// The destination is an offset in the list before the move: with folders A, B, C, D, source 0 and
// destination 3, A lands in front of D and the order becomes B, C, A, D.
void ExercisesBrowserModel::reorderRootFolders(const QList<int>& sources, int destination) {
    QList<QUuid> ids;
    for (const StudyFolder& folder : state_.exercisesStore().childFolders(std::nullopt))
        ids.append(folder.id);
    state_.exercisesStore().setFolderOrder(ExerciseRows::moved(ids, sources, destination));
}

void ExercisesBrowserModel::promptNewFolder() {
    if (!alertRunner_)
        return;
    const AlertAnswer answer =
        alertRunner_({.objectName = QStringLiteral("corvane.exercises.newFolder"),
                      .message = QStringLiteral("Nouveau lot d'exercices"),
                      .informativeText = {},
                      .field = AlertRequest::Field{{}, QStringLiteral("Tactiques — août"), {260, 24}},
                      .buttons = {QStringLiteral("Créer"), QStringLiteral("Annuler")}});
    const QString name = answer.text.trimmed();
    // Button 0 is the first in the list above, the creating one. A name made only of spaces is
    // empty once trimmed and counts as a cancel.
    if (answer.button != 0 || name.isEmpty())
        return;
    state_.exercisesStore().createFolder(name, std::nullopt);
}

// A folder without a name in the store, for instance one deleted since the menu opened, ends the
// call before any question is asked.
void ExercisesBrowserModel::promptRenameFolder(const QUuid& folderID) {
    const std::optional<QString> current = state_.exercisesStore().folderName(folderID);
    if (!alertRunner_ || !current)
        return;
    const AlertAnswer answer =
        alertRunner_({.objectName = QStringLiteral("corvane.exercises.renameFolder"),
                      .message = QStringLiteral("Renommer le lot"),
                      .informativeText = {},
                      .field = AlertRequest::Field{*current, {}, {260, 24}},
                      .buttons = {QStringLiteral("Renommer"), QStringLiteral("Annuler")}});
    const QString name = answer.text.trimmed();
    if (answer.button != 0 || name.isEmpty())
        return;
    state_.exercisesStore().renameFolder(folderID, name);
}

// An empty folder goes without a question. Otherwise the user chooses between deleting the folder
// with its exercises, deleting the folder alone, and cancelling. The name and the exercises are
// gathered first, because they can no longer be looked up through the folder once it is deleted.
void ExercisesBrowserModel::promptDeleteFolder(const QUuid& folderID) {
    StudiesStore& store = state_.exercisesStore();
    // A nested folder is named by its path, while a root folder is given its plain name by the
    // loop below.
    QString name = store.folderPath(folderID);
    for (const StudyFolder& root : store.childFolders(std::nullopt))
        if (root.id == folderID)
            name = root.name;
    const std::vector<StudyEntry> doomed = store.studiesInFolderTree(folderID);
    // Must run after the deletion, so that the deleted folder is no longer among the roots to fall
    // back on. It acts only if that folder was the one shown, and chooses the first remaining
    // root, or none when no root is left.
    const auto reselect = [&] {
        if (selectedLot_ != folderID)
            return;
        const QList<StudyFolder> roots = store.childFolders(std::nullopt);
        setSelectedLot(roots.isEmpty() ? std::nullopt : std::optional(roots.first().id));
    };
    if (doomed.empty()) {
        store.deleteFolder(folderID);
        reselect();
        return;
    }
    if (!alertRunner_)
        return;
    const AlertAnswer answer = alertRunner_(
        {.objectName = QStringLiteral("corvane.exercises.deleteFolder"),
         .message = QStringLiteral("Supprimer le lot « %1 » ?").arg(name),
         .informativeText = QStringLiteral("Il contient %1. Les supprimer efface leurs fichiers et leur "
                                           "progression — c'est irréversible.")
                                .arg(countText(qint64(doomed.size()), u"exercice", u"exercices")),
         .field = std::nullopt,
         .buttons = {QStringLiteral("Supprimer le lot et ses exercices"),
                     QStringLiteral("Ne supprimer que le lot"), QStringLiteral("Annuler")},
         .warning = true});
    // 0 deletes the exercises and the folder, 1 the folder alone; every other answer, a closed
    // dialog included, changes nothing.
    if (answer.button != 0 && answer.button != 1)
        return;
    if (answer.button == 0)
        state_.deleteExercises(doomed);
    store.deleteFolder(folderID);
    reselect();
    setSelection({});
}

// Exports the whole folder tree. The numeric collation puts "Mat 2" before "Mat 10", and the
// stable sort keeps exercises with equal titles in the order the store gave them.
void ExercisesBrowserModel::exportFolder(const QUuid& folderID) {
    StudiesStore& store = state_.exercisesStore();
    std::vector<StudyEntry> exercises = store.studiesInFolderTree(folderID);
    if (exercises.empty()) {
        toastError(QStringLiteral("Ce lot ne contient aucun exercice"));
        return;
    }
    const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        return c;
    }();
    std::stable_sort(exercises.begin(), exercises.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        return compareAsFileBrowsers(collator, a.title, b.title) < 0;
    });
    // Holds a path, relative to the exported folder, only for exercises lying in a subfolder.
    // Those directly in the folder have no entry.
    QHash<QUuid, QString> paths;
    for (const StudyEntry& entry : exercises)
        if (entry.folderID && *entry.folderID != folderID)
            paths.insert(entry.id, store.relativeFolderPath(*entry.folderID, folderID));
    const QString name = store.folderName(folderID).value_or(QString());
    state_.exportStudies(exercises, name, name, paths, true);
}

void ExercisesBrowserModel::packFolder(const QUuid& folderID) {
    StudiesStore& store = state_.exercisesStore();
    const std::vector<StudyEntry> exercises = store.studiesInFolderTree(folderID);
    if (exercises.empty()) {
        toastError(QStringLiteral("Ce lot ne contient aucun exercice"));
        return;
    }
    requestPackExport(state_, {}, exercises, {}, store.folderName(folderID).value_or(QString()));
}

// The solvable and session counts follow the shown folder, but the due count covers the whole
// store, so changing folder leaves the review button as it was. Each count comes from the
// selection rules the matching command uses, not from the rows.
void ExercisesBrowserModel::refreshCounts() {
    Counts counts;
    counts.solvable = int(state_.exercisesWithoutSolution(selectedLot_).size());
    counts.session = int(ExerciseSessions::pickExercises(state_, selectedLot_).size());
    const QList<StudyEntry>& entries = state_.exercisesStore().entries();
    counts.due = ExerciseReviewQueue::dueCount(
        ExerciseSessions::reviewItems(state_, std::vector<StudyEntry>(entries.begin(), entries.end()),
                                      state_.exercisesStore().drillState().now()));
    if (counts == counts_)
        return;
    counts_ = counts;
    emit countsChanged();
}

void ExercisesBrowserModel::refreshAll() {
    refreshShown();
    refreshCounts();
}

// The log's first record is taken as the latest one. None is returned without a log or before any
// session.
std::optional<ExerciseSessionRecord> ExercisesBrowserModel::lastSession() const {
    if (!log_ || log_->records().isEmpty())
        return std::nullopt;
    return log_->records().first();
}

// A miss may carry no id, or the id of an exercise deleted since; both end in the same message.
// The entry is copied because the calls that follow send signals, and their listeners may change
// the store's list.
void ExercisesBrowserModel::revealMissedExercise(const ExerciseMiss& miss) {
    const QList<StudyEntry>& entries = state_.exercisesStore().entries();
    const auto found = miss.exerciseID
                           ? std::find_if(entries.cbegin(), entries.cend(),
                                          [&](const StudyEntry& e) { return e.id == *miss.exerciseID; })
                           : entries.cend();
    if (found == entries.cend()) {
        toastError(QStringLiteral("Cet exercice n'existe plus"));
        return;
    }
    const StudyEntry entry = *found;
    // The folder comes first: changing it empties the selection, so an exercise selected before
    // this call would be lost.
    setSelectedLot(entry.folderID);
    setSelection({entry.id});
}

// Misses recorded without an id are left out, and the others keep the order of the session.
void ExercisesBrowserModel::replayMisses(const ExerciseSessionRecord& record) {
    QList<QUuid> ids;
    for (const ExerciseMiss& miss : record.misses)
        if (miss.exerciseID)
            ids.append(*miss.exerciseID);
    ExerciseSessions::trainExercises(state_, ids, QStringLiteral("Exercices à revoir"));
}

void ExercisesBrowserModel::startDailyReview() {
    ExerciseSessions::startDailyReview(state_);
}

void ExercisesBrowserModel::startExerciseSession() {
    ExerciseSessions::startExerciseSession(state_, selectedLot_);
}

namespace {

// Builds the callback that shows a freshly imported folder. The browser is held weakly because the
// import may finish after it is gone, and a callback without a result leaves the current folder in
// place.
AppState::ExercisesImported showLot(ExercisesBrowserModel* browser) {
    return [browser = QPointer(browser)](const std::optional<ExerciseImporter::Result>& result) {
        if (browser && result)
            browser->setSelectedLot(result->folder.id);
    };
}

} // namespace

void ExercisesBrowserModel::importFromFile() {
    state_.chooseExercisesFileToImport(showLot(this));
}

void ExercisesBrowserModel::importFromFolder() {
    state_.chooseExercisesFolderToImport(showLot(this));
}

const std::optional<ExerciseImportProgress>& ExercisesBrowserModel::importing() const {
    return state_.ui().exerciseImportProgress();
}

// An empty folder name marks the reading phase, where no total is shown and the count appears only
// above zero. Once the name is known, the text gives both numbers, as in "Import du lot « Mats »…
// 40 sur 120".
QString ExercisesBrowserModel::importingText(const ExerciseImportProgress& progress) {
    if (progress.lot.isEmpty())
        return QStringLiteral("Lecture de « ") + progress.source + QStringLiteral(" »…") +
               (progress.done > 0 ? u' ' + countText(progress.done, u"partie", u"parties") : QString());
    return QStringLiteral("Import du lot « ") + progress.lot + QStringLiteral(" »… ") +
           groupedNumber(progress.done) + QStringLiteral(" sur ") + groupedNumber(progress.total);
}

// The position comes from the builder sheet when a presenter is installed; otherwise the title is
// asked at once for the standard starting position. The sheet may answer after the browser is
// destroyed, hence the weak pointer.
void ExercisesBrowserModel::newExercise(QWidget* sheetParent) {
    const chess::Position start = chess::Position::standard();
    if (const auto present = PositionBuilderSheet::presenter().get()) {
        present({.start = start,
                 .parent = sheetParent,
                 .onApply =
                     [self = QPointer(this)](const chess::Position& position) {
                         if (self)
                             self->promptExerciseTitle(position);
                     },
                 .onSearch = {},
                 .searchButtonTitle = {},
                 .onClose = {}});
        return;
    }
    promptExerciseTitle(start);
}

// No title, or no prompt to ask for one, creates nothing. The exercise is filed in the folder
// shown when the title is given, not when the sheet was opened.
void ExercisesBrowserModel::promptExerciseTitle(const chess::Position& position) {
    const std::optional<QString> title = titlePrompt_ ? titlePrompt_() : std::nullopt;
    if (!title)
        return;
    state_.createExercise(QString::fromStdString(position.fen()), *title, selectedLot_, true);
}

std::optional<StudyEntry> ExercisesBrowserModel::shownExercise(const QUuid& id) const {
    for (const StudyEntry& entry : shown_)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// The result follows the order of the rows, not that of the ids, and ids no longer shown are
// dropped. Exports and deletions go through here, so they touch only what the user can see in the
// list.
std::vector<StudyEntry> ExercisesBrowserModel::shownAmong(const QList<QUuid>& ids) const {
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    std::vector<StudyEntry> found;
    for (const StudyEntry& entry : shown_)
        if (wanted.contains(entry.id))
            found.push_back(entry);
    return found;
}

QList<ExerciseMenus::Item> ExercisesBrowserModel::rowMenu(const QSet<QUuid>& ids) {
    return ExerciseMenus::rowMenu({.ids = ids,
                                   .shown = shown_,
                                   .hasSolution =
                                       [this](const StudyEntry& entry) {
                                           // Read again: the menu must not trust what the rows drew.
                                           return state_.exerciseHasSolution(entry);
                                       },
                                   .rootFolders = state_.exercisesStore().childFolders(std::nullopt),
                                   .solving = solving().has_value()});
}

// The ids come out of a set, so their order is unspecified.
QList<ExerciseMenus::Item> ExercisesBrowserModel::selectionFolderMenu() const {
    return ExerciseMenus::folderItems(state_.exercisesStore().childFolders(std::nullopt),
                                      QList<QUuid>(selection_.cbegin(), selection_.cend()),
                                      ExerciseMenus::Command::moveSelectionTo);
}

// Carries out a menu choice, which may have been made on rows that have changed since. Commands
// for a single exercise act only if the item holds exactly one id and that id is still shown;
// otherwise they do nothing.
void ExercisesBrowserModel::perform(const ExerciseMenus::Item& item) {
    using ExerciseMenus::Command;
    const std::optional<StudyEntry> lone =
        item.ids.size() == 1 ? shownExercise(item.ids.first()) : std::nullopt;
    switch (item.command) {
    case Command::open:
        if (lone)
            state_.openExercise(*lone);
        break;
    case Command::solve:
        if (lone)
            solveOneExercise(*lone);
        break;
    case Command::train:
        if (lone)
            ExerciseSessions::startExerciseSession(state_, selectedLot_, lone->id);
        break;
    case Command::rename:
        // Only announces the wish, since the new title is not known here; renameExercise applies
        // it later.
        if (lone)
            emit renameRequested(lone->id);
        break;
    case Command::theme:
        if (lone)
            askExerciseTheme(*lone);
        break;
    case Command::exportOne:
        if (lone)
            state_.exportStudies({*lone}, std::nullopt, std::nullopt, {}, true);
        break;
    case Command::exportSelection:
        if (const std::vector<StudyEntry> exercises = shownAmong(item.ids); !exercises.empty())
            state_.exportStudies(exercises, std::nullopt, std::nullopt, {}, true);
        break;
    case Command::pack:
        if (const std::vector<StudyEntry> exercises = shownAmong(item.ids); !exercises.empty())
            requestPackExport(state_, {}, exercises, {}, QString());
        break;
    case Command::remove:
        // The deletion works on the selection, so the item's ids become the selection first. They
        // stay selected if the user then cancels.
        setSelection(QSet<QUuid>(item.ids.cbegin(), item.ids.cend()));
        confirmDeleteSelection();
        break;
    case Command::moveTo:
    case Command::moveSelectionTo:
        // Both move commands share this step and take their destination from the item. Only the
        // one issued for the selection clears it afterwards; moving a single row leaves the
        // selection alone.
        state_.moveExercises(item.ids, item.lot);
        refreshAll();
        if (item.command == Command::moveSelectionTo)
            setSelection({});
        break;
    }
}

// An exercise that has its solution starts a session on it; one without is opened instead, as
// there is nothing yet to train against.
void ExercisesBrowserModel::rowPrimaryAction(const QSet<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    const std::optional<StudyEntry> entry = shownExercise(*ids.cbegin());
    if (!entry)
        return;
    if (state_.exerciseHasSolution(*entry))
        ExerciseSessions::startExerciseSession(state_, selectedLot_, entry->id);
    else
        state_.openExercise(*entry);
}

// The question and the deletion use the same list, taken before the dialog opens, so what is
// deleted is what the user was asked about. Selected ids outside the shown list are not part of
// it.
void ExercisesBrowserModel::confirmDeleteSelection() {
    const std::vector<StudyEntry> doomed = shownAmong(QList<QUuid>(selection_.cbegin(), selection_.cend()));
    if (doomed.empty() || !alertRunner_)
        return;
    const AlertAnswer answer = alertRunner_(
        {.objectName = QStringLiteral("corvane.exercises.deleteExercises"),
         .message = ExerciseMenus::deletionQuestion(QList<StudyEntry>(doomed.cbegin(), doomed.cend())),
         .informativeText =
             QStringLiteral("Leurs fichiers et leur progression sont effacés. C'est irréversible."),
         .field = std::nullopt,
         .buttons = {QStringLiteral("Supprimer"), QStringLiteral("Annuler")},
         .warning = true});
    if (!answer.accepted())
        return;
    state_.deleteExercises(doomed);
    setSelection({});
}

void ExercisesBrowserModel::askExerciseTheme(const StudyEntry& entry) {
    if (!alertRunner_)
        return;
    const AlertAnswer answer =
        alertRunner_({.objectName = QStringLiteral("corvane.exercises.themeAlert"),
                      .message = QStringLiteral("Thème de l'exercice"),
                      .informativeText = QStringLiteral(
                          "Ce que l'exercice fait travailler : fourchette, clouage, sacrifice, "
                          "mat en 3… Laisse vide pour retirer le thème."),
                      .field = AlertRequest::Field{state_.exerciseTheme(entry).value_or(QString()),
                                                   QStringLiteral("ex. fourchette"),
                                                   {320, 22}},
                      .buttons = {QStringLiteral("Enregistrer"), QStringLiteral("Annuler")}});
    if (!answer.accepted())
        return;
    // The text is passed on as typed; refreshFacts trims it for the rows.
    state_.setExerciseTheme(entry, answer.text);
}

void ExercisesBrowserModel::setSolvingEngine(ExerciseSolvingRun::Engine engine) {
    solver_.setEngine(std::move(engine));
}

// The result of start is dropped on purpose of the caller's simplicity: an empty list, or a
// request made while a run is going, has no effect.
void ExercisesBrowserModel::startSolving(const QList<StudyEntry>& exercises) {
    solver_.start(exercises);
}

// Queries the store afresh with the same call that feeds the solvable count, so the run takes the
// exercises the button announces.
void ExercisesBrowserModel::solveShownFolder() {
    const std::vector<StudyEntry> unsolved = state_.exercisesWithoutSolution(selectedLot_);
    startSolving(QList<StudyEntry>(unsolved.cbegin(), unsolved.cend()));
}

void ExercisesBrowserModel::solveOneExercise(const StudyEntry& entry) {
    startSolving({entry});
}

} // namespace corvane
