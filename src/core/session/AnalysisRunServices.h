#pragma once

#include "concurrency/Hook.h"
#include "core/model/GameDocument.h"

namespace corvane {

// What the end of a whole-game analysis tells the rest of the application:
// the library files the game and republishes its analysis status, the batch
// queue refreshes the game's row. The application installs them; without
// one, that step is skipped.
namespace AnalysisRunServices {

// Adds the game to the library unless it is there already.
Hook<void(const GameDocument&)>& addDocumentToLibrary();
// Republishes the library's analysis status: the known keys only, or in full.
Hook<void(bool full)>& refreshLibraryAnalysisStatus();
Hook<void(const GameDocument&)>& refreshQueueStatus();

} // namespace AnalysisRunServices

} // namespace corvane
