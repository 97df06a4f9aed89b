#pragma once

#include "chess/Piece.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class LibraryGame;
struct StudyEntry;

namespace RepertoireMatcher {

// How far one played game followed one study, for the user's moves.
struct MatchResult {
    QUuid studyID;
    int inBookMoves = 0;
    int outOfBookMoves = 0;
    // Drill keys before each in-book user move, in game order.
    QStringList hitKeys;
    // Drill keys before each user move that left the book.
    QStringList missKeys;

    friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

// Gives the study of an entry; may throw, which skips that study.
using StudyLoader = std::function<std::shared_ptr<GameDocument>(const StudyEntry&)>;

// Matches a library game against the studies of the user's colour, in entry
// order; a study is kept with at least 3 in-book moves. A study without a
// colour counts as White when its branchings tie. Nothing for an unreadable
// game, and the loader is then not called. Main thread.
std::vector<MatchResult> matchGames(const LibraryGame& game, const QList<StudyEntry>& entries,
                                    const StudyLoader& loader, chess::Color userColor);

// Follows the game's main line through the study, judging the moves of
// `color`; records nothing. None for a game without moves.
std::optional<MatchResult> matchGame(const GameDocument& game,
                                     const std::shared_ptr<const GameDocument>& study, const QUuid& studyID,
                                     chess::Color color);

// The side a study prepares, read from where its main line branches: a
// main-line node below the root with several replies counts for the side to
// move there. More branchings for one side give that side; a tie gives none.
std::optional<chess::Color> detectStudyColor(const GameDocument& document);

// Main-line nodes below the root with several replies, by the side to move there.
struct BranchPoints {
    int white = 0;
    int black = 0;
};
BranchPoints mainLineBranchPoints(const GameDocument& document);

} // namespace RepertoireMatcher

} // namespace corvane
