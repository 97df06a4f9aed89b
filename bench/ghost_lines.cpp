// The ghost lines of one position as the board asks for them at every
// redraw: the game's tree, the engine, the opening book, one study of about
// 400 nodes and a collection over a library folder of 1,000 games. Times
// combinedLines once cold, then its median over 200 calls (limit 3 ms).

#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "core/session/GhostLineProvider.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::msSince;

namespace {

// Random continuations below `node`, `plies` deep, until the tree holds `nodes` nodes.
void growStudy(GameDocument& study, std::mt19937& random, int nodes, int plies) {
    // Counts only nodes that are new to the tree. The root is left out, which matches the
    // subtreeSize() - 1 that main prints.
    int made = 0;
    // Each pass is one walk from the root, at most `plies` moves deep. With 400 nodes and 24 plies
    // that takes at least 17 walks, and more when walks retrace known moves.
    while (made < nodes) {
        MoveNode::Ptr node = study.root();
        for (int ply = 0; ply < plies && made < nodes; ++ply) {
            const chess::Position position = node->position();
            const chess::MoveList moves = chess::legalMoves(position);
            // Mate or stalemate ends the walk early. The test also keeps the modulo below from
            // dividing by zero.
            if (moves.empty())
                break;
            // Mostly the existing first child, so the tree is a few long lines with branches.
            const bool follow = !node->children().empty() && random() % 4 != 0;
            // front() is reached only when `follow` has found a child. Where children exist, three
            // remainders out of four follow the first one. The random pick may still land on a
            // move that is already in the tree.
            const chess::Move move =
                follow ? *node->children().front()->move() : moves[int(random() % moves.size())];
            // Taken before addMove so that a known move is not counted. A node going from 2 to 3
            // children adds 1 to `made`, and one that stays at 2 adds 0.
            const std::size_t before = node->children().size();
            node = study.addMove(move, node);
            made += node->parent() && node->parent()->children().size() > before ? 1 : 0;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The fixed seed draws the same numbers in every run, so timings are compared on the same
    // study.
    std::mt19937 random(83);

    const QStringList pgns = bench::collectionPGNs(bench::defaultCollectionPath());
    if (pgns.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(bench::defaultCollectionPath()));
        return 1;
    }
    auto library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    library->load();
    const GameFolder folder = library->createFolder(QStringLiteral("Collection"));
    QList<LibraryGame> games = bench::libraryGamesOf(pgns.mid(0, 1000), 1000);
    // The folder is set before addGames, because the collection source below is asked for by this
    // folder's id.
    for (LibraryGame& game : games)
        game.folderID = folder.id();
    library->addGames(games);
    // Done before any clock starts, so building the index is not charged to the first call.
    library->ensurePositionIndexNow();

    auto study = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    growStudy(*study, random, 400, 24);
    // Nothing is written at this path here. The URL is the key that ties the document in
    // repertoireDocs to GhostSource::study.
    const QUrl studyURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Étude.pgn")));

    GameDocument game(chess::Position::standard(), GameTags());
    // The three lines start with different moves from the root, which gives treeChoices three
    // children to offer.
    for (const char* line : {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5",
                             "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O", "c4 e5 Nc3 Nf6 Nf3 Nc6 g3 d5 cxd5 Nxd5"})
        game.addMoves(QString::fromLatin1(line).split(u' '), game.root());

    GhostLineProvider provider;
    provider.position = chess::Position::standard();
    // Three ready-made lines of 12 plies each stand in for analysis, so no engine search runs
    // inside the timings.
    provider.enrichmentLines = std::vector<EngineLine>{
        EngineLine{QString("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5").split(u' '), 30, std::nullopt},
        EngineLine{QString("d4 Nf6 c4 e6 Nf3 d5 Nc3 Be7 Bf4 O-O e3 c5").split(u' '), 25, std::nullopt},
        EngineLine{QString("Nf3 d5 d4 Nf6 c4 e6 Nc3 Be7 Bg5 O-O e3 h6").split(u' '), 20, std::nullopt}};
    provider.repertoireDocs.insert(studyURL, study);
    // A bare pointer: the library has to outlive the provider. Declared earlier in main, it is
    // destroyed later.
    provider.gameLibrary = library.get();
    provider.book = PolyglotBook::shared();
    provider.treeChoices = game.root()->children();

    const GhostSource primary = GhostSource::study(studyURL);
    const QSet<GhostSource> extras = {GhostSource::book(), GhostSource::collection(folder.id())};
    // The first call is timed apart and its result kept, since the line counts per source are
    // taken from it.
    auto start = Clock::now();
    const auto first = provider.combinedLines(primary, extras);
    const double cold = msSince(start);
    std::vector<double> calls;
    std::size_t lines = 0;
    for (int i = 0; i < 200; ++i) {
        start = Clock::now();
        // A call without a result counts as zero lines. The sum is divided by 200 when printed,
        // giving the lines per call.
        lines += provider.combinedLines(primary, extras).value_or(GhostLines{}).size();
        calls.push_back(msSince(start));
    }
    // Indexed by the number of the source kind, so kinds have to stay within 0 to 6. The indices
    // in the printf below follow the same numbering and must change with it.
    int counts[7] = {};
    for (const GhostLine& line : first.value_or(GhostLines{}))
        ++counts[int(line.source.kind())];
    std::printf("%lld library games in the folder, study of %lld nodes, book %s\n",
                static_cast<long long>(library->gameCountInFolder(folder.id())),
                static_cast<long long>(study->root()->subtreeSize() - 1), provider.book ? "open" : "missing");
    std::printf("  lines: tree %d, engine %d, book %d, study %d, collection %d\n", counts[6], counts[0],
                counts[4], counts[1], counts[3]);
    std::printf("  combinedLines, first call               %8.3f ms\n", cold);
    std::printf("  combinedLines, median of 200            %8.3f ms (limit 3; %zu lines)\n",
                bench::median(calls), lines / 200);
    library->flush();
    return 0;
}
