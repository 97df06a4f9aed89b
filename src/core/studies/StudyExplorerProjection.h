#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace corvane {

class GameDocument;

// The moves the user's studies continue with in a position, for the opening
// explorer. Study ids are opaque texts here.
namespace RepertoireProjection {

struct StudyExplorerMove {
    QString san;
    // Studies continuing with the move.
    int count = 0;
    // Their ids, in the order met.
    QStringList studyIDs;

    friend bool operator==(const StudyExplorerMove&, const StudyExplorerMove&) = default;
};

struct StudyExplorerResult {
    int matchedStudies = 0;
    // By count, most first, then by first appearance.
    std::vector<StudyExplorerMove> moves;

    friend bool operator==(const StudyExplorerResult&, const StudyExplorerResult&) = default;
};

using StudyDocument = std::pair<QString, std::shared_ptr<const GameDocument>>;

// From loaded studies: a study counts when the first node reaching the FEN's
// position (placement, side, castling, en passant) has a continuation.
StudyExplorerResult studyExplorer(const QString& fen, const std::vector<StudyDocument>& studies);

// From the position index's occurrences, (study id, SAN) pairs: a study
// counts once per move, and once in matchedStudies whatever its moves.
StudyExplorerResult studyExplorerFromHits(const std::vector<std::pair<QString, QString>>& hits);

} // namespace RepertoireProjection

} // namespace corvane
