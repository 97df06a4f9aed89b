#pragma once

#include <QUrl>

namespace corvane {

class GameDocument;

enum class PGNSaveOutcome {
    wroteWholeFile,
    replacedInContainer,
    // Someone else rewrote the file and our game is no longer in it: nothing written.
    gameMissingFromContainer,
};

// Writes the game to the file: in its place when the file is the multi-game
// file it came from, else as the whole file. Only an in-place write updates
// the document's container origin. Throws PGNFileError on a read or write failure.
PGNSaveOutcome saveGameToPGNFile(GameDocument& document, const QUrl& fileURL);

} // namespace corvane
