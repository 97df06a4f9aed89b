/*
 * Checks that engine results are merged into the PGN text of a game. Each entry pairs a path of
 * SAN moves with an annotation, and the export writes it as a glyph and comment after the last
 * move of that path. Without entries the result must equal the plain exporter's output, and
 * unreadable input must throw.
 */
#include "core/analysis/AnalyzedPGNExport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString pgn =
    QStringLiteral("[Event \"Test\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3?? (2. Bc4 Nc6) 2... Nc6 *\n");

MoveAnnotation annotation(MoveClassification classification, std::vector<EngineLine> lines) {
    MoveAnnotation a;
    a.classification = classification;
    a.winPercentBefore = 50;
    a.winPercentAfter = 40;
    a.accuracy = 70;
    a.bestLines = std::move(lines);
    return a;
}

EngineLine line(const char* moves, std::optional<double> cp, std::optional<int> mate = std::nullopt) {
    return EngineLine{QString::fromLatin1(moves).split(QLatin1Char(' ')), cp, mate};
}

TEST(AnalyzedPGNExport, WritesEvaluationGlyphAndBetterMove) {
    // Scores are given from the side to move after the path, in centipawns or as moves to mate.
    const std::vector<CachedAnalysis::CachedEntry> entries = {
        {"e4", annotation(MoveClassification::blunder, {line("d4", 10)})},
        {"e4", annotation(MoveClassification::mistake, {line("Nf3 d5 c4", 35)})}, // the later entry wins
        {"e4 e5", annotation(MoveClassification::best, {line("Nf3", 20)})},
        {"e4 e5 Nf3", annotation(MoveClassification::blunder, {line("Bc4", -500)})}, // keeps its own "??"
        {"e4 e5 Nf3 Nc6", annotation(MoveClassification::inaccuracy,
                                     {line("a1 a2 a3 a4 a5 a6 a7 a8 a9 a10", std::nullopt, -3)})},
        {"e4 e5 Bc4", annotation(MoveClassification::blunder, {line("d4", 0)})}, // a variation: ignored
    };
    const QString text = AnalyzedPGNExport::exportGame(pgn, entries);
    EXPECT_TRUE(text.contains("1. e4? $2 {[%eval +0.35] Best: Nf3 (+0.35). Line: Nf3 d5 c4}"))
        << text.toStdString();
    // Black has just moved, so White's 20 stays positive only from White's side of the board: the
    // export negates it to -0.20. A best move gets neither glyph nor alternative.
    EXPECT_TRUE(text.contains("e5 {[%eval -0.20]}")) << text.toStdString();
    // A line of one move adds no "Line:" part, as it would only repeat the better move.
    EXPECT_TRUE(text.contains("Nf3?? $4 {[%eval -5.00] Best: Bc4 (-5.00)}")) << text.toStdString();
    // Mate -3 becomes #3, and the ten-move line is cut to eight with an ellipsis.
    EXPECT_TRUE(text.contains("Nc6?! $6 {[%eval #3] Best: a1 (#3). Line: a1 a2 a3 a4 a5 a6 a7 a8…}"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Bc4 Nc6)")) << text.toStdString();
}

TEST(AnalyzedPGNExport, WithoutEntriesItIsThePlainExport) {
    const auto document = PGNDocumentImporter::parse(pgn);
    PGNExporter::Annotations none;
    EXPECT_EQ(AnalyzedPGNExport::exportGame(pgn, {}), PGNExporter::exportGame(*document, &none, true));
    EXPECT_THROW(AnalyzedPGNExport::exportGame(QStringLiteral("not a game at all {"), {}),
                 PGNDocumentImportError);
}

} // namespace
} // namespace corvane
