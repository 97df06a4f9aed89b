/*
 * Merges played games into one opening tree and starts training on it. Each route that has games
 * to offer leads to start, which turns away too few of them and queues the reading. readOn takes
 * one slice per turn of the event loop, then openDrill builds the document, opens it and gives the
 * focused session a TrainingController. The queued closures share one OpeningDrillGames, which
 * carries the progress from turn to turn.
 */
#include "app/state/OpeningDrills.h"

#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"

#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"
#include "core/util/ToastSink.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace corvane {

namespace {

void openDrill(AppState& state, const OpeningDrillGames& games, const QString& title) {
    std::shared_ptr<GameDocument> document = games.build(title);
    if (!document) {
        toastError(QStringLiteral("Aucune ouverture commune n'a pu être extraite de ces parties"));
        return;
    }
    state.openDocument(document);
    // The session is found through the focus, so this must directly follow openDocument, before
    // another window can take it.
    GameSession* session = state.sessionsStore().focusedSession();
    if (!session)
        return;
    // The document comes from the session rather than from the local pointer, so that the training
    // works on the one the session holds.
    session->setTraining(std::make_shared<TrainingController>(
        TrainingController::Setup{
            .document = session->sharedDocument(),
            .studyID = std::nullopt,
            .mode = TrainingMode::all,
            .startNodeID = std::nullopt,
            .sources = std::nullopt,
            .customTitle = OpeningDrillGames::eventOf(title),
            .isExerciseSession = false,
            .analyses = nullptr,
            .performance = nullptr,
            .onQuit =
                [session = QPointer<GameSession>(session), state = QPointer<AppState>(&state)] {
                    // Checked apart from AppState: when the session is already gone, quitting
                    // still asks for the games browser.
                    if (session)
                        session->setTraining(nullptr);
                    if (state)
                        emit state->gamesBrowserRequested();
                },
            .onFinish = {},
            .onReplayFailed = {},
        },
        TrainingLaunchers::services(state)));
}

// One slice now, the next once the event loop has served what waits.
void readOn(QPointer<AppState> state, std::shared_ptr<OpeningDrillGames> games, QString title) {
    if (!state)
        return;
    // Read before atEnd is asked, so each call advances by a slice. If three are needed, the first
    // two calls queue another and the third opens the drill.
    games->readSlice();
    if (!games->atEnd()) {
        // AppState is the timer's context, so Qt drops the call if it is destroyed first; the
        // captured pointer keeps the games alive until then.
        QTimer::singleShot(0, state.data(), [state, games, title] { readOn(state, games, title); });
        return;
    }
    openDrill(*state, *games, title);
}

} // namespace

void OpeningDrills::startFromGames(AppState& state, const QList<LibraryGame>& games, const QString& title) {
    start(state, OpeningDrillGames::from(games), title);
}

void OpeningDrills::startForSmartFolder(AppState& state, const QUuid& smartFolderID) {
    const QList<SmartFolder>& folders = state.gameLibrary().smartFolders();
    const auto folder =
        std::find_if(folders.cbegin(), folders.cend(),
                     [&smartFolderID](const SmartFolder& f) { return f.id == smartFolderID; });
    if (folder == folders.cend())
        return;
    // The analysed games the sidebar counts the saved view with; none without the status.
    const LibraryAnalysisStatus* status = state.services().libraryAnalysisStatus;
    const QSet<QUuid> analysed = status ? status->analyzedGameIDs() : QSet<QUuid>{};
    // The number of matches is not checked here: start does that for every route.
    startFromGames(state, state.gameLibrary().gamesMatching(folder->criteria, analysed), folder->name);
}

void OpeningDrills::startFromItems(AppState& state, const std::vector<UnifiedGameItem>& rows,
                                   const QString& title) {
    start(state, OpeningDrillGames::from(rows), title);
}

void OpeningDrills::start(AppState& state, std::vector<OpeningDrillGames::Game> games, const QString& title) {
    if (static_cast<int>(games.size()) < OpeningDrillGames::minimumGames) {
        toastError(QStringLiteral("Au moins 2 parties sont nécessaires pour un drill d'ouverture"));
        return;
    }
    auto drill = std::make_shared<OpeningDrillGames>(std::move(games));
    // Queued so that the caller returns before any reading begins.
    QTimer::singleShot(0, &state, [state = QPointer<AppState>(&state), drill, title] {
        toastInfo(QStringLiteral("Construction de l'arbre d'ouverture (%1 parties)…").arg(drill->given()));
        readOn(state, drill, title);
    });
}

} // namespace corvane
