/*
 * Writes prefixed trace and error lines to standard error; tracing depends on one environment
 * check, made on first use and kept for the life of the process, while errors bypass it.
 */
#include "stockfish/EngineLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane::stockfish {

namespace {

// One fputs per line, so lines from several threads never interleave.
void writeLine(const char* prefix, std::string_view message) {
    std::string line(prefix);
    line.append(message);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace

bool sfIOLogEnabled() {
    // Initialising a function-local static is thread-safe, so concurrent first callers still read
    // the environment once.
    static const bool enabled = [] {
        const char* value = std::getenv("SF_IO_LOG");
        return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
    }();
    return enabled;
}

void sfLog(std::string_view message) {
    if (sfIOLogEnabled())
        writeLine("[SF LOG] ", message);
}

void sfError(std::string_view message) {
    writeLine("[SF ERROR] ", message);
}

void sfSend(std::string_view line) {
    if (sfIOLogEnabled())
        writeLine("[SF SEND] ", line);
}

void sfRecv(std::string_view line) {
    if (sfIOLogEnabled())
        writeLine("[SF RECV] ", line);
}

} // namespace corvane::stockfish
