// The opening explorer over the library: the content of the library source for the start position and for a
// position at move 12 of a library of 100,000 games built from ../shared/data/pgn/collections (the collection
// repeated; or the path and count given as arguments), each a first query and a repeated one; then the rows
// list of the start position, and what unfolding its first row builds.
// Goals: each content under 30 ms; no unfolded item built until a row unfolds.

#include "app/explorer/ExplorerRowsView.h"
#include "app/explorer/PositionExplorerModel.h"
#include "concurrency/MainThread.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace corvane;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

// The FEN after `plies` plies of the first collection game that lasts that long.
QString positionAfter(const QStringList& pgns, int plies) {
    for (const QString& pgn : pgns) {
        const auto doc = PGNDocumentImporter::parse(pgn);
        if (doc && int(doc->mainLine().size()) >= plies)
            return QString::fromStdString(doc->mainLine()[std::size_t(plies - 1)]->position().fen());
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings read and written here stay out of the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    installQueuedMainThreadForTests();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::defaultCollectionPath();
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    const QStringList pgns = bench::collectionPGNs(path);
    const QList<LibraryGame> games = bench::libraryGamesOf(pgns, count, {.classified = true});
    if (games.isEmpty()) {
        std::fprintf(stderr, "no games in %s\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir dir;
    const auto library = bench::quietLibrary(dir.filePath(QStringLiteral("Library")));
    // No save may start while measuring: the delay is set before the games arrive.
    library->setSaveDelay(std::chrono::hours(1));
    library->setGames(games);
    library->ensurePositionIndexNow();

    Settings settings;
    settings.setValue(QString::fromLatin1(PositionExplorerModel::sourceKey), QStringLiteral("library"));
    PositionExplorerModel model(settings, {.library = library.get()});
    auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    const QString move12 = positionAfter(pgns, 22);
    auto node12 = std::make_shared<GameDocument>(*chess::Position::fromFen(move12.toStdString()), GameTags());

    bool ok = true;
    const auto measure = [&](const char* name, const MoveNode::Ptr& node) {
        model.setNode(node);
        auto start = Clock::now();
        const ExplorerContent first = model.content();
        const double firstMs = msSince(start);
        std::vector<double> again;
        for (int round = 0; round < 9; ++round) {
            start = Clock::now();
            model.content();
            again.push_back(msSince(start));
        }
        std::printf(
            "  %-26s %6lld games %3lld moves %9.2f ms first, %.2f ms again (median of 9; goal 30 ms)\n", name,
            static_cast<long long>(first.total), static_cast<long long>(first.rows.size()), firstMs,
            median(again));
        ok = ok && first.kind == ExplorerContent::Kind::rows;
        return first;
    };
    std::printf("explorer_content: %lld games\n", static_cast<long long>(games.size()));
    const ExplorerContent start = measure("start position", doc->root());
    measure("position at move 12", node12->root());

    ExplorerRowsModel rows;
    ExplorerRowsView view(rows, nullptr);
    int built = 0;
    view.setDetailFactory([&built](const ExplorerRow& row, QWidget* parent) {
        built += int(row.sources.size());
        return new QWidget(parent);
    });
    auto begin = Clock::now();
    rows.setRows(start.rows);
    view.setSummary(ExplorerSource::library, start.total);
    const double listMs = msSince(begin);
    const int beforeUnfold = built;
    begin = Clock::now();
    rows.toggle(0);
    const double unfoldMs = msSince(begin);
    std::printf("  rows list of the start      %9.2f ms, %d unfolded items before a row unfolds\n", listMs,
                beforeUnfold);
    std::printf("  first row unfolded          %9.2f ms (%d games behind it)\n", unfoldMs, built);
    ok = ok && beforeUnfold == 0;
    // The pending save would wait out its hour: write it now instead.
    library->flush();
    GameLibrary::waitForDeferredSaves();
    return ok ? 0 : 1;
}
