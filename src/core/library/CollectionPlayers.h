#pragma once

#include "core/library/LibraryGame.h"

#include <QList>
#include <QStringList>

namespace corvane {

// The players met most often in the games, each side counted (someone on both
// sides of a game counts twice); ties by name in plain order, letter case
// included. "?" and blank names are skipped.
QStringList mostFrequentPlayers(const QList<LibraryGame>& games, int limit);

} // namespace corvane
