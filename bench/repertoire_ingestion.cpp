// Times the ingestion of a study's statistics sheet: a library of 100,000
// games, 5,000 of them the user's, fed into a study of 300 moves. Prints the
// whole run (goal < 10 s) and the longest time the event loop was held by
// one step (goal < 50 ms).
#include "app/studies/RepertoireIngestion.h"
#include "chess/MoveGen.h"
#include "chess/San.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"
#include "support/BenchFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace corvane;

namespace {

// Builds a synthetic library and study, lets a RepertoireIngestion work through them inside the Qt
// event loop, and derives both printed times from that single run. One seeded generator feeds the
// study, the game texts and the shuffle in turn, so adding or moving a draw changes the data after
// it. The ingestion is joined before the loop starts and its finished signal ends the loop, while
// a heartbeat timer on the same thread measures how long each turn is held. The marks and answers
// are summed from the library and the drills afterwards.
constexpr int libraryGames = 100000;
constexpr int ownGames = 5000;
constexpr int studyMoves = 300;

// The study's main line for `bookPlies`, then random moves up to 80 plies.
QString gameText(const GameDocument& study, int bookPlies, std::mt19937& random, const QString& white,
                 const QString& black) {
    QStringList sans;
    chess::Position position = chess::Position::standard();
    // The body advances the node, so the walk ends at a leaf or after bookPlies moves, and a
    // bookPlies of 0 adds nothing. The child is drawn among all children, so a game can also
    // follow a variation.
    for (MoveNode::Ptr node = study.root(); !node->children().empty() && sans.size() < bookPlies;) {
        node = node->children()[random() % node->children().size()];
        sans << node->san().value_or(QString());
        position = node->position();
    }
    while (sans.size() < 80) {
        const chess::MoveList legal = chess::legalMoves(position);
        // Mate or stalemate ends the game short of 80 plies, and the break also keeps the modulo
        // below from dividing by zero.
        if (legal.empty())
            break;
        const chess::Move move = legal[int(random() % unsigned(legal.size()))];
        // The SAN is written from the position before the move, so this must come before the
        // position advances.
        sans << QString::fromStdString(chess::toSan(position, move));
        position = position.after(move);
    }
    // Only the text after the last blank line of pgnOf's output is kept, so the two tags written
    // here are the ones in front of it.
    return "[White \"" + white + "\"]\n[Black \"" + black + "\"]\n\n" +
           bench::pgnOf(sans).section("\n\n", -1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 random(151);
    const std::shared_ptr<GameDocument> study = bench::generatedStudy(random, studyMoves, 4);

    QStringList own;
    QStringList others;
    for (int i = 0; i < 100; ++i) {
        // Book depth runs from 6 to 17 plies and the user's colour alternates: i = 13 gives 7 book
        // plies with the user as White.
        own << gameText(*study, 6 + i % 12, random,
                        i % 2 ? QStringLiteral("Moi") : QStringLiteral("Adversaire"),
                        i % 2 ? QStringLiteral("Adversaire") : QStringLiteral("moi"));
        // These games follow the study for 0 to 9 plies only, so i = 10 starts with random moves
        // at once.
        others << gameText(*study, i % 10, random, QStringLiteral("Joueur %1").arg(i),
                           QStringLiteral("Joueuse %1").arg(i));
    }
    QList<LibraryGame> games = bench::libraryGamesOf(own, ownGames);
    games += bench::libraryGamesOf(others, libraryGames - ownGames);
    // Without the shuffle the user's 5,000 games would stand as one block at the front.
    std::shuffle(games.begin(), games.end(), random);
    const std::unique_ptr<GameLibrary> library = bench::quietLibrary(dir.filePath("library"));
    library->setGames(games);

    RepertoirePerformance drills(dir.filePath("drills"));
    drills.setSaveDelay(std::chrono::seconds(1));
    StudyEntry entry(QUuid::createUuid(), QStringLiteral("Étude"), QString(), QDateTime::currentDateTimeUtc(),
                     std::nullopt, {}, chess::Color::white);
    RepertoireIngestion::Sources sources;
    sources.library = library.get();
    sources.ownNames = [] { return QSet<QString>{QStringLiteral("moi")}; };
    sources.performance = &drills;
    // The closure shares ownership of the document and returns it ready built, so no study file is
    // parsed within the measured time.
    sources.loadStudy = [study](const StudyEntry&) { return study; };

    // A timer that fires whenever the loop is free: its longest gap is the longest step.
    QElapsedTimer sinceBeat;
    qint64 longestHold = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestHold = std::max(longestHold, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });
    QObject owner;
    QElapsedTimer whole;
    whole.start();
    // Both clocks start before join, so work done inside that call counts in the whole time and in
    // the first gap.
    sinceBeat.start();
    heartbeat.start();
    RepertoireIngestion* ingestion = RepertoireIngestion::join(owner, entry, sources);
    // Connected before exec because this signal is what ends the loop. It has to arrive while the
    // loop runs, as a quit before exec has no effect.
    QObject::connect(ingestion, &RepertoireIngestion::finished, &app, &QCoreApplication::quit);
    app.exec();
    const double wholeMs = double(whole.nsecsElapsed()) / 1e6;
    heartbeat.stop();
    // Runs after wholeMs is taken, so the flush is not part of the printed time.
    drills.flush();

    qint64 recorded = 0;
    for (const PositionStats& stats : drills.drillState(entry.id).positions)
        recorded += stats.hits + stats.misses;
    qint64 marked = 0;
    for (const LibraryGame& game : library->games())
        marked += game.lastMatchedAt.has_value();
    std::printf("%d games (%d the user's), a study of %d moves: %lld marked, %lld answers recorded\n",
                libraryGames, ownGames, studyMoves, marked, recorded);
    std::printf("whole ingestion: %.0f ms (goal < 10000)\n", wholeMs);
    std::printf("longest step on the event loop: %.1f ms (goal < 50)\n", double(longestHold) / 1e6);
    return 0;
}
