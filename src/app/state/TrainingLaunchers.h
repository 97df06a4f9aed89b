#pragma once

#include "core/session/TrainingController.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/TrainingSession.h"

#include <QUuid>

#include <memory>
#include <optional>

namespace corvane {

class AppState;
class GameDocument;

// Starts a training on studies of the application state's studies store: the
// study is opened in a session, which gets a training controller whose quit
// action leaves the board where the training showed it. Main thread only.
namespace TrainingLaunchers {

// One study, read afresh unless given, from its colour; its verdicts then
// refresh from the evaluation cache. An unreadable file raises the error alert.
void startTraining(AppState& state, const StudyEntry& entry, std::shared_ptr<GameDocument> document,
                   TrainingMode mode, const std::optional<QUuid>& startNodeID = std::nullopt);
// Every study of the folder tree that reads (none: every study), each in its own colour.
void startFolderTraining(AppState& state, const std::optional<QUuid>& folderID, TrainingMode mode);
// The focused study, all its lines, with no analysis started.
void trainOnFocusedStudy(AppState& state);

// What every training controller of the application is given: its opening names.
TrainingController::Services services(AppState& state);

} // namespace TrainingLaunchers

} // namespace corvane
