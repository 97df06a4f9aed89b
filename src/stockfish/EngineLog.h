#pragma once

#include <string_view>

namespace corvane::stockfish {

// True when "SF_IO_LOG" is set, not empty and not exactly "0"; read once.
bool sfIOLogEnabled();

// "[SF LOG] " + message, only when sfIOLogEnabled().
void sfLog(std::string_view message);
// "[SF ERROR] " + message, always.
void sfError(std::string_view message);
// "[SF SEND] " / "[SF RECV] " + line, only when sfIOLogEnabled(): the
// transport's trace of what crosses the pipes.
void sfSend(std::string_view line);
void sfRecv(std::string_view line);

} // namespace corvane::stockfish
