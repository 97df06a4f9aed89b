/*
 * Plays moves by appending the resulting position to a history that the constructor makes
 * non-empty, so the current position is always its last entry. A promotion waits in pending_ and
 * reaches the history through play.
 */
#include "chess/Board.h"

namespace corvane::chess {

Board::Board(Position start) {
    history_.push_back(start);
}

std::optional<Move> Board::move(Square from, Square to) {
    // Even a refused attempt cancels a waiting promotion.
    pending_.reset();
    if (!isSquare(from) || !isSquare(to))
        return std::nullopt;
    bool found = false, promotion = false;
    for (Move m : legalMovesTo(position(), to)) {
        // The first match is enough: promotions to different kinds share both squares.
        if (m.from == from && m.to == to) {
            found = true;
            promotion = m.promotion.has_value();
            break;
        }
    }
    if (!found)
        return std::nullopt;
    const Move m(from, to);
    if (promotion) {
        pending_ = m;
        return m;
    }
    history_.push_back(position().after(m));
    return m;
}

std::optional<Move> Board::completePromotion(PieceKind kind) {
    if (!pending_)
        return std::nullopt;
    const Move m(pending_->from, pending_->to, kind);
    if (!play(m))
        return std::nullopt;
    return m;
}

bool Board::play(Move m) {
    if (!position().isLegal(m))
        return false;
    // Cleared only after the legality test, so a refused promotion kind leaves the move pending
    // for another choice.
    pending_.reset();
    history_.push_back(position().after(m));
    return true;
}

SquareSet Board::legalDestinations(Square from) const {
    return chess::legalDestinations(position(), from);
}

GameStatus Board::status() const {
    return gameStatus(history_);
}

} // namespace corvane::chess
