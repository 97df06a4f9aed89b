/*
 * Turns library or mixed rows into PGN and result pairs, then parses them slice by slice and feeds
 * each main line's SANs to a counter, from which the drill tree is built. next_ marks the first
 * unread game, so callers repeat readSlice until atEnd; build works from whatever has been counted
 * by then.
 */
#include "core/session/OpeningDrillGames.h"

#include "core/model/GameDocument.h"
#include "core/online/OnlineGame.h"
#include "core/pgn/PGNDocumentImporter.h"

namespace corvane {

OpeningDrillGames::OpeningDrillGames(std::vector<Game> games) : games_(std::move(games)) {}

std::vector<OpeningDrillGames::Game> OpeningDrillGames::from(const QList<LibraryGame>& games) {
    std::vector<Game> pairs;
    pairs.reserve(static_cast<std::size_t>(games.size()));
    for (const LibraryGame& game : games)
        pairs.push_back({game.pgn, game.result});
    return pairs;
}

std::vector<OpeningDrillGames::Game> OpeningDrillGames::from(const std::vector<UnifiedGameItem>& rows) {
    std::vector<Game> pairs;
    pairs.reserve(rows.size());
    for (const UnifiedGameItem& row : rows) {
        // A row that holds neither kind of game adds nothing, so given() can be smaller than the
        // row count.
        if (const LibraryGame* game = row.libraryGame())
            pairs.push_back({game->pgn, game->result});
        else if (const OnlineGame* game = row.onlineGame())
            pairs.push_back({game->pgn, game->result});
    }
    return pairs;
}

void OpeningDrillGames::readSlice() {
    // With 60 games the slices end at 25, 50 and 60; a further call finds next_ at the end and
    // does nothing.
    const std::size_t end = std::min(games_.size(), next_ + gamesPerSlice);
    for (; next_ < end; ++next_) {
        const Game& game = games_[next_];
        const std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(game.pgn);
        // The loop still advances next_, so the game is not tried again, and parsed_ leaves it
        // out.
        if (!document)
            continue;
        OpeningDrillBuilder::GameInput input;
        for (const MoveNode::Ptr& node : document->mainLine())
            if (const std::optional<QString> san = node->san())
                input.sans.append(*san);
        input.result = game.result;
        counter_.add(input);
        ++parsed_;
    }
}

std::unique_ptr<GameDocument> OpeningDrillGames::build(const QString& title) const {
    // Parsed games decide, not given ones: 49 parsed keep moves played once, 50 require two games.
    const int minimum = parsed() < pruningThreshold ? 1 : 2;
    std::unique_ptr<GameDocument> document = counter_.build(minimum);
    if (!document)
        return nullptr;
    document->mutateTags([&title](GameTags& tags) { tags.event = eventOf(title); });
    document->setScratch(true);
    return document;
}

} // namespace corvane
