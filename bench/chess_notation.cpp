// Notation, FEN, move generation and PGN reading speed of the chess library.
#include "chess/Fen.h"
#include "chess/MoveGen.h"
#include "chess/PgnReader.h"
#include "chess/San.h"
#include "chess/Uci.h"
#include "core/pgn/PGNTreeBuilder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane::chess;

namespace {

// White can castle on either side here and has captures as well, so the notation code meets more
// than plain piece and pawn moves.
const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

Position kiwipetePosition() {
    // The result is dereferenced without a check, so the FEN above must stay one that fromFen
    // accepts.
    return *Position::fromFen(kiwipete);
}

const std::string& collection() {
    // A function-local static is filled on the first call and then kept, so both PGN benchmarks
    // share one copy of the text. They call this before their timed loops, which keeps the disk
    // read out of the figures, and their string_views stay valid because the string is never
    // changed.
    static const std::string text = [] {
        std::ifstream in(CORVANE_SHARED_DATA_DIR "/pgn/collections/gnuchess-book-1.02-first10000.pgn",
                         std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }();
    return text;
}

void fenParse(benchmark::State& state) {
    // DoNotOptimize makes the result count as used; without it the compiler could drop work whose
    // value nobody reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFen(kiwipete));
}
BENCHMARK(fenParse);

void fenPrint(benchmark::State& state) {
    const Position p = kiwipetePosition();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.fen());
}
BENCHMARK(fenPrint);

// Per move: all 48 legal moves of kiwipete.
void sanPrint(benchmark::State& state) {
    const Position p = kiwipetePosition();
    const MoveList moves = legalMoves(p);
    for (auto _ : state)
        for (Move m : moves)
            benchmark::DoNotOptimize(toSan(p, m));
    // Counting moves rather than passes makes the rate one per move: 1,000 iterations over 48
    // moves count as 48,000 items.
    state.SetItemsProcessed(state.iterations() * moves.size());
}
BENCHMARK(sanPrint);

void sanParse(benchmark::State& state) {
    const Position p = kiwipetePosition();
    // The texts are made before the timed loop, so only parseSan is measured. They must be parsed
    // against the same position, since SAN names a move relative to the board it is played on.
    std::vector<std::string> sans;
    for (Move m : legalMoves(p))
        sans.push_back(toSan(p, m));
    for (auto _ : state)
        for (const std::string& s : sans)
            benchmark::DoNotOptimize(parseSan(p, s));
    state.SetItemsProcessed(state.iterations() * sans.size());
}
BENCHMARK(sanParse);

void uciPrint(benchmark::State& state) {
    // toUci needs only the move, so the position serves just to generate the list and is not kept.
    const MoveList moves = legalMoves(kiwipetePosition());
    for (auto _ : state)
        for (Move m : moves)
            benchmark::DoNotOptimize(toUci(m));
    state.SetItemsProcessed(state.iterations() * moves.size());
}
BENCHMARK(uciPrint);

void uciParse(benchmark::State& state) {
    const Position p = kiwipetePosition();
    std::vector<std::string> ucis;
    for (Move m : legalMoves(p))
        ucis.push_back(toUci(m));
    for (auto _ : state)
        for (const std::string& s : ucis)
            benchmark::DoNotOptimize(parseUci(p, s));
    state.SetItemsProcessed(state.iterations() * ucis.size());
}
BENCHMARK(uciParse);

void legalMoveGeneration(benchmark::State& state) {
    // Arg(0) runs the starting position with its 20 legal moves, Arg(1) kiwipete with its 48.
    const Position p = state.range(0) ? kiwipetePosition() : Position::standard();
    for (auto _ : state)
        benchmark::DoNotOptimize(legalMoves(p));
}
BENCHMARK(legalMoveGeneration)->Arg(0)->Arg(1);

void legalMoveCounting(benchmark::State& state) {
    const Position p = kiwipetePosition();
    // Same position as legalMoveGeneration with argument 1, so the two timings can be compared
    // directly.
    for (auto _ : state)
        benchmark::DoNotOptimize(legalMoveCount(p));
}
BENCHMARK(legalMoveCounting);

// The 10,000-game collection through the event reader, as an importer
// building its own tree would use it (the visitor does nothing here).
void pgnRead10000Games(benchmark::State& state) {
    const std::string& text = collection();
    PgnVisitor visitor;
    // Accumulates over all iterations, so it goes to SetItemsProcessed as it is, without
    // multiplying by the iteration count.
    std::int64_t games = 0;
    for (auto _ : state) {
        std::string_view rest(text);
        // Stops once only blanks and line ends remain, so trailing newlines are not taken for one
        // more game.
        while (rest.find_first_not_of(" \r\n\t") != std::string_view::npos) {
            const PgnReadResult r = readPgnGame(rest, visitor);
            if (!r || r.consumed == 0)
                state.SkipWithError("unreadable game");
            // Only the view moves forward, with no copy of the text; consumed is counted from the
            // start of rest, not of the whole collection.
            rest.remove_prefix(r.consumed);
            ++games;
        }
    }
    state.SetItemsProcessed(games);
}
BENCHMARK(pgnRead10000Games)->Unit(benchmark::kMillisecond);

// The same into game documents with the importer's own tree builder.
void pgnDocuments10000Games(benchmark::State& state) {
    const std::string& text = collection();
    PgnVisitor counter;
    std::int64_t games = 0;
    for (auto _ : state) {
        std::string_view rest(text);
        while (rest.find_first_not_of(" \r\n\t") != std::string_view::npos) {
            // This first read only finds where the game ends. buildGame then goes through the same
            // bytes again, so the time per game covers both passes and the copy between them.
            const PgnReadResult cut = readPgnGame(rest, counter);
            // This constructor copies the bytes, so the game no longer depends on the view.
            const QByteArray game(rest.data(), qsizetype(cut.consumed));
            benchmark::DoNotOptimize(corvane::PGNDocumentImporter::buildGame(game, 50000));
            rest.remove_prefix(cut.consumed);
            ++games;
        }
    }
    state.SetItemsProcessed(games);
}
BENCHMARK(pgnDocuments10000Games)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
