#pragma once

#include <QStringView>

namespace corvane {

// Counts the main-line moves of a PGN game from its tokens alone, without
// playing them: cheap enough for a table column over thousands of games.
namespace PGNMoveCounter {

qint64 plyCount(QStringView pgn);
// Full moves: (plies + 1) / 2.
qint64 moveCount(QStringView pgn);

} // namespace PGNMoveCounter

} // namespace corvane
