#pragma once

#include "core/model/MoveAnnotation.h"
#include "core/pgn/PGNDocumentImportError.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace corvane {

class GameDocument;

// Writes a game document as the PGN text of one game, with every variation,
// comment, glyph, clock, branch name, arrow and coloured square, and, given the
// analysis of its moves, their evaluations and engine notes.
namespace PGNExporter {

// Analysis by the id of the node a move leads to.
using Annotations = QHash<QUuid, MoveAnnotation>;

// The text always ends with one line feed. The document is only read.
QString exportGame(const GameDocument& document, const Annotations* annotations = nullptr,
                   bool includeEngineNotes = true);
// Exports and writes the text atomically in UTF-8. Throws PGNFileError.
void write(const GameDocument& document, const QUrl& fileURL, const Annotations* annotations = nullptr,
           bool includeEngineNotes = true);

// "h:mm:ss" or "h:mm:ss.t" from seconds, rounded to tenths; negative reads 0.
QString clockText(double seconds);

} // namespace PGNExporter

} // namespace corvane
