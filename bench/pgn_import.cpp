// Reads every game of a PGN file into game documents with the importer's own
// code, without the 2000-game cap, and prints games, plies and seconds.
// Documents are dropped as soon as they are counted, so memory stays that of one game.
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QElapsedTimer>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

using namespace corvane;

namespace {

int64_t moveCount(const MoveNode& root) {
    int64_t count = 0;
    std::vector<const MoveNode*> stack{&root};
    while (!stack.empty()) {
        const MoveNode* node = stack.back();
        stack.pop_back();
        for (const MoveNode::Ptr& child : node->children()) {
            ++count;
            stack.push_back(child.get());
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pgn_import FILE\n");
        return 2;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    int64_t games = 0;
    int64_t plies = 0;
    QElapsedTimer timer;
    timer.start();
    try {
        PGNDocumentImporter::importFileEach(url, std::numeric_limits<int64_t>::max(),
                                            [&](std::shared_ptr<GameDocument> document) {
                                                ++games;
                                                plies += moveCount(*document->root());
                                            });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pgn_import: %s\n", error.what());
        return 1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("games %lld\nplies %lld\nseconds %.3f\n", static_cast<long long>(games),
                static_cast<long long>(plies), seconds);
    return 0;
}
