/*
 * Builds the preview of one game from its PGN: the final position with a caption and, when a
 * complete result is stored, its classification breakdown and evaluation curve. A single parse
 * serves both halves, since the same document also yields the cache key that locates the result.
 */
#include "core/gamelibrary/GamePreview.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/CountText.h"

#include <QFile>

namespace corvane::GamePreviewLoader {

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

ApercuPartie apercuOf(const QString& id, const GameDocument& document) {
    ApercuPartie apercu;
    apercu.id = id;
    const auto& line = document.mainLine();
    if (line.empty()) {
        apercu.position = document.root()->position();
        apercu.libelle = QStringLiteral("Position de départ");
        return apercu;
    }
    const MoveNode::Ptr& last = line.back();
    apercu.position = last->position();
    if (const auto move = last->move())
        apercu.dernierCoup = ApercuPartie::DernierCoup{move->from, move->to};
    // The line holds one node per half-move, so the count is rounded up to full moves: 5 nodes
    // give 3, 4 give 2.
    apercu.libelle =
        QStringLiteral("Position finale — ") + countText((qsizetype(line.size()) + 1) / 2, u"coup", u"coups");
    return apercu;
}

std::optional<GamePreview> load(const QString& id, const QString& pgn, const ReadFile& read) {
    const std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(pgn);
    if (!document)
        return std::nullopt;
    GamePreview preview;
    preview.apercu = apercuOf(id, *document);
    // From here on nothing makes the load fail: a result that cannot be read or is not complete
    // leaves both fields unset, and the board is still returned.
    if (const auto bytes = read(AnalysisCache::resultPath(AnalysisCache::cacheKey(*document)))) {
        const auto record = CachedAnalysis::fromJson(*bytes);
        if (record && record->isComplete()) {
            preview.breakdown = GameClassificationBreakdown::fromCachedAnalysis(*record);
            preview.curve = record->evalHistory;
        }
    }
    return preview;
}

} // namespace corvane::GamePreviewLoader
