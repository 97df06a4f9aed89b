#pragma once

#include "core/analysis/CachedAnalysis.h"

#include <QString>

#include <vector>

// A game's PGN text with its stored analysis merged in: evaluations, glyphs
// from the classification and, for weak moves, the better move and its line.
namespace corvane::AnalyzedPGNExport {

// Entries are matched to main-line moves by their SAN path; a later entry for
// the same path wins and variations stay without analysis. Throws the
// importer's PGNDocumentImportError when the text cannot be read as a game.
QString exportGame(const QString& pgn, const std::vector<CachedAnalysis::CachedEntry>& entries);

} // namespace corvane::AnalyzedPGNExport
