/*
 * Saves a game either into the file of several games it was read from or as a file of its own,
 * with the document's container origin deciding which and, after a replacement, following the game
 * to its new place.
 */
#include "core/pgn/PGNWriteBack.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/util/AtomicFile.h"

#include <QFileInfo>

namespace corvane {

namespace {

void writeText(const QString& path, const QString& text) {
    QString error;
    if (!writeFileAtomically(path, text.toUtf8(), std::nullopt, &error))
        throw PGNFileError(error);
}

} // namespace

PGNSaveOutcome saveGameToPGNFile(GameDocument& document, const QUrl& url) {
    const QString gameText = PGNExporter::exportGame(document);
    const QString path = url.toLocalFile();
    const std::optional<PGNContainerOrigin> origin = document.containerOrigin();
    // File names are case-sensitive here: only the very same path is the container.
    if (origin && origin->sameFile(url) && QFileInfo::exists(path)) {
        const QString fileText = PGNDocumentImporter::readFileText(path);
        const auto replaced =
            PGNContainer::replaceGame(fileText, origin->rank(), origin->fingerprint(), gameText);
        if (!replaced)
            return PGNSaveOutcome::gameMissingFromContainer;
        // The origin is updated after the write because writeText throws on failure: the document
        // then still describes the text on disk. The new fingerprint is taken from the text just
        // written, so the next save can find the game again.
        writeText(path, replaced->text);
        PGNContainerOrigin updated = *origin;
        updated.update(replaced->index, PGNContainer::fingerprint(gameText));
        document.setContainerOrigin(updated);
        return PGNSaveOutcome::replacedInContainer;
    }
    writeText(path, gameText);
    return PGNSaveOutcome::wroteWholeFile;
}

} // namespace corvane
