/*
 * Passes the end of an analysis on to the library, its status and the batch queue. Each is held by
 * a QPointer, which reads null once its object is destroyed, so a service that is gone is skipped
 * like one never handed in.
 */
#include "core/session/AnalysisRunServices.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QDateTime>

namespace corvane {

void AnalysisRunServices::addDocumentToLibrary(const GameDocument& document) const {
    if (!library)
        return;
    // An edit changes the source key, not which game this is.
    if (const auto& id = document.libraryGameID(); id && library->containsGame(*id))
        return;
    library->addGames({GameLibrary::makeLibraryGame(document, QDateTime::currentDateTime())});
}

void AnalysisRunServices::refreshLibraryAnalysisStatus(bool full) const {
    // The status is computed from the library's games, so both are needed.
    if (!library || !status)
        return;
    if (full)
        status->refresh(library->games());
    else
        status->refreshFromKnownKeys(library->games());
}

void AnalysisRunServices::refreshQueueStatus(const GameDocument& document) const {
    if (batchQueue)
        batchQueue->refreshStatus(document);
}

} // namespace corvane
