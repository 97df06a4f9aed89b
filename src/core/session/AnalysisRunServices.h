#pragma once

#include "concurrency/Hook.h"
#include "core/model/GameDocument.h"

namespace corvane {

class GameLibrary;

// What the end of an analysis tells the rest of the application: the library
// files the game and republishes its analysis status, the batch queue
// refreshes the game's row. Main thread only.
namespace AnalysisRunServices {

// The application's one game library, installed by the application; without
// it no game is filed and the status is refreshed over no games.
Hook<GameLibrary*()>& library();

// Adds the game to the library unless a game with its source key is there.
void addDocumentToLibrary(const GameDocument& document);
// Republishes the library's analysis status: at once over the known keys, or
// in full (deriving the missing keys) in the background.
void refreshLibraryAnalysisStatus(bool full);
void refreshQueueStatus(const GameDocument& document);

} // namespace AnalysisRunServices

} // namespace corvane
