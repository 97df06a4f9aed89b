// Fixtures shared by the programs of bench/: generated games, analyses and
// libraries, and the small timing helpers their reports use.
#pragma once

#include "core/analysis/CachedAnalysis.h"
#include "core/library/LibraryGame.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace corvane {
class GameDocument;
class GameLibrary;
} // namespace corvane

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

// As the application does: work posted to the UI thread comes back through
// the event loop of the application object that exists.
void postToEventLoop();

double msSince(Clock::time_point start);
double median(std::vector<double> values);
// Wall time of one call, in milliseconds.
double msOf(const std::function<void()>& work);
// CPU time of every thread of the process: steadier than wall time on a busy machine.
double processCpuMs();
// Resident set of this process, from /proc/self/status; 0 when unknown.
long residentKilobytes();

// Writes a fixture file without syncing it to disk: thousands of synced writes would make the setup, not the
// measure, the bench's cost on a busy disk. False on failure.
bool writeFixtureFile(const QString& path, const QByteArray& bytes);
// `count` study files "Étude <i>.pgn" in `folder`, made if missing, each the text `body` gives for its title.
void writeStudyFiles(const QString& folder, int count,
                     const std::function<QString(const QString&, int)>& body);

// A random legal game of exactly `plies` half-moves from the standard start, as SAN texts.
QStringList randomGame(std::mt19937& random, int plies = 80);
// A PGN game with four tags and `sans` as its main line.
QString pgnOf(const QStringList& sans);
// The analysis cache key of `sans` from the standard start, at the app's depth, lines and engine.
QString analysisKeyOf(const QStringList& sans);
// A complete analysis of `sans`: one entry per ply, every move at accuracy 80.
CachedAnalysis completeAnalysis(const QStringList& sans);
// Saves completeAnalysis(sans) as the app saves a complete analysis: its result file and its index entry,
// with the accuracies the app derives unless given. Returns its key.
struct SavedAccuracies {
    double white = 0;
    double black = 0;
};
QString saveCompleteAnalysis(const QStringList& sans,
                             std::optional<SavedAccuracies> accuracies = std::nullopt, qint64 brilliant = 0,
                             qint64 excellent = 0);

// "gnuchess-book-1.02-first10000.pgn" of ../shared/data/pgn/collections.
QString defaultCollectionPath();
// The games of a PGN file, one text each.
QStringList collectionPGNs(const QString& path);

// `count` texts of at least `bytes` UTF-16 units each, every one the next games
// of the default collection joined by blank lines, as a study or a long game
// file would hold them; empty when the collection is missing.
QStringList joinedCollectionTexts(int count, int bytes);

// The text of a PGN file of `games` varied, legal games, the `file`-th of a
// series: the same arguments give the same text, and no game repeats another
// of the series. Most are the default collection's games under new tags
// (players, ratings, dates, events, time controls); one in eight is a random
// legal game of 40 to 120 plies. Empty when the collection is missing.
QString generatedPGNFile(int file, int games = 2000);
// Writes generatedPGNFile(first) … (first + count - 1) into `folder` as
// "parties-<n>.pgn", those missing only; their paths, in order.
QStringList writeGeneratedPGNFiles(const QString& folder, int first, int count, int games = 2000);

// How a library record is made from a PGN text. White, Black and Result come from its tags ("?" when absent).
struct LibraryGameShape {
    // The opening classification is current, so loading does not classify again.
    bool classified = false;
    // Date from the "Date" tag, at noon UTC.
    bool dated = false;
};
LibraryGame libraryGameOf(const QString& pgn, LibraryGameShape shape = {});
// `count` records cycling through `pgns`; nothing when `pgns` is empty.
QList<LibraryGame> libraryGamesOf(const QStringList& pgns, int count, LibraryGameShape shape = {});
// An empty library in `folder` whose opening pass is put off past any measure.
std::unique_ptr<GameLibrary> quietLibrary(const QString& folder);

// A study of `moves` random legal moves from the standard start: branches of `branchPlies` moves grown from
// random nodes, so that it holds about moves / branchPlies lines.
std::shared_ptr<GameDocument> generatedStudy(std::mt19937& random, int moves, int branchPlies);

} // namespace corvane::bench
