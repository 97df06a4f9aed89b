/*
 * Replays a library game against each study of the user's colour and counts how many of the user's
 * moves stayed in the study. matchGames() parses the game once, loads each study and settles its
 * colour, then hands both to matchGame(), which drives a RepertoireFollower along the main line
 * and compares its state before and after each move. The colour of an undeclared study comes from
 * the branch counts of its main line.
 */
#include "core/studies/RepertoireMatcher.h"

#include "core/library/LibraryGame.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/RepertoireFollower.h"
#include "core/studies/StudyEntry.h"

namespace corvane::RepertoireMatcher {

namespace {

// Below this many in-book moves a game says too little about the study.
constexpr int minimumInBookMoves = 3;

} // namespace

std::vector<MatchResult> matchGames(const LibraryGame& game, const QList<StudyEntry>& entries,
                                    const StudyLoader& loader, chess::Color userColor) {
    std::vector<MatchResult> results;
    const std::shared_ptr<GameDocument> played = PGNDocumentImporter::tryParse(game.pgn);
    if (!played)
        return results;
    for (const StudyEntry& entry : entries) {
        std::shared_ptr<GameDocument> study;
        try {
            study = loader(entry);
        } catch (...) {
            // A study that fails to load must not cost the user the matches of the others.
            continue;
        }
        if (!study)
            continue;
        // The declared colour wins, then the one read from the branchings; White is the last
        // resort.
        const chess::Color color =
            entry.studyColor.value_or(detectStudyColor(*study).value_or(chess::Color::white));
        if (color != userColor)
            continue;
        auto result = matchGame(*played, study, entry.id, color);
        if (result && result->inBookMoves >= minimumInBookMoves)
            results.push_back(std::move(*result));
    }
    return results;
}

std::optional<MatchResult> matchGame(const GameDocument& game,
                                     const std::shared_ptr<const GameDocument>& study, const QUuid& studyID,
                                     chess::Color color) {
    // Without a study id the follower records nothing: matching only counts.
    RepertoireFollower follower(study, color);
    MatchResult result;
    result.studyID = studyID;
    MoveNode::Ptr before = game.root();
    if (before->children().empty())
        return std::nullopt;
    // The key before each move is its parent's position, the game's own start
    // included: a game set up from a position keys its first move there.
    for (MoveNode::Ptr node = before->children().front(); node;
         before = node, node = node->children().empty() ? nullptr : node->children().front()) {
        const auto move = node->move();
        // The loop's step still runs after this, so the next move takes this node as its parent.
        if (!move)
            continue;
        const chess::Position position = before->position();
        const QString key = RepertoireFollower::positionKey(position);
        const bool wasInBook = follower.state() == RepertoireFollower::BookState::inBook;
        // Both sides' moves are applied, or the follower would lose the game's position; only
        // those of `color` are judged below.
        follower.apply(*move);
        if (position.sideToMove() != color)
            continue;
        const bool inBook = follower.state() == RepertoireFollower::BookState::inBook;
        // A miss key is kept only when the user's own move leaves the book. If White is judged and
        // Black's first reply leaves it, White's second move adds 1 to outOfBookMoves and no key,
        // even if that move transposes back; White's next move can then count as in book.
        if (!wasInBook) {
            ++result.outOfBookMoves;
        } else if (!inBook) {
            ++result.outOfBookMoves;
            result.missKeys.push_back(key);
        } else {
            ++result.inBookMoves;
            result.hitKeys.push_back(key);
        }
    }
    // Reached when the main line holds no move of `color`, such as a one-move game judged for the
    // side that never moved.
    if (result.inBookMoves == 0 && result.outOfBookMoves == 0)
        return std::nullopt;
    return result;
}

BranchPoints mainLineBranchPoints(const GameDocument& document) {
    BranchPoints points;
    MoveNode::Ptr node = document.root();
    while (!node->children().empty()) {
        // Stepping down before the test keeps the root's own branches out of the count.
        node = node->children().front();
        if (node->children().size() < 2)
            continue;
        if (node->position().sideToMove() == chess::Color::white)
            ++points.white;
        else
            ++points.black;
    }
    return points;
}

std::optional<chess::Color> detectStudyColor(const GameDocument& document) {
    const BranchPoints points = mainLineBranchPoints(document);
    if (points.white == points.black)
        return std::nullopt;
    return points.white > points.black ? chess::Color::white : chess::Color::black;
}

} // namespace corvane::RepertoireMatcher
