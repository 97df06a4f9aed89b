#pragma once

#include "core/library/LibraryGame.h"
#include "core/library/UnifiedGameItem.h"
#include "core/session/OpeningDrillGames.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <vector>

namespace corvane {

class AppState;

// Opening drills: played games merged into one opening tree, opened as a
// scratch study and trained on the board. The games are read on the main
// thread a slice at a time; a second request builds a second drill.
namespace OpeningDrills {

// The browser passes the folder's name, or "Collection" when it is gone.
void startFromGames(AppState& state, const QList<LibraryGame>& games, const QString& title);
// An unknown smart folder does nothing.
void startForSmartFolder(AppState& state, const QUuid& smartFolderID);
void startFromItems(AppState& state, const std::vector<UnifiedGameItem>& rows, const QString& title);
void start(AppState& state, std::vector<OpeningDrillGames::Game> games, const QString& title);

} // namespace OpeningDrills

} // namespace corvane
