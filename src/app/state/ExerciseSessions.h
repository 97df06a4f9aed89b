#pragma once

#include "core/studies/ExerciseReviewQueue.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/TrainingSession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

class AppState;

// Which exercises a training session serves, in which order, and starting it
// on the training board: a folder's session, one from an exercise on, given
// exercises, and the daily review. A count of none means 10. Main thread only.
namespace ExerciseSessions {

inline constexpr int defaultCount = 10;

// The folder's exercises that have a solution: due first, then never
// attempted, then the rest, each group in exercise order.
std::vector<StudyEntry> pickExercises(AppState& state, const std::optional<QUuid>& folderID,
                                      std::optional<int> count = std::nullopt);
// From the start exercise (the first when unknown) to the end, in exercise order.
std::vector<StudyEntry> pickExercisesStartingAt(AppState& state, const std::optional<QUuid>& folderID,
                                                const std::optional<QUuid>& startID,
                                                std::optional<int> count = std::nullopt);
void startExerciseSession(AppState& state, const std::optional<QUuid>& folderID,
                          const std::optional<QUuid>& startID = std::nullopt,
                          std::optional<int> count = std::nullopt);
void trainExercises(AppState& state, const QList<QUuid>& ids, const QString& title);
// An entry whose document does not read is passed over.
std::vector<TrainingSession::TrainingSource> trainingSources(AppState& state,
                                                             const std::vector<StudyEntry>& entries);
// `sources` holds at least one.
void startExerciseTraining(AppState& state, std::vector<TrainingSession::TrainingSource> sources,
                           const QString& title, TrainingMode mode);
// The unfiled exercises, then each root folder's tree, each by title.
std::vector<StudyEntry> allExercisesByFolder(AppState& state);
QList<ExerciseReviewQueue::Item> reviewItems(AppState& state, const std::vector<StudyEntry>& entries,
                                             const QDateTime& date);
std::vector<StudyEntry> dailyReviewExercises(AppState& state, std::optional<int> count,
                                             const QDateTime& date);
void startDailyReview(AppState& state, std::optional<int> count = std::nullopt);

} // namespace ExerciseSessions

} // namespace corvane
