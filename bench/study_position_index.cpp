// A store folder of 2,000 generated studies of 60 plies with three short
// variations each: times a cold refresh of the position index to ready (every
// study parsed and indexed), a warm one on a new index (nothing changed, the
// file read), `hits` on the start position that every study holds, and
// gives the index file's size.

#include "chess/Legality.h"
#include "chess/MoveGen.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/StudyPositionIndex.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <random>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::msSince;

namespace {

constexpr int studies = 2000;

// Starts from a random node of the main line and goes down through the node that addMove returns,
// so the moves follow one another. It stops early at mate or stalemate, so a variation may hold
// fewer than `plies` moves, or none when the drawn node ends the game.
void addVariation(GameDocument& document, std::mt19937& random, int plies) {
    const std::vector<MoveNode::Ptr>& line = document.mainLine();
    MoveNode::Ptr node = line[random() % line.size()];
    for (int i = 0; i < plies; ++i) {
        const chess::Position position = node->position();
        const chess::MoveList legal = chess::legalMoves(position);
        if (legal.empty())
            return;
        node = document.addMove(legal[int(random() % unsigned(legal.size()))], node, false);
    }
}

// Runs the event loop until the index has finished its pass.
double refreshToReady(StudyPositionIndex& index, const QList<StudyEntry>& entries) {
    // The time covers the call to refresh itself as well as the wait.
    const auto start = Clock::now();
    index.refresh(entries);
    // Both tests are needed: the wait ends only when no build is running and the index says it is
    // ready. AllEvents returns at once when nothing is pending, so the loop keeps polling and does
    // not depend on an event to wake it.
    while (index.isBuilding() || !index.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return msSince(start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Studies"));
    QDir().mkpath(folder);
    // A fixed seed gives the same games and variations on every run.
    std::mt19937 random(12);
    QList<StudyEntry> entries;
    for (int i = 0; i < studies; ++i) {
        // The game goes through PGN text and the importer to become a document that variations can
        // be added to.
        std::shared_ptr<GameDocument> document =
            PGNDocumentImporter::parse(bench::pgnOf(bench::randomGame(random, 60)));
        for (int v = 0; v < 3; ++v)
            addVariation(*document, random, 6);
        const QString path = QDir(folder).filePath(QStringLiteral("Étude %1.pgn").arg(i));
        PGNExporter::write(*document, QUrl::fromLocalFile(path));
        // The entries are made by hand, with no store involved: an id, a title and the path of the
        // file just written.
        StudyEntry entry;
        entry.id = QUuid::createUuid();
        entry.title = QStringLiteral("Étude %1").arg(i);
        entry.fileURL = path;
        entries.append(entry);
    }

    // The folder is new, so this index finds no file from an earlier run and has to parse the
    // studies.
    StudyPositionIndex cold(folder, true);
    const double coldMs = refreshToReady(cold, entries);
    // Has to come before the warm rounds, which open the same folder and are meant to find the
    // index file there. It stays outside the measured time.
    cold.flush();

    std::vector<double> warm;
    for (int round = 0; round < 5; ++round) {
        // A new object in each round, so that nothing is left in memory from the round before and
        // the index has to come from the file.
        StudyPositionIndex index(folder, true);
        warm.push_back(refreshToReady(index, entries));
    }

    const QString start = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<double> hits;
    qsizetype found = 0;
    for (int round = 0; round < 50; ++round) {
        const auto begin = Clock::now();
        // Asks the first index, still in memory, so no file loading is mixed into these times. The
        // count is the same in each round and goes into the report.
        found = cold.hits(start).size();
        hits.push_back(msSince(begin));
    }

    std::printf("%d studies of 60 plies with 3 variations each\n", studies);
    std::printf("  cold refresh to ready                  %8.0f ms (limit 30000)\n", coldMs);
    std::printf("  warm refresh with the file, median of 5 %7.1f ms (limit 300)\n", bench::median(warm));
    std::printf("  hits on a key of %lld studies, median   %8.3f ms (limit 1)\n",
                static_cast<long long>(found), bench::median(hits));
    std::printf("  positions-index.json                   %8.1f MB\n",
                QFileInfo(cold.filePath()).size() / (1024.0 * 1024.0));
    return 0;
}
