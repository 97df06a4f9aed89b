#pragma once

#include "chess/GameRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

struct PgnGameOptions {
    // Drop a bad move with the rest of its line instead of failing the game.
    bool skipBadLines = false;
};

struct PgnGameResult {
    std::optional<GameRecord> game;
    std::string error;    // French description when there is no game
    int skippedLines = 0; // lines dropped under skipBadLines

    explicit operator bool() const { return game.has_value(); }
};

// Reads one game's PGN text into a game record: tags, the starting position
// (FEN tag), the move tree with variations, comments, glyphs and result.
PgnGameResult parsePgnGame(std::string_view text, PgnGameOptions options = {});

} // namespace corvane::chess
