/*
 * Saves a game either as a whole file or in its own place inside a multi-game file. The game is
 * exported first, then its container origin decides the path: the in-place one reads the file,
 * swaps one game's text and writes everything back. Both paths end in the same atomic write.
 */
#include "core/pgn/PGNFileSave.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/util/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

// Output is UTF-8 whatever encoding readContainer decoded.
void writeText(const QUrl& fileURL, const QString& text) {
    QString error;
    if (!writeFileAtomically(fileURL.toLocalFile(), text.toUtf8(), std::nullopt, &error))
        throw PGNFileError(error);
}

QString readContainer(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PGNFileError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PGNFileError(file.errorString());
    if (auto text = PGNDocumentImporter::decodeText(bytes))
        return *text;
    throw PGNFileError(
        QStringLiteral("Le fichier « %1 » n'a pas pu être lu : son encodage n'est pas reconnu.")
            .arg(QFileInfo(path).fileName()));
}

} // namespace

PGNSaveOutcome saveGameToPGNFile(GameDocument& document, const QUrl& fileURL) {
    const QString gameText = PGNExporter::exportGame(document);
    const auto& origin = document.containerOrigin();
    const QString path = fileURL.toLocalFile();
    // A file that no longer exists has no other games to preserve, so it is written whole.
    if (!origin || !origin->sameFile(fileURL) || !QFileInfo::exists(path)) {
        writeText(fileURL, gameText);
        return PGNSaveOutcome::wroteWholeFile;
    }
    const QString container = readContainer(path);
    const auto replacement =
        PGNContainer::replaceGame(container, origin->rank(), origin->fingerprint(), gameText);
    if (!replacement)
        return PGNSaveOutcome::gameMissingFromContainer;
    writeText(fileURL, replacement->text);
    PGNContainerOrigin updated = *origin;
    // The game may now stand at another index, and its text has changed, so both are refreshed for
    // the next save to find it. This follows the write, which throws on failure and so leaves the
    // former origin in place.
    updated.update(replacement->index, PGNContainer::fingerprint(gameText));
    document.setContainerOrigin(updated);
    return PGNSaveOutcome::replacedInContainer;
}

} // namespace corvane
