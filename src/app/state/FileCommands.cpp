#include "app/state/FileCommands.h"

#include "app/state/AppState.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNWriteBack.h"

#include <QUrl>

namespace corvane {

bool FileCommands::writeGame(AppState& appState, GameDocument& document, const QUrl& url, bool saveAs) {
    PGNSaveOutcome outcome;
    try {
        outcome = saveGameToPGNFile(document, url);
    } catch (const PGNFileError& error) {
        appState.ui().presentError(error.message());
        return false;
    } catch (const PGNDocumentImportError& error) {
        appState.ui().presentError(error.errorDescription());
        return false;
    }
    if (outcome == PGNSaveOutcome::gameMissingFromContainer) {
        appState.ui().presentError(QString::fromUtf8(missingGameMessage));
        return false;
    }
    if (saveAs) {
        document.setFileURL(url);
        // The game now owns the whole new file.
        document.setContainerOrigin(std::nullopt);
    }
    document.markClean();
    return true;
}

} // namespace corvane
