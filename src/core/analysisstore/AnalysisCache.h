#pragma once

#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/library/LibraryGame.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveAnnotation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

// The stored result of every analysed game: one JSON file per game in
// "AnalysisCache" of the data folder, named by a key derived from the starting
// position, the main line and the analysis settings. Each save keeps the
// accuracy index and the analysed-games table in step. A missing or damaged
// file reads as no result; a failed write is its caller's to tell.
// Safe from any thread.
namespace AnalysisCache {

inline const QString version = QStringLiteral("v46");
inline constexpr int analysisDepth = 15;
inline constexpr int analysisMultiPV = 3;

struct PartialCoverage {
    qint64 analyzed = 0;
    qint64 expected = 0;
    bool operator==(const PartialCoverage&) const = default;
};

struct SpecialCounts {
    qint64 brilliant = 0;
    qint64 excellent = 0;
    bool operator==(const SpecialCounts&) const = default;
};

struct CompletionState {
    bool complete = false;
    // Only for an incomplete record that knows how many moves it is to cover.
    std::optional<PartialCoverage> partial;
    bool operator==(const CompletionState&) const = default;
};

struct LoadedAnalysis {
    QHash<QUuid, MoveAnnotation> annotations;
    // By the node of the move that reached the position.
    QHash<QUuid, TablebaseResult> tablebaseResults;
    std::vector<double> evalHistory;
    // The record is complete and every main-line move got its annotation.
    bool complete = false;
};

// The cache folder, created on first use.
QString folder();
QString resultPath(const QString& key);

// 32 lower-case hexadecimal digits.
QString makeKey(const QString& fen, const QString& moves, int depth, int multiPV, const QString& engine);
// From the root position and the main line's SAN texts, whatever the variations and tags.
QString cacheKey(const GameDocument& document);

// Keys of the result files, hidden files left out.
QSet<QString> cachedKeys();
// Memoised against the file's stamp: an unchanged file is decoded once.
CompletionState completionState(const QString& key);
// Only for a complete record.
std::optional<SpecialCounts> specialCounts(const QString& key);
std::optional<CachedAnalysis> readResult(const QString& key);
SpecialCounts specialCounts(const CachedAnalysis& record);

// A damaged file is set aside as "<key>.json.corrupt-<seconds>" (the two
// newest kept) and gives nothing.
std::optional<LoadedAnalysis> loadAnalysis(const GameDocument& document);
// Annotations of nodes off the main line are dropped; a tablebase verdict is
// kept with its move's annotation. A complete record updates the index entry
// and the table row; an incomplete one removes them.
// A file that cannot be written keeps the previous one and is journalled;
// the French reason is returned for the caller to tell.
std::optional<QString> save(const QHash<QUuid, MoveAnnotation>& annotations,
                            const std::vector<double>& evalHistory, const GameDocument& document,
                            const QHash<QUuid, TablebaseResult>& tablebaseResults = {});
void deleteAllResults();

// The version guard, run once at launch before anything reads the cache:
// loads the index when ".version" holds "v46", else deletes every result,
// resets the index and writes "v46".
void migrateIfNeeded();
// Fills the analysed-games table from the result files when it holds fewer
// rows than there are files; run once the library is loaded.
void backfillAnalyzedGames(const QList<LibraryGame>& games);

// The table row of a game, from its tags and main line.
AnalyzedGameRow analyzedGameRow(const GameDocument& document, const QString& key, qint64 brilliant,
                                qint64 excellent, double whiteAccuracy, double blackAccuracy);
void recordAnalyzedGame(const GameDocument& document, const QString& key, qint64 brilliant, qint64 excellent,
                        double whiteAccuracy, double blackAccuracy);

// "+2500" and "2500" read; anything else, or out of the 64-bit range, is none.
std::optional<qint64> parseElo(const QString& text);

} // namespace AnalysisCache

} // namespace corvane
