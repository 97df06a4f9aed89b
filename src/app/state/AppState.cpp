#include "app/state/AppState.h"

#include "app/state/LaterServices.h"

#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/storage/AppDataDirectory.h"

#include <QDir>
#include <QTimer>
#include <QUrl>

namespace corvane {

AppState::AppState(QObject* parent)
    : QObject(parent), studiesStore_(std::nullopt, true),
      exercisesStore_(QDir(appDataDirectory()).filePath(QStringLiteral("Exercices")), false) {
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_}) {
        store->ensureFolder();
        store->reload();
    }
    gameLibrary_.load();
    gameLibrary_.checkOrphanAnalyses();
    gameLibrary_.backfillDates();
    LaterServices::backfillAnalyzedGames().notify(gameLibrary_.games());
    // The engine starts once the construction has returned and the loop runs.
    QTimer::singleShot(0, this, [] { LaterServices::warmUpSharedEngine().notify(); });
}

AppState::~AppState() = default;

GameSession* AppState::openDocument(std::shared_ptr<GameDocument> document) {
    auto session = std::make_shared<GameSession>(std::move(document));
    GameSession* raw = session.get();
    sessionsStore_.add(std::move(session));
    revealFocusedSession();
    return raw;
}

void AppState::revealFocusedSession() {
    GameSession* focused = sessionsStore_.focusedSession();
    if (focused && router_.showSessionWindow)
        router_.showSessionWindow(focused->id());
}

void AppState::focusSession(const QUuid& id) {
    if (!sessionsStore_.session(id) || sessionsStore_.focusedSessionID() == id)
        return;
    sessionsStore_.setFocusedSessionID(id);
}

void AppState::closeSession(const QUuid& id) {
    sessionsStore_.remove(id);
    if (router_.forgetSourceZone)
        router_.forgetSourceZone(id);
    if (router_.closeSessionWindow)
        router_.closeSessionWindow(id);
}

void AppState::closeAllSessions() {
    std::vector<QUuid> ids;
    for (const auto& s : sessionsStore_.sessions()) {
        saveModifiedStudy(*s);
        ids.push_back(s->id());
    }
    for (const QUuid& id : ids) {
        if (router_.forgetSourceZone)
            router_.forgetSourceZone(id);
        if (router_.closeSessionWindow)
            router_.closeSessionWindow(id);
    }
    sessionsStore_.removeAll();
}

void AppState::openPGNFile(const QString& path) {
    std::vector<std::shared_ptr<GameDocument>> games;
    try {
        games = PGNDocumentImporter::importFile(QUrl::fromLocalFile(path));
    } catch (const PGNDocumentImportError& error) {
        ui_.presentError(error.errorDescription());
        return;
    } catch (const PGNFileError& error) {
        ui_.presentError(error.message());
        return;
    }
    if (!games.empty())
        openDocument(games.front());
}

bool AppState::saveModifiedStudy(GameSession&) {
    // Studies are not stored yet: nothing to write.
    return true;
}

void AppState::setStudySnapshotsEntry(const std::optional<StudyEntry>& entry) {
    const bool same = entry == studySnapshotsEntry_;
    studySnapshotsEntry_ = entry;
    if (!same)
        emit studySnapshotsEntryChanged();
}

AppStateHolder::AppStateHolder() : appState_(std::make_unique<AppState>()) {}

AppStateHolder& AppStateHolder::shared() {
    static AppStateHolder holder;
    return holder;
}

} // namespace corvane
