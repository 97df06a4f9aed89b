#include "core/positions/PositionalSignals.h"

#include "chess/Attacks.h"
#include "chess/MoveGen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::PositionalSignals {

namespace {

int exchangeValue(chess::PieceKind kind) {
    static constexpr int values[] = {1, 3, 3, 5, 9, 1000};
    return values[chess::index(kind)];
}

// The same position with `side` to move, for listing that side's legal
// captures; nothing when the library refuses it (the other king in check).
std::optional<chess::Position> withSideToMove(const chess::Position& position, chess::Color side) {
    if (position.sideToMove() == side)
        return position;
    // Placement and castling kept; the en-passant chance belonged to the other turn.
    std::string fen = position.fen();
    fen.resize(fen.find(' '));
    fen += side == chess::Color::white ? " w " : " b ";
    const std::pair<char, int> rights[] = {{'K', chess::whiteKingSide},
                                           {'Q', chess::whiteQueenSide},
                                           {'k', chess::blackKingSide},
                                           {'q', chess::blackQueenSide}};
    bool any = false;
    for (const auto& [letter, bit] : rights) {
        if (position.castlingRights() & bit) {
            fen += letter;
            any = true;
        }
    }
    if (!any)
        fen += '-';
    fen += " - 0 1";
    return chess::Position::fromFen(fen);
}

} // namespace

int staticExchange(chess::Square square, const chess::Position& position) {
    const auto target = position.pieceAt(square);
    if (!target)
        return 0;
    const chess::Color attacking = chess::opposite(target->color);
    const std::optional<chess::Position> asAttacker = withSideToMove(position, attacking);

    std::vector<int> lists[2];
    for (chess::Color colour : {chess::Color::white, chess::Color::black}) {
        std::vector<int>& list = lists[chess::index(colour)];
        for (chess::Square from : chess::attackers(position, square, colour)) {
            if (colour == attacking && asAttacker &&
                !chess::legalDestinations(*asAttacker, from).contains(square))
                continue;
            list.push_back(exchangeValue(position.pieceAt(from)->kind));
        }
        std::sort(list.begin(), list.end());
    }

    std::vector<int>* side = &lists[chess::index(attacking)];
    if (side->empty())
        return 0;
    std::vector<int> gain{exchangeValue(target->kind)};
    std::size_t next[2] = {0, 0};
    chess::Color mover = attacking;
    int v = (*side)[next[chess::index(mover)]++];
    std::size_t i = 0;
    for (;;) {
        gain.push_back(v - gain[i]);
        if (std::max(-gain[i], gain[i + 1]) < 0)
            break;
        mover = chess::opposite(mover);
        const std::vector<int>& list = lists[chess::index(mover)];
        std::size_t& at = next[chess::index(mover)];
        if (at >= list.size())
            break;
        v = list[at++];
        ++i;
    }
    for (std::size_t j = i; j >= 1; --j)
        gain[j - 1] = -std::max(-gain[j - 1], gain[j]);
    return gain[0];
}

} // namespace corvane::PositionalSignals
