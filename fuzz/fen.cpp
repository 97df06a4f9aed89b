// FEN text: a position read back from its own FEN is the same position.
#include "chess/Fen.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto first = corvane::chess::parseFen(text);
    if (!first)
        return 0;
    const std::string written = first.position->fen();
    const auto again = corvane::chess::parseFen(written);
    if (!again || again.position->fen() != written)
        std::abort();
    return 0;
}
