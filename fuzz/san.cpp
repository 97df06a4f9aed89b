// SAN in a few positions: a move read from any text is written back as SAN
// that reads as the same move.
#include "chess/Fen.h"
#include "chess/San.h"

#include <array>
#include <cstdlib>
#include <string_view>

using namespace corvane::chess;

namespace {

Position known(std::string_view fen) {
    auto read = parseFen(fen);
    if (!read)
        std::abort();
    return *read.position;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::array<Position, 4> positions{
        Position::standard(),
        known("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
        known("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
        known("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"),
    };
    if (size == 0)
        return 0;
    const Position& position = positions[data[0] % positions.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const SanResult read = readSan(position, text);
    if (!read.move)
        return 0;
    const std::string written = toSan(position, *read.move);
    const auto again = parseSan(position, written);
    if (!again || *again != *read.move)
        std::abort();
    return 0;
}
