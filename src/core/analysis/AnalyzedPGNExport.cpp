/*
 * Parses the game, then walks its main line and rebuilds the SAN path one move at a time, so that
 * each node finds its stored annotation by text. The annotations are regrouped under node ids, the
 * key the exporter takes.
 */
#include "core/analysis/AnalyzedPGNExport.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <QHash>
#include <QStringList>

namespace corvane::AnalyzedPGNExport {

QString exportGame(const QString& pgn, const std::vector<CachedAnalysis::CachedEntry>& entries) {
    const std::shared_ptr<GameDocument> document = PGNDocumentImporter::parse(pgn);
    QHash<QString, MoveAnnotation> byPath;
    for (const auto& entry : entries)
        byPath.insert(entry.sanPath, entry.annotation);

    PGNExporter::Annotations annotations;
    QStringList sans;
    for (const MoveNode::Ptr& node : document->mainLine()) {
        // A move without SAN ends the walk: later paths would lack a token and could match the
        // wrong entry.
        const auto san = node->san();
        if (!san)
            break;
        sans << *san;
        const auto it = byPath.constFind(sans.join(QLatin1Char(' ')));
        if (it != byPath.constEnd())
            annotations.insert(node->id(), *it);
    }
    return PGNExporter::exportGame(*document, &annotations, true);
}

} // namespace corvane::AnalyzedPGNExport
