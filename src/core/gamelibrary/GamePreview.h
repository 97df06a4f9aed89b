#pragma once

#include "core/analysis/GameClassificationBreakdown.h"
#include "core/library/UnifiedGameItem.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// What the games browser previews of one game, read together so that the
// board, the breakdown and the curve always belong to the same game.
struct GamePreview {
    ApercuPartie apercu;
    // Both only from a complete stored analysis.
    std::optional<GameClassificationBreakdown> breakdown;
    std::optional<std::vector<double>> curve;
};

namespace GamePreviewLoader {

// The whole file, or none when it cannot be read.
using ReadFile = std::function<std::optional<QByteArray>(const QString& path)>;
std::optional<QByteArray> readWholeFile(const QString& path);

// The last position of the main line with its move, and the caption.
ApercuPartie apercuOf(const QString& id, const GameDocument& document);

// None when the PGN does not read; the stored analysis is looked for under
// the game's cache key in the analysis folder. Widget-free, any thread.
std::optional<GamePreview> load(const QString& id, const QString& pgn, const ReadFile& read = readWholeFile);

} // namespace GamePreviewLoader

} // namespace corvane
