#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// SAN of a legal move in English letters: "Nbd7", "exd6", "e8=Q+", "O-O-O",
// "Qh4#", with the least disambiguation (file, else rank, else both).
// A move to the last rank without a promotion piece prints without "=X".
std::string toSan(const Position& position, Move move);

// Why a SAN text gave no move.
enum class SanError {
    syntax,    // not a move text
    illegal,   // no legal move matches
    ambiguous, // several legal moves match
};

struct SanResult {
    std::optional<Move> move;
    SanError error = SanError::syntax; // meaningful only without a move
};

// Reads SAN to the legal move it names. Accepted beyond the strict form:
// "0-0" and "0-0-0", a missing or surplus "+" or "#", trailing "!"/"?"
// suffixes, "e8Q" as well as "e8=Q", a needless disambiguation, and
// the long forms "Ng1-f3", "Nxg1f3", "e2-e4" and "e2e4".
// A pawn move to the last rank needs its promotion piece.
SanResult readSan(const Position& position, std::string_view san);

// readSan without the reason.
std::optional<Move> parseSan(const Position& position, std::string_view san);

} // namespace corvane::chess
