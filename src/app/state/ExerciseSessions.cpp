/*
 * Chooses which exercises a training session serves and starts that session. The picking functions
 * order the entries, drop those without a solution and cut the list to the count. The starting
 * functions load each chosen entry's document into a training source and pass the sources to
 * startExerciseTraining, where every launch ends. There the first document is opened and a
 * training controller is attached to the session that then has the focus. The drill state of the
 * exercises store runs through it all: it supplies the clock, tells which exercises are due or
 * attempted, and is handed to the controller as its performance record.
 */
#include "app/state/ExerciseSessions.h"

#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"

#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"
#include "core/studies/ExerciseImporter.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/util/CountText.h"
#include "core/util/ToastSink.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

// Only a missing count becomes the default; zero and negative counts pass through and are dealt
// with in truncate.
int countOr(std::optional<int> count) {
    return count.value_or(ExerciseSessions::defaultCount);
}

// Keeps the order of the input. Callers filter before they truncate, so exercises without a
// solution do not use up places in the count.
std::vector<StudyEntry> solvable(AppState& state, const std::vector<StudyEntry>& entries) {
    std::vector<StudyEntry> kept;
    for (const StudyEntry& entry : entries)
        if (state.exerciseHasSolution(entry))
            kept.push_back(entry);
    return kept;
}

// Never lengthens the list. A count of zero or less empties it: with 3 entries and a count of -1,
// 3 > -1 holds and max(-1, 0) resizes to 0.
void truncate(std::vector<StudyEntry>& entries, int count) {
    if (static_cast<int>(entries.size()) > count)
        entries.resize(static_cast<std::size_t>(std::max(count, 0)));
}

// The exercise as one source of a session; none when its file does not read.
std::optional<TrainingSession::TrainingSource> sourceOf(AppState& state, const StudyEntry& entry) {
    std::shared_ptr<GameDocument> document;
    // A read that throws and a null document both end as none, so one unreadable file costs the
    // session one exercise and not the whole launch.
    try {
        document = state.exercisesStore().document(entry);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!document)
        return std::nullopt;
    // The side to move at the root is the side trained: an exercise that opens with Black to move
    // trains Black.
    return TrainingSession::TrainingSource{.document = document,
                                           .studyID = entry.id,
                                           .trainedColor = document->root()->sideToMove(),
                                           .title = entry.title,
                                           .excludedLeafIDs = {},
                                           .analysis = std::nullopt};
}

// The drill state's clock, also used to stamp the session record in onFinish, so due dates and
// records follow the same time.
QDateTime now(AppState& state) {
    return state.exercisesStore().drillState().now();
}

} // namespace

// Sorts twice, by title and then by review rank, and cuts to the count only at the end, so that
// due exercises are the last to be dropped.
std::vector<StudyEntry> ExerciseSessions::pickExercises(AppState& state, const std::optional<QUuid>& folderID,
                                                        std::optional<int> count) {
    std::vector<StudyEntry> exercises = solvable(state, state.exercisesInFolder(folderID));
    const QList<ExerciseReviewQueue::Item> items = reviewItems(state, exercises, now(state));
    // Lower ranks come first: 0 is due, 1 never attempted, 2 attempted but not due. Due is tested
    // first, so it wins whatever the attempts.
    QHash<QUuid, int> rank;
    for (const ExerciseReviewQueue::Item& item : items)
        rank[item.id] = item.due ? 0 : !item.attempted ? 1 : 2;
    // Within each group, the browser's order: manual positions first, then titles.
    sortExercisesByTitle(exercises);
    // The sort must be stable to keep the title order within a rank. With A at rank 2, B at 0, C
    // at 1 and D at 0, the result is B, D, C, A, and a count of 3 then drops A.
    std::stable_sort(exercises.begin(), exercises.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        return rank.value(a.id) < rank.value(b.id);
    });
    truncate(exercises, countOr(count));
    return exercises;
}

std::vector<StudyEntry> ExerciseSessions::pickExercisesStartingAt(AppState& state,
                                                                  const std::optional<QUuid>& folderID,
                                                                  const std::optional<QUuid>& startID,
                                                                  std::optional<int> count) {
    std::vector<StudyEntry> exercises = state.exercisesInFolder(folderID);
    sortExercisesByTitle(exercises);
    auto start = exercises.begin();
    if (startID) {
        const auto found = std::find_if(exercises.begin(), exercises.end(),
                                        [&](const StudyEntry& entry) { return entry.id == *startID; });
        if (found != exercises.end())
            start = found;
    }
    // Filtering comes after the start is found, so a start exercise without a solution still marks
    // the place. In A, B, C, D with B unsolved, starting at B with a count of 2 gives C and D. The
    // list does not wrap round to A, so it may fall short of the count.
    std::vector<StudyEntry> picked = solvable(state, std::vector<StudyEntry>(start, exercises.end()));
    truncate(picked, countOr(count));
    return picked;
}

// The start exercise decides both the picking and the mode: with one, exercise order from there
// and TrainingMode::inOrder; without one, the review ranking and TrainingMode::all.
void ExerciseSessions::startExerciseSession(AppState& state, const std::optional<QUuid>& folderID,
                                            const std::optional<QUuid>& startID, std::optional<int> count) {
    const std::vector<StudyEntry> picked = startID ? pickExercisesStartingAt(state, folderID, startID, count)
                                                   : pickExercises(state, folderID, count);
    // The unfiltered folder list is read again to choose the message, since an empty pick alone
    // does not tell whether the folder holds exercises.
    if (picked.empty()) {
        toastError(state.exercisesInFolder(folderID).empty()
                       ? QStringLiteral("Ce lot ne contient aucun exercice")
                       : QStringLiteral("Aucun exercice de ce lot n'a de solution — ouvrez-les et "
                                        "jouez le coup à trouver"));
        return;
    }
    // This count is taken over the whole folder, not over the picked entries, and the session goes
    // on after the message.
    if (const std::size_t withoutSolution = state.exercisesWithoutSolution(folderID).size())
        toastError(countText(qint64(withoutSolution), u"exercice sans solution écarté",
                             u"exercices sans solution écartés") +
                   QStringLiteral(" de la séance"));
    std::vector<TrainingSession::TrainingSource> sources;
    QStringList skipped;
    // Loads the entries here because trainingSources drops unreadable ones silently, while the
    // message below needs their titles.
    for (const StudyEntry& entry : picked) {
        if (auto source = sourceOf(state, entry))
            sources.push_back(std::move(*source));
        else
            skipped << entry.title;
    }
    if (sources.empty()) {
        toastError(QStringLiteral("Aucun exercice n'a pu être chargé"));
        return;
    }
    if (!skipped.isEmpty())
        toastError(QStringLiteral("Exercices ignorés : ") + skipped.join(QStringLiteral(", ")));
    const QString title = folderID ? state.exercisesStore().folderPath(folderID) : QStringLiteral("Hors lot");
    startExerciseTraining(state, std::move(sources), title,
                          startID ? TrainingMode::inOrder : TrainingMode::all);
}

// Follows the order of the given IDs and applies no count. IDs that the store no longer holds and
// exercises without a solution drop out; an ID given twice is served twice.
void ExerciseSessions::trainExercises(AppState& state, const QList<QUuid>& ids, const QString& title) {
    const QList<StudyEntry>& entries = state.exercisesStore().entries();
    std::vector<StudyEntry> found;
    for (const QUuid& id : ids) {
        const auto entry =
            std::find_if(entries.cbegin(), entries.cend(), [&](const StudyEntry& e) { return e.id == id; });
        if (entry != entries.cend())
            found.push_back(*entry);
    }
    found = solvable(state, found);
    if (found.empty()) {
        toastError(QStringLiteral("Ces exercices ne sont plus disponibles"));
        return;
    }
    std::vector<TrainingSession::TrainingSource> sources = trainingSources(state, found);
    if (sources.empty()) {
        toastError(QStringLiteral("Aucun exercice n'a pu être chargé"));
        return;
    }
    startExerciseTraining(state, std::move(sources), title, TrainingMode::inOrder);
}

// The result keeps the order of the entries but may be shorter or even empty, so callers test it
// before starting.
std::vector<TrainingSession::TrainingSource>
ExerciseSessions::trainingSources(AppState& state, const std::vector<StudyEntry>& entries) {
    std::vector<TrainingSession::TrainingSource> sources;
    for (const StudyEntry& entry : entries)
        if (auto source = sourceOf(state, entry))
            sources.push_back(std::move(*source));
    return sources;
}

void ExerciseSessions::startExerciseTraining(AppState& state,
                                             std::vector<TrainingSession::TrainingSource> sources,
                                             const QString& title, TrainingMode mode) {
    if (sources.empty())
        return;
    // Must come before the focused session is read: the controller is attached to that session and
    // built on its shared document.
    state.openDocument(sources.front().document);
    GameSession* session = state.sessionsStore().focusedSession();
    if (!session)
        return;
    // Copied out before the sources are moved into the setup below, after which front() must no
    // longer be called.
    const std::optional<QUuid> firstStudy = sources.front().studyID;
    // The callbacks below can run long after this function returns. A QPointer turns null once its
    // object is destroyed, so each callback can test what it still has.
    QPointer<ExerciseSessionLog> log = state.services().exerciseLog;
    QPointer<AppState> weakState(&state);
    session->setTraining(std::make_shared<TrainingController>(
        TrainingController::Setup{
            .document = session->sharedDocument(),
            .studyID = firstStudy,
            .mode = mode,
            .startNodeID = std::nullopt,
            .sources = std::move(sources),
            .customTitle = title,
            .isExerciseSession = true,
            .analyses = nullptr,
            .performance = &state.exercisesStore().drillState(),
            .onQuit =
                [session = QPointer<GameSession>(session), weakState] {
                    // The session was opened for the training alone: its window
                    // goes with it, and the user is back among the exercises.
                    if (session && weakState)
                        weakState->requestCloseSession(session->id());
                    // Tested afresh, in case the close request above has already destroyed the
                    // session.
                    if (session)
                        session->setTraining(nullptr);
                    if (weakState)
                        emit weakState->exercisesBrowserRequested();
                },
            .onFinish =
                [title, log, performance = &state.exercisesStore().drillState(),
                 weakState](TrainingSession& finished) {
                    // The performance pointer is a raw one reached through the state, so it is
                    // read only once weakState has shown that the state still exists.
                    if (log && weakState)
                        log->append(ExerciseSessionRecord::fromSession(finished, title, performance->now()));
                },
            .onReplayFailed =
                [weakState](const QList<QUuid>& ids) {
                    // Comes back through trainExercises, so the exercises are looked up, filtered
                    // and loaded anew for a session of their own.
                    if (weakState)
                        trainExercises(*weakState, ids, QStringLiteral("Exercices à revoir"));
                },
        },
        TrainingLaunchers::services(state)));
}

std::vector<StudyEntry> ExerciseSessions::allExercisesByFolder(AppState& state) {
    std::vector<StudyEntry> all = state.exercisesInFolder(std::nullopt);
    sortExercisesByTitle(all);
    // Only root folders are walked, because exercisesInFolder is relied on to bring in their
    // subfolders; descending here as well would list those exercises twice. Each group is sorted
    // before it is appended, so titles do not mix between folders: an unfiled M and a folder with
    // A and Z give M, A, Z.
    for (const StudyFolder& folder : state.exercisesStore().childFolders(std::nullopt)) {
        std::vector<StudyEntry> inFolder = state.exercisesInFolder(folder.id);
        sortExercisesByTitle(inFolder);
        all.insert(all.end(), inFolder.begin(), inFolder.end());
    }
    return all;
}

// Gives one item per entry, in the same order. An exercise is due when at least one of its
// positions is due at the date, and attempted when its drill state holds any position.
QList<ExerciseReviewQueue::Item> ExerciseSessions::reviewItems(AppState& state,
                                                               const std::vector<StudyEntry>& entries,
                                                               const QDateTime& date) {
    RepertoirePerformance& drills = state.exercisesStore().drillState();
    QList<QUuid> ids;
    ids.reserve(qsizetype(entries.size()));
    for (const StudyEntry& entry : entries)
        ids.append(entry.id);
    // Hands over all the IDs at once, ahead of the separate queries made for each entry below.
    drills.preload(ids);
    QList<ExerciseReviewQueue::Item> items;
    items.reserve(ids.size());
    for (const StudyEntry& entry : entries)
        items.append({entry.id, drills.dueCount(entry.id, date) > 0,
                      !drills.drillState(entry.id).positions.isEmpty()});
    return items;
}

std::vector<StudyEntry> ExerciseSessions::dailyReviewExercises(AppState& state, std::optional<int> count,
                                                               const QDateTime& date) {
    const std::vector<StudyEntry> exercises = solvable(state, allExercisesByFolder(state));
    // The pointers lead into `exercises`, which must stay alive and unchanged until the chosen
    // entries have been copied.
    QHash<QUuid, const StudyEntry*> byID;
    for (const StudyEntry& entry : exercises)
        byID[entry.id] = &entry;
    std::vector<StudyEntry> chosen;
    // The queue works on items that carry only an ID, and the map leads back to the entries. Its
    // order is kept. The dereference relies on select returning only items it was given, since
    // value() yields null for an unknown ID.
    for (const ExerciseReviewQueue::Item& item :
         ExerciseReviewQueue::select(reviewItems(state, exercises, date), countOr(count)))
        chosen.push_back(*byID.value(item.id));
    return chosen;
}

void ExerciseSessions::startDailyReview(AppState& state, std::optional<int> count) {
    const std::vector<StudyEntry> chosen = dailyReviewExercises(state, count, now(state));
    if (chosen.empty()) {
        // Having nothing to review is an ordinary outcome, so it is told as information; chosen
        // exercises that all fail to load are an error.
        toastInfo(
            QStringLiteral("Rien à réviser aujourd'hui — revenez demain, ou entraînez-vous sur un lot"));
        return;
    }
    std::vector<TrainingSession::TrainingSource> sources = trainingSources(state, chosen);
    if (sources.empty()) {
        toastError(QStringLiteral("Aucun exercice n'a pu être chargé"));
        return;
    }
    startExerciseTraining(state, std::move(sources), QStringLiteral("Révision du jour"),
                          TrainingMode::inOrder);
}

} // namespace corvane
