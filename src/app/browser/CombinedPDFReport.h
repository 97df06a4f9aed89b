#pragma once

#include "app/state/BatchPDFExporter.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/library/UnifiedGameItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace corvane {

struct AppServices;
class AppState;
class ECODatabase;
class GameDocument;

// One PDF analysis report of several games of the games browser, library
// and online games alike, each read from its PGN with its cached analysis.
namespace CombinedPDFReport {

// The entries of the items whose PGN reads, in their order, each for White.
// A game never analysed carries the empty analysis and the opening its moves
// follow; the side whose player is one of the user's accounts (`handles`,
// trimmed and lower-cased) or the online row's account is the user's.
std::vector<BatchPDFExporter::Entry> entries(const QList<UnifiedGameItem>& items, const ECODatabase* openings,
                                             const QSet<QString>& handles = {});
// The report's view of a cached analysis: plies from 1 along the main line,
// the opening it follows and the side and move number it starts from.
AnalysisResult analysisOf(const GameDocument& document, const AnalysisCache::LoadedAnalysis& cached,
                          const ECODatabase* openings);
// "rapport-batch-<count>-parties.pdf".
QString suggestedFileName(qsizetype count);
// Offered only once a renderer is installed.
bool isAvailable(const AppServices& services);
// Reads the games, asks for the file, renders and writes it, and tells the
// user how it went; true once the file is written.
bool exportCombinedPDF(AppState& state, const QList<UnifiedGameItem>& items);

} // namespace CombinedPDFReport

} // namespace corvane
