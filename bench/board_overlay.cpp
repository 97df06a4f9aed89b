// The board's inputs as a game window rebuilds them on every refresh: a move
// judged a blunder with six replies, live engine lines, and eight preview
// lines from three studies and a collection, every preview arrow and all
// engine arrows on. Times the assembly alone (the lines are the ghost_lines
// bench's); median over 2,000 calls (limit 0.2 ms).

#include "app/board/BoardOverlayAssembly.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameSession.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>

#include <cstdio>

using namespace corvane;
using bench::Clock;
using bench::msSince;

namespace {

// Splits at every single space, so a doubled space in the text would add an empty move to the
// list.
QStringList sans(const char* moves) {
    return QString::fromLatin1(moves).split(u' ');
}

} // namespace

// Fills a real session and its two view models first, then the input struct that points to them,
// and only then times the assembly. The inputs stay the same for all calls, so the samples differ
// only by noise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // After 1. e4 the main reply e5 and the five variations c5, e6, c6, d5 and Nf6 make the six
    // replies.
    GameSession session(PGNDocumentImporter::parse(QStringLiteral(
        "[Event \"Bench\"]\n\n1. e4 e5 (1... c5 2. Nf3) (1... e6 2. d4) (1... c6 2. d4) (1... d5 2. exd5) "
        "(1... Nf6 2. e5) 2. Nf3\n")));
    GameViewModel& vm = session.gameVM();
    AnalysisViewModel& analysis = session.analysisVM();
    // The root's first child is the node after 1. e4. The session is moved there, and the
    // annotation and the engine lines below are stored under the same node's id.
    const MoveNode::Ptr e4 = session.document().root()->children().front();
    vm.goToNode(e4);

    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    // Squares count from a1 = 0 along the ranks, so the index is file + 8 × rank, both from zero:
    // d2 is 3 + 8 × 1 = 11 and d4 is 3 + 8 × 3 = 27.
    blunder.bestMoveFromSquare = 11; // d2
    blunder.bestMoveToSquare = 27;   // d4
    blunder.bestLines = {EngineLine{sans("d4 d5 c4"), 30, std::nullopt}};
    analysis.setAnnotation(e4->id(), blunder);
    std::vector<EngineLine> live;
    for (const char* line : {"c5 Nf3 d6", "e5 Nf3 Nc6", "e6 d4 d5", "c6 d4 d5", "Nf6 e5 Nd5"})
        live.push_back(EngineLine{sans(line), 20, std::nullopt});
    analysis.setEnrichedNodeID(e4->id());
    analysis.setEnrichmentDepth(20);
    analysis.setEnrichmentLines(live);
    // Comes after the node, depth and lines are set, and takes the position after 1. e4, where
    // Black's moves in those lines are to be played.
    analysis.refreshSuggestions(session.document().currentPosition());

    const GhostSource sicilian =
        GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/bench/Sicilienne.pgn")));
    const GhostSource french =
        GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/bench/Française.pgn")));
    const GhostSource caroKann =
        GhostSource::study(QUrl::fromLocalFile(QStringLiteral("/bench/Caro-Kann.pgn")));
    const GhostSource collection = GhostSource::collection(QUuid::createUuid());
    const auto line = [](const GhostSource& source, const char* moves) {
        return GhostLine{EngineLine{sans(moves), 10, std::nullopt}, source};
    };
    BoardOverlayInputs in;
    in.session = &session;
    in.panelArrows = true;
    in.engineArrowsAll = true;
    in.hoveredLineIndex = 1;
    // The first moves cover all six replies of the game, and c5 and e6 come twice with different
    // continuations, so the assembly meets both repeated and single first moves.
    in.previewLines = GhostLines{line(sicilian, "c5 Nf3 d6 d4"),   line(sicilian, "c5 c3 Nf6 e5"),
                                 line(french, "e6 d4 d5 Nc3"),     line(french, "e6 d3 d5 Nd2"),
                                 line(caroKann, "c6 d4 d5 e5"),    line(collection, "e5 Nf3 Nc6 Bb5"),
                                 line(collection, "d5 exd5 Qxd5"), line(collection, "Nf6 e5 Nd5 d4")};
    vm.setGhostSource(sicilian);
    vm.setGhostLineIndex(1);

    std::size_t arrows = 0;
    // These 200 calls are not timed; they let caches and allocations settle before the samples are
    // taken.
    for (int i = 0; i < 200; ++i)
        arrows += BoardOverlayAssembly::assemble(in).variationArrows.size();
    std::vector<double> calls;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        // The assembled inputs are a temporary that dies at the end of this statement, so freeing
        // them is part of the sample. Adding up the sizes keeps each result in use.
        arrows += BoardOverlayAssembly::assemble(in).variationArrows.size();
        calls.push_back(msSince(start));
    }
    const BoardInputs sample = BoardOverlayAssembly::assemble(in);
    std::printf("6 replies, %zu preview lines, %zu preview arrows, %zu engine arrows\n",
                in.previewLines->size(), sample.variationArrows.size(), sample.engineSuggestions.size());
    std::printf("  assemble, median of 2000                %8.4f ms (limit 0.2)\n", bench::median(calls));
    // A run in which no call produced a preview arrow fails, since its times would be those of an
    // almost empty assembly.
    return arrows > 0 ? 0 : 1;
}
