#pragma once

#include "core/library/LibraryGame.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace corvane {

// The players met most often in the games, each side counted (someone on both
// sides of a game counts twice); ties by name in plain order, letter case
// included. "?" and blank names are skipped.
// Only the games filed in `folderID` count when one is given.
QStringList mostFrequentPlayers(const QList<LibraryGame>& games, const std::optional<QUuid>& folderID,
                                int limit);

} // namespace corvane
