#pragma once

#include "core/model/DocumentPly.h"
#include "core/model/MoveAnnotation.h"
#include "core/openings/TablebaseRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The stored whole-game analysis of one game. Moves are identified by their SAN
// path (the main-line SAN texts up to and including the move, joined by single
// spaces), never by tree node, so a record survives any later parse of the game.
struct CachedAnalysis {
    struct CachedEntry {
        QString sanPath;
        MoveAnnotation annotation;
        // The endgame tablebase's verdict on the position the move reached, when it was asked.
        std::optional<TablebaseResult> tablebase = std::nullopt;

        bool operator==(const CachedEntry&) const = default;
    };

    std::optional<QString> startingFEN;            // absent: the standard start
    std::optional<std::int64_t> expectedMoveCount; // absent: never complete
    std::vector<CachedEntry> entries;              // in no meaningful order
    std::vector<double> evalHistory;               // stored and returned unchanged

    CachedAnalysis() = default;
    CachedAnalysis(std::vector<CachedEntry> entries, std::vector<double> evalHistory,
                   std::optional<std::int64_t> expectedMoveCount, std::optional<QString> startingFEN);

    // Distinct paths; a duplicated entry counts once.
    int analyzedMoveCount() const;
    // True exactly when the distinct paths are the expectedMoveCount main-line
    // prefixes of one game, each once.
    bool isComplete() const;
    // Who plays ply 1 and its move number, from startingFEN; White and 1 when the
    // FEN is absent or unreadable.
    DocumentPly::Origin origin() const;
    // Calls visit(ply, mover, entry) for every entry with a SAN text, in stored
    // order; the ply is the number of SAN texts in the path.
    template <typename Visit> void forEachMove(const DocumentPly::Origin& start, Visit&& visit) const;

    // Nothing when a number is not finite, which JSON cannot hold.
    std::optional<QByteArray> toJson() const;
    // Nothing when the text is malformed or a required key is missing or mistyped.
    static std::optional<CachedAnalysis> fromJson(const QByteArray& data);

    bool operator==(const CachedAnalysis&) const = default;
};

// The SAN texts of a path; runs of spaces count as one separator.
QStringList sanPathTokens(const QString& sanPath);

template <typename Visit>
void CachedAnalysis::forEachMove(const DocumentPly::Origin& start, Visit&& visit) const {
    for (const CachedEntry& entry : entries) {
        const int ply = static_cast<int>(sanPathTokens(entry.sanPath).size());
        if (ply > 0)
            visit(ply, DocumentPly::moverColor(ply, start), entry);
    }
}

} // namespace corvane
