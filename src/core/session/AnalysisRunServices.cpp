#include "core/session/AnalysisRunServices.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QDateTime>

namespace corvane::AnalysisRunServices {

Hook<GameLibrary*()>& library() {
    static Hook<GameLibrary*()> hook;
    return hook;
}

void addDocumentToLibrary(const GameDocument& document) {
    if (GameLibrary* games = library().callOr<GameLibrary*>(nullptr))
        games->addGames({GameLibrary::makeLibraryGame(document, QDateTime::currentDateTime())});
}

void refreshLibraryAnalysisStatus(bool full) {
    GameLibrary* games = library().callOr<GameLibrary*>(nullptr);
    if (!games)
        return;
    LibraryAnalysisStatus& status = LibraryAnalysisStatus::shared();
    if (full)
        status.refresh(games->games());
    else
        status.refreshFromKnownKeys(games->games());
}

void refreshQueueStatus(const GameDocument& document) {
    BatchAnalysisQueue::shared().refreshStatus(document);
}

} // namespace corvane::AnalysisRunServices
