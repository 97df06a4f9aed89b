#pragma once

#include "core/model/GameDocument.h"

#include <QPointer>

namespace corvane {

class BatchAnalysisQueue;
class GameLibrary;
class LibraryAnalysisStatus;

// What the end of an analysis tells the rest of the application: the library
// files the game and republishes its analysis status, the batch queue
// refreshes the game's row. Handed in by whoever opens the game; an absent
// one is skipped. Main thread only.
struct AnalysisRunServices {
    QPointer<GameLibrary> library{};
    QPointer<LibraryAnalysisStatus> status{};
    QPointer<BatchAnalysisQueue> batchQueue{};

    // Adds the game to the library unless it is there: the library game it was
    // opened from, or a game with its source key.
    void addDocumentToLibrary(const GameDocument& document) const;
    // Republishes the library's analysis status: at once over the known keys, or
    // in full (deriving the missing keys) in the background.
    void refreshLibraryAnalysisStatus(bool full) const;
    void refreshQueueStatus(const GameDocument& document) const;
};

} // namespace corvane
