// The study training launchers of the application state: one study, a folder
// tree of studies, or the study of the focused game, each on the training board.
#include "app/state/TrainingLaunchers.h"

#include "app/state/AppState.h"

#include "core/evaluation/SQLiteEvaluationCache.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/util/ToastSink.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace corvane {

namespace {

// A colour set on the study entry wins over detection from the moves. The result may be empty when
// neither gives one.
std::optional<chess::Color> trainingColor(const std::optional<StudyEntry>& entry,
                                          const GameDocument& document) {
    if (entry && entry->studyColor)
        return entry->studyColor;
    return RepertoireMatcher::detectStudyColor(document);
}

// Compares cleaned absolute paths as text, so "a/../b.pgn" equals "b.pgn". Neither file has to
// exist, and symbolic links are not followed.
bool sameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The application's study verdicts; none in a state built without them.
StudyAnalysisStore* studyAnalysisStore(AppState& state) {
    return state.services().studyAnalysis.data();
}

// Leaves the board where the training showed it, then drops the training.
std::function<void()> trainingQuitAction(GameSession& session) {
    // The weak pointer makes quitting do nothing once the session is gone, and keeps the training
    // from holding its own session alive.
    return [session = QPointer<GameSession>(&session)] {
        if (!session)
            return;
        // The displayed node is asked of the training, so the board has to move before setTraining
        // drops it.
        if (const std::shared_ptr<TrainingController>& training = session->training()) {
            if (MoveNode::Ptr node = training->displayedNode())
                session->gameVM().goToNode(node);
        }
        session->setTraining(nullptr);
    };
}

// A training of the session's document, over the application's verdicts and drill states.
std::shared_ptr<TrainingController>
trainingOf(AppState& state, GameSession& session, std::optional<QUuid> studyID, TrainingMode mode,
           std::optional<QUuid> startNodeID = std::nullopt,
           std::optional<std::vector<TrainingController::TrainingSource>> sources = std::nullopt,
           std::optional<QString> customTitle = std::nullopt) {
    // Builds the controller without attaching it; the caller passes it to setTraining. The
    // training shares the session's document, so the nodes it shows are ones the board can go to
    // on quitting. Analyses may be null.
    return std::make_shared<TrainingController>(
        TrainingController::Setup{
            .document = session.sharedDocument(),
            .studyID = studyID,
            .mode = mode,
            .startNodeID = startNodeID,
            .sources = std::move(sources),
            .customTitle = std::move(customTitle),
            .isExerciseSession = false,
            .analyses = studyAnalysisStore(state),
            .performance = &state.studiesStore().drillState(),
            .onQuit = trainingQuitAction(session),
            .onFinish = {},
            .onReplayFailed = {},
        },
        TrainingLaunchers::services(state));
}

using StudiesToAnalyse = std::vector<std::pair<QPointer<GameDocument>, StudyEntry>>;

// Each study in turn, on the main thread, from the evaluation cache; a later
// one waits for the one before, and a closed document is passed over.
void analyseStudies(QPointer<AppState> state, StudiesToAnalyse studies) {
    // An empty list ends the chain. The state is checked at each step because it may be destroyed
    // while a study is being analysed.
    if (!state || studies.empty())
        return;
    // Copied out, because the erase below would invalidate a reference to the first element.
    auto [document, entry] = studies.front();
    studies.erase(studies.begin());
    // Takes over the remaining list, so it must come after the erase. From A, B, C the first step
    // runs A and leaves a continuation holding B and C.
    auto next = [state, rest = std::move(studies)]() mutable { analyseStudies(state, std::move(rest)); };
    if (!document) {
        next();
        return;
    }
    StudyAnalysisStore* analyses = studyAnalysisStore(*state);
    SQLiteEvaluationCache* cache = state->services().evaluationCache;
    // Ends the whole chain, since the later studies would need the same two services.
    if (!analyses || !cache)
        return;
    analyses->run(*document, entry, *cache, std::move(next));
}

} // namespace

void TrainingLaunchers::startTraining(AppState& state, const StudyEntry& entry,
                                      std::shared_ptr<GameDocument> document, TrainingMode mode,
                                      const std::optional<QUuid>& startNodeID) {
    // A caller that already has the document passes it in; otherwise the study file is parsed
    // here, and a failure is shown before any board is opened.
    if (!document) {
        try {
            document = state.studiesStore().parseStudyFile(entry);
        } catch (const std::exception& error) {
            state.ui().presentError(AppState::errorText(error));
            return;
        }
    }
    state.openDocument(std::move(document));
    // The session that has the focus after openDocument is taken as the one showing the study. The
    // document was moved away above, so it is reached through the session from here on.
    GameSession* session = state.sessionsStore().focusedSession();
    if (!session)
        return;
    auto controller = trainingOf(state, *session, entry.id, mode, startNodeID);
    // Set before the session receives the controller, so that it starts with the right colour.
    // With no known colour the controller keeps its default.
    if (const auto color = trainingColor(entry, session->document()))
        controller->setChosenColor(*color);
    session->setTraining(std::move(controller));
    // A zero timer lets the training appear before the analysis starts from the event loop. The
    // session may close in between, hence the weak pointers and the copied entry; the state as
    // context cancels the call if it is destroyed.
    QTimer::singleShot(0, &state,
                       [state = QPointer<AppState>(&state), session = QPointer<GameSession>(session), entry] {
                           if (session)
                               analyseStudies(state, {{QPointer<GameDocument>(&session->document()), entry}});
                       });
}

void TrainingLaunchers::startFolderTraining(AppState& state, const std::optional<QUuid>& folderID,
                                            TrainingMode mode) {
    std::vector<StudyEntry> entries;
    // Without a folder the training covers the store's whole list of studies.
    if (folderID)
        entries = state.studiesStore().studiesInFolderTree(*folderID);
    else
        entries.assign(state.studiesStore().entries().cbegin(), state.studiesStore().entries().cend());
    if (entries.empty()) {
        toastError(QStringLiteral("Ce dossier ne contient aucune étude"));
        return;
    }
    std::vector<TrainingController::TrainingSource> sources;
    StudiesToAnalyse toAnalyse;
    QStringList ignored;
    StudyAnalysisStore* analyses = studyAnalysisStore(state);
    for (const StudyEntry& entry : entries) {
        std::shared_ptr<GameDocument> document;
        try {
            // One unreadable study does not stop the folder: out of three with one failing, two
            // are trained and the third is named in a single message below.
            document = state.studiesStore().document(entry);
        } catch (const std::exception&) {
            ignored.append(entry.title);
            continue;
        }
        TrainingController::TrainingSource source{
            .document = document,
            .studyID = entry.id,
            .trainedColor = trainingColor(entry, *document).value_or(chess::Color::white),
            .title = entry.title,
            .excludedLeafIDs = {},
            .analysis = std::nullopt,
        };
        // Cached verdicts are used only if the document's structure has not changed since;
        // otherwise the source starts without any. The study is queued for analysis in both cases.
        if (const auto cached = analyses ? analyses->entry(*document) : std::nullopt;
            cached && cached->structureVersion == document->structureVersion())
            source.analysis = cached->analysis;
        sources.push_back(std::move(source));
        // A weak reference: the sources own the document, and analyseStudies skips it once they
        // let go.
        toAnalyse.emplace_back(document.get(), entry);
    }
    // Harmless when nothing could be loaded, as analyseStudies returns at once on an empty list.
    QTimer::singleShot(0, &state,
                       [state = QPointer<AppState>(&state), toAnalyse = std::move(toAnalyse)]() mutable {
                           analyseStudies(state, std::move(toAnalyse));
                       });
    if (sources.empty()) {
        toastError(QStringLiteral("Aucune étude du dossier n'a pu être chargée"));
        return;
    }
    if (!ignored.isEmpty())
        toastError(QStringLiteral("Études ignorées : ") + ignored.join(QStringLiteral(", ")));
    state.openDocument(sources.front().document);
    GameSession* session = state.sessionsStore().focusedSession();
    if (!session)
        return;
    // Copied before the call, because the order in which arguments are evaluated is unspecified
    // and the moved sources could already be empty when their front is read.
    const std::optional<QUuid> firstStudy = sources.front().studyID;
    session->setTraining(trainingOf(state, *session, firstStudy, mode, std::nullopt, std::move(sources),
                                    state.studiesStore().folderPath(folderID)));
}

void TrainingLaunchers::trainOnFocusedStudy(AppState& state) {
    GameSession* session = state.sessionsStore().focusedSession();
    if (!session || !session->document().isStudy())
        return;
    // Found by comparing file paths with the store's studies. A study that has no local file or is
    // not in the store stays without an entry: it is trained without a study id, and its colour
    // comes from detection alone.
    std::optional<StudyEntry> entry;
    if (const std::optional<QUrl>& url = session->document().fileURL(); url && url->isLocalFile()) {
        for (const StudyEntry& e : state.studiesStore().entries()) {
            if (sameFile(e.fileURL, url->toLocalFile())) {
                entry = e;
                break;
            }
        }
    }
    // Works on the document already open, so no file is parsed and no new session is opened.
    auto controller =
        trainingOf(state, *session, entry ? std::optional(entry->id) : std::nullopt, TrainingMode::all);
    if (const auto color = trainingColor(entry, session->document()))
        controller->setChosenColor(*color);
    session->setTraining(std::move(controller));
}

// Fills in the openings and leaves the other services at their defaults.
TrainingController::Services TrainingLaunchers::services(AppState& state) {
    TrainingController::Services services;
    services.openings = state.services().openings;
    return services;
}

} // namespace corvane
