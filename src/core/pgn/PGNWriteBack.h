#pragma once

#include <QUrl>

namespace corvane {

class GameDocument;

// What a save of a game into a PGN file did.
enum class PGNSaveOutcome {
    // The game's text is the whole file.
    wroteWholeFile,
    // The game was replaced inside the file of several games it came from.
    replacedInContainer,
    // Another program changed the file so the game is no longer found: nothing written.
    gameMissingFromContainer,
};

// Writes the game to the file atomically in UTF-8: in place inside the file
// of several games it came from when that is the target, else as the whole
// file. Throws PGNFileError when the file cannot be read or written, and
// PGNDocumentImportError for a file that is too large to read back.
PGNSaveOutcome saveGameToPGNFile(GameDocument& document, const QUrl& url);

} // namespace corvane
